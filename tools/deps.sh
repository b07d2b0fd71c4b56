#!/bin/sh
# Installs what a fresh machine lacks for building and testing, when run as root;
# otherwise prints the one command that would. Further packages may be named as arguments
# (CI adds clang for the fuzz targets, the benchmarks add time). With --check first it only
# says what is missing and never fails (make install).
check_only=""
if [ "$1" = "--check" ]; then check_only=1; shift; fi
PACKAGES="cmake g++ libgtest-dev libsdl2-dev libpng-dev groff-base ffmpeg mpeg2dec mjpegtools xvfb xauth gzip pkg-config libmpg123-dev $*"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ -n "$check_only" ]; then
  echo "Missing packages (the build may need some):$missing"
  exit 0
fi
if [ "$(id -u)" = 0 ]; then
  echo "Installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  (apt-get install -y -qq $missing || (apt-get update -qq && apt-get install -y -qq $missing)) >/dev/null
else
  echo "Missing packages:$missing"
  echo "Install them with: sudo apt-get install -y$missing"
  exit 1
fi
