#!/bin/sh
# A long fuzz run of one target: tools/fuzz_long.sh TARGET WORKERS SECONDS [BUILD]
# Runs WORKERS fuzzer processes side by side for SECONDS each on one shared corpus
# ($BUILD/long/TARGET/corpus, grown from the seeds and regression inputs), then prints the
# executions summed over the workers, the edges reached and any failing inputs
# ($BUILD/long/TARGET/crash-*, leak-*, timeout-*). Build the targets first (tools/fuzz_smoke.sh
# or the FUZZ=ON build in its header). A running worker stopped with SIGTERM still counts.
set -e
cd "$(dirname "$0")/.."
ROOT=$(pwd)
t=$1
workers=${2:-1}
seconds=${3:-3600}
BUILD=${4:-build-fuzz}
[ -x "$BUILD/bin/fuzz_$t" ] || { echo "no $BUILD/bin/fuzz_$t: build the fuzz targets first" >&2; exit 2; }
dir="$ROOT/$BUILD/long/$t"
mkdir -p "$dir/corpus"
regression="$ROOT/tests/regression/$t"
[ -d "$regression" ] || regression=""
case $t in torvo_stream | torvo_threads) dict=mpeg.dict ;; torvo_raw) dict="" ;; *) dict=avi.dict ;; esac
i=0
while [ "$i" -lt "$workers" ]; do
    "$ROOT/$BUILD/bin/fuzz_$t" ${dict:+-dict="$ROOT/fuzz/$dict"} -max_total_time="$seconds" -max_len=8192 \
        -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$dir/" \
        "$dir/corpus" "$ROOT/fuzz/corpus/$t" $regression >"$dir/worker$i.log" 2>&1 &
    i=$((i + 1))
done
status=0
wait || status=$?
execs=0
for log in "$dir"/worker*.log; do
    n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    execs=$((execs + ${n:-0}))
done
edges=$(cat "$dir"/worker*.log | grep -o 'cov: [0-9]*' | sort -k2 -n | tail -1)
echo "fuzz $t: $execs executions over $workers workers, $edges, $(ls "$dir/corpus" | wc -l) inputs in the corpus"
found=$(ls "$dir" | grep -E '^(crash|leak|timeout|oom|slow-unit)-' || true)
[ -z "$found" ] || { echo "failing inputs:"; echo "$found"; exit 1; }
