#!/bin/sh
# The instrumented checks, each build in a folder of its own, made with clang:
#  - the real-time sanitizer: the audio callback runs inside [[clang::nonblocking]] code across
#    every factory preset with MIDI, automation, editor notes and program changes; any allocation,
#    lock or system call in it stops the program;
#  - AddressSanitizer with UndefinedBehaviorSanitizer under the unit tests;
#  - the libFuzzer targets for a short fixed time (scripts/fuzz.sh runs them longer).
#   check-sanitizers.sh [FUZZ_SECONDS_PER_TARGET]
set -eu
cd "$(dirname "$0")/.."
. scripts/instrumented-builds.sh

FUZZ_SECONDS=${1:-${ZORVANE_FUZZ_SECONDS:-30}}
UNIT_AREAS="plugin engine effects presets platform tools realtime ui"
# Sweeps that play every factory preset at every rate, or through its whole tail, run once in the
# plain suite: ten times slower here, they would cross no code the other tests do not.
SWEEPS="^Presets/Factory(Rates|Sleep)\."

passed=0
failed=0

step() {
    name=$1; shift
    started=$(date +%s)
    if "$@"; then
        passed=$((passed + 1)); outcome=passed
    else
        failed=$((failed + 1)); outcome=FAILED
    fi
    echo "sanitizers: $name $outcome in $(( $(date +%s) - started )) s"
}

realtime_build() { instrumented_build build-rtsan realtime OFF zorvane_realtime_tests; }
realtime_run() { RTSAN_OPTIONS="halt_on_error=1" build-rtsan/tests/zorvane_realtime_tests --gtest_brief=1; }

unit_targets() { for area in $UNIT_AREAS; do printf 'zorvane_%s_tests ' "$area"; done; }
address_build() {
    # shellcheck disable=SC2046
    instrumented_build build-asan "address;undefined" ON $(unit_targets) zorvane_fuzzers
}
address_run() {
    labels=$(echo "$UNIT_AREAS" | sed 's/ /|/g')
    (cd build-asan && ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
        ctest --output-on-failure -j "$(nproc)" -L "^($labels)\$" -E "$SWEEPS")

}

step "real-time build" realtime_build
step "real-time run (nonblocking audio callback)" realtime_run
step "address/undefined build" address_build
step "address/undefined unit tests" address_run
step "fuzzing (${FUZZ_SECONDS} s per target)" ./scripts/fuzz.sh "$FUZZ_SECONDS"

echo "sanitizers: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
