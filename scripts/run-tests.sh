#!/bin/sh
# Runs every test through ctest. Tests that paint or open windows get a virtual display when
# there is no real one; everything else runs headless.
set -eu
BUILD_DIR=${1:-build}
JOBS=$(nproc)

cd "$BUILD_DIR"
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
    ctest --output-on-failure -j "$JOBS" -LE display
    if ctest -N -L display | grep -q "Total Tests: [1-9]"; then
        # One at a time: windows of two programs on one display trip over each other.
        xvfb-run -a ctest --output-on-failure -j 1 -L display
    fi
else
    ctest --output-on-failure -j "$JOBS"
fi
