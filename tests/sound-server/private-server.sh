# Sourced by the scripts that play the demo through a real sound server.
#
# A private server: its own HOME and XDG_RUNTIME_DIR in a scratch folder, one
# 44100 Hz mono null sink named glimmer (its monitor is glimmer.monitor), and
# a PulseAudio-protocol socket at $dir/native that clients reach through
# PULSE_SERVER. Nothing of the user's own session is touched or reached.
#
#   server_start pulseaudio|pipewire DIR   starts it; on failure returns 1 with
#                                          the reason in $server_error
#   server_stop                            stops every process it started, by PID
#   server_pactl ARGS...                   pactl against the private server
#
# As root PulseAudio warns that it is not meant to run as root without
# --system, and then runs as a per-user server all the same (checked as root
# and as nobody). D-Bus is kept out: with DISPLAY set, libdbus would start a
# session bus of its own through X11, which then outlives the test. (For
# PipeWire a private bus is started at that same address.)

server_pids=()
server_error=""
server_dir=""

# server_env PROGRAM ARGS...: runs in place of the calling (background)
# subshell, so that $! is the server's own PID.
server_env() {
    exec env -u DISPLAY -u WAYLAND_DISPLAY -u PULSE_SERVER \
        HOME="$server_dir/home" XDG_RUNTIME_DIR="$server_dir/run" \
        XDG_CONFIG_HOME="$server_dir/home/.config" \
        DBUS_SESSION_BUS_ADDRESS="unix:path=$server_dir/no-bus" "$@"
}

server_pactl() { timeout 10 env PULSE_SERVER="unix:$server_dir/native" pactl "$@"; }

# server_wait SECONDS: until the server answers on its socket and the null
# sink exists, or the time is up.
server_wait() {
    local deadline=$((SECONDS + $1))
    while [ "$SECONDS" -lt "$deadline" ]; do
        for pid in "${server_pids[@]}"; do
            kill -0 "$pid" 2>/dev/null || return 1
        done
        if server_pactl list short sinks 2>/dev/null | grep -q $'\tglimmer\t'; then
            return 0
        fi
        sleep 0.2
    done
    return 1
}

server_start_pulseaudio() {
    command -v pulseaudio >/dev/null || { server_error="pulseaudio is not installed"; return 1; }
    cat >"$server_dir/server.pa" <<EOF
load-module module-null-sink sink_name=glimmer format=s16le rate=44100 channels=1
set-default-sink glimmer
load-module module-native-protocol-unix socket=$server_dir/native auth-anonymous=1
EOF
    server_env pulseaudio -n -F "$server_dir/server.pa" --daemonize=no --exit-idle-time=-1 \
        --use-pid-file=no --disable-shm=no --log-target=stderr --log-level=debug \
        >"$server_dir/server.log" 2>&1 &
    server_pids+=($!)
    server_wait 20 || {
        server_error="pulseaudio did not come up within 20 s: $(grep -v 'not intended to be run as root' "$server_dir/server.log" | tail -n 1)"
        return 1
    }
}

# PipeWire's PulseAudio server needs the daemon, a session manager to link
# streams to the sink (WirePlumber, which wants a session bus: a private one
# here), and pipewire-pulse itself; the sink is made through it.
server_start_pipewire() {
    local program
    for program in pipewire wireplumber pipewire-pulse dbus-daemon; do
        command -v "$program" >/dev/null || { server_error="$program is not installed"; return 1; }
    done
    server_env dbus-daemon --session --nofork --nopidfile --address="unix:path=$server_dir/no-bus" \
        >"$server_dir/dbus.log" 2>&1 &
    server_pids+=($!)
    local deadline=$((SECONDS + 10))
    until [ -S "$server_dir/no-bus" ]; do
        [ "$SECONDS" -lt "$deadline" ] || { server_error="no session bus within 10 s"; return 1; }
        sleep 0.1
    done
    mkdir -p "$server_dir/home/.config/pipewire/pipewire-pulse.conf.d"
    cat >"$server_dir/home/.config/pipewire/pipewire-pulse.conf.d/socket.conf" <<EOF
pulse.properties = { server.address = [ "unix:$server_dir/native" ] }
EOF
    server_env pipewire >"$server_dir/pipewire.log" 2>&1 &
    server_pids+=($!)
    # WirePlumber connects to the daemon's socket once, at its start.
    deadline=$((SECONDS + 20))
    until [ -S "$server_dir/run/pipewire-0" ]; do
        [ "$SECONDS" -lt "$deadline" ] || { server_error="pipewire made no socket within 20 s"; return 1; }
        sleep 0.1
    done
    server_env wireplumber >"$server_dir/wireplumber.log" 2>&1 &
    server_pids+=($!)
    server_env pipewire-pulse >"$server_dir/server.log" 2>&1 &
    server_pids+=($!)
    local deadline=$((SECONDS + 20))
    until server_pactl info >/dev/null 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] || {
            server_error="pipewire-pulse did not answer within 20 s: $(tail -n 1 "$server_dir/server.log")"
            return 1
        }
        sleep 0.2
    done
    server_pactl load-module module-null-sink sink_name=glimmer format=s16le rate=44100 channels=1 \
        channel_map=mono >/dev/null
    server_pactl set-default-sink glimmer
    server_wait 20 || { server_error="pipewire-pulse made no null sink"; return 1; }
}

server_start() {
    server_dir=$2
    mkdir -p "$server_dir/home" "$server_dir/run"
    chmod 700 "$server_dir/run"
    case "$1" in
    pulseaudio) server_start_pulseaudio ;;
    pipewire) server_start_pipewire ;;
    *)
        server_error="unknown server $1"
        return 1
        ;;
    esac
}

# Last started, first stopped: the bus goes after the servers that use it.
server_stop() {
    local pid i
    for ((i = ${#server_pids[@]} - 1; i >= 0; i--)); do
        pid=${server_pids[i]}
        kill -TERM "$pid" 2>/dev/null
        for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    server_pids=()
}
