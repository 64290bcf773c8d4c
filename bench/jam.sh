#!/bin/sh
# Posting one report into a JAM base of 100,000 messages against an empty
# one (median of several runs each, and their ratio), then reading every
# header and text of the big base. Measured twice: in-process through
# jam_tool (open, post, close), and as whole runs of the built tarvo that
# post the bundled example's report. Builds an optimised, unsanitised tree
# of its own.
set -e
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build-bench}
runs=${RUNS:-15}
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVO_SANITIZE=OFF -DTARVO_TESTS=OFF >/dev/null
cmake --build "$build" --target jam_tool tarvo tarvocfg -j2 >/dev/null
tool="$build/bin/jam_tool"
tarvo="$build/bin/tarvo"
tarvocfg="$build/bin/tarvocfg"
. "$src/bench/tarvo_runs.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/jambenchXXXXXX")
# The runs keep their MSGID serial and reported pairs here, not in the user's state.
export XDG_STATE_HOME="$work/state"
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "Filling a base with 100,000 messages ..."
"$tool" fill big 100000
# The in-process figures go first, so both the tool and tarvo post into a
# base of about 100,000 messages.
big=$("$tool" timepost big "$runs")
empty=$("$tool" timepost empty "$runs")
echo "in-process (jam_tool timepost, $runs runs each):"
echo "  post into 100,000 messages: median $big us"
echo "  post into an empty base:    median $empty us"
awk -v b="$big" -v e="$empty" 'BEGIN { printf "  ratio: %.2f (target <= 1.2)\n", (e > 0) ? b / e : 0 }'

job_setup "$work"
job_config BIG.CFG 1 big
job_config EMPTY.CFG 1 fresh
tbig=$(median_run BIG.CFG "$runs")
# Each run posts into a base that was just created empty.
tempty=$(median_run EMPTY.CFG "$runs" 'rm -f fresh.j??; "$tool" create fresh')
echo "whole tarvo runs (the example's report, $runs runs each):"
echo "  post into 100,000 messages: median $tbig us"
echo "  post into an empty base:    median $tempty us"
awk -v b="$tbig" -v e="$tempty" 'BEGIN { printf "  ratio: %.2f (target <= 1.2)\n", (e > 0) ? b / e : 0 }'

"$tool" readall big
