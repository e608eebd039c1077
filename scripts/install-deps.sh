#!/bin/sh
# Installs the Debian packages the build, the tests and the benchmarks need,
# only those that are missing, without questions. Runs apt-get through sudo
# when not root.
set -eu

PACKAGES="
build-essential
cmake
pkg-config
liblua5.1-0-dev
zlib1g-dev
libminizip-dev
qt6-base-dev
libxcb1-dev
fonts-dejavu-core
libfreetype-dev
libfontconfig-dev
libpng-dev
python3
imagemagick
xvfb
xdotool
xauth
x11-utils
openbox
zip
unzip
libgtest-dev
libgmock-dev
libbenchmark-dev
libsdl2-dev
libpixman-1-dev
libavformat-dev
libavcodec-dev
libswscale-dev
libhwy-dev
libswresample-dev
libavutil-dev
ffmpeg
libvorbis-dev
vorbis-tools
clang
libclang-rt-14-dev
help2man
librsvg2-bin
dpkg-dev
appstream
desktop-file-utils
lintian
"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $missing
