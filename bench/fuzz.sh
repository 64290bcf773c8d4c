#!/bin/sh
# Runs the libFuzzer harnesses of fuzz/ on demand, one after the other, and prints
# the executions per second and the total executions of each.
#
#   bench/fuzz.sh [HARNESS...]        (default: all fifteen)
#
# FUZZ_SECONDS  time per harness (60)
# FUZZ_BUILD    build tree of its own (build-fuzz in the source tree)
# FUZZ_WORK     work corpus: new inputs are kept here, one folder per
#               harness, with crash and timeout inputs under NAME-artifacts/
#               (default ${TMPDIR:-/tmp}/tarvo-fuzz); the corpus in
#               testdata/fuzz/ is only read
# FUZZ_TMPDIR   where each input's base or edition is written (/dev/shm
#               when there is one: a file system in memory runs the base
#               harnesses about twice as fast)
# FUZZ_MERGE=1  afterwards, merge the inputs that add coverage into
#               testdata/fuzz/NAME/ (review them before committing)
#
# Needs clang++ and libFuzzer's runtime, on Debian the package
# libclang-rt-14-dev (for clang 14; libclang-rt-dev names the default one).
# The harnesses run under AddressSanitizer and UndefinedBehaviorSanitizer;
# a crash, a sanitizer report or a hang makes the script answer 1.
set -e
src=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$src/build-fuzz}
seconds=${FUZZ_SECONDS:-60}
work=${FUZZ_WORK:-${TMPDIR:-/tmp}/tarvo-fuzz}
case $work in /*) ;; *) work=$(pwd)/$work ;; esac
if [ -z "${FUZZ_TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then FUZZ_TMPDIR=/dev/shm; fi
export TMPDIR="${FUZZ_TMPDIR:-${TMPDIR:-/tmp}}"
all="nodelist_line_fuzz nodelist_reader_fuzz config_record_fuzz config_text_fuzz reported_pairs_fuzz jam_fuzz jam_codec_fuzz squish_fuzz squish_codec_fuzz msgdir_fuzz msgdir_codec_fuzz terminal_keys_fuzz field_model_fuzz nodediff_fuzz edition_fuzz"
harnesses=${*:-$all}

# The largest input worth trying: a record, a few lines, small bases and
# editions (the reader's harness moves the block's end into its input).
max_len() {
  case $1 in
    config_record_fuzz) echo 1200 ;;
    jam_codec_fuzz) echo 4200 ;;  # one header and the subfields the area reads
    squish_codec_fuzz) echo 1024 ;;  # a header record and a change
    config_text_fuzz) echo 4096 ;;
    nodelist_line_fuzz) echo 8192 ;;
    terminal_keys_fuzz) echo 4096 ;;
    field_model_fuzz) echo 1024 ;;  # a field holds at most 255 characters
    msgdir_codec_fuzz) echo 1024 ;;  # a header and a few control lines
    nodediff_fuzz) echo 65536 ;;  # room for a real edition and its nodediff
    *) echo 16384 ;;
  esac
}

cmake -S "$src" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARVO_FUZZ=ON -DTARVO_TESTS=OFF >/dev/null
# shellcheck disable=SC2086
cmake --build "$build" --target $harnesses -j"$(nproc)" >/dev/null

failed=0
summary=""
for h in $harnesses; do
  mkdir -p "$work/$h" "$work/$h-artifacts"
  log="$work/$h.log"
  echo "Fuzzing $h for $seconds s ..."
  # The work corpus comes first: libFuzzer writes new inputs into it.
  if "$build/bin/$h" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len="$(max_len "$h")" -print_final_stats=1 \
      -artifact_prefix="$work/$h-artifacts/" \
      "$work/$h" "$src/testdata/fuzz/$h" >"$log" 2>&1; then
    result=ok
  else
    result="FAILED (see $log and $work/$h-artifacts/)"
    failed=1
  fi
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  line=$(printf '%-22s %10s execs/s %12s execs  %s' "$h" "${rate:-?}" "${execs:-?}" "$result")
  echo "  $line"
  summary="$summary$line
"
  if [ "${FUZZ_MERGE:-0}" = 1 ]; then
    "$build/bin/$h" -merge=1 -max_len="$(max_len "$h")" "$src/testdata/fuzz/$h" "$work/$h" \
      >>"$log" 2>&1 || true
  fi
done

echo
echo "harness                  execs/s        total  result ($seconds s each)"
printf '%s' "$summary"
exit $failed
