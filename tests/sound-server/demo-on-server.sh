# Sourced by the tests that run the demo against a private PulseAudio and then
# fault the server: sets up, in one call, what each of them starts with.
#   demo_on_private_server NAME
# after test-lib.sh and private-server.sh, with $build and $song set. Gives
# die (fail and leave), $demo_pid and $record_pid (killed at the exit, with
# the server), $work (a scratch folder named after NAME), $python (one with
# numpy), a running server at PULSE_SERVER and the data files in $work/demo.
# Leaves with status 77 (a skip) when PulseAudio cannot be started at all.

die() {
    fail "$@"
    exit 1
}

demo_pid=""
record_pid=""
cleanup_first() {
    [ -n "$demo_pid" ] && kill -KILL "$demo_pid" 2>/dev/null
    [ -n "$record_pid" ] && kill -KILL "$record_pid" 2>/dev/null
    server_stop
}

demo_on_private_server() {
    scratch_folder "$1"
    work=$scratch
    local f program
    for f in "$build/glimmerfall" "$song" "$build"/{kuutio,pallo,piikit,ratas}.dump; do
        [ -f "$f" ] || die "missing $f (the build makes it)"
    done
    for program in parec pactl; do
        command -v "$program" >/dev/null || die "$program is not installed (scripts/install-deps.sh installs it)"
    done
    python=$(python_with_numpy)
    [ -n "$python" ] || die "no python3 with numpy (Debian package python3-numpy)"

    if ! server_start pulseaudio "$work/server"; then
        echo "SKIP: PulseAudio cannot start here: $server_error" >&2
        exit 77
    fi
    export PULSE_SERVER="unix:$work/server/native"
    copy_data_files "$work/demo" "$build" "$song"
}
