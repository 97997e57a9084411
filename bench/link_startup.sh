#!/usr/bin/env bash
# What the link costs modrender: the build's dynamically linked modrender
# against a static link of the very same objects, made here from the build's
# own link line, side by side in one run.
#
#   bench/link_startup.sh [BUILD_DIR]      default: build
#   bench/link_startup.sh --help
#
# Environment:
#   ROUNDS   rounds of the comparison (default 30); each round runs every
#            program REPS times, in turn, so all see the same load
#   REPS     runs a round (default 20)
#
# For each link it prints the libraries the loader maps, the dynamic loader's
# own statistics (LD_DEBUG=statistics: relocations, cycles), callgrind's count
# of user-space instructions for a start-up-bound render (valgrind, when it is
# there), and perf stat's task clock (user + kernel) and page faults, median
# over the rounds, for two renders of the demo's song: 0.02 s (nearly all
# start-up) and 60 s. Needs perf (Debian: linux-perf) and a Makefile build.
set -euo pipefail

if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
    sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'
    exit 0
fi

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${ROUNDS:-30}
reps=${REPS:-20}
fail() { echo "link_startup: $*" >&2; exit 1; }

command -v perf >/dev/null || fail "perf is missing (Debian: linux-perf)"
link_dir=$build/tools/modrender
[ -f "$link_dir/CMakeFiles/modrender.dir/link.txt" ] || fail "no link line in $link_dir (a Makefile build is needed)"
[ -x "$build/modrender" ] && [ -f "$build/tavrel2.mod" ] || fail "build the modrender and song_files targets first"

work=$(mktemp -d "${TMPDIR:-/tmp}/link_startup.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The same objects and libraries, linked with -static instead.
line=$(cat "$link_dir/CMakeFiles/modrender.dir/link.txt")
line=${line/ -o ..\/..\/modrender / -o $work\/modrender-static }
[[ "$line" == *"$work/modrender-static"* ]] || fail "cannot read the link line"
(cd "$link_dir" && eval "${line/ -Wl,--as-needed/} -static") || fail "the static link failed"
cp "$build/modrender" "$work/modrender-dynamic"

song=$build/tavrel2.mod
links=(dynamic static)
for link in "${links[@]}"; do
    program=$work/modrender-$link
    echo "== $link"
    if libs=$(ldd "$program" 2>/dev/null); then
        echo "libraries: $(echo "$libs" | awk '$1 !~ /vdso|ld-linux/ {print $1}' | paste -sd' ')"
    else
        echo "libraries: none (static)"
    fi
    LD_DEBUG=statistics "$program" "$song" "$work/out.wav" --seconds 0.02 2>&1 |
        sed -n 's/^ *[0-9]*: *//; /total startup time in dynamic loader\|final number of relocations:/p' |
        sed 's/^/loader: /'
    if command -v valgrind >/dev/null; then
        valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$program" "$song" "$work/out.wav" \
            --seconds 0.02 2>&1 | sed -n 's/.*I *refs: *\([0-9,]*\).*/instructions (0.02 s render): \1/p'
    fi
done

# Interleaved rounds; perf stat's CSV gives msec task-clock and page-faults.
declare -A clock faults
for r in $(seq "$rounds"); do
    for seconds in 0.02 60; do
        for link in "${links[@]}"; do
            out=$(perf stat -x, -e task-clock,page-faults -r "$reps" \
                "$work/modrender-$link" "$song" "$work/out.wav" --seconds "$seconds" 2>&1 >/dev/null)
            clock[$link,$seconds]+="$(echo "$out" | awk -F, '$3 ~ /task-clock/ {print $1}') "
            faults[$link,$seconds]+="$(echo "$out" | awk -F, '$3 ~ /page-faults/ {print $1}') "
        done
    done
done
median() { tr ' ' '\n' | grep . | sort -g | awk '{v[NR] = $1} END {print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2)}'; }

echo
echo "perf stat, median of $rounds rounds of $reps runs each; load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
echo
echo "| render | dynamic task clock (ms) | static | dynamic / static | dynamic page faults | static |"
echo "|---|---:|---:|---:|---:|---:|"
for seconds in 0.02 60; do
    d=$(echo "${clock[dynamic,$seconds]}" | median)
    s=$(echo "${clock[static,$seconds]}" | median)
    printf '| %s s | %.3f | %.3f | %.2f | %s | %s |\n' "$seconds" "$d" "$s" "$(awk -v d="$d" -v s="$s" 'BEGIN {print d / s}')" \
        "$(echo "${faults[dynamic,$seconds]}" | median)" "$(echo "${faults[static,$seconds]}" | median)"
done
