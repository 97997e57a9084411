#!/usr/bin/env bash
# What a frame of each order costs to record: each order of the demo captured
# alone in one process (--jobs 1, with the video), a few side by side under
# private X servers (tests/with-display.sh), and the CPU time of all its
# processes (the capture and llvmpipe's threads, ffmpeg, the X server) over
# its frames. The figures behind tools/capture/order_costs.h.
#
#   bench/capture_order_costs.sh [BUILD_DIR]      default: build
#
# Environment: SIZE (default 1080p; 480p, 720p, 4k), PARALLEL (captures side
# by side, default 5, each with LP_NUM_THREADS=2), SCRATCH (default /tmp).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
capture=$build/glimmerfall-capture
[ -x "$capture" ] || { echo "capture_order_costs: no $capture (build the glimmerfall-capture target)" >&2; exit 1; }
case ${SIZE:-1080p} in
    480p) size="--scale 1" ;;
    720p) size="--scale 2" ;;
    1080p) size="--scale 3 --video-size 1920x1080" ;;
    4k) size="--scale 4 --video-size 3840x2160" ;;
    *) echo "capture_order_costs: unknown SIZE ${SIZE} (480p, 720p, 1080p, 4k)" >&2; exit 1 ;;
esac
work=$(mktemp -d "${SCRATCH:-/tmp}/capture_order_costs.XXXXXX")
trap 'rm -rf "$work"' EXIT

one_order() {
    local order=$1
    cd "$build" &&
        LP_NUM_THREADS=2 /usr/bin/time -f "%U %S" -o "$work/$order.time" "$root/tests/with-display.sh" \
            "$capture" $size --from $((order * 100)) --to $((order * 100 + 99)) --jobs 1 \
            --video "$work/$order.mp4" --frame-hashes "$work/$order.txt" 2>"$work/$order.err" ||
        { echo "capture_order_costs: order $order: $(tail -n 1 "$work/$order.err")" >&2; return 1; }
    rm -f "$work/$order.mp4"
}
export -f one_order
export root build capture size work

echo "${SIZE:-1080p}, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg) at the start"
echo
seq 0 18 | xargs -P "${PARALLEL:-5}" -I{} bash -c 'one_order {}'
echo "| order | frames | CPU s | CPU ms a frame |"
echo "|---:|---:|---:|---:|"
for order in $(seq 0 18); do
    awk -v order="$order" -v frames="$(wc -l <"$work/$order.txt")" \
        '{ printf "| %d | %d | %.1f | %.0f |\n", order, frames, $1 + $2, 1000 * ($1 + $2) / frames }' "$work/$order.time"
done
echo
echo "load $(cut -d' ' -f1-3 /proc/loadavg) at the end"
