#!/bin/sh
# REMARQ against cp: both copy the same 200 MB AVI (an absolute index, so REMARQ also
# rewrites the index) and leave the copy on the disk (REMARQ flushes its new file before it
# takes the output's name, so cp's copy is flushed too: `sync FILE`); prints the median time ratio remarq/cp, checked against its goal
# (1.0 or less), every run's exit status and both copies' sizes.
# Usage: bench/remarq.sh [BUILD_DIR] [RUNS]
set -eu
export RUNS
BUILD=${1:-build}
RUNS=${2:-${RUNS:-5}}
HERE=$(cd "$(dirname "$0")" && pwd)
REMARQ="$(cd "$BUILD/bin" && pwd)/remarq"
[ -x "$REMARQ" ] || { echo "no $REMARQ: build first" >&2; exit 2; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# 3200 frames of 64,000 bytes (320x200 DIB), 00db chunks, idx1 with file offsets.
python3 - "$WORK/big.avi" <<'PY'
import struct, sys
w, h, n = 320, 200, 3200
def chunk(cid, data):
    return cid + struct.pack('<I', len(data)) + data + (b'\0' if len(data) & 1 else b'')
def lst(kind, body):
    return b'LIST' + struct.pack('<I', len(body) + 4) + kind + body
avih = struct.pack('<14I', 66666, 0, 0, 0x10, n, 0, 1, 0, w, h, 0, 0, 0, 0)
strh = b'vids' + b'DIB ' + struct.pack('<IHHIIIIIIIIHHHH', 0, 0, 0, 0, 66666, 1000000, 0, n, 0, 0xFFFFFFFF, 0, 0, 0, w, h)
strf = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 8, 0, w * h, 0, 0, 256, 0) + bytes(range(256)) * 4
hdrl = lst(b'hdrl', chunk(b'avih', avih) + lst(b'strl', chunk(b'strh', strh) + chunk(b'strf', strf)))
head_len = 12 + len(hdrl)
frame = bytes((i * 7) & 255 for i in range(w * h))
with open(sys.argv[1], 'wb') as f:
    movi_pos = head_len
    f.write(b'RIFF' + struct.pack('<I', 0) + b'AVI ' + hdrl)
    movi_size = 4 + n * (8 + len(frame))
    f.write(b'LIST' + struct.pack('<I', movi_size) + b'movi')
    for i in range(n):
        f.write(chunk(b'00db', frame))
    idx = b''.join(b'00db' + struct.pack('<III', 0x10, movi_pos + 12 + i * (8 + len(frame)), len(frame)) for i in range(n))
    f.write(chunk(b'idx1', idx))
    size = f.tell()
    f.seek(4)
    f.write(struct.pack('<I', size - 8))
PY
printf 'A comment for the benchmark.\r\n' > "$WORK/note.txt"

cd "$WORK"
text=$(stat -c %s note.txt)
# The copy grows by the comment block: the text padded to even, its header and the JUNK
# that brings the block to a multiple of 2048 bytes.
block=$(( ((text + 1) / 2 * 2 + 8 + 2047) / 2048 * 2048 ))
OUT_A=out.avi SIZE_A=$(( $(stat -c %s big.avi) + block )) OUT_B=copy.avi SIZE_B=$(stat -c %s big.avi) \
    "$HERE/pair.sh" "remarq 200 MB AVI vs cp" 1.0 \
    "'$REMARQ' big.avi note.txt out.avi" "cp big.avi copy.avi && sync copy.avi"
