#!/bin/sh
# Posting one report into a JAM base of 100,000 messages against an empty
# one (median of several runs each, and their ratio), then reading every
# header and text of the big base. Builds an optimised, unsanitised tree of
# its own.
set -e
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build-bench}
runs=${RUNS:-15}
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVO_SANITIZE=OFF -DTARVO_TESTS=OFF >/dev/null
cmake --build "$build" --target jam_tool -j2 >/dev/null
tool="$build/bin/jam_tool"
work=$(mktemp -d "${TMPDIR:-/tmp}/jambenchXXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "Filling a base with 100,000 messages ..."
"$tool" fill big 100000
big=$("$tool" timepost big "$runs")
empty=$("$tool" timepost empty "$runs")
echo "post into 100,000 messages: median $big us"
echo "post into an empty base:    median $empty us"
awk -v b="$big" -v e="$empty" 'BEGIN { printf "ratio: %.2f (target <= 1.2)\n", (e > 0) ? b / e : 0 }'
"$tool" readall big
