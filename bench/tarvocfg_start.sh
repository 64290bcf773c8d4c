#!/bin/sh
# Time from starting tarvocfg to its first complete screen (the help line
# on row 25 is drawn last), and the bytes it writes to the terminal for
# that screen and for one Down key. Runs the program in a tmux pane of its
# own; the times include tmux's polling, about a millisecond each.
# Builds an optimised, unsanitised tree of its own.
set -e
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build-bench}
runs=${RUNS:-15}
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVO_SANITIZE=OFF -DTARVO_TESTS=OFF >/dev/null
cmake --build "$build" --target tarvocfg -j2 >/dev/null
prog="$build/bin/tarvocfg"
work=$(mktemp -d "${TMPDIR:-/tmp}/cfgbenchXXXXXX")
sock="$work/tmux.sock"
trap 'tmux -S "$sock" kill-server 2>/dev/null; rm -rf "$work"' EXIT
printf 'set -g status off\nset -g default-terminal tmux-256color\n' > "$work/tmux.conf"
t() { LC_ALL=C.UTF-8 tmux -S "$sock" -f "$work/tmux.conf" "$@"; }
now() { date +%s%N; }
help="Esc=Exit Create a new"

t new-session -d -x 80 -y 25 -c "$work" "exec sleep 3600"
times=""
i=0
while [ $i -lt "$runs" ]; do
  rm -f "$work/out"
  t respawn-pane -k -t 0 "env LC_ALL=C.UTF-8 sh -c 'exec \"\$0\"' '$prog'"
  t pipe-pane -o -t 0 "cat > '$work/out'"
  start=$(now)
  until t capture-pane -p -t 0 | grep -q "^$help"; do :; done
  end=$(now)
  times="$times $(( (end - start) / 1000 ))"
  if [ $i -eq 0 ]; then
    sleep 0.5
    first=$(wc -c < "$work/out")
    t send-keys -t 0 Down
    until t capture-pane -p -t 0 | grep -q "^Esc=Exit Edit an existing"; do :; done
    sleep 0.5
    down=$(( $(wc -c < "$work/out") - first ))
  fi
  t send-keys -t 0 Escape
  i=$((i + 1))
done
echo "$times" | tr ' ' '\n' | sed '/^$/d' | sort -n | awk -v n="$runs" '
  { v[NR] = $1 } END { printf "start to first complete screen: median %.1f ms (min %.1f, max %.1f, %d runs)\n", v[int((NR + 1) / 2)] / 1000, v[1] / 1000, v[NR] / 1000, n }'
echo "bytes for the first screen: $first"
echo "bytes for one Down: $down"
