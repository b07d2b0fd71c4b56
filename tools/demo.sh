#!/bin/sh
# Plays the bundled sample stream: in a window when there is a display, otherwise
# writes it to a raw picture file and says where.
BUILD=${1:-build}
SAMPLE=tests/fixtures/mpeg/demo.m1v
if [ ! -f "$SAMPLE" ]; then
  echo "No sample stream yet ($SAMPLE)."
  exit 0
fi
if [ -n "$DISPLAY" ]; then
  exec "$BUILD/bin/torvo" "$SAMPLE"
else
  OUT=${TMPDIR:-/tmp}/torvo-demo.raw
  "$BUILD/bin/torvo" "$SAMPLE" "$OUT" && echo "No display: the decoded pictures are in $OUT"
fi
