#!/bin/bash
# TORVO against ffmpeg and mpeg2dec doing the same work and writing the same bytes, on
# streams made here with ffmpeg: per row the median wall-time ratio TORVO/peer of paired
# runs, its min-max, both medians, the peak memory ratio, the goal and PASS or FAIL.
# One-core rows: ffmpeg wholly single-threaded (decoder, filters and encoder; checked),
# every picture written once (-fps_mode passthrough). Each program's start-up (the same
# command on a one-picture stream of the same size) is measured apart and taken off
# every run's time. Every run's exit status and output size are checked.
# Usage: bench/torvo.sh [BUILD_DIR] [RUNS]
set -u
BUILD=${1:-build}
export RUNS=${2:-${RUNS:-5}}
HERE=$(cd "$(dirname "$0")" && pwd)
TORVO="$(cd "$BUILD/bin" 2>/dev/null && pwd)/torvo"
PCRUN="$(cd "$BUILD/bin" 2>/dev/null && pwd)/pcrun"
[ -x "$TORVO" ] && [ -x "$PCRUN" ] || { echo "no $TORVO or $PCRUN: build first" >&2; exit 2; }
cmake --build "$BUILD" --target host_probe >/dev/null || exit 2
PROBE="$(cd "$BUILD/bin" && pwd)/host_probe"
# The one-core rows run TORVO on a machine of one worker thread, the many-core rows on
# one of every core.
TORVO1="'$PCRUN' --headless --threads 1 -- torvo"
TORVO_EVERY="'$PCRUN' --headless --threads 0 -- torvo"
if ! command -v ffmpeg >/dev/null || ! command -v mpeg2dec >/dev/null; then
    "$HERE/../tools/deps.sh" || exit 2
fi
# Output files go to memory where it can: the rows time decoding, not the disk.
WORK=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 2
status=0

ff="ffmpeg -hide_banner -loglevel error -y"
# NAME WIDTHxHEIGHT RATE PICTURES ENCODER_OPTIONS...: NAME.m1v, and NAME.1.m1v of one picture.
# The encoder cuts a picture into as many slices as it has threads unless told: 16 (one a
# row where there are fewer rows) on every machine, so that the streams are the same
# everywhere and the every-core rows have as much to share out.
make_stream() {
    local name=$1 size=$2 rate=$3 pictures=$4
    shift 4
    $ff -f lavfi -i "testsrc2=size=$size:rate=$rate" -frames:v "$pictures" -pix_fmt yuv420p \
        -c:v mpeg1video -slices 16 "$@" -f mpeg1video "$name.m1v" &&
        $ff -f lavfi -i "testsrc2=size=$size:rate=$rate" -frames:v 1 -pix_fmt yuv420p \
            -c:v mpeg1video -slices 16 "$@" -f mpeg1video "$name.1.m1v" || exit 2
    eval "size_$name=$size pictures_$name=$pictures"
}
# The streams: each peer decode takes about half a second on a current machine.
make_stream sif 352x240 30 4000 -bf 2 -g 15 -b:v 1200k -maxrate 1200k -bufsize 320k
make_stream vga 640x480 25 1000 -bf 2 -g 12 -q:v 4
make_stream pal 720x576 25 1000 -bf 0 -g 12 -b:v 4000k
make_stream hd 1920x1080 25 200 -bf 2 -g 12 -b:v 20000k
make_stream low 352x240 30 4000 -bf 2 -g 15 -b:v 300k
make_stream high 720x576 25 500 -bf 2 -g 12 -b:v 15000k -maxrate 15000k -bufsize 2000k

