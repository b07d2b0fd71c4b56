#!/bin/sh
# Runs every benchmark of bench/ (each takes the build directory as its first argument);
# pair.sh is their shared timing helper, not a benchmark.
# Usage: bench/run.sh [BUILD_DIR]
BUILD=${1:-build}
HERE=$(cd "$(dirname "$0")" && pwd)
status=0
for script in "$HERE"/*.sh; do
    case "$(basename "$script")" in
    run.sh | pair.sh) continue ;;
    esac
    bash "$script" "$BUILD" || status=1
done
exit $status
