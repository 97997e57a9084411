#!/usr/bin/env bash
# Runs a command against a private Xvfb server (1024x768, 24-bit), so tests that
# open a real window can run side by side on a machine without a display.
#   tests/with-display.sh [--screen WxH] COMMAND...
# --screen sets another size: a full-screen window then covers exactly that.
# Xvfb picks its own free display number (-displayfd), which avoids the race
# of two servers started at once on the same number. -noreset keeps the server
# from resetting when its last client leaves: a program started in the middle
# of that reset has its connection closed unanswered, and then finds no display.
set -u
screen=1024x768
if [ "${1:-}" = --screen ]; then
    [[ "${2:-}" =~ ^[0-9]+x[0-9]+$ ]] || { echo "with-display: --screen takes WIDTHxHEIGHT, not ${2:-nothing}" >&2; exit 1; }
    screen=$2
    shift 2
fi
dir=$(mktemp -d)
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$dir"' EXIT
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$dir/display" >"$dir/log" 2>&1 &
server=$!
if ! read -r -t 20 number <"$dir/display"; then
    echo "with-display: Xvfb did not start: $(tail -n 1 "$dir/log")" >&2
    exit 1
fi
DISPLAY=":$number" "$@"
status=$?
if [ "$status" -ne 0 ] && ! kill -0 "$server" 2>/dev/null; then
    echo "with-display: the X server :$number ended during the test: $(tail -n 3 "$dir/log" | paste -sd'|')" >&2
fi
exit "$status"
