#!/usr/bin/env bash
# The capture's speed at each --scale, in frames a second: the same stretch of
# the demo drawn at 640 x 480 and at 2, 3 and 4 times that, under a private X
# server (tests/with-display.sh). Two figures per scale: drawing alone (the
# sound is written, no frame is read back) and a whole recording (every frame
# read back and encoded by ffmpeg at the frame's own size). The ratios are to
# scale 1 of the same run; the machine's load applies to all of them alike
# only roughly, so run it on a quiet machine and read the ratios, not the
# absolute figures.
#
#   bench/capture_scales.sh [BUILD_DIR]      default: build
#
# Environment: TO (the last song position, default 99: order 0, the scope and
# the trail, 7.7 s of song, the costliest kind of frame), FPS (default 60),
# SCALES (default "1 2 3 4"), VIDEO=0 to leave out the recordings, VIDEO_SIZE
# (WxH) to record at that size instead of the frame's own.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
to=${TO:-99}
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

# Frames a second of one capture with the options given, from its summary
# line ("N frames in M:SS (R frames a second)"), timed here to the millisecond.
speed() {
    local start end frames
    start=$(date +%s.%N)
    (cd "$build" && "$root/tests/with-display.sh" "$capture" --to "$to" --fps "$fps" "$@") \
        >"$work/out.log" 2>"$work/err.log" ||
        { echo "capture_scales: glimmerfall-capture $*: $(tail -n 1 "$work/err.log")" >&2; exit 1; }
    end=$(date +%s.%N)
    frames=$(sed -n 's/^glimmerfall-capture: \([0-9]*\) frames in.*/\1/p' "$work/err.log")
    [ -n "$frames" ] || { echo "capture_scales: no summary line: $(tail -n 1 "$work/err.log")" >&2; exit 1; }
    awk -v f="$frames" -v s="$start" -v e="$end" 'BEGIN { printf "%d %.2f\n", f, f / (e - s) }'
}

echo "glimmerfall-capture --to $to --fps $fps${video_size:+, videos at $video_size}: frames a second (ratio to scale 1)"
echo
echo "| scale | frame | frames | drawing | ratio | recording | ratio | video MB |"
echo "|---:|---|---:|---:|---:|---:|---:|---:|"
base_draw=""
base_record=""
for k in $scales; do
    read -r frames draw < <(speed --scale "$k" --wav "$work/sound.wav")
    [ -n "$base_draw" ] || base_draw=$draw
    record="-"
    record_ratio="-"
    size="-"
    if [ "$video" = 1 ]; then
        read -r _ record < <(speed --scale "$k" --video "$work/video.mp4" ${video_size:+--video-size "$video_size"})
        [ -n "$base_record" ] || base_record=$record
        record_ratio=$(awk -v a="$record" -v b="$base_record" 'BEGIN { printf "%.2f", a / b }')
        size=$(awk -v b="$(stat -c %s "$work/video.mp4")" 'BEGIN { printf "%.1f", b / 1e6 }')
    fi
    draw_ratio=$(awk -v a="$draw" -v b="$base_draw" 'BEGIN { printf "%.2f", a / b }')
    echo "| $k | $((640 * k)) x $((480 * k)) | $frames | $draw | $draw_ratio | $record | $record_ratio | $size |"
done
