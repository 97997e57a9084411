#!/usr/bin/env bash
# The sound server killed in the middle of the song and started again: the
# demo says in one line that the server has gone, plays on in step without
# sound, says so in one line when a server answers again and plays to it
# (its stream on the new server, the song heard on its monitor), and ends by
# itself when the song does, no later after the song's first sound than a
# run without the break (run first, side by side on the same machine) does.
#   server_restart.sh BUILD_DIR
# Run under tests/with-display.sh. Exit status 77 (a skip) when PulseAudio
# cannot be started at all; 1 on any failure. Every wait has a deadline.
set -u
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../test-lib.sh
. "$here/../test-lib.sh"
# shellcheck source=private-server.sh
. "$here/private-server.sh"
# shellcheck source=demo-on-server.sh
. "$here/demo-on-server.sh"

song=$build/tests/fast-song.mod
# The fast song passes order 18, row 47 after 1200 rows of one 20 ms tick.
song_seconds=24.0
# The first sound is found to a fifth of a second, the end to a frame; the
# break itself must cost no time at all.
in_step_seconds=1.0

demo_on_private_server restart

now() { date +%s.%N; }
# record FILE: the sink's monitor into FILE; its start time in $record_started.
record() {
    record_started=$(now)
    parec --device=glimmer.monitor --format=s16le --rate=44100 --channels=1 --raw >"$1" 2>/dev/null &
    record_pid=$!
}
stop_recording() {
    kill -TERM "$record_pid" 2>/dev/null
    wait "$record_pid" 2>/dev/null
    record_pid=""
}
# our_lines: the demo's own lines on standard error so far, joined by "#".
our_lines() { grep -E '^glimmerfall:' "$work/demo/err.txt" | paste -sd'#'; }
# wait_line TEXT SECONDS: until the demo has said TEXT.
wait_line() {
    local deadline=$((SECONDS + $2))
    until grep -qxF "glimmerfall: $1" "$work/demo/err.txt"; do
        kill -0 "$demo_pid" 2>/dev/null || die "the demo ended before it said '$1'"
        [ "$SECONDS" -lt "$deadline" ] || die "no '$1' within $2 s: '$(our_lines)'"
        sleep 0.1
    done
}
# stream_on_server SECONDS: until the demo's stream is on the running server.
stream_on_server() {
    local deadline=$((SECONDS + $1))
    until server_pactl list sink-inputs 2>/dev/null | grep -q "application.process.id = \"$demo_pid\""; do
        kill -0 "$demo_pid" 2>/dev/null || die "the demo ended before it played to the server"
        [ "$SECONDS" -lt "$deadline" ] || die "no stream of the demo on the server within $1 s"
        sleep 0.2
    done
}

# play BREAK: the whole song, with the server killed and started again in
# the middle when BREAK is "break"; sets $took, the seconds from the song's
# first sound to the demo's end, and $lines, the demo's own lines.
play() {
    record "$work/before.raw"
    (cd "$work/demo" && SDL_AUDIODRIVER=pulseaudio exec "$build/glimmerfall" w >out.txt 2>err.txt) &
    demo_pid=$!
    stream_on_server 60
    "$python" "$here/wait_heard.py" "$work/before.raw" 3 "$demo_pid" 120 || die "the song was not heard"
    local first_sound
    first_sound=$("$python" -c '
import sys
import numpy as np
samples = np.fromfile(sys.argv[1], dtype="<i2")
loud = np.flatnonzero(np.abs(samples.astype(np.int32)) > 64)
print(float(sys.argv[2]) + loud[0] / 44100)
' "$work/before.raw" "$record_started")
    stop_recording

    if [ "$1" = break ]; then
        # The server goes, with every process of it; the song plays on unheard.
        server_stop
        wait_line "the sound server has gone; the song plays on without sound until a server answers again" 10
        sleep 2
        kill -0 "$demo_pid" 2>/dev/null || die "the demo ended while no server ran"
        # A server at the same address again: the demo rejoins it, and is heard.
        server_start pulseaudio "$work/server" || die "the server did not start again: $server_error"
        record "$work/after.raw"
        wait_line "a sound server answers again; the sound is back" 20
        stream_on_server 20
        "$python" "$here/wait_heard.py" "$work/after.raw" 1 "$demo_pid" 30 || die "the song was not heard again"
        stop_recording
    fi

    # The song ends by itself, and the demo with it.
    ended_within 60 "$demo_pid" || die "the demo did not end with its song"
    local ended
    ended=$(now)
    wait "$demo_pid"
    local status=$?
    demo_pid=""
    [ "$status" -eq 0 ] || fail "the demo exited with $status ($1)"
    lines=$(our_lines)
    took=$(awk -v a="$first_sound" -v b="$ended" 'BEGIN { printf "%.2f", b - a }')
}

# A loaded machine starves the stream now and then, and a starved stream
# falls behind the clock: a pair in which the break cost time is played
# again, three times at most. A stand-in running fast would end the song
# before its own length.
for attempt in 1 2 3; do
    problems_before=${problems:-0}
    play whole
    whole=$took
    [ -z "$lines" ] || fail "the demo's lines without a break: '$lines'"
    play break
    [ "$lines" = "glimmerfall: the sound server has gone; the song plays on without sound until a server answers again#glimmerfall: a sound server answers again; the sound is back" ] ||
        fail "the demo's lines: '$lines'"
    [ "${problems:-0}" -eq "$problems_before" ] || break
    echo "attempt $attempt, from the first sound to the end: ${whole} s whole, ${took} s with the break" \
        "(load $(cut -d' ' -f1-3 /proc/loadavg))" >&2
    awk -v t="$took" -v s="$song_seconds" 'BEGIN { exit !(t >= s) }' ||
        die "with the break the demo ended ${took} s after the song's first sound; the song lasts ${song_seconds} s"
    awk -v a="$whole" -v b="$took" -v d="$in_step_seconds" 'BEGIN { exit !(b - a <= d) }' && break
    [ "$attempt" -lt 3 ] || fail "with the break the demo ended ${took} s after the song's first sound, without it ${whole} s"
done
finish server_restart