# ffmpeg on one thread: -threads 1 on the decoder (before -i) and the encoder (after),
# and one filter thread.
ff1="ffmpeg -v error -y -threads 1 -filter_threads 1 -filter_complex_threads 1"
ffout="-threads 1 -fps_mode passthrough"
# The command of a row for an input: torvo-d3 torvo-d0 torvo-d4 torvo-null ff-y ff-bgr24
# ff-bgr8 ff-null mpeg2dec.
command_of() {
    local kind=$1 in=$2
    case $kind in
    torvo-d3) echo "$TORVO1 -d3 $in t.raw" ;;
    torvo-d0) echo "$TORVO1 $in t.raw" ;;
    torvo-d4) echo "$TORVO1 -d4 $in t.raw" ;;
    torvo-null) echo "$TORVO1 -d3 $in /dev/null" ;;
    every-d3) echo "$TORVO_EVERY -d3 $in t.raw" ;;
    every-null) echo "$TORVO_EVERY -d3 $in /dev/null" ;;
    ff-null-every) echo "ffmpeg -v error -y -i $in -fps_mode passthrough -f null -" ;;
    ff-y) echo "$ff1 -i $in $ffout -vf extractplanes=y -f rawvideo p.raw" ;;
    ff-bgr24) echo "$ff1 -i $in $ffout -f rawvideo -pix_fmt bgr24 p.raw" ;;
    ff-bgr8) echo "$ff1 -i $in $ffout -f rawvideo -pix_fmt bgr8 p.raw" ;;
    ff-null) echo "$ff1 -i $in $ffout -f null -" ;;
    mpeg2dec) echo "mpeg2dec -o null $in" ;;
    esac
}
# Median wall seconds of a command over five runs.
wall_median() {
    for _ in 1 2 3 4 5; do
        local t0=$EPOCHREALTIME
        sh -c "$1" >/dev/null 2>&1
        echo "$t0 $EPOCHREALTIME"
    done | awk '{ printf "%.4f\n", $2 - $1 }' | sort -n | sed -n 3p
}
# The most threads a command runs at once.
max_threads() {
    sh -c "exec $1" >/dev/null 2>&1 &
    local pid=$! most=0 n
    while kill -0 "$pid" 2>/dev/null; do
        n=$(ls "/proc/$pid/task" 2>/dev/null | wc -l)
        [ "$n" -gt "$most" ] && most=$n
        sleep 0.02
    done
    wait "$pid"
    echo "$most"
}

