#!/bin/sh
# Builds only what runs TORVO's decoder on worker threads (torvo, the golden test, the
# decoder's tests, the worker pool's, the system streams' on every core) with ThreadSanitizer in build-tsan (or $1) and runs them there on
# several threads; any report of a data race fails the run.
set -e
cd "$(dirname "$0")/.."
BUILD=${1:-build-tsan}
JOBS=${JOBS:-$(n=$(nproc 2>/dev/null || echo 2); [ "$n" -gt 8 ] && n=8; echo "$n")}
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS="-fsanitize=thread -g" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target torvo golden_tests mpeg_decode_tests pc_tests mpeg_system_tests
BIN=$BUILD/bin
"$BIN/pc_tests" --gtest_filter='Workers*' --gtest_repeat=20 --gtest_brief=1
# The pictures on two threads and on four, whatever the machine's cores.
"$BIN/golden_tests" --gtest_filter='*threads2*:*every_core*' --gtest_brief=1
"$BIN/mpeg_system_tests" --gtest_filter='System.EveryCore*' --gtest_brief=1
"$BIN/mpeg_decode_tests" --gtest_filter='EveryCore.Damaged*:EveryCore.Pictures*:EveryCore.Slices*:Streams.*:FrameStores.*' --gtest_brief=1
# To the NUL device, and to a file, whose rows go out while the next pictures decode.
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for stream in tests/fixtures/mpeg/*.m1v; do
    "$BIN/torvo" -q -d3 "$stream" /dev/null
    "$BIN/torvo" -q -d0 "$stream" "$out"
    "$BIN/torvo" -q -d3 "$stream" "$out"
done
echo "ThreadSanitizer: no reports"
