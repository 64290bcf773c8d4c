#!/bin/sh
# Posting into a Squish base of 5,000 messages against an empty one, and
# reading speed: in-process through squish_bench, then as whole runs of the
# built tarvo that post the bundled example's report (median of several
# runs each). Both bases have maximum 0, so nothing is purged. Builds an
# optimised, unsanitised tree of its own.
set -e
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build-bench}
runs=${RUNS:-15}
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVO_SANITIZE=OFF -DTARVO_TESTS=OFF >/dev/null
cmake --build "$build" --target squish_bench tarvo tarvocfg -j2 >/dev/null
tool="$build/bin/squish_bench"
tarvo="$build/bin/tarvo"
tarvocfg="$build/bin/tarvocfg"
. "$src/bench/tarvo_runs.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/squishbenchXXXXXX")
# The runs keep their MSGID serial and reported pairs here, not in the user's state.
export XDG_STATE_HOME="$work/state"
trap 'rm -rf "$work"' EXIT
echo "in-process (squish_bench):"
mkdir "$work/inproc"
"$tool" "$work/inproc" | sed 's/^/  /'

cd "$work"
echo "Filling a base with 5,000 messages (maximum 0) ..."
"$tool" fill "$work/full" 5000
job_setup "$work"
job_config FULL.CFG 2 full
job_config EMPTY.CFG 2 fresh
tfull=$(median_run FULL.CFG "$runs")
# Each run posts into a base that was just created empty (maximum 0).
tempty=$(median_run EMPTY.CFG "$runs" 'rm -f fresh.sq?; "$tool" fill "$work/fresh" 0')
echo "whole tarvo runs (the example's report, $runs runs each):"
echo "  post into 5,000 messages:  median $tfull us"
echo "  post into an empty base:   median $tempty us"
awk -v b="$tfull" -v e="$tempty" 'BEGIN { printf "  ratio: %.2f (target <= 1.2)\n", (e > 0) ? b / e : 0 }'
