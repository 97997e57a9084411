#!/usr/bin/env bash
# The whole capture the tests share: the fast test song at 60 frames a second
# (a row every 20 ms, so every row gets a frame of its own), made once per
# build by ctest (the capture_song fixture) and read by the capture's scene
# and file tests and by the page's test; and, at the same time, a second one
# of the same pictures and sound, which must come out byte for byte the same:
# without --timing it draws only the frames up to each picture from the last
# one that clears the picture before it, and steps through the others.
#   capture_fixture.sh CAPTURE BUILD_DIR OUT_DIR
# OUT_DIR gets shots/P.png at every position below, song.wav, timing.txt
# (--timing's table), capture.err (standard error); again/ the second
# capture's shots/, song.wav and capture.err; and, last, done (the positions).
# Run it under tests/with-display.sh.
set -u
capture=$1
build=$2
out=$3

# Row 34 of every order (the page's pictures), and the rows the scene test
# reads: beat rows and those after them, scope and no-scope rows, the lone
# mesh's edges, orders 6 and 7 at their start and end.
positions=$(echo 34 134 234 334 434 534 634 734 834 934 1034 1134 1234 1334 1434 1534 1634 1734 1834 \
    4 10 110 204 205 210 304 404 410 510 540 563 600 604 610 663 700 763 800 804 810 904 910 \
    1104 1105 1110 1204 1210 1304 1310 1404 1410 1504 1510 1604 1610 1704 1705 1710 1804 1810 |
    tr ' ' '\n' | sort -n | paste -sd,)

rm -rf "$out"
mkdir -p "$out/again"
cd "$build" || exit 1
timeout -k 5 1500 "$capture" --song tests/fast-song.mod --png "$out/shots" --at "$positions" \
    --wav "$out/song.wav" --timing >"$out/timing.txt" 2>"$out/capture.err" &
first=$!
timeout -k 5 1500 "$capture" --song tests/fast-song.mod --png "$out/again/shots" --at "$positions" \
    --wav "$out/again/song.wav" >/dev/null 2>"$out/again/capture.err" &
second=$!
failed=0
for run in "$first:$out" "$second:$out/again"; do
    wait "${run%%:*}"
    status=$?
    if [ "$status" -ne 0 ]; then
        echo "capture_fixture: the capture into ${run#*:} failed (status $status):" \
            "$(tail -n 3 "${run#*:}/capture.err" | paste -sd' ')" >&2
        failed=1
    fi
done
[ "$failed" -eq 0 ] || exit 1
echo "$positions" >"$out/done"
echo "capture_fixture: $(cat "$out/capture.err")" >&2
