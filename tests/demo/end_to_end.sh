#!/usr/bin/env bash
# The real program in a scratch folder, run under the tests' private X server.
#   end_to_end.sh CASE GLIMMERFALL BUILD_DIR
# CASE: disk_audio | window | silent | failures. Every run is bounded.
# The scratch folder gets the fast 19-order test song (build/tests/fast-song.mod)
# as tavrel2.mod and the four meshes the build generates.
set -u
case_name=$1
program=$2
build=$3
# shellcheck source=../test-lib.sh
. "$(dirname "$0")/../test-lib.sh"

scratch_folder e2e
setup() {
    rm -rf "${scratch:?}"/*
    copy_data_files "$scratch" "$build"
    cp "$program" "$scratch/glimmerfall"
}

# run SECONDS ARGS...: runs the program in the scratch folder; sets $status.
run() {
    local seconds=$1
    shift
    (cd "$scratch" && timeout -k 5 "$seconds" ./glimmerfall "$@" >out.txt 2>err.txt)
    status=$?
    [ "$status" -ne 124 ] || fail "still running after ${seconds}s"
}

expect_status() { [ "$status" -eq "$1" ] || fail "exit status $status, expected $1 ($(our_lines))"; }

# The program's own lines on standard error (SDL and ALSA add theirs).
our_lines() { grep '^glimmerfall:' "$scratch/err.txt"; }

# demo_window: the demo's window, once it shows (within 60 s), or nothing.
demo_window() { find_window 60 --onlyvisible --name '^Glimmerfall by Brindlemoor$'; }

expect_one_empty_line() {
    is_one_empty_line "$scratch/out.txt" ||
        fail "standard output is not exactly one newline: $(od -An -c "$scratch/out.txt")"
}

expect_message() {
    grep -q -- "$1" <(our_lines) || fail "no message matching '$1' on standard error: $(our_lines)"
}

case "$case_name" in
disk_audio)
    # SDL's disk driver writes the stream to a file; a short delay between
    # buffers plays the 25 s song in a few seconds.
    setup
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$scratch/audio.raw" SDL_DISKAUDIODELAY=5 run 120 w
    expect_status 0
    expect_one_empty_line
    [ -z "$(our_lines)" ] || fail "unexpected messages: $(our_lines)"
    # 44100 Hz, 16-bit samples high byte first; SDL may widen the one channel to
    # two, so the length is checked as the least it can be. The file goes on
    # with silence until the demo has seen the end, later on a busy machine:
    # the song's sound is counted in samples, not as a share of the file.
    python3 - "$scratch/audio.raw" <<'PY' || fail "audio file does not hold the song"
import sys
data = open(sys.argv[1], "rb").read()
samples = [int.from_bytes(data[i:i + 2], "big", signed=True) for i in range(0, len(data) - 1, 2)]
seconds = len(samples) / 44100
loud = sum(1 for s in samples if abs(s) > 64)
print(f"audio: {len(samples)} samples, {loud} ({loud / max(1, len(samples)):.0%}) of them above 64",
      file=sys.stderr)
sys.exit(0 if seconds > 20 and loud > 0.5 * 20 * 44100 else 1)
PY
    ;;
window)
    setup
    (cd "$scratch" && SDL_AUDIODRIVER=dummy exec ./glimmerfall w >out.txt 2>err.txt) &
    pid=$!
    window=$(demo_window)
    if [ -z "$window" ]; then
        fail "no window captioned 'Glimmerfall by Brindlemoor': $(our_lines)"
    else
        info=$(xwininfo -id "$window")
        width=$(awk '/Width:/ {print $2}' <<<"$info")
        height=$(awk '/Height:/ {print $2}' <<<"$info")
        [ "$width x $height" = "640 x 480" ] || fail "window is $width x $height"
        xprop -id "$window" WM_NAME | grep -q '"Glimmerfall by Brindlemoor"' ||
            fail "caption: $(xprop -id "$window" WM_NAME)"
        sleep 1  # a few frames in
        kill -0 "$pid" 2>/dev/null || fail "the demo ended by itself within a second"
        timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null
        start=$(date +%s%N)
        # Escape is counted at the next frame's drain and the demo stops after
        # that frame: well under a second at any sensible frame rate, and the
        # time is printed; the bound only allows for a busy machine.
        if ! press_escape "$window" "$pid" 30; then
            fail "still running 30 s after Escape"
        else
            elapsed_ms=$((($(date +%s%N) - start) / 1000000))
            echo "ended ${elapsed_ms} ms after Escape" >&2
        fi
    fi
    wait "$pid"
    status=$?
    pid=""
    expect_status 0
    expect_one_empty_line

    # Ctrl-C in the terminal and a plain kill end the demo like any program,
    # although SDL would turn both into a quit request that the demo ignores.
    for signal in INT TERM; do
        setup
        (cd "$scratch" && SDL_AUDIODRIVER=dummy exec ./glimmerfall w >out.txt 2>err.txt) &
        pid=$!
        [ -n "$(demo_window)" ] || fail "no window before SIG$signal: $(our_lines)"
        kill -"$signal" "$pid"
        ended_within 30 "$pid" || fail "still running 30 s after SIG$signal"
        wait "$pid"
        status=$?
        pid=""
        expected=$((128 + $(kill -l "$signal")))
        [ "$status" -eq "$expected" ] || fail "status $status after SIG$signal, expected $expected"
    done
    ;;
silent)
    # No audio driver: the device cannot be opened here, so the song runs from
    # the timer, in real time; a missing mesh is named and left out.
    setup
    rm "$scratch/ratas.dump"
    unset SDL_AUDIODRIVER
    run 150 w
    expect_status 0
    expect_one_empty_line
    expect_message 'playing without sound'
    expect_message 'ratas.dump'
    [ "$(our_lines | wc -l)" -eq 2 ] || fail "expected two messages: $(our_lines)"

    # An audio driver SDL does not have: SDL_Init refuses, the demo comes up
    # without audio and keeps running.
    setup
    (cd "$scratch" && SDL_AUDIODRIVER=no-such-driver exec ./glimmerfall w >out.txt 2>err.txt) &
    pid=$!
    [ -n "$(demo_window)" ] || fail "with an unknown audio driver no window came: $(our_lines)"
    sleep 1  # a few frames in
    kill -0 "$pid" 2>/dev/null || fail "with an unknown audio driver it stopped: $(our_lines)"
    expect_message 'playing without sound'
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null
    pid=""
    ;;
failures)
    for word in --help -h; do
        setup
        (cd "$scratch" && timeout 60 ./glimmerfall "$word" >out.txt 2>err.txt)
        status=$?
        expect_status 0
        grep -q '^usage: glimmerfall' "$scratch/out.txt" || fail "$word printed no usage: $(head -c 200 "$scratch/out.txt")"
    done

    setup
    rm "$scratch/tavrel2.mod"
    SDL_AUDIODRIVER=dummy run 60 w
    expect_status 1
    expect_message 'cannot open tavrel2.mod: No such file or directory'
    [ ! -s "$scratch/out.txt" ] || fail "standard output not empty"

    setup
    rm "$scratch/tavrel2.mod"
    mkdir "$scratch/tavrel2.mod"
    SDL_AUDIODRIVER=dummy run 60 w
    expect_status 1
    expect_message 'cannot open tavrel2.mod: Is a directory'

    setup
    head -c 3000 /dev/zero | tr '\0' 'x' >"$scratch/tavrel2.mod"
    SDL_AUDIODRIVER=dummy run 60 w
    expect_status 1
    expect_message 'tavrel2.mod: not a module it can play: .'

    setup
    SDL_VIDEODRIVER=no-such-driver SDL_AUDIODRIVER=dummy run 60 w
    expect_status 1
    expect_message 'SDL_Init failed: .'

    setup
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy run 60 w
    expect_status 1
    expect_message 'cannot open the 640 x 480 OpenGL display: .'
    ;;
*)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac

finish "$case_name"
