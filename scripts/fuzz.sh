#!/bin/sh
# Runs every libFuzzer target for a fixed time (default 30 s each) on its committed seed corpus
# plus what earlier runs found, and reports executions and crashes. A crash leaves its input in
# build-asan/fuzz-artifacts and fails the run.
#   fuzz.sh [SECONDS_PER_TARGET]
set -eu
cd "$(dirname "$0")/.."
. scripts/instrumented-builds.sh

SECONDS_PER_TARGET=${1:-30}
BUILD=build-asan
TARGETS="PresetDocumentFuzzer StateFuzzer MidiFuzzer TuningFuzzer"

instrumented_build "$BUILD" "address;undefined" ON zorvane_fuzzers

# Leak checks belong to the unit tests; a fuzz target keeps one processor for the whole run.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
mkdir -p "$BUILD/fuzz-artifacts"
crashed=0

for target in $TARGETS; do
    corpus="$BUILD/fuzz-corpus/$target"
    mkdir -p "$corpus"
    log="$BUILD/fuzz-$target.log"
    status=0
    timeout $((SECONDS_PER_TARGET + 120)) "$BUILD/tests/fuzz/$target" \
        -max_total_time="$SECONDS_PER_TARGET" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$BUILD/fuzz-artifacts/$target-" \
        "$corpus" "tests/fuzz/corpus/$target" >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    if [ "$status" -eq 0 ]; then
        echo "fuzz: $target: ${runs:-0} executions in $SECONDS_PER_TARGET s, 0 crashes, corpus $(ls "$corpus" | wc -l) inputs"
    else
        crashed=$((crashed + 1))
        echo "fuzz: $target: FAILED after ${runs:-?} executions (exit $status); see $log"
        grep -E -A25 "ERROR|runtime error|fuzz check failed|deadly signal" "$log" | head -n 40
    fi
done

[ "$crashed" -eq 0 ]
