#!/usr/bin/env bash
# The page's frames a second in each order of the demo, as the page counts
# them itself, in Chromium on a display (a private X server, not headless)
# with software WebGL, full screen at 640 x 480, its sound through a private
# PulseAudio server: the whole demo once for each SITE in turn, ROUNDS times
# over, then one table, a column a site and round, and the load at the start
# and the end. For comparing two builds side by side (a site copied away
# before a change, and build-web/site after), and for the quiet machine's
# figures in docs/performance.md.
#   web/test/frame_rates.sh [--rounds N] SITE...
# Needs chromium, xdotool, pulseaudio, pactl and Xvfb.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
rounds=1
if [ "${1:-}" = --rounds ]; then
    [[ "${2:-}" =~ ^[1-9][0-9]*$ ]] || { echo "frame_rates.sh: --rounds takes a whole number, not ${2:-nothing}" >&2; exit 1; }
    rounds=$2
    shift 2
fi
case "${1:-}" in ""|--help|-h) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; [ -n "${1:-}" ]; exit ;; esac
if [ "$1" != --inside ]; then
    for site in "$@"; do
        [ -f "$site/index.html" ] || { echo "frame_rates.sh: $site: no page there" >&2; exit 1; }
    done
    for program in chromium xdotool pulseaudio pactl Xvfb; do
        command -v "$program" >/dev/null || { echo "frame_rates.sh: $program is not installed" >&2; exit 1; }
    done
    exec "$root/tests/with-display.sh" --screen 640x480 "$0" --rounds "$rounds" --inside "$@"
fi
shift

# shellcheck source=../sound-server/private-server.sh
. "$root/tests/sound-server/private-server.sh"
# shellcheck source=../test-lib.sh
. "$root/tests/test-lib.sh"

work=$(mktemp -d -t glimmer-rates.XXXXXX)
web_pid=""
browser_pid=""
stop_page() {
    {
        [ -n "$browser_pid" ] && kill -KILL -- "-$browser_pid" && wait "$browser_pid"
        [ -n "$web_pid" ] && kill "$web_pid" && wait "$web_pid"
    } 2>/dev/null
    browser_pid=""
    web_pid=""
}
trap 'stop_page; server_stop; rm -rf "$work"' EXIT
die() { echo "frame_rates.sh: $*" >&2; exit 1; }
load() { cut -d' ' -f1-3 /proc/loadavg; }

server_start pulseaudio "$work/server" || die "pulseaudio: $server_error"
export PULSE_SERVER="unix:$work/server/native"

# One whole run of the demo from SITE; the page's order lines go to OUT.
play() {
    local site=$1 out=$2 port
    # A fresh profile each run: a cached script of another site must not run.
    rm -rf "$work/profile"
    port=$(/usr/bin/python3 "$root/web/test/free_port.py" 8750)
    /usr/bin/python3 "$root/web/serve.py" "$site" "$port" --quiet >"$work/http.log" 2>&1 &
    web_pid=$!
    set_page_chromium_flags "$work/profile"
    setsid chromium "${page_chromium_flags[@]}" "http://127.0.0.1:$port/index.html" >"$work/chromium.log" 2>&1 &
    browser_pid=$!
    [ -n "$(find_window 30 --onlyvisible --name "^Glimmerfall by Brindlemoor")" ] ||
        die "chromium: no window within 30 s: $(tail -n 2 "$work/chromium.log")"
    # Before the page is ready a click does nothing: clicks until it plays.
    local attempt
    for attempt in $(seq 30); do
        sleep 1
        xdotool mousemove 320 240 click 1
        for _ in $(seq 20); do [ -n "$(server_pactl list short sink-inputs 2>/dev/null)" ] && break 2; sleep 0.1; done
        [ "$attempt" -lt 30 ] || die "$site: the page made no sound after 30 clicks"
    done
    xdotool mousemove 639 479
    # The page reports each order as the next begins, and the last at the end.
    local deadline=$((SECONDS + 400))
    until grep -q 'glimmerfall: order 18:' "$work/chromium.log"; do
        [ "$SECONDS" -lt "$deadline" ] || die "$site: the demo did not end within 400 s"
        sleep 1
    done
    grep -o 'glimmerfall: order [0-9]*: [^"]*' "$work/chromium.log" >"$out"
    stop_page
}

echo "frame_rates.sh: load (1, 5, 15 min) $(load) on $(nproc --all) cores at the start (this run may use $(nproc) of them)" >&2
columns=()
for round in $(seq "$rounds"); do
    for site in "$@"; do
        name="$(basename "$site") $round"
        echo "frame_rates.sh: $site, round $round" >&2
        play "$site" "$work/run-${#columns[@]}.txt"
        columns+=("$name")
    done
done
echo "frame_rates.sh: load (1, 5, 15 min) $(load) at the end" >&2

printf 'order'
printf ' | %s' "${columns[@]}"
printf '\n'
for order in $(seq 0 18); do
    printf '%5d' "$order"
    for i in "${!columns[@]}"; do
        rate=$(sed -n "s/^glimmerfall: order $order: .*, \([0-9.]*\) a second.*/\1/p" "$work/run-$i.txt" | head -n 1)
        printf ' | %*s' "${#columns[$i]}" "${rate:--}"
    done
    printf '\n'
done
