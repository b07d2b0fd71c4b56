#!/bin/sh
# Flicka's frame timing on the real clock: a 15 fps file for SECONDS (default 10).
# Goal: frame-time error worst under 2 ms, CPU under 10% of one core. Then, for the
# reading of a FAIL, how late the host wakes the machine's idle: no frame can be timed
# better than that.
# Usage: bench/flicka_timing.sh [BUILD_DIR] [SECONDS]
set -eu
BUILD=${1:-build}
cmake --build "$BUILD" --target flicka_timing host_probe >/dev/null
status=0
"$BUILD/bin/flicka_timing" "${2:-10}" || status=$?
"$BUILD/bin/host_probe" wakeups 3
exit $status
