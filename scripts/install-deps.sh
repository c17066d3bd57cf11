#!/bin/sh
# Installs every system package that building, testing and the tools need.
# Quick and silent when everything is already present.
set -eu

PACKAGES="
build-essential cmake ninja-build ccache pkg-config
juce-modules-source
libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev libxrender-dev
libgl-dev libcurl4-gnutls-dev
libflac-dev libvorbis-dev libogg-dev zlib1g-dev libpng-dev libjpeg-dev
lv2-dev lilv-utils
libgtest-dev googletest
python3 python3-fonttools python3-numpy
nodejs npm
xvfb xauth
sox
clang-22 libclang-rt-22-dev llvm-22
jackd2 jalv xdotool
dpkg-dev help2man lintian desktop-file-utils librsvg2-bin
"

missing=""
for p in $PACKAGES; do
    # An alternative (nodejs/npm) may already be provided outside dpkg.
    case "$p" in
        nodejs) command -v node >/dev/null 2>&1 && continue ;;
        npm) command -v npm >/dev/null 2>&1 && continue ;;
    esac
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
else
    SUDO="sudo"
fi

echo "Installing:$missing" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >/dev/null
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
