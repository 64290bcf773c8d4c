#!/bin/sh
# Time from starting tarvocfg to its first complete screen (the help line
# on row 25 is drawn last), paired alternately with the same measure of a
# program that only prints that line (what tmux itself takes to start a
# program in the pane and show a line, polling included): the minimum and
# the median of the ratios, and the times of both. Each clock starts before
# the program is started. Also the bytes tarvocfg writes to the terminal
# for its first screen and for one Down key. Runs in a tmux pane of its
# own; builds an optimised, unsanitised tree of its own (RUNS pairs, 11).
set -e
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build-bench}
runs=${RUNS:-11}
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVO_SANITIZE=OFF >/dev/null
cmake --build "$build" --target tarvocfg -j"$(nproc)" >/dev/null
prog="$build/bin/tarvocfg"
work=$(mktemp -d "${TMPDIR:-/tmp}/cfgbenchXXXXXX")
sock="$work/tmux.sock"
trap 'tmux -S "$sock" kill-server 2>/dev/null; rm -rf "$work"' EXIT
printf 'set -g status off\nset -g default-terminal tmux-256color\n' > "$work/tmux.conf"
t() { LC_ALL=C.UTF-8 tmux -S "$sock" -f "$work/tmux.conf" "$@"; }
now() { date +%s%N; }
help="Esc=Exit Create a new"
# Prints the help line as tarvocfg draws it, and waits.
cat > "$work/baseline" <<EOS
#!/bin/sh
printf '%s' '$help config file'
exec sleep 3600
EOS
chmod +x "$work/baseline"

t new-session -d -x 80 -y 25 -c "$work" "exec sleep 3600"
# Microseconds from starting $1 in the pane to the help line on screen.
shown() {
  start=$(now)
  t respawn-pane -k -t 0 "$1"
  until t capture-pane -p -t 0 | grep -q "^$help"; do :; done
  end=$(now)
  echo $(( (end - start) / 1000 ))
}
: > "$work/times"
i=0
while [ $i -lt "$runs" ]; do
  if [ $i -eq 0 ]; then t pipe-pane -t 0 "cat > '$work/out'"; fi
  a=$(shown "env LC_ALL=C.UTF-8 sh -c 'exec \"\$0\"' '$prog'")
  if [ $i -eq 0 ]; then
    sleep 0.5
    first=$(wc -c < "$work/out")
    t send-keys -t 0 Down
    until t capture-pane -p -t 0 | grep -q "^Esc=Exit Edit an existing"; do :; done
    sleep 0.5
    down=$(( $(wc -c < "$work/out") - first ))
    t pipe-pane -t 0
  fi
  t send-keys -t 0 Escape
  b=$(shown "$work/baseline")
  echo "$a $b" >> "$work/times"
  i=$((i + 1))
done
awk '{ r[NR] = $1 / $2; a[NR] = $1; b[NR] = $2 }
  function median(v, n,   i, j, t) {
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
    return v[int((n + 1) / 2)]
  }
  END {
    n = NR; ra = median(r, n); printf "start to first complete screen / a program that only prints the line, %d pairs:\n", n
    printf "  ratio min %.2f, median %.2f (tarvocfg median %.1f ms, baseline median %.1f ms)\n", r[1], ra, median(a, n) / 1000, median(b, n) / 1000
  }' "$work/times"
echo "bytes for the first screen: $first"
echo "bytes for one Down: $down"
