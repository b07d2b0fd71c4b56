#!/bin/sh
# One TORVO run records PNG pictures and snapshots the last as PPM; a second run (the same,
# on the virtual clock) snapshots it under a .png name. Both PNGs decode to the PPM's pixels.
PCRUN=$1
STREAM=$2
command -v ffmpeg >/dev/null 2>&1 || { echo "ffmpeg not installed: skipped"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
run() { "$PCRUN" --headless --clock virtual "$@" -- torvo -q "$STREAM" || exit 1; }
run --record "$tmp/rec" --record-format png --snapshot "$tmp/last.ppm"
run --snapshot "$tmp/last.png"
[ "$(head -c 2 "$tmp/last.ppm")" = P6 ] || { echo "the snapshot is no PPM"; exit 1; }
size=$(sed -n 2p "$tmp/last.ppm")
tail -c $(( ${size% *} * ${size#* } * 3 )) "$tmp/last.ppm" > "$tmp/ppm.rgb"
recorded=$(ls "$tmp/rec" | grep -v "^index.txt$" | tail -n 1)
case "$recorded" in *.png) ;; *) echo "recorded $recorded, not PNG"; exit 1 ;; esac
status=0
for png in "$tmp/rec/$recorded" "$tmp/last.png"; do
  ffmpeg -hide_banner -loglevel error -i "$png" -f rawvideo -pix_fmt rgb24 -y "$tmp/png.rgb" || exit 1
  cmp "$tmp/png.rgb" "$tmp/ppm.rgb" || { echo "$png differs from the PPM"; status=1; }
done
exit $status
