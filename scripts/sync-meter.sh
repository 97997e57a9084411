#!/usr/bin/env bash
# Measures how far the demo's beat flashes land from the beats that are heard,
# from outside, as a viewer would: the window grabbed at 60 frames a second
# and the sound server's monitor recorded by one ffmpeg process, on one clock.
#
#   scripts/sync-meter.sh [--server pulseaudio|pipewire] [--browser] [--engine E]
#                         [--site DIR] [--demo PROGRAM] [--build DIR] [--seconds N] [--keep DIR]
#                         [--check "FLASHCLICK ARGUMENTS"]
#
# Runs on a private X server and a private sound server (tests/with-display.sh,
# tests/sound-server/private-server.sh). First flashclick calibrates the chain
# (a flash at the instant of each click), then the demo plays N s (default 42:
# orders 0 to 5) in the same place and tools/syncmeter/sync_offsets.py reports
# picture minus sound per beat, less the chain's own offset, the gaps in the
# sound, and how often the picture changes in each order.
# --browser measures the page instead: in Chromium, or in the --engine named
# (chromium, firefox or webkit: Firefox ESR, or WebKitGTK's MiniBrowser), on
# the display (not headless, software WebGL), full screen, started with a real
# click; the page's console lines (the frames a second per order, the audio
# context's clocks) are reported after the figures; the sound then plays
# the whole demo by default (150 s), and the time from the click to the song's
# first sound, the page's own frame rate per order, and how much later than the
# page takes it each beat's first frame was grabbed (tools/syncmeter/
# beat_frames.py: the picture's share of the offset) are reported too. --site
# is the folder served (default: the page's site folder in build-web/).
# --demo measures another build's program (its data files are taken from
# --build); a Windows one (PROGRAM.exe, from the unpacked release of
# scripts/windows-build.sh, with its DLLs beside it) runs under Wine, with a
# prefix of the meter's own. --keep DIR keeps the recordings. --check checks
# the meter itself: flashclick plays again in the demo's place, with the
# arguments given (a known offset, --shift 30; a frame loop's pace, --frame-ms
# 17; a stream like the demo's, --latency-ms 46), and its flashes less the
# chain are reported: the meter is right when it reads the shift.
# Installs what it needs and the project's install script does not: the
# libpulse headers for flashclick, and PipeWire with its PulseAudio server.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
server=pulseaudio
build="$root/build"
demo=""
keep=""
browser=0
site=""
seconds=""
engine=chromium
check=""
checking=0
usage() { sed -n '2,35p' "$0" | sed 's/^# \{0,1\}//'; }
needs() { [ $# -ge 2 ] || { echo "sync-meter: $1 needs a value" >&2; exit 1; }; }
while [ $# -gt 0 ]; do
    case "$1" in
    --server) needs "$@"; server=$2; shift 2 ;;
    --demo) needs "$@"; demo=$(realpath -m -- "$2"); shift 2 ;;
    --build) needs "$@"; build=$(realpath -m -- "$2"); shift 2 ;;
    --keep) needs "$@"; keep=$2; shift 2 ;;
    --site) needs "$@"; site=$2; shift 2 ;;
    --seconds) needs "$@"; seconds=$2; shift 2 ;;
    --browser) browser=1; shift ;;
    --engine) needs "$@"; engine=$2; shift 2 ;;
    --check) needs "$@"; check=$2; checking=1; shift 2 ;;
    --inside) inside=1; shift ;;
    --help | -h) usage; exit 0 ;;
    *) echo "sync-meter: unknown argument $1 (try --help)" >&2; exit 1 ;;
    esac
done
[ -n "$demo" ] || demo="$build/glimmerfall"
[ -n "$site" ] || site="$root/build-web/site"
[ -n "$seconds" ] || { [ "$browser" -eq 1 ] && seconds=150 || seconds=42; }
case "$server" in pulseaudio | pipewire) ;; *) echo "sync-meter: --server: pulseaudio or pipewire, not $server" >&2; exit 1 ;; esac
case "$engine" in chromium | firefox | webkit) ;; *) echo "sync-meter: --engine: chromium, firefox or webkit, not $engine" >&2; exit 1 ;; esac
[[ "$seconds" =~ ^[0-9]+$ ]] && [ "$seconds" -ge 20 ] || { echo "sync-meter: --seconds: a whole number of at least 20, not $seconds" >&2; exit 1; }

