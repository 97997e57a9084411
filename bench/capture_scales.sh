#!/usr/bin/env bash
# The capture's speed at each --scale, in frames a second: the same stretch of
# the demo drawn at 640 x 480 and at 2, 3 and 4 times that, under a private X
# server (tests/with-display.sh). Two runs per scale: drawing alone (the
# sound is written, no frame is read back) and a whole recording (every frame
# read back and encoded by ffmpeg at the frame's own size, or VIDEO_SIZE).
# The ratios are of CPU time to scale 1 of the same run of this script.
#
#   bench/capture_scales.sh [BUILD_DIR]      default: build
#
# Environment: TO (the last song position, default 20: the first 2.5 s of
# order 0, the scope and the trail, the costliest kind of frame; 99 for the
# whole order), FPS (default 60),
# SCALES (default "1 2 3 4"), VIDEO=0 to leave out the recordings, VIDEO_SIZE
# (WxH) to record at that size instead of the frame's own.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
to=${TO:-20}
fps=${FPS:-60}
scales=${SCALES:-1 2 3 4}
video=${VIDEO:-1}
video_size=${VIDEO_SIZE:-}

capture=$build/glimmerfall-capture
[ -x "$capture" ] || { echo "capture_scales: no $capture (build the glimmerfall-capture target)" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "capture_scales: ffmpeg is not installed" >&2; exit 1; }

scratch_parent=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch_parent=/dev/shm
work=$(mktemp -d "$scratch_parent/capture_scales.XXXXXX")
trap 'rm -rf "$work"' EXIT

# One capture with the options given: its frames (from its summary line,
# "N frames in M:SS (R frames a second)"), frames a second of wall time
# measured here to the millisecond, and CPU milliseconds a frame (all
# threads and children: llvmpipe, ffmpeg, the X server), which a loaded
# machine blurs far less than the wall time.
speed() {
    local start end frames cpu
    start=$(date +%s.%N)
    cpu=$( (cd "$build" && "$root/tests/with-display.sh" "$capture" --to "$to" --fps "$fps" "$@") \
        >"$work/out.log" 2>"$work/err.log" && times) ||
        { echo "capture_scales: glimmerfall-capture $*: $(tail -n 1 "$work/err.log")" >&2; exit 1; }
    end=$(date +%s.%N)
    cpu=${cpu##*$'\n'}  # the second line of `times`: this shell's children
    frames=$(sed -n 's/^glimmerfall-capture: \([0-9]*\) frames in.*/\1/p' "$work/err.log")
    [ -n "$frames" ] || { echo "capture_scales: no summary line: $(tail -n 1 "$work/err.log")" >&2; exit 1; }
    # `times` prints the children's user and system time as "XmY.YYYs XmY.YYYs".
    awk -v f="$frames" -v s="$start" -v e="$end" -v cpu="$cpu" 'BEGIN {
        split(cpu, t, " "); total = 0
        for (i = 1; i <= 2; ++i) { split(t[i], ms, /[ms]/); total += ms[1] * 60 + ms[2] }
        printf "%d %.2f %.1f\n", f, f / (e - s), total * 1000 / f }'
}

echo "glimmerfall-capture --to $to --fps $fps${video_size:+, videos at $video_size}: frames a second"
echo "(wall time), CPU ms a frame, and ratios to scale 1"
echo
echo "| scale | frame | frames | drawing fps | CPU ms | CPU ratio | recording fps | CPU ms | CPU ratio | video MB |"
echo "|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|"
base_draw=""
base_record=""
for k in $scales; do
    read -r frames draw draw_cpu < <(speed --scale "$k" --wav "$work/sound.wav")
    [ -n "$base_draw" ] || base_draw=$draw_cpu
    record="-"
    record_cpu="-"
    record_ratio="-"
    size="-"
    if [ "$video" = 1 ]; then
        read -r _ record record_cpu < <(speed --scale "$k" --video "$work/video.mp4" ${video_size:+--video-size "$video_size"})
        [ -n "$base_record" ] || base_record=$record_cpu
        record_ratio=$(awk -v a="$record_cpu" -v b="$base_record" 'BEGIN { printf "%.2f", a / b }')
        size=$(awk -v b="$(stat -c %s "$work/video.mp4")" 'BEGIN { printf "%.1f", b / 1e6 }')
    fi
    draw_ratio=$(awk -v a="$draw_cpu" -v b="$base_draw" 'BEGIN { printf "%.2f", a / b }')
    echo "| $k | $((640 * k)) x $((480 * k)) | $frames | $draw | $draw_cpu | $draw_ratio | $record | $record_cpu | $record_ratio | $size |"
done
