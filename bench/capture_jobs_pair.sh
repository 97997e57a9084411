#!/usr/bin/env bash
# The whole demo recorded with --jobs by an older glimmerfall-capture and by
# this build, back to back at each size, under a private X server
# (tests/with-display.sh): wall time, CPU time (all processes: the capture,
# its segments, ffmpeg, the X server), wall x cores / CPU (1.00 when every
# core is busy to the end), the CPU time other work took meanwhile (from
# /proc/stat), the load, the file's size, and whether both runs drew the
# same frames (--frame-hashes).
#
#   BEFORE=/path/to/an/older/glimmerfall-capture bench/capture_jobs_pair.sh [BUILD_DIR]
#
# Environment: SIZES (default "1080p 4k"), JOBS (--jobs for both; default
# each one's own choice), TO (the last song position, default the demo's
# end), SCRATCH (the folder for the files, default /tmp; a 4K pair needs about
# 2 GB there). BEFORE runs from its own folder, which must hold the data files
# (its build folder).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
sizes=${SIZES:-1080p 4k}
jobs=${JOBS:-}
to=${TO:-1847}
before=${BEFORE:-}
capture=$build/glimmerfall-capture
[ -x "$capture" ] || { echo "capture_jobs_pair: no $capture (build the glimmerfall-capture target)" >&2; exit 1; }
[ -n "$before" ] && [ -x "$before" ] || { echo "capture_jobs_pair: BEFORE=${before:-(not set)} is not a program" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "capture_jobs_pair: ffmpeg is not installed" >&2; exit 1; }
cores=$(nproc)

work=$(mktemp -d "${SCRATCH:-/tmp}/capture_jobs_pair.XXXXXX")
trap 'rm -rf "$work"' EXIT

options() {
    case $1 in
        480p) echo "--scale 1" ;;
        720p) echo "--scale 2" ;;
        1080p) echo "--scale 3 --video-size 1920x1080" ;;
        4k) echo "--scale 4 --video-size 3840x2160" ;;
        *) echo "capture_jobs_pair: unknown size $1 (480p, 720p, 1080p, 4k)" >&2; exit 1 ;;
    esac
}

# The CPU seconds all of the machine's cores have been busy so far.
busy() { awk -v hz="$(getconf CLK_TCK)" '/^cpu / { print ($2 + $3 + $4 + $7 + $8) / hz }' /proc/stat; }

# One run: one row of the table.
run() {
    local program=$1 name=$2
    shift 2
    local load0 busy0 busy1 out
    load0=$(cut -d' ' -f1 /proc/loadavg)
    busy0=$(busy)
    out=$( (cd "$(dirname "$program")" && /usr/bin/time -f "%e %U %S" -o "$work/time" \
        "$root/tests/with-display.sh" "$program" --to "$to" --video "$work/$name.mp4" \
        --frame-hashes "$work/$name.txt" ${jobs:+--jobs "$jobs"} "$@") 2>&1 >/dev/null) ||
        { echo "capture_jobs_pair: $name: $(tail -n 1 <<<"$out")" >&2; exit 1; }
    busy1=$(busy)
    awk -v mb="$(stat -c %s "$work/$name.mp4")" -v cores="$cores" \
        -v others="$(awk -v a="$busy0" -v z="$busy1" 'BEGIN { print z - a }')" \
        -v load0="$load0" -v load1="$(cut -d' ' -f1 /proc/loadavg)" '{
            cpu = $2 + $3
            printf "%.1f | %.1f | %.3f | %.0f | %s to %s | %.1f", $1, cpu, $1 * cores / cpu, others - cpu, load0, load1, mb / 1e6
        }' "$work/time"
}

what="The whole demo"
[ "$to" = 1847 ] || what="The demo up to position $to"
echo "$what with --jobs ${jobs:-default}, $cores cores, $(git -C "$root" rev-parse --short HEAD) against $before"
echo
echo "| size | run | wall s | CPU s | wall x cores / CPU | others' CPU s | load (start to end) | MB | frames |"
echo "|---|---|---:|---:|---:|---:|---|---:|---|"
for size in $sizes; do
    read -ra opts <<<"$(options "$size")"
    row=$(run "$before" "$size-before" "${opts[@]}")
    echo "| $size | before | $row | |"
    row=$(run "$capture" "$size-after" "${opts[@]}")
    same=$(cmp -s "$work/$size-before.txt" "$work/$size-after.txt" && echo "the same" || echo "DIFFERENT")
    echo "| $size | after | $row | $same ($(wc -l <"$work/$size-after.txt")) |"
    rm -f "$work"/*.mp4
done
