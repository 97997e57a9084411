#!/usr/bin/env bash
# Measures how far the demo's beat flashes land from the beats that are heard,
# from outside, as a viewer would: the window grabbed at 60 frames a second
# and the sound server's monitor recorded by one ffmpeg process, on one clock.
#
#   scripts/sync-meter.sh [--server pulseaudio|pipewire] [--demo PROGRAM] [--build DIR] [--keep DIR]
#
# Runs on a private X server and a private sound server (tests/with-display.sh,
# tests/sound-server/private-server.sh). First flashclick calibrates the chain
# (a flash at the instant of each click), then the demo plays 42 s (orders 0
# to 5) and tools/syncmeter/sync_offsets.py reports picture minus sound per
# beat, less the chain's own offset. --demo measures another build's program
# (its data files are taken from --build). --keep DIR keeps the recordings.
# Installs what it needs and the project's install script does not: the
# libpulse headers for flashclick, and PipeWire with its PulseAudio server.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
server=pulseaudio
build="$root/build"
demo=""
keep=""
usage() { sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; }
while [ $# -gt 0 ]; do
    case "$1" in
    --server) server=$2; shift 2 ;;
    --demo) demo=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    --inside) inside=1; shift ;;
    --help | -h) usage; exit 0 ;;
    *) echo "sync-meter: unknown argument $1" >&2; exit 1 ;;
    esac
done
[ -n "$demo" ] || demo="$build/glimmerfall"
case "$server" in pulseaudio | pipewire) ;; *) echo "sync-meter: --server: pulseaudio or pipewire, not $server" >&2; exit 1 ;; esac

if [ -z "${inside:-}" ]; then
    needed=(libpulse-dev pulseaudio pulseaudio-utils ffmpeg)
    [ "$server" = pipewire ] && needed+=(pipewire pipewire-pulse wireplumber dbus-daemon)
    missing=()
    for p in "${needed[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        sudo=()
        [ "$(id -u)" -eq 0 ] || sudo=(sudo)
        DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" ||
            { echo "sync-meter: cannot install ${missing[*]}" >&2; exit 1; }
    fi
    cmake -S "$root" -B "$build" >/dev/null && cmake --build "$build" -j6 --target flashclick glimmerfall modrender song_files glim_meshes >/dev/null ||
        { echo "sync-meter: $build: the build failed" >&2; exit 1; }
    exec "$root/tests/with-display.sh" "$0" --inside --server "$server" --demo "$demo" --build "$build" ${keep:+--keep "$keep"}
fi

# shellcheck source=../tests/sound-server/private-server.sh
. "$root/tests/sound-server/private-server.sh"
# shellcheck source=../tests/find-window.sh
. "$root/tests/find-window.sh"
python=""
for candidate in python3 /usr/bin/python3; do
    if "$candidate" -c 'import numpy' 2>/dev/null; then python=$candidate; break; fi
done
[ -n "$python" ] || { echo "sync-meter: no python3 with numpy" >&2; exit 1; }

work=$(mktemp -d -t glimmer-sync.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null; done
    server_stop
    if [ -n "$keep" ]; then mkdir -p "$keep" && cp "$work"/*.nut "$work"/*.log "$work"/*.txt "$work/render.wav" "$keep"/ 2>/dev/null; fi
    rm -rf "$work"
}
trap cleanup EXIT
die() { echo "sync-meter: $*" >&2; exit 1; }

server_start "$server" "$work/server" || die "$server: $server_error"
export PULSE_SERVER="unix:$work/server/native"

# window_at CAPTION: waits for the window and prints its absolute "X,Y".
window_at() {
    local window info
    window=$(find_window 30 --onlyvisible --name "^$1\$")
    [ -n "$window" ] || return 1
    info=$(xwininfo -id "$window")
    echo "$(awk '/Absolute upper-left X/ {print $4}' <<<"$info"),$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")"
}

# One ffmpeg process grabs the window's place at 60 frames a second and
# records the monitor, so both are stamped on its one wall clock: flashclick
# first, then the demo in the same place (the private X server has no window
# manager: both open at 0,0). The calibration therefore measures the very
# chain the demo's figures pass through.
calibration_seconds=24
demo_seconds=42
total=$((calibration_seconds + demo_seconds + 8))
mkdir -p "$work/calibration" "$work/demo"
cp "$demo" "$work/demo/glimmerfall"
cp "$build/tavrel2.mod" "$build"/{kuutio,pallo,piikit,ratas}.dump "$work/demo/" || die "$build: data files missing"
timeout 300 "$build/modrender" "$build/tavrel2.mod" "$work/render.wav" --seconds 60 >/dev/null 2>&1 ||
    die "modrender failed"

echo "sync-meter: $server: calibrating the chain with flashclick" >&2
(cd "$work/calibration" && exec "$build/flashclick" --flashes 36 >"$work/calibration.log" 2>&1) &
pids+=($!)
place=$(window_at "Glimmerfall sync check") || die "flashclick: no window within 30 s: $(tail -n 2 "$work/calibration.log")"
timeout $((total + 30)) ffmpeg -nostdin -v error -y \
    -thread_queue_size 1024 -t "$total" -f x11grab -draw_mouse 0 -framerate 60 -video_size 640x480 \
    -i "$DISPLAY+$place" \
    -thread_queue_size 1024 -t "$total" -f pulse -sample_rate 44100 -channels 1 -fragment_size 1764 \
    -i glimmer.monitor \
    -map 0:v -map 1:a -c:v rawvideo -pix_fmt gray -c:a pcm_s16le -copyts \
    "$work/recording.nut" 2>"$work/ffmpeg.log" &
grab=$!
pids+=($grab)
wait "${pids[0]}" || die "flashclick: $(tail -n 1 "$work/calibration.log")"

echo "sync-meter: $server: the demo ($demo), $demo_seconds s" >&2
split=$(date +%s.%N)
echo "$split" >"$work/split.txt"
(cd "$work/demo" && SDL_AUDIODRIVER=pulseaudio exec ./glimmerfall w >"$work/demo.log" 2>&1) &
pids+=($!)
demo_place=$(window_at "Glimmerfall by Brindlemoor") || die "the demo: no window within 30 s: $(tail -n 2 "$work/demo.log")"
[ "$demo_place" = "$place" ] || die "the demo's window is at $demo_place, flashclick's was at $place"
wait "$grab" || die "ffmpeg: $(tail -n 1 "$work/ffmpeg.log")"
kill -TERM "${pids[-1]}" 2>/dev/null
echo "sync-meter: $server: $(server_pactl info | grep -m 1 'Server Name' | cut -d: -f2- | sed 's/^ *//')" >&2
"$python" "$root/tools/syncmeter/sync_offsets.py" "$work/recording.nut" "$split" "$work/render.wav"
