#!/usr/bin/env bash
# The glow drawn within its boxes (the capture's default) against the glow
# drawn whole (--whole-trail): the demo recorded twice in one process each,
# side by side, at each scale, and the frame hashes compared frame by frame.
# Both runs draw every frame from the song's start, since a difference may
# only show many frames after what caused it (docs/capture.md tells of one
# such). Prints, for each
# scale, the frames, whether they all match (the first that differ if not)
# and the CPU time a frame of each run.
#
#   bench/trail_clip_proof.sh [BUILD_DIR]      default: build
#
# Environment: SCALES (default "1 2 3"), TO (the last song position, default
# the demo's end; TO=311 SCALES=3 is a short stretch that has shown such a
# fault), CORES (the cores for each run, two lists; default "0-3 4-7"). The whole
# demo at scale 3 takes about 20 minutes on four cores a run. Exits 1 when a
# frame differs.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
scales=${SCALES:-1 2 3}
to=${TO:-1847}
read -r cores_a cores_b <<<"${CORES:-0-3 4-7}"
capture=$build/glimmerfall-capture
[ -x "$capture" ] || { echo "trail_clip_proof: no $capture (build the glimmerfall-capture target)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/trail_clip_proof.XXXXXX")
trap 'rm -rf "$work"' EXIT

# One run in the background: its hashes in $work/NAME.txt, its time in NAME.time.
run() {
    local name=$1 cores=$2 scale=$3
    shift 3
    (cd "$build" && LP_NUM_THREADS=${LP_NUM_THREADS:-4} taskset -c "$cores" \
        /usr/bin/time -f "%U %S" -o "$work/$name.time" \
        "$root/tests/with-display.sh" "$capture" --jobs 1 --scale "$scale" --to "$to" \
        --frame-hashes "$work/$name.txt" "$@" >/dev/null 2>"$work/$name.err")
}

echo "Glow in boxes against the whole glow, up to position $to, load $(cut -d' ' -f1-3 /proc/loadavg) at the start"
status=0
for scale in $scales; do
    run boxes "$cores_a" "$scale" &
    boxes=$!
    run whole "$cores_b" "$scale" --whole-trail &
    whole=$!
    wait "$boxes" || { echo "trail_clip_proof: scale $scale: $(tail -n 1 "$work/boxes.err")" >&2; exit 1; }
    wait "$whole" || { echo "trail_clip_proof: scale $scale --whole-trail: $(tail -n 1 "$work/whole.err")" >&2; exit 1; }
    frames=$(wc -l <"$work/whole.txt")
    ms() { awk -v n="$frames" '{ printf "%.1f", ($1 + $2) * 1000 / n }' "$work/$1.time"; }
    if cmp -s "$work/boxes.txt" "$work/whole.txt"; then
        verdict="all the same"
    else
        verdict="DIFFER: $(diff "$work/whole.txt" "$work/boxes.txt" | grep -c '^>') frames, first $(diff "$work/whole.txt" "$work/boxes.txt" | grep -m1 '^>' | cut -c3-)"
        status=1
    fi
    echo "scale $scale: $frames frames, $verdict; CPU ms a frame: boxes $(ms boxes), whole $(ms whole)"
done
exit "$status"