if [ -z "${inside:-}" ]; then
    needed=(libpulse-dev pulseaudio pulseaudio-utils ffmpeg xdotool)
    [ "$server" = pipewire ] && needed+=(pipewire pipewire-pulse wireplumber dbus-daemon)
    [[ "$demo" == *.exe ]] && needed+=(wine wine64)
    if [ "$browser" -eq 1 ]; then
        case "$engine" in chromium) needed+=(chromium) ;; firefox) needed+=(firefox-esr) ;; webkit) needed+=(libwebkit2gtk-4.1-0) ;; esac
    fi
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
    if [ "$browser" -eq 1 ]; then
        [ -f "$site/index.html" ] || { echo "sync-meter: $site: no page there (build it with ./web.sh --build)" >&2; exit 1; }
    fi
    check_option=()
    [ "$checking" -eq 1 ] && check_option=(--check "$check")
    # A 640 x 480 screen: the page, full screen, covers exactly the place of
    # flashclick's window and the demo's.
    exec "$root/tests/with-display.sh" --screen 640x480 "$0" --inside --server "$server" --demo "$demo" \
        --build "$build" --seconds "$seconds" --site "$site" --engine "$engine" ${keep:+--keep "$keep"} \
        $([ "$browser" -eq 1 ] && echo --browser) ${check_option[@]+"${check_option[@]}"}
fi

# shellcheck source=../tests/sound-server/private-server.sh
. "$root/tests/sound-server/private-server.sh"
# shellcheck source=../tests/test-lib.sh
. "$root/tests/test-lib.sh"
python=$(python_with_numpy)
[ -n "$python" ] || { echo "sync-meter: no python3 with numpy" >&2; exit 1; }

