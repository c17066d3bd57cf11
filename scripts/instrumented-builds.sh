# Sourced by check-sanitizers.sh and fuzz.sh: configures and builds one instrumented build folder
# with clang (each its own folder, so the plain build is never touched; ccache keeps rebuilds
# short).
#   instrumented_build FOLDER "SANITIZERS" FUZZ(ON/OFF) TARGET...

CLANG_VERSION=22
export CC="clang-$CLANG_VERSION" CXX="clang++-$CLANG_VERSION"

# Readable reports, and the known non-leaks left out of the leak check.
export ASAN_SYMBOLIZER_PATH="/usr/lib/llvm-$CLANG_VERSION/bin/llvm-symbolizer"
export LSAN_OPTIONS="suppressions=$(pwd)/scripts/lsan-suppressions.txt"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$(pwd)/scripts/ubsan-suppressions.txt"

instrumented_build() {
    folder=$1; sanitizers=$2; fuzz=$3; shift 3
    if ! command -v "$CXX" >/dev/null 2>&1; then
        echo "$CXX is not installed (scripts/install-deps.sh installs it)" >&2
        return 1
    fi
    mkdir -p "$folder"
    if [ ! -f "$folder/build.ninja" ]; then
        cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            "-DZORVANE_SANITIZE=$sanitizers" "-DZORVANE_FUZZ=$fuzz" >"$folder/instrumented-configure.log" 2>&1 \
            || { cat "$folder/instrumented-configure.log" >&2; return 1; }
    fi
    cmake --build "$folder" -j "$(nproc)" --target "$@" >"$folder/instrumented-build.log" 2>&1 \
        || { grep -E -A5 "error|FAILED" "$folder/instrumented-build.log" | head -n 60 >&2; return 1; }
}
