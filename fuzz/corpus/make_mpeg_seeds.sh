#!/bin/sh
# Regenerates the small MPEG-1 seeds of torvo_stream and torvo_threads (made with ffmpeg)
# and the raw picture file seeds of torvo_raw (TORVO's own output of them; needs a build
# with bin/torvo and bin/make_cdxa, $1).
# Each seed starts with the target's option byte (see fuzz/torvo_stream.cpp, torvo_raw.cpp).
set -eu
cd "$(dirname "$0")"
BUILD=${1:-../../build}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ff="ffmpeg -hide_banner -loglevel error -y"
mkdir -p torvo_stream torvo_raw

# name size frames b-frames gop quantiser source
make() {
    $ff -f lavfi -i "$7=size=$2:rate=25" -frames:v "$3" -pix_fmt yuv420p -c:v mpeg1video \
        -bf "$4" -g "$5" -q:v "$6" -f mpeg1video "$tmp/$1.m1v"
}
make ipb 32x32 5 2 4 8 testsrc
make ip_odd 24x18 3 0 2 10 testsrc2
make intra 48x32 2 0 1 2 mandelbrot
make fine_q 16x16 4 1 3 1 testsrc
make coarse 64x48 3 1 3 31 testsrc2

# Option bytes: ordered dither to a file; error diffusion (2, 4 weights) full range; grey on
# VGA; true colour on VESA.
opt() { printf "\\$(printf '%03o' "$1")"; }
{ opt 240; cat "$tmp/ipb.m1v"; } > torvo_stream/ipb_d0
{ opt 249; cat "$tmp/ip_odd.m1v"; } > torvo_stream/ip_odd_d1_p0
{ opt 250; cat "$tmp/intra.m1v"; } > torvo_stream/intra_d2_p0
{ opt 3; cat "$tmp/fine_q.m1v"; } > torvo_stream/fine_q_d3_vga
{ opt 20; cat "$tmp/coarse.m1v"; } > torvo_stream/coarse_d4_vesa
# The macroblock trace (-vvvv).
{ opt 224; cat "$tmp/ipb.m1v"; } > torvo_stream/ipb_d0_trace4

# System streams (small packets): video with mp2 audio traced (-v, grey), video alone
# quiet; a Video CD track of the latter traced at level 2.
$ff -f lavfi -i testsrc=size=32x32:rate=25 -f lavfi -i sine=sample_rate=8000 -t 0.2 -pix_fmt yuv420p \
    -c:v mpeg1video -bf 1 -g 4 -q:v 8 -c:a mp2 -b:a 32k -ar 16000 -packetsize 512 -f mpeg "$tmp/av.mpg"
$ff -f lavfi -i testsrc=size=32x32:rate=25 -frames:v 3 -pix_fmt yuv420p -c:v mpeg1video -bf 0 -g 4 \
    -q:v 8 -packetsize 300 -f mpeg "$tmp/v.mpg"
"$BUILD/bin/make_cdxa" "$tmp/v.mpg" "$tmp/v.dat"
{ opt 179; cat "$tmp/av.mpg"; } > torvo_stream/system_audio_d3_trace1
{ opt 240; cat "$tmp/v.mpg"; } > torvo_stream/system_video_d0_quiet
{ opt 192; cat "$tmp/v.dat"; } > torvo_stream/video_cd_d0_trace2

# torvo_threads: pictures of 100 macroblocks and more, a slice a row, which go to the worker
# threads: I P B B and I P P; grey, ordered dither, true colour, error diffusion full range,
# grey to the NUL device.
mkdir -p torvo_threads
make threads_ipbb 224x128 6 2 6 12 testsrc
make threads_ipp 192x144 4 0 4 16 testsrc2
{ opt 3; cat "$tmp/threads_ipbb.m1v"; } > torvo_threads/ipbb_d3
{ opt 0; cat "$tmp/threads_ipbb.m1v"; } > torvo_threads/ipbb_d0
{ opt 4; cat "$tmp/threads_ipp.m1v"; } > torvo_threads/ipp_d4
{ opt 10; cat "$tmp/threads_ipp.m1v"; } > torvo_threads/ipp_d2_p0
{ opt 35; cat "$tmp/threads_ipbb.m1v"; } > torvo_threads/ipbb_d3_nul

# Raw files: the same streams written by TORVO, the mark dropped (the target puts it back).
# name:dither:option byte (true colour needs the VESA adapter, 1).
for s in ipb:0:0 ip_odd:3:0 fine_q:4:1; do
    name=${s%%:*}; rest=${s#*:}; d=${rest%%:*}; o=${rest##*:}
    "$BUILD/bin/torvo" -q -d"$d" "$tmp/$name.m1v" "$tmp/$name.raw" >/dev/null
    { opt "$o"; tail -c +7 "$tmp/$name.raw"; } > "torvo_raw/${name}_d$d"
done
# A raw file cut inside its first frame, played with 8-bit transfers on an SVGA adapter.
{ opt 18; tail -c +7 "$tmp/ipb.raw" | head -c 1200; } > torvo_raw/ipb_cut_b
