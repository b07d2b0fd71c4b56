#!/bin/sh
# Makes the system streams of TORVO's sound tests in DIR ($1), with ffmpeg's decode of
# each one's audio.
set -eu
cd "$1"
ff="ffmpeg -hide_banner -loglevel error -y"
noise="-f lavfi -i anoisesrc=seed=5:amplitude=0.3:sample_rate=44100"

# ffmpeg's MPEG-1 system stream with stereo mp2 white noise (no stretch of it repeats).
$ff -f lavfi -i testsrc=size=64x48:rate=25 $noise -t 2 -pix_fmt yuv420p -c:v mpeg1video -bf 2 -g 9 -q:v 6 \
    -c:a mp2 -b:a 192k -ac 2 -f mpeg ffmpeg.mpg
# A Video CD multiplex: mpeg2enc's video, mplex -f 1 with ffmpeg's 224 kbit/s mp2.
$ff -f lavfi -i testsrc=size=352x288:rate=25 -frames:v 40 -pix_fmt yuv420p m.y4m
mpeg2enc -f 1 -v 0 -o m.m1v < m.y4m
$ff $noise -t 1.6 -c:a mp2 -b:a 224k -ac 2 -f mp2 m.mp2
mplex -f 1 -v 0 -o mplex.mpg m.m1v m.mp2
rm m.y4m m.m1v m.mp2
for f in ffmpeg mplex; do $ff -i $f.mpg -map 0:a -f s16le $f.s16; done

# A minute of black pictures at 25 and 30 a second with a white one at each whole second,
# and a 30 ms beep from each whole second on.
for r in 25 30; do
    $ff -f lavfi -i "color=c=black:s=64x48:r=$r,geq=lum='if(eq(mod(N\,$r)\,0)\,235\,16)':cb=128:cr=128" \
        -f lavfi -i "aevalsrc='if(lt(mod(t\,1)\,0.03)\,0.5*sin(2*PI*1000*t)\,0)':s=44100" -t 60 \
        -pix_fmt yuv420p -c:v mpeg1video -bf 2 -g 12 -q:v 8 -c:a mp2 -b:a 64k -ac 1 -f mpeg minute$r.mpg
done
