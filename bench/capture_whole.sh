#!/usr/bin/env bash
# The whole demo recorded by one process and by segments side by side
# (--jobs), at 640 x 480, 1080p and 4K, under a private X server
# (tests/with-display.sh): wall time, its ratio to the one-process run of the
# same size, CPU time (all processes: the capture, its segments, ffmpeg, the X
# server), the file's size, and whether the frames of the parallel run are
# byte for byte those of the serial one (--frame-hashes). Needs a quiet
# machine for times that mean anything.
#
#   bench/capture_whole.sh [BUILD_DIR]      default: build
#
# Environment: SIZES (default "480p 1080p 4k"), JOBS (--jobs for the parallel
# runs; default the capture's own choice), BEFORE (another glimmerfall-capture,
# an older build say, also timed in one process), TO (the last song position,
# default the demo's end), SCRATCH (the folder for the files, default /tmp;
# a 4K run needs about 2 GB there).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
sizes=${SIZES:-480p 1080p 4k}
jobs=${JOBS:-}
before=${BEFORE:-}
to=${TO:-1847}
capture=$build/glimmerfall-capture
[ -x "$capture" ] || { echo "capture_whole: no $capture (build the glimmerfall-capture target)" >&2; exit 1; }
[ -z "$before" ] || [ -x "$before" ] || { echo "capture_whole: BEFORE=$before is not a program" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "capture_whole: ffmpeg is not installed" >&2; exit 1; }

work=$(mktemp -d "${SCRATCH:-/tmp}/capture_whole.XXXXXX")
trap 'rm -rf "$work"' EXIT

options() {
    case $1 in
        480p) echo "--scale 1" ;;
        1080p) echo "--scale 3 --video-size 1920x1080" ;;
        4k) echo "--scale 4 --video-size 3840x2160" ;;
        *) echo "capture_whole: unknown size $1 (480p, 1080p, 4k)" >&2; exit 1 ;;
    esac
}

# One run: "WALL CPU MB" on standard output. HASHES=0 for a program without
# --frame-hashes (a build from before it).
run() {
    local program=$1 name=$2
    shift 2
    local out
    local hashes=()
    [ "${HASHES:-1}" = 0 ] || hashes=(--frame-hashes "$work/$name.txt")
    out=$( (cd "$build" && /usr/bin/time -f "%e %U %S" -o "$work/time" \
        "$root/tests/with-display.sh" "$program" --to "$to" --video "$work/$name.mp4" "${hashes[@]}" "$@") \
        2>&1 >/dev/null) ||
        { echo "capture_whole: $name: $(tail -n 1 <<<"$out")" >&2; exit 1; }
    awk -v mb="$(stat -c %s "$work/$name.mp4")" '{ printf "%.1f %.1f %.1f\n", $1, $2 + $3, mb / 1e6 }' "$work/time"
}

what="The whole demo"
[ "$to" = 1847 ] || what="The demo up to position $to"
echo "$what, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg) at the start"
echo
echo "| size | run | wall s | / one process | CPU s | MB | frames as one process draws them |"
echo "|---|---|---:|---:|---:|---:|---|"
for size in $sizes; do
    read -ra opts <<<"$(options "$size")"
    read -r wall cpu mb < <(run "$capture" "$size-serial" "${opts[@]}" --jobs 1)
    echo "| $size | one process | $wall | 1.00 | $cpu | $mb | |"
    if [ -n "$before" ]; then
        read -r bwall bcpu bmb < <(HASHES=0 run "$before" "$size-before" "${opts[@]}")
        echo "| $size | BEFORE, one process | $bwall | $(awk -v a="$bwall" -v b="$wall" 'BEGIN { printf "%.2f", a / b }') | $bcpu | $bmb | |"
    fi
    read -r pwall pcpu pmb < <(run "$capture" "$size-parallel" "${opts[@]}" ${jobs:+--jobs "$jobs"})
    same=$(cmp -s "$work/$size-parallel.txt" "$work/$size-serial.txt" && echo "the same" || echo "DIFFERENT")
    echo "| $size | --jobs ${jobs:-default} | $pwall | $(awk -v a="$pwall" -v b="$wall" 'BEGIN { printf "%.2f", a / b }') | $pcpu | $pmb | $same ($(wc -l <"$work/$size-serial.txt") frames) |"
    rm -f "$work"/*.mp4
done