# One paired row: NAME TORVO_KIND PEER_KIND GOAL [header bytes of TORVO's file, bytes a
# pixel]: both files checked to hold the same pictures.
row() {
    local s=$1 ta=$2 pb=$3 goal=$4 header=${5:-} bpp=${6:-}
    local size pictures w h
    eval "size=\$size_$s pictures=\$pictures_$s"
    w=${size%x*} h=${size#*x}
    local a b
    a=$(command_of "$ta" "$s.m1v") b=$(command_of "$pb" "$s.m1v")
    export START_A START_B OUT_A="" OUT_B="" SIZE_A="" SIZE_B=""
    START_A=$(wall_median "$(command_of "$ta" "$s.1.m1v")")
    START_B=$(wall_median "$(command_of "$pb" "$s.1.m1v")")
    if [ -n "$header" ]; then
        OUT_A=t.raw OUT_B=p.raw
        SIZE_B=$((w * h * bpp * pictures)) SIZE_A=$((header + w * h * bpp * pictures))
    fi
    "$HERE/pair.sh" "$s: $ta vs $pb" "$goal" "$a" "$b" || status=1
}

# -d3 writes the luma that extractplanes=y writes: equal in size and within what two
# decoders' inverse DCTs differ by.
check_luma() {
    local s=$1 size
    eval "size=\$size_$s"
    sh -c "$(command_of torvo-d3 "$s.m1v")" >/dev/null 2>&1 && sh -c "$(command_of ff-y "$s.m1v")" || {
        echo "$s: -d3 or extractplanes failed: FAIL"
        status=1
        return
    }
    local psnr
    psnr=$(ffmpeg -hide_banner -skip_initial_bytes 800 -f rawvideo -pix_fmt gray -s "$size" -i t.raw \
        -f rawvideo -pix_fmt gray -s "$size" -i p.raw -lavfi psnr -f null - 2>&1 |
        sed -n 's/.*PSNR y:\([0-9.inf]*\).*/\1/p')
    local ts ps
    ts=$(($(stat -c %s t.raw) - 800)) ps=$(stat -c %s p.raw)
    local verdict=FAIL
    [ "$ts" = "$ps" ] && awk -v p="$psnr" 'BEGIN { exit !(p == "inf" || p + 0 >= 45) }' && verdict=PASS
    printf '%-40s %s bytes each side (%s), PSNR %s dB  goal: equal, >= 45 dB %s\n' "$s: -d3 luma = extractplanes" \
        "$ps" "$ts" "$psnr" "$verdict"
    [ $verdict = PASS ] || status=1
    rm -f t.raw p.raw
}

echo "TORVO vs peers on one core: $RUNS paired runs or more (about ${PAIR_SECONDS:-4} s) each after a warm-up, $(nproc) cores," \
    "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
"$PROBE" stalls 1
threads=$(max_threads "$(command_of ff-y vga.m1v)")
printf '%-40s %s  goal: 1 %s\n' "ffmpeg one-core rows: threads" "$threads" "$([ "$threads" = 1 ] && echo PASS || echo FAIL)"
[ "$threads" = 1 ] || status=1
threads=$(max_threads "$(command_of torvo-d3 vga.m1v)")
printf '%-40s %s  goal: 1 %s\n' "torvo one-core rows: threads" "$threads" "$([ "$threads" = 1 ] && echo PASS || echo FAIL)"
[ "$threads" = 1 ] || status=1
printf '%-40s %5s  %-9s  %7s %7s  %s\n' "stream: torvo vs peer" "ratio" "min-max" "torvo" "peer" "memory, goal"
for s in sif vga pal hd low high; do
    check_luma "$s"
    row "$s" torvo-d3 ff-y 1.0 800 1
    row "$s" torvo-d4 ff-bgr24 1.0 32 3
    row "$s" torvo-d0 ff-bgr8 1.0 800 1
    row "$s" torvo-null mpeg2dec 1.0
    row "$s" torvo-null ff-null 1.0
done
# Waits up to QUIET_WAIT seconds (60) for a spell in which the host takes under 5% of a
# spinning thread (the probe's median), and prints the probe's last line and the wait: a
# row on every core timed while others hold the cores times them, not TORVO.
quiet_host() {
    local waited=0 line median
    for (( ; ; waited += 2)); do
        line=$("$PROBE" stalls 0.5)
        median=$(echo "$line" | sed -n 's/.* median \([0-9.]*\)%.*/\1/p')
        awk -v m="${median:-100}" 'BEGIN { exit !(m < 5) }' && break
        [ "$waited" -ge "${QUIET_WAIT:-60}" ] && break
        sleep 1.5
    done
    echo "$line (after $waited s waiting for a quiet spell)"
}
echo "TORVO on every core: $(nproc) cores shared with other work (load average $(cut -d' ' -f1-3 /proc/loadavg))," \
    "ffmpeg on its own threads"
for s in sif vga pal hd low high; do
    # What the host leaves of every core just then: a batch of pictures waits for its
    # last slice, and a stalled thread holds one.
    quiet_host
    case $s in
    sif | low) row "$s" every-null mpeg2dec 0.5 ;;
    pal | hd | high) row "$s" every-null mpeg2dec 0.25 ;;
    esac
    row "$s" every-null ff-null-every 1.0
    # Never slower than one thread, in at most twice its memory.
    MEM_GOAL=2 row "$s" every-null torvo-null 1.0
done
# -d3 to a file on every core against TORVO's own one-thread time.
quiet_host
eval "w=\${size_pal%x*} h=\${size_pal#*x} pictures=\$pictures_pal"
START_A=$(wall_median "$(command_of every-d3 pal.1.m1v)") START_B=$(wall_median "$(command_of torvo-d3 pal.1.m1v)") \
    OUT_A=t.raw OUT_B=t.raw SIZE_A=$((800 + w * h * pictures)) SIZE_B=$((800 + w * h * pictures)) \
    "$HERE/pair.sh" "pal: every-d3 vs torvo-d3" 0.4 "$(command_of every-d3 pal.m1v)" "$(command_of torvo-d3 pal.m1v)" ||
    status=1
exit $status
