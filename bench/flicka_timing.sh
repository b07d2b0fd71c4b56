#!/bin/sh
# Flicka's frame timing on the real clock: a 15 fps file for SECONDS (default 10).
# Goal: frame-time error worst under 2 ms, CPU under 10% of one core.
# Usage: bench/flicka_timing.sh [BUILD_DIR] [SECONDS]
set -eu
BUILD=${1:-build}
cmake --build "$BUILD" --target flicka_timing >/dev/null
exec "$BUILD/bin/flicka_timing" "${2:-10}"
