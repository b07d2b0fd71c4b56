#!/bin/sh
# Builds the fuzz targets in build-fuzz (or $1) with clang and runs each for FUZZ_SECONDS
# (default 60) on its seed corpus and regression inputs, all targets side by side. Fails on
# any crash, leak, sanitizer report, input that runs longer than 10 s, or broken promise
# (REMARQ changing an input file). Inputs that fail are kept in $BUILD/fuzz-artifacts/.
set -e
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${1:-build-fuzz}
SECONDS_EACH=${FUZZ_SECONDS:-60}
JOBS=${JOBS:-$(n=$(nproc 2>/dev/null || echo 2); [ "$n" -gt 8 ] && n=8; echo "$n")}
TARGETS="torvo_stream torvo_threads torvo_raw flicka_play flicka_listing remarq_rewrite"

# clang builds the fuzz targets without a warning: keep it so. (The sanitizer build is left
# without: GCC's uninitialised-use analysis warns inside libstdc++'s std::function there.)
CXX=${CXX:-clang++} cmake -S . -B "$BUILD" -DFUZZ=ON -DWARNINGS_AS_ERRORS=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j "$JOBS"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
artifacts="$ROOT/$BUILD/fuzz-artifacts"
mkdir -p "$artifacts"
for t in $TARGETS; do
    mkdir -p "$work/$t"
    regression="$ROOT/tests/regression/$t"
    [ -d "$regression" ] || regression=""
    case $t in torvo_stream | torvo_threads) dict=mpeg.dict ;; torvo_raw) dict="" ;; *) dict=avi.dict ;; esac
    "$ROOT/$BUILD/bin/fuzz_$t" ${dict:+-dict="$ROOT/fuzz/$dict"} -max_total_time="$SECONDS_EACH" -max_len=8192 -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/$t-" \
        "$work/$t" "$ROOT/fuzz/corpus/$t" $regression >"$work/$t.log" 2>&1 &
    echo $! > "$work/$t.pid"
done
failed=""
for t in $TARGETS; do
    if wait "$(cat "$work/$t.pid")"; then
        execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$t.log")
        edges=$(grep -o 'cov: [0-9]*' "$work/$t.log" | tail -1)
        echo "fuzz $t: ok, $execs runs, $edges"
    else
        failed="$failed $t"
        echo "fuzz $t: FAILED"
        grep -A30 -E '^==[0-9]+==|runtime error|ALARM|deadly signal' "$work/$t.log" | head -60
    fi
done
[ -z "$failed" ] || { echo "fuzz targets failed:$failed (inputs in $artifacts)"; exit 1; }
