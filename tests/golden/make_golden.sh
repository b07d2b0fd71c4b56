#!/bin/sh
# Records golden.txt: the SHA-256 of TORVO's raw file and its exit code for every
# committed stream with every output method (-d0 to -d4), each with -p0 and -p1.
# Run it only when the output is meant to change (a fault mended), and say so.
# Usage: tests/golden/make_golden.sh [BUILD_DIR]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=${1:-$ROOT/build}
TORVO="$(cd "$BUILD/bin" && pwd)/torvo"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
{
    echo "# sha256 exit stream options (made by make_golden.sh)"
    cd "$ROOT/tests/fixtures"
    for stream in mpeg/*.m1v mpeg_decode/*.m1v; do
        for d in 0 1 2 3 4; do
            for p in 0 1; do
                rm -f "$tmp/out.raw"
                code=0
                "$TORVO" -d$d -p$p "$stream" "$tmp/out.raw" </dev/null >/dev/null 2>&1 || code=$?
                [ -f "$tmp/out.raw" ] || : >"$tmp/out.raw"
                echo "$(sha256sum <"$tmp/out.raw" | cut -d' ' -f1) $code $stream -d$d -p$p"
            done
        done
    done
} >"$HERE/golden.txt.new"
mv "$HERE/golden.txt.new" "$HERE/golden.txt"
echo "$(grep -vc '^#' "$HERE/golden.txt") cases written to $HERE/golden.txt"
