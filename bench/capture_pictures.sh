#!/usr/bin/env bash
# Single pictures late in the song: the wall and user CPU time of
# `--png --at` in one build, and in a second one beside it when given (run
# side by side, each three times but the slow one), and whether each
# picture comes out the same bytes in every run. Prints the load before and
# after. Run it under tests/with-display.sh.
#
#   bench/capture_pictures.sh BUILD_DIR [OTHER_BUILD_DIR]
#
# Environment: AT (default "1800"; "600,1000,1800" for three pictures).
set -euo pipefail
build=$(cd "${1:?usage: capture_pictures.sh BUILD_DIR [OTHER_BUILD_DIR]}" && pwd)
other=${2:+$(cd "$2" && pwd)}
at=${AT:-1800}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cd "$build"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
timed() {
    local name=$1
    shift
    /usr/bin/time -f "$name: %e s wall, %U s user" "$@" 2>&1 >/dev/null | tail -n 1
}
if [ -n "$other" ]; then
    timed "other --png --at $at" "$other/glimmerfall-capture" --png "$out/other" --at "$at" &
    slow=$!
fi
for run in 1 2 3; do
    timed "this --png --at $at" ./glimmerfall-capture --png "$out/this-$run" --at "$at"
done
[ -z "$other" ] || wait "$slow"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
for picture in "$out/this-1"/*.png; do
    name=$(basename "$picture")
    for copy in "$out"/*/"$name"; do
        cmp -s "$picture" "$copy" || { echo "$name differs in $copy" >&2; exit 1; }
    done
done
echo "every picture the same bytes in every run"
