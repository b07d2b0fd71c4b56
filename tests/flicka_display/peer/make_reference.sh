#!/bin/sh
# Decodes the peer comparison's AVI files with ffmpeg and writes peer/reference.txt:
# per file its picture size, whether Flicka shows it upside down (0: it draws top-down
# DIBs the right way up, as ffmpeg does), and
# per frame a 64-bit FNV-1a hash of the rgb24 picture as the 6-bit DAC shows it
# (each component c becomes ((c >> 2) << 2) | (c >> 6)), rows top first.
# usage: make_reference.sh [BUILD_DIR]   (default: build)
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$build/bin/flicka_peer_fixtures" "$dir"
python3 - "$dir" > "$here/reference.txt" <<'PY'
import os, struct, subprocess, sys
d = sys.argv[1]
def fnv(b):
    h = 0xcbf29ce484222325
    for x in b:
        h = ((h ^ x) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h
print("# name width height upside_down frame hashes (ffmpeg rgb24 through the 6-bit DAC)")
for name in sorted(os.listdir(d)):
    path = os.path.join(d, name)
    head = open(path, 'rb').read(4096)
    strf = head.find(b'strf')
    w, h = struct.unpack('<ii', head[strf + 12:strf + 20])
    upside_down = 0
    h = abs(h)
    raw = subprocess.run(['ffmpeg', '-v', 'error', '-i', path, '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'],
                         check=True, capture_output=True).stdout
    table = bytes(((c >> 2) << 2) | (c >> 6) for c in range(256))
    n = w * h * 3
    hashes = ['%016x' % fnv(raw[i:i + n].translate(table)) for i in range(0, len(raw), n)]
    print(name, w, h, upside_down, ' '.join(hashes))
PY
