#!/bin/sh
# The Debian package as a user gets it: made from this build and checked by lintian, unpacked
# into a scratch root (dpkg -x), its plug-ins loaded from there by the host tests and its
# programs started.
#   package-installs.sh BUILD_DIR HOST_TESTS
set -eu
BUILD_DIR=$1
HOST_TESTS=$2
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d /tmp/zorvane-package-XXXXXX)
trap 'rm -rf "$WORK"' EXIT

fail() { echo "package test: $*" >&2; exit 1; }

PACKAGE=$("$HERE/../../scripts/make-package.sh" "$BUILD_DIR" "$WORK/out" | tail -n 1)
ROOT="$WORK/root"
dpkg -x "$PACKAGE" "$ROOT"

VST3="$ROOT/usr/lib/vst3/Zorvane Zaderav.vst3"
LV2="$ROOT/usr/lib/lv2/Zorvane Zaderav.lv2"

# Everything a user and the system look for, where they look for it.
while IFS= read -r file; do
    [ -f "$ROOT/$file" ] || fail "missing /$file"
done <<FILES
usr/bin/zorvane-zaderav
usr/bin/zorvane-render
usr/lib/vst3/Zorvane Zaderav.vst3/Contents/$(uname -m)-linux/Zorvane Zaderav.so
usr/lib/lv2/Zorvane Zaderav.lv2/manifest.ttl
usr/share/applications/zorvane-zaderav.desktop
usr/share/icons/hicolor/48x48/apps/zorvane-zaderav.png
usr/share/icons/hicolor/256x256/apps/zorvane-zaderav.png
usr/share/icons/hicolor/scalable/apps/zorvane-zaderav.svg
usr/share/man/man1/zorvane-render.1.gz
usr/share/man/man1/zorvane-zaderav.1.gz
usr/share/doc/zorvane-zaderav/copyright
usr/share/doc/zorvane-zaderav/changelog.gz
FILES

desktop-file-validate "$ROOT/usr/share/applications/zorvane-zaderav.desktop" || fail "the desktop entry is not valid"
grep -q '^Exec=zorvane-zaderav$' "$ROOT/usr/share/applications/zorvane-zaderav.desktop" || fail "the desktop entry starts something else"
for licence in OFL-1.1 Apache-2.0 GPL-3; do
    grep -q "^License: $licence\$" "$ROOT/usr/share/doc/zorvane-zaderav/copyright" || fail "the copyright file lacks $licence"
done

# The manual page is the program's own help.
zcat "$ROOT/usr/share/man/man1/zorvane-render.1.gz" | grep -q -- '--list-presets' || fail "the manual page does not describe the options"

# Each binary finds every library it needs here.
for binary in "$ROOT/usr/bin/zorvane-zaderav" "$ROOT/usr/bin/zorvane-render" "$VST3"/Contents/*/*.so "$LV2"/*.so; do
    if ldd "$binary" | grep -q 'not found'; then
        ldd "$binary" | grep 'not found' >&2
        fail "$binary lacks libraries"
    fi
done

# The installed plug-ins, loaded as a host loads them.
ZORVANE_TEST_VST3_BUNDLE="$VST3" ZORVANE_TEST_LV2_BUNDLE="$LV2" "$HOST_TESTS" --gtest_brief=1 \
    --gtest_filter='Formats/HostedPlugin.*' || fail "the installed plug-ins did not pass the host tests"

"$ROOT/usr/bin/zorvane-render" --help >"$WORK/help.txt" || fail "zorvane-render --help failed"
grep -q '^Usage: zorvane-render' "$WORK/help.txt" || fail "zorvane-render --help printed no usage"

echo "package test: $(basename "$PACKAGE") installs and loads"
