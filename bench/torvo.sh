#!/bin/sh
# TORVO against ffmpeg and mpeg2dec on three streams made here with ffmpeg: the median
# wall-time ratio TORVO/peer of paired runs, its min-max, and the peak memory ratio.
# Goals: -d3 vs ffmpeg gray <= 0.8; -d0 vs ffmpeg gray <= 1.0; -d4 vs ffmpeg bgr24 <= 1.0;
# -d3 to /dev/null vs mpeg2dec <= 1.3; memory vs ffmpeg <= 0.1.
# Usage: bench/torvo.sh [BUILD_DIR] [RUNS]
set -eu
BUILD=${1:-build}
RUNS=${2:-${RUNS:-7}}
HERE=$(cd "$(dirname "$0")" && pwd)
TORVO="$(cd "$BUILD/bin" 2>/dev/null && pwd)/torvo"
[ -x "$TORVO" ] || { echo "no $TORVO: build first" >&2; exit 2; }
if ! command -v ffmpeg >/dev/null || ! command -v mpeg2dec >/dev/null; then
    "$HERE/../tools/deps.sh" || exit 2
fi
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

ff="ffmpeg -hide_banner -loglevel error -y"
# 352x240 IBBP near 1.2 Mbit/s (the classic MPEG-1 size and rate), 600 pictures.
$ff -f lavfi -i testsrc2=size=352x240:rate=30 -frames:v 600 -pix_fmt yuv420p -c:v mpeg1video \
    -bf 2 -g 15 -b:v 1200k -maxrate 1200k -bufsize 320k -f mpeg1video sif.m1v
# 640x480 IBBP at a fixed quantiser of 4: many coded coefficients, 250 pictures.
$ff -f lavfi -i testsrc2=size=640x480:rate=25 -frames:v 250 -pix_fmt yuv420p -c:v mpeg1video \
    -bf 2 -g 12 -q:v 4 -f mpeg1video vga.m1v
# 720x576 I and P only, 250 pictures.
$ff -f lavfi -i testsrc2=size=720x576:rate=25 -frames:v 250 -pix_fmt yuv420p -c:v mpeg1video \
    -bf 0 -g 12 -b:v 4000k -f mpeg1video pal.m1v

echo "TORVO vs peers, $RUNS paired runs each, $(nproc) cores"
printf '%-44s %6s  %-11s %7s %7s  %s\n' "stream / pair" "median" "min-max" "torvo" "peer" "mem ratio"
for s in sif vga pal; do
    gray="ffmpeg -threads 1 -v error -y -i $s.m1v -f rawvideo -pix_fmt gray peer.raw"
    "$HERE/pair.sh" "$s: -d3 vs ffmpeg gray" "$RUNS" "'$TORVO' -d3 $s.m1v out.raw" "$gray"
    "$HERE/pair.sh" "$s: -d0 vs ffmpeg gray" "$RUNS" "'$TORVO' $s.m1v out.raw" "$gray"
    "$HERE/pair.sh" "$s: -d4 vs ffmpeg bgr24" "$RUNS" "'$TORVO' -d4 $s.m1v out.raw" \
        "ffmpeg -threads 1 -v error -y -i $s.m1v -f rawvideo -pix_fmt bgr24 peer.raw"
    "$HERE/pair.sh" "$s: -d3 /dev/null vs mpeg2dec -o null" "$RUNS" \
        "'$TORVO' -d3 $s.m1v /dev/null" "mpeg2dec -o null $s.m1v"
    rm -f out.raw peer.raw
done
