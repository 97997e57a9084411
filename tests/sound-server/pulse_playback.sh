#!/usr/bin/env bash
# The demo heard through a real PulseAudio server: a private server with a
# null sink, the sink's monitor recorded with parec while the demo plays 20 s
# of the fast test song (build/tests/fast-song.mod, as its tavrel2.mod) under
# the tests' X server, and the recording checked against modrender's render of
# the same song.
#   pulse_playback.sh BUILD_DIR
# Run under tests/with-display.sh. Exit status 77 (a skip) when PulseAudio
# cannot be started at all, with the reason; 1 on any failure. Every wait has
# a deadline.
#
# What would make this flaky, and what it does about it:
#   - start-up time (server, X, the demo's loading) is never guessed: parec
#     records from before the demo starts, the song is found in the recording
#     by cross-correlation, and each step waits for its own sign with a
#     generous deadline: the stream on the server, then the recording holding
#     21 s from the song's first sound, so that however late the song starts
#     the 20 s checked are all in it and the kill at the end falls after them
#     (the song lasts 24 s);
#   - a stream that underruns on a loaded machine leaves a real gap, which the
#     test must see. The stream's threads run as on a desktop: the server's
#     I/O thread real-time (SCHED_RR 5) and its main thread at nice -11, as
#     rtkit grants them there (PulseAudio takes them itself as root; the test
#     checks and, as root, sets what is missing), and the demo's audio thread
#     real-time (the demo asks for it itself where the system allows). Normal
#     threads, however busy, then never delay the stream; a virtual machine's
#     host can, by running other guests on its cores (stolen time, which the
#     test reports when a play underran). Without real time (a normal
#     user: the test keeps D-Bus, and so rtkit, out of its server) a nice
#     level is all they get, which a busy machine outweighs: the demo's
#     drawing (its main thread and the software rasteriser's, which would take
#     every core: there is no frame limiter) is set to the lowest priority,
#     which any user may do, and parec runs at a raised priority where allowed;
#   - what load remains can still starve the stream now and then: a playback
#     that fails while the server logged underruns of the demo's stream during
#     the checked span is played again (five times at most), and the test says
#     so; any other failure fails at once. (The underrun the server logs when
#     the demo is killed at the end is not counted.)
set -u
build=$1
here=$(dirname "$0")
# shellcheck source=../test-lib.sh
. "$here/../test-lib.sh"
# shellcheck source=private-server.sh
. "$here/private-server.sh"

play_seconds=21
check_seconds=20
song=$build/tests/fast-song.mod

demo_pid=""
record_pid=""
cleanup_first() {
    [ -n "$demo_pid" ] && kill -KILL "$demo_pid" 2>/dev/null
    [ -n "$record_pid" ] && kill -KILL "$record_pid" 2>/dev/null
    server_stop
    [ -n "${KEEP_SERVER_LOG:-}" ] && cp "$work/server/server.log" "$KEEP_SERVER_LOG"
}
scratch_folder pulse
work=$scratch

# A failure here ends the test at once, with the logs' last lines.
fail() {
    echo "FAIL: $*" >&2
    for log in "$work/server/server.log" "$work/demo/err.txt" "$work/parec.err"; do
        [ -s "$log" ] && sed "s|^|  ${log##*/}: |" "$log" | grep -v 'not intended to be run as root' | tail -n 5 >&2
    done
    exit 1
}

for f in "$build/glimmerfall" "$build/modrender" "$song" "$build"/{kuutio,pallo,piikit,ratas}.dump; do
    [ -f "$f" ] || fail "missing $f (the build makes it)"
done
for program in parec pactl; do
    command -v "$program" >/dev/null || fail "$program is not installed (scripts/install-deps.sh test installs it)"
done
# The first python3 on PATH may be one without numpy (a pyenv shim, say).
python=$(python_with_numpy)
[ -n "$python" ] || fail "no python3 with numpy (Debian package python3-numpy)"

# A raised priority for parec where the system allows it.
boost=()
if [ "$(id -u)" -eq 0 ]; then boost=(nice -n -10); fi

# scheduling_of PID NAME: "NAME SCHED_RR 5" (or "... SCHED_OTHER nice N") for the
# first thread of PID whose name starts with NAME.
scheduling_of() {
    local task
    for task in /proc/"$1"/task/*; do
        case "$(cat "$task/comm" 2>/dev/null)" in
        "$2"*)
            local fields
            read -r -a fields <<<"$(sed 's/.*) //' "$task/stat")"
            # After the name: nice is field 19, rt_priority 40, policy 41.
            case "${fields[38]}" in
            1) echo "$2 SCHED_FIFO ${fields[37]}" ;;
            2) echo "$2 SCHED_RR ${fields[37]}" ;;
            *) echo "$2 SCHED_OTHER nice ${fields[16]}" ;;
            esac
            return
            ;;
        esac
    done
    echo "$2 not found"
}

if ! server_start pulseaudio "$work/server"; then
    echo "SKIP: PulseAudio cannot start here: $server_error" >&2
    exit 77
fi
export PULSE_SERVER="unix:$work/server/native"

# The server as a desktop runs it: rtkit grants PulseAudio real-time
# scheduling (SCHED_RR 5) for its I/O threads and nice -11 for the rest, and
# as root it takes that itself. Where it did not, root sets it here; a normal
# user cannot, and the server then runs at normal priority.
if [ "$(id -u)" -eq 0 ]; then
    for task in /proc/"${server_pids[0]}"/task/*; do
        case "$(cat "$task/comm" 2>/dev/null)" in
        null-sink) chrt -p "${task##*/}" | grep -q SCHED_RR || chrt -r -p 5 "${task##*/}" ;;
        *) renice -n -11 -p "${task##*/}" >/dev/null ;;
        esac
    done
