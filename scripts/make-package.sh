#!/bin/sh
# Makes the Debian package of a finished build with CPack and checks it with lintian, which
# fails on errors and shows its warnings and notes. The package's path is the last line printed.
#   make-package.sh BUILD_DIR [OUTPUT_DIR]   (the package goes into BUILD_DIR unless told)
set -eu
BUILD_DIR=$(cd "$1" && pwd)
OUTPUT_DIR=${2:-$BUILD_DIR}
mkdir -p "$OUTPUT_DIR"
OUTPUT_DIR=$(cd "$OUTPUT_DIR" && pwd)

rm -f "$OUTPUT_DIR"/zorvane-zaderav_*.deb
cpack --config "$BUILD_DIR/CPackConfig.cmake" -B "$OUTPUT_DIR" >"$OUTPUT_DIR/cpack.log" 2>&1 \
    || { cat "$OUTPUT_DIR/cpack.log" >&2; exit 1; }
PACKAGE=$(ls "$OUTPUT_DIR"/zorvane-zaderav_*.deb)

echo "lintian $(basename "$PACKAGE"):" >&2
lintian --fail-on error --display-info "$PACKAGE" >&2 || { echo "lintian found errors" >&2; exit 1; }
echo "$PACKAGE"