work=$(mktemp -d -t glimmer-sync.XXXXXX)
pids=()
cleanup() {
    # (The shell's own word on each job it kills goes too.)
    {
        for pid in "${pids[@]}"; do kill -KILL "$pid" && wait "$pid"; done
        [ -n "${browser_pid:-}" ] && kill -KILL -- "-$browser_pid" && wait "$browser_pid"
    } 2>/dev/null
    [ -n "${WINEPREFIX:-}" ] && timeout 20 wineserver -k 2>/dev/null
    server_stop
    if [ -n "$keep" ]; then mkdir -p "$keep" && cp "$work"/*.nut "$work"/*.log "$work"/*.txt "$work/render.wav" "$keep"/ 2>/dev/null; fi
    rm -rf "$work"
}
trap cleanup EXIT
die() { echo "sync-meter: $*" >&2; exit 1; }
load() { cut -d' ' -f1-3 /proc/loadavg; }

echo "sync-meter: load (1, 5, 15 min) $(load) on $(nproc) cores" >&2
server_start "$server" "$work/server" || die "$server: $server_error"
export PULSE_SERVER="unix:$work/server/native"

# window_at CAPTION: waits for the window and prints its absolute "X,Y".
window_at() {
    local window info
    window=$(find_window 30 --onlyvisible --name "$1")
    [ -n "$window" ] || return 1
    info=$(xwininfo -id "$window")
    echo "$(awk '/Absolute upper-left X/ {print $4}' <<<"$info"),$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")"
}

# One ffmpeg process grabs the window's place at 60 frames a second and
# records the monitor, so both are stamped on its one wall clock: flashclick
# first, then the demo in the same place (the private X server has no window
# manager: both open at 0,0). The calibration therefore measures the very
# chain the demo's figures pass through. ffmpeg runs until it is told to stop.
mkdir -p "$work/calibration" "$work/demo"
windows=0
[[ "$demo" == *.exe ]] && windows=1
if [ "$browser" -eq 0 ]; then
    if [ "$windows" -eq 1 ]; then
        # The program with its DLLs; a Wine prefix of the meter's own, made
        # before anything is recorded.
        cp -r "$(dirname "$demo")"/. "$work/demo/" || die "$demo: cannot copy its folder"
        export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
        timeout 300 wineboot -i >"$work/wineboot.log" 2>&1 && timeout 60 wineserver -w ||
            die "wineboot: $(tail -n 1 "$work/wineboot.log")"
    else
        cp "$demo" "$work/demo/glimmerfall"
    fi
    cp "$build/tavrel2.mod" "$build"/{kuutio,pallo,piikit,ratas}.dump "$work/demo/" || die "$build: data files missing"
fi
render_seconds=$((seconds + 10))
timeout 300 "$build/modrender" "$build/tavrel2.mod" "$work/render.wav" --seconds "$render_seconds" >/dev/null 2>&1 ||
    die "modrender failed"

echo "sync-meter: $server: calibrating the chain with flashclick" >&2
(cd "$work/calibration" && exec "$build/flashclick" --flashes 36 >"$work/calibration.log" 2>&1) &
pids+=($!)
place=$(window_at "^Glimmerfall sync check\$") || die "flashclick: no window within 30 s: $(tail -n 2 "$work/calibration.log")"
timeout $((seconds + 200)) ffmpeg -nostdin -v error -y \
    -thread_queue_size 1024 -f x11grab -draw_mouse 0 -framerate 60 -video_size 640x480 \
    -i "$DISPLAY+$place" \
    -thread_queue_size 1024 -f pulse -sample_rate 44100 -channels 1 -fragment_size 1764 \
    -i glimmer.monitor \
    -map 0:v -map 1:a -c:v rawvideo -pix_fmt gray -c:a pcm_s16le -copyts \
    "$work/recording.nut" 2>"$work/ffmpeg.log" &
grab=$!
pids+=($grab)
wait "${pids[0]}" || die "flashclick: $(tail -n 1 "$work/calibration.log")"

# raise_wine_sound FOLDER: the sound of the Windows demo run from FOLDER on
# the terms it has on Windows and natively here. SDL asks for its audio
# thread's priority to be raised (time-critical) and Wine's audio timer is
# time-critical too, but Wine maps those priorities to Linux ones only where
# it may lower a nice value (RLIMIT_NICE); otherwise all of them run at
# normal priority and the stream starves on a loaded machine, where the
# native demo's audio thread runs real-time. As root: every thread of the
# demo but its drawing (the main thread and the software rasteriser's), and
# the prefix's wineserver, which they all wait on, real-time, as the native
# demo's audio thread is. The drawing keeps its normal priority, as natively.
raise_wine_sound() {
    [ "$(id -u)" -eq 0 ] || return 0
    local p task server_cwd
    server_cwd="/server-$(printf '%x-%x' $(stat -c '%d %i' "$WINEPREFIX"))"
    for p in /proc/[0-9]*; do
        case "$(cat "$p/comm" 2>/dev/null)" in
        wineserver*)
            [[ "$(readlink "$p/cwd")" == *"$server_cwd" ]] && chrt -r -p 5 "${p#/proc/}" >/dev/null 2>&1 ;;
        glimmerfall.exe)
            [ "$(readlink "$p/cwd")" = "$1" ] || continue
            for task in "$p"/task/*; do
                [ "${task##*/}" = "${p#/proc/}" ] && continue
                [[ "$(cat "$task/comm" 2>/dev/null)" == llvmpipe* ]] && continue
                chrt -r -p 5 "${task##*/}" >/dev/null 2>&1
            done ;;
        esac
    done
}

# A stream of the sound server's other than flashclick's, which has ended.
stream_playing() { [ -n "$(server_pactl list short sink-inputs 2>/dev/null)" ]; }

extra=()
if [ "$checking" -eq 1 ]; then
    echo "sync-meter: $server: the check, flashclick $check" >&2
    split=$(date +%s.%N)
    # shellcheck disable=SC2086 # the arguments, word by word
    (cd "$work/calibration" && exec "$build/flashclick" --flashes 36 $check >"$work/check.log" 2>&1) &
    pids+=($!)
    wait "${pids[-1]}" || die "flashclick $check: $(tail -n 1 "$work/check.log")"
    extra=(--check)
    seconds=0
elif [ "$browser" -eq 0 ]; then
    echo "sync-meter: $server: the demo ($demo), $seconds s" >&2
    split=$(date +%s.%N)
    if [ "$windows" -eq 1 ]; then
        # SDL's Windows output (WASAPI), through Wine's winepulse.
        (cd "$work/demo" && exec wine "$(basename "$demo")" w >"$work/demo.log" 2>&1) &
    else
        (cd "$work/demo" && SDL_AUDIODRIVER=pulseaudio exec ./glimmerfall w >"$work/demo.log" 2>&1) &
    fi
    pids+=($!)
    demo_place=$(window_at "^Glimmerfall by Brindlemoor\$") || die "the demo: no window within 30 s: $(tail -n 2 "$work/demo.log")"
    [ "$demo_place" = "$place" ] || die "the demo's window is at $demo_place, flashclick's was at $place"
    if [ "$windows" -eq 1 ]; then
        # Again and again over its first seconds: the audio device and its
        # threads start after the window.
        (for _ in $(seq 30); do raise_wine_sound "$work/demo"; sleep 0.3; done) &
    fi
