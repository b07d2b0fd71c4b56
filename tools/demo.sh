#!/bin/sh
# Plays the bundled sample stream in the VESA 640x480 mode, where its 320x240 pictures fit
# whole: in a window when there is a display; otherwise records the pictures as PNG files,
# puts a contact sheet of them together (when ffmpeg is there) and says where they are.
BUILD=${1:-build}
SAMPLE=tests/fixtures/mpeg/demo.m1v
if [ ! -f "$SAMPLE" ]; then
  echo "No sample stream yet ($SAMPLE)."
  exit 0
fi
if [ -n "$DISPLAY" ] || [ -n "$WAYLAND_DISPLAY" ]; then
  echo "Playing $SAMPLE in a window (any key ends it; Alt+Enter: fullscreen, Ctrl+F5: screenshot)."
  exec "$BUILD/bin/torvo" -s1 "$SAMPLE"
fi
OUT=${TMPDIR:-/tmp}/torvo-demo
rm -f "$OUT"/*.png  # the pictures of an earlier demo
if ! "$BUILD/bin/pcrun" --headless --clock virtual --record "$OUT" --record-format png -- \
     torvo -q -s1 "$SAMPLE"; then
  exit 1
fi
echo "No display: the $(ls "$OUT" | wc -l) pictures TORVO showed are in $OUT (000000.png on)."
if command -v ffmpeg >/dev/null 2>&1 &&
   ffmpeg -hide_banner -loglevel error -y -i "$OUT/%06d.png" \
     -vf "select=eq(mod(n\,10)\,5),crop=320:240,tile=5x2" -frames:v 1 "$OUT/contact-sheet.png"; then
  echo "A contact sheet of every tenth picture (the middle 320x240): $OUT/contact-sheet.png"
fi