fi

# The whole render the recording is held against, made first so it costs the
# recording nothing.
timeout 120 "$build/modrender" "$song" "$work/render.wav" --seconds $((check_seconds + 10)) \
    >/dev/null 2>"$work/modrender.err" || fail "modrender: $(tail -n 1 "$work/modrender.err")"

copy_data_files "$work/demo" "$build" "$song"
cp "$build/glimmerfall" "$work/demo/"

# play: one playback, recorded to $work/heard.raw.
play() {
    rm -f "$work/heard.raw"
    timeout $((play_seconds + 180)) "${boost[@]}" parec --device=glimmer.monitor --format=s16le \
        --rate=44100 --channels=1 --raw --latency-msec=20 >"$work/heard.raw" 2>"$work/parec.err" &
    record_pid=$!

    # No timeout in front: the demo's PID must be its own. Every wait below
    # has its deadline, and the clean-up kills it whatever happens.
    (cd "$work/demo" && SDL_AUDIODRIVER=pulseaudio LP_NUM_THREADS=2 exec ./glimmerfall w >out.txt 2>err.txt) &
    demo_pid=$!

    # The demo's stream on the server: a sink input of the demo's own process.
    local deadline=$((SECONDS + 60))
    until server_pactl list sink-inputs 2>/dev/null | grep -q "application.process.id = \"$demo_pid\""; do
        kill -0 "$demo_pid" 2>/dev/null || fail "the demo ended before it played to the server"
        [ "$SECONDS" -lt "$deadline" ] || fail "no stream of the demo (PID $demo_pid) on the server within 60 s"
        sleep 0.2
    done
    local client
    client=$(server_pactl list clients | grep -A 20 "application.process.id = \"$demo_pid\"" |
        grep -m 1 'application.name' | cut -d'"' -f2)
    echo "the demo plays to the server as client \"$client\"" >&2

    # The song's first sound: start-up is over.
    "$python" "$here/wait_heard.py" "$work/heard.raw" 0 "$demo_pid" 120 ||
        fail "the demo played nothing to the server"

    # Every thread of the demo but SDL's audio thread ("SDLAudioP1") to the
    # lowest priority, once start-up has done its work at full speed; threads
    # started later inherit it from the main thread.
    local task
    for task in /proc/"$demo_pid"/task/*; do
        case "$(cat "$task/comm" 2>/dev/null)" in
        SDLAudio*) ;;
        *) renice -n 19 -p "${task##*/}" >/dev/null 2>&1 ;;
        esac
    done

    # Until the recording holds play_seconds from the song's first sound.
    "$python" "$here/wait_heard.py" "$work/heard.raw" "$play_seconds" "$demo_pid" $((play_seconds + 120)) ||
        fail "the demo did not play ${play_seconds} s of its song"
    played_underruns=$(underruns)
    echo "scheduling: $(scheduling_of "$demo_pid" SDLAudio) (the demo's audio thread)," \
        "$(scheduling_of "${server_pids[0]}" null-sink) (the server's I/O thread)" >&2
    kill -TERM "$demo_pid"
    wait "$demo_pid" 2>/dev/null
    demo_pid=""
    kill -TERM "$record_pid" 2>/dev/null
    wait "$record_pid" 2>/dev/null
    record_pid=""
    [ -s "$work/heard.raw" ] || fail "parec recorded nothing"
}

# The server logs each underrun of a stream (at debug level). A recording
# that fails its check while the demo's stream underran was starved by the
# machine, not spoilt by the demo: that playback is tried again, up to five
# times. A failure without an underrun fails at once. Only the underruns up
# to the kill count: the end of the stream is one too.
underruns() { grep -c "Implicit underrun of" "$work/server/server.log"; }
# The share of all CPU time stolen from this machine by its host since
# "stolen_since TOTAL STEAL", from /proc/stat's first line.
cpu_times() { awk '/^cpu / { t = 0; for (i = 2; i <= 9; i++) t += $i; print t, $9 }' /proc/stat; }
stolen_since() {
    cpu_times | awk -v t0="$1" -v s0="$2" '{ d = $1 - t0; printf "%.1f", (d > 0 ? 100 * ($2 - s0) / d : 0) }'
}
attempts=5
for attempt in $(seq "$attempts"); do
    before=$(underruns)
    played_underruns=$before
    read -r cpu_total cpu_steal < <(cpu_times)
    play
    if timeout 120 "$python" "$here/compare_recording.py" "$work/heard.raw" "$work/render.wav" \
        --seconds "$check_seconds"; then
        echo "ok: the demo through PulseAudio sounds as modrender renders it" >&2
        exit 0
    fi
    starved=$((played_underruns - before))
    [ "$starved" -gt 0 ] || fail "the recording is not the song as modrender renders it"
    echo "attempt $attempt: the demo's stream underran $starved times (a loaded machine;" \
        "$(stolen_since "$cpu_total" "$cpu_steal") % of the CPU time was stolen by the host); again" >&2
done
fail "the demo's stream underran in each of $attempts playbacks: the machine is too loaded to hear it whole"