else
    echo "sync-meter: $server: the page in $site, in $engine, $seconds s" >&2
    port=$("$python" "$root/web/test/free_port.py" 8700)
    python3 -m http.server --bind 127.0.0.1 --directory "$site" "$port" >"$work/http.log" 2>&1 &
    pids+=($!)
    url="http://127.0.0.1:$port/index.html"
    # In a process group of its own, so that its helpers go with it; its
    # console (and whatever else it says) in $work/browser.log.
    case "$engine" in
    chromium)
        set_page_chromium_flags "$work/profile"
        setsid chromium "${page_chromium_flags[@]}" "$url" >"$work/browser.log" 2>&1 &
        ;;
    firefox)
        mkdir -p "$work/profile"
        cat >"$work/profile/user.js" <<'EOF'
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("app.update.disabledForTesting", true);
user_pref("devtools.console.stdout.content", true);
EOF
        HOME="$work/home" setsid firefox-esr --kiosk --width 640 --height 480 --no-remote --profile "$work/profile" "$url" >"$work/browser.log" 2>&1 &
        ;;
    webkit)
        minibrowser=$(ls /usr/lib/*/webkit2gtk-4.1/MiniBrowser 2>/dev/null | head -n 1)
        [ -n "$minibrowser" ] || die "no MiniBrowser (Debian package libwebkit2gtk-4.1-0)"
        HOME="$work/home" setsid "$minibrowser" --full-screen --enable-write-console-messages-to-stdout=true "$url" \
            >"$work/browser.log" 2>&1 &
        ;;
    esac
    browser_pid=$!
    page_place=$(window_at "Glimmerfall by Brindlemoor") || die "$engine: no window within 30 s: $(tail -n 2 "$work/browser.log")"
    [ "$page_place" = "$place" ] || die "the page's window is at $page_place, flashclick's was at $place"
    # Clicks until the page makes a sound stream: before the page is ready a
    # click does nothing. The click that started it is the split.
    for attempt in $(seq 30); do
        sleep 1
        split=$(date +%s.%N)
        xdotool mousemove 320 240 click 1
        for _ in $(seq 20); do stream_playing && break 2; sleep 0.1; done
        [ "$attempt" -lt 30 ] || die "the page made no sound after 30 clicks: $(grep -m 1 -i 'error' "$work/browser.log")"
    done
    # The pointer leaves the picture, as a viewer's hand would.
    xdotool mousemove 639 479
    extra=(--click "$split")
fi
echo "$split" >"$work/split.txt"
end=$(awk -v s="$split" -v n="$seconds" 'BEGIN { printf "%.3f", s + n }')
while awk -v e="$end" -v now="$(date +%s.%N)" 'BEGIN { exit !(now < e) }'; do
    kill -0 "$grab" 2>/dev/null || die "ffmpeg: $(tail -n 1 "$work/ffmpeg.log")"
    sleep 0.5
done
kill -TERM "$grab"
wait "$grab"
echo "sync-meter: load (1, 5, 15 min) $(load) at the end" >&2
if [ "$browser" -eq 1 ]; then
    grep -o 'glimmerfall: [^"]*' "$work/browser.log" >"$work/page.txt"
    kill -TERM -- "-$browser_pid" 2>/dev/null
else
    kill -TERM "${pids[-1]}" 2>/dev/null
fi
echo "sync-meter: $server: $(server_pactl info | grep -m 1 'Server Name' | cut -d: -f2- | sed 's/^ *//')" >&2
"$python" "$root/tools/syncmeter/sync_offsets.py" "$work/recording.nut" "$split" "$work/render.wav" "${extra[@]}"
status=$?
if [ "$browser" -eq 1 ]; then
    "$python" "$root/tools/syncmeter/beat_frames.py" "$work/recording.nut" "$work/page.txt" "$split"
    sed 's/^/page: /' "$work/page.txt"
fi
exit "$status"
