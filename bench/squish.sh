#!/bin/sh
# Posting into a Squish base of 5,000 messages against an empty one, and
# reading speed. Builds an optimised, unsanitised tree of its own.
set -e
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build-bench}
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVO_SANITIZE=OFF -DTARVO_TESTS=OFF >/dev/null
cmake --build "$build" --target squish_bench -j2 >/dev/null
# Base names end at their first dot, so the directory must have none.
work=$(mktemp -d "${TMPDIR:-/tmp}/squishbenchXXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/bin/squish_bench" "$work"
