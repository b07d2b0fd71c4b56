#!/bin/sh
# Builds the whole tree and its tests with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan (or $1) and runs the test suite there; any sanitizer report fails the run.
set -e
cd "$(dirname "$0")/.."
BUILD=${1:-build-asan}
JOBS=${JOBS:-$(n=$(nproc 2>/dev/null || echo 2); [ "$n" -gt 8 ] && n=8; echo "$n")}
# Undefined behaviour is an error, not a warning; leaks count too.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DWITH_SANITIZERS=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS"
cd "$BUILD"
# The window test loads the desktop's D-Bus, X and GL driver libraries, which leak on their
# own (from code unloaded before the report); it runs with every check but the leak check.
WINDOW_TESTS=pc_window_under_xvfb
ctest --output-on-failure -j "$JOBS" --timeout 600 -E "$WINDOW_TESTS"
ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" ctest --output-on-failure --timeout 600 -R "$WINDOW_TESTS"
