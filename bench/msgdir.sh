#!/bin/sh
# Posting into a *.MSG directory of 5,000 messages against a missing one
# that the run creates: whole runs of the built tarvo that post the bundled
# example's report (median of several runs each, and their ratio). Builds
# an optimised, unsanitised tree of its own.
set -e
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build-bench}
runs=${RUNS:-15}
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVO_SANITIZE=OFF -DTARVO_TESTS=OFF >/dev/null
cmake --build "$build" --target tarvo tarvocfg -j2 >/dev/null
tarvo="$build/bin/tarvo"
tarvocfg="$build/bin/tarvocfg"
. "$src/bench/tarvo_runs.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/msgdirbenchXXXXXX")
# The runs keep their MSGID serial and reported pairs here, not in the user's state.
export XDG_STATE_HOME="$work/state"
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "Filling a directory with 5,000 messages ..."
python3 - "$work/full" 5000 <<'EOF'
import os, sys
path, count = sys.argv[1], int(sys.argv[2])
os.mkdir(path)
header = bytearray(190)
header[0:6] = b"Tarvo\0"
header[36:40] = b"All\0"
header[72:80] = b"Filling\0"
header[144:164] = b"21 Dec 93  10:17:00\0"
header[186:188] = (0x0100).to_bytes(2, "little")
body = bytes(header) + b"A message of the filling.\r" * 40 + b"\0"
for n in range(1, count + 1):
    with open(os.path.join(path, "%d.msg" % n), "wb") as f:
        f.write(body)
EOF
job_setup "$work"
job_config FULL.CFG 0 full
job_config EMPTY.CFG 0 fresh
tfull=$(median_run FULL.CFG "$runs")
# Each run finds the directory missing and creates it.
tempty=$(median_run EMPTY.CFG "$runs" 'rm -rf fresh')
echo "whole tarvo runs (the example's report, $runs runs each):"
echo "  post into 5,000 messages:      median $tfull us"
echo "  post into a missing directory: median $tempty us"
awk -v b="$tfull" -v e="$tempty" 'BEGIN { printf "  ratio: %.2f\n", (e > 0) ? b / e : 0 }'
