#!/usr/bin/env bash
# Escape while the sound server holds the stream: a private PulseAudio whose
# null sink is suspended (pactl suspend-sink) asks the demo for no more sound,
# and SDL's audio thread waits on it with no time limit. The demo must end
# within a second of Escape all the same, saying in one line what it cut
# short: suspended mid-song, and suspended as soon as the stream appears
# (before the first row has played, so the song never starts); with the sink
# running, Escape ends it without a word.
#   suspended_close.sh BUILD_DIR
# Run under tests/with-display.sh. Exit status 77 (a skip) when PulseAudio
# cannot be started at all; 1 on any failure. Every wait has a deadline.
set -u
build=$(cd "$1" && pwd)
here=$(dirname "$0")
# shellcheck source=../test-lib.sh
. "$here/../test-lib.sh"
# shellcheck source=private-server.sh
. "$here/private-server.sh"
# shellcheck source=demo-on-server.sh
. "$here/demo-on-server.sh"

song=$build/tests/fast-song.mod
# The close waits half a second; the frame after Escape is drawn first, and a
# loaded machine draws slowly.
most_ms=3000

demo_on_private_server suspended

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# escape_after WHEN: runs the demo until its stream plays on the server,
# suspends the sink at once (WHEN "at-start"), once the song is heard on the
# sink's monitor ("mid-song"), or not at all (heard, "running"), presses Escape, and
# sets $ended_ms (from Escape to the end), $status and $lines.
escape_after() {
    rm -f "$work/demo/err.txt" "$work/heard.raw"
    timeout 120 parec --device=glimmer.monitor --format=s16le --rate=44100 --channels=1 --raw \
        >"$work/heard.raw" 2>/dev/null &
    record_pid=$!
    (cd "$work/demo" && SDL_AUDIODRIVER=pulseaudio exec "$build/glimmerfall" w >out.txt 2>err.txt) &
    demo_pid=$!
    local deadline=$((SECONDS + 60))
    until server_pactl list sink-inputs 2>/dev/null | grep -q "application.process.id = \"$demo_pid\""; do
        kill -0 "$demo_pid" 2>/dev/null || die "the demo ended before it played to the server"
        [ "$SECONDS" -lt "$deadline" ] || die "no stream of the demo on the server within 60 s"
        sleep 0.2
    done
    if [ "$1" != at-start ]; then
        "$python" "$here/wait_heard.py" "$work/heard.raw" 1 "$demo_pid" 120 || die "the song was not heard"
    fi
    if [ "$1" != running ]; then
        server_pactl suspend-sink glimmer 1 || die "pactl suspend-sink failed"
        # Long enough for the audio thread to wait on the server for the next request.
        sleep 1
    fi
    local window
    window=$(find_window 60 --onlyvisible --pid "$demo_pid")
    [ -n "$window" ] || die "no window of the demo"
    # A press may be lost while the window is still coming up: pressed again
    # every 3 s, the time counted from the last press.
    local pressed presses=0
    while kill -0 "$demo_pid" 2>/dev/null; do
        presses=$((presses + 1))
        [ "$presses" -le 7 ] || die "the demo still runs 20 s after Escape ($1)"
        pressed=$(now_ms)
        timeout 5 xdotool key --window "$window" Escape 2>/dev/null
        ended_within 3 "$demo_pid" && break
    done
    ended_ms=$(($(now_ms) - pressed))
    wait "$demo_pid"
    status=$?
    demo_pid=""
    lines=$(grep -E '^glimmerfall:' "$work/demo/err.txt" | paste -sd'#')
    kill -TERM "$record_pid" 2>/dev/null
    wait "$record_pid" 2>/dev/null
    record_pid=""
    [ "$1" = running ] || server_pactl suspend-sink glimmer 0
}

escape_after running
[ "$status" -eq 0 ] || fail "with the sink running, the demo exited with $status"
[ -z "$lines" ] || fail "with the sink running: $lines"
echo "sink running: ended ${ended_ms} ms after Escape" >&2

for when in mid-song at-start; do
    escape_after "$when"
    [ "$status" -eq 0 ] || fail "suspended $when, the demo exited with $status"
    [ "$lines" = "glimmerfall: closing the sound output: the sound server did not let it go within 0.5 s; ended without it" ] ||
        fail "suspended $when: '$lines'"
    [ "$ended_ms" -le "$most_ms" ] || fail "suspended $when, the demo ended ${ended_ms} ms after Escape"
    echo "sink suspended $when: ended ${ended_ms} ms after Escape (load $(cut -d' ' -f1-3 /proc/loadavg))" >&2
done
finish suspended_close
