#!/bin/sh
# Plays the bundled sample stream: in a window when there is a display, otherwise
# writes it to a raw picture file and says where.
BUILD=${1:-build}
SAMPLE=tests/fixtures/mpeg/demo.m1v
if [ ! -f "$SAMPLE" ]; then
  echo "No sample stream yet ($SAMPLE)."
  exit 0
fi
if [ -n "$DISPLAY" ] || [ -n "$WAYLAND_DISPLAY" ]; then
  echo "Playing $SAMPLE in a window (any key ends it)."
  exec "$BUILD/bin/torvo" "$SAMPLE"
fi
OUT=${TMPDIR:-/tmp}/torvo-demo.raw
if "$BUILD/bin/torvo" -q "$SAMPLE" "$OUT"; then
  echo "No display: the decoded pictures are in $OUT"
  echo "(play it back with: $BUILD/bin/torvo $OUT, where there is a display)"
else
  exit 1
fi
