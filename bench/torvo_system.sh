#!/bin/sh
# TORVO's demultiplexer: a system stream with mp2 audio against the video elementary stream
# ffmpeg extracts from it, both decoded to a raw file: the median wall-time ratio of paired
# runs. Goal: <= 1.05 (the demultiplexer adds at most 5%).
# Usage: bench/torvo_system.sh [BUILD_DIR] [RUNS]
set -eu
BUILD=${1:-build}
export RUNS=${2:-${RUNS:-7}}
HERE=$(cd "$(dirname "$0")" && pwd)
TORVO="$(cd "$BUILD/bin" 2>/dev/null && pwd)/torvo"
[ -x "$TORVO" ] || { echo "no $TORVO: build first" >&2; exit 2; }
command -v ffmpeg >/dev/null || "$HERE/../tools/deps.sh" || exit 2
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

ff="ffmpeg -hide_banner -loglevel error -y"
# 352x240 IBBP near 1.2 Mbit/s with 224 kbit/s audio, 1200 pictures, as ffmpeg multiplexes it
# (a slice a row, whatever the machine's cores).
$ff -f lavfi -i testsrc2=size=352x240:rate=30 -f lavfi -i sine=frequency=440:sample_rate=44100 -t 40 \
    -pix_fmt yuv420p -c:v mpeg1video -slices 16 -bf 2 -g 15 -b:v 1200k -maxrate 1200k -bufsize 320k \
    -c:a mp2 -b:a 224k -f mpeg sif.mpg
$ff -i sif.mpg -map 0:v -c copy -f mpeg1video sif.m1v

echo "TORVO system stream vs its elementary stream, $RUNS paired runs"
printf '%-44s %6s  %-11s %7s %7s  %s\n' "stream / pair" "median" "min-max" "system" "video" "mem ratio"
"$HERE/pair.sh" "sif.mpg vs sif.m1v: -d3 to a raw file" 1.05 "'$TORVO' -d3 sif.mpg out.raw" \
    "'$TORVO' -d3 sif.m1v out.raw"
