#!/bin/sh
# Makes the system streams of TORVO's demultiplexer tests in DIR ($1), with the video
# elementary stream (and audio) that ffmpeg extracts from each.
set -eu
cd "$1"
ff="ffmpeg -hide_banner -loglevel error -y"
src="-f lavfi -i testsrc=size=176x144:rate=25"
tone="-f lavfi -i sine=frequency=440:sample_rate=44100"

# ffmpeg's MPEG-1 system stream, without and with mp2 audio; its Video CD multiplex.
$ff $src -frames:v 20 -pix_fmt yuv420p -c:v mpeg1video -bf 2 -g 9 -q:v 6 -f mpeg video_only.mpg
$ff $src $tone -t 0.8 -pix_fmt yuv420p -c:v mpeg1video -bf 2 -g 9 -q:v 6 -c:a mp2 -b:a 128k -f mpeg with_audio.mpg
$ff -f lavfi -i testsrc=size=352x288:rate=25 $tone -t 0.6 -target pal-vcd vcd.mpg
# Two video streams (E0h, E1h): the first is decoded.
$ff $src -f lavfi -i testsrc2=size=128x96:rate=25 -map 0 -map 1 -frames:v 12 -pix_fmt yuv420p \
    -c:v mpeg1video -q:v 6 -f mpeg two_videos.mpg
# mjpegtools: mpeg2enc's Video CD video, multiplexed by mplex with ffmpeg's mp2 audio.
$ff -f lavfi -i testsrc=size=352x288:rate=25 -frames:v 12 -pix_fmt yuv420p m.y4m
mpeg2enc -f 1 -v 0 -o m.m1v < m.y4m
$ff $tone -t 0.5 -c:a mp2 -b:a 224k -f mp2 m.mp2
mplex -f 1 -v 0 -o mplex.mpg m.m1v m.mp2
rm m.y4m m.m1v m.mp2
# Refused: MPEG-2 video (bare, in a program stream, in an MPEG-1 system stream), no video.
$ff $src -frames:v 4 -pix_fmt yuv420p -c:v mpeg2video -f mpeg2video mpeg2.m2v
$ff $src -frames:v 4 -pix_fmt yuv420p -c:v mpeg2video -f vob mpeg2.vob
$ff $src -frames:v 4 -pix_fmt yuv420p -c:v mpeg2video -f mpeg mpeg2_in_system.mpg
$ff $tone -t 0.5 -c:a mp2 -f mpeg audio_only.mpg

for f in video_only with_audio vcd mplex two_videos; do
    $ff -i $f.mpg -map 0:v:0 -c copy -f mpeg1video $f.m1v
done
for f in with_audio mplex; do
    $ff -i $f.mpg -map 0:a -c copy -f mp2 $f.mp2
done
