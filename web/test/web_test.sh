#!/usr/bin/env bash
# The browser test: builds the page (web/build.sh), makes the native
# references, serves the page on a free port of 127.0.0.1 and runs
# web_test.py against it in headless Chromium (through chromedriver), and in
# Firefox ESR (WebDriver BiDi) and WebKitGTK's MiniBrowser (WebKitWebDriver)
# on a private X server, all playing to a private PulseAudio null sink.
#   web/test/web_test.sh [--full-song] [--engines chromium,firefox,webkit]
# The pictures are row 34 of every order, drawn by the page's test mode and
# by glimmerfall-capture, of the fast test song: the native ones are those of
# the normal build's shared capture (build/tests/capture-fixture, which its
# ctest makes; made here by that ctest when it is missing or older than the
# capture and its data). With --full-song they are of the demo's own song
# tavrel2.mod, captured here (all 8656 frames of the demo: several minutes).
# The sound (the first seconds of the live run, a minute in Chromium, and the
# start of a second run) is held against modrender's render of tavrel2.mod.
# The browsers' pictures stay in build-web/test/web-shots/ENGINE. --engines
# tests only those named.
# Needs Debian's python3-selenium, python3-websocket, python3-numpy,
# python3-pil (for /usr/bin/python3), chromium, chromium-driver, firefox-esr,
# webkit2gtk-driver, xvfb and pulseaudio.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
out=build-web/test

song=tests/fast-song.mod
engines=chromium,firefox,webkit
while [ $# -gt 0 ]; do
    case "$1" in
        --full-song) song=tavrel2.mod; shift ;;
        --engines) [ $# -ge 2 ] || { echo "web_test.sh: --engines needs a list" >&2; exit 1; }
            engines=$2; shift 2 ;;
        --help|-h) sed -n '2,22p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "web_test.sh: unknown argument: $1 (try --help)" >&2; exit 1 ;;
    esac
done
# Debian's Python modules are importable only from Debian's Python.
python=/usr/bin/python3
"$python" -c 'import selenium, websocket, numpy, PIL' 2>/dev/null || {
    echo "web_test.sh: $python cannot import selenium, websocket, numpy and PIL (Debian packages" \
        "python3-selenium, python3-websocket, python3-numpy, python3-pil: scripts/install-deps.sh test installs them)" >&2
    exit 1
}
mkdir -p "$out"

web/build.sh
cmake --build build -j"$(( $(nproc) < 6 ? $(nproc) : 6 ))" --target glimmerfall-capture modrender

rm -rf "$out/native-shots" "$out/web-shots"
if [ "$song" = tests/fast-song.mod ]; then
    shots=build/tests/capture-fixture/shots
    done_file=build/tests/capture-fixture/done
    fresh=1
    for made_from in build/glimmerfall-capture build/tests/fast-song.mod build/{kuutio,pallo,piikit,ratas}.dump; do
        [ -f "$done_file" ] && [ "$done_file" -nt "$made_from" ] || fresh=0
    done
    if [ "$fresh" = 0 ]; then
        echo "web_test.sh: making the shared capture of the fast song (ctest -R capture_fixture)" >&2
        ctest --test-dir build -R '^capture_fixture$' --output-on-failure >/dev/null ||
            { echo "web_test.sh: the shared capture failed: ctest --test-dir build -R capture_fixture says why" >&2; exit 1; }
    fi
else
    shots=$out/native-shots
    (cd build && timeout 1200 "$root/tests/with-display.sh" ./glimmerfall-capture --song "$song" \
        --png "$root/$shots" --at "$(seq -s, 34 100 1834)")
fi
build/modrender build/tavrel2.mod "$out/song.wav" --seconds 61 >/dev/null

port=$("$python" web/test/free_port.py 8600)
"$python" web/serve.py build-web/site "$port" --quiet >"$out/server.log" 2>&1 &
site_server=$!
# shellcheck source=../../tests/sound-server/private-server.sh
. tests/sound-server/private-server.sh
# The servers go at the end, whatever their own ends say: the test's status stands.
trap 'status=$?; set +e; kill "$site_server" 2>/dev/null; wait "$site_server" 2>/dev/null; server_stop; exit "$status"' EXIT
served=0
deadline=$((SECONDS + 60))
while [ "$SECONDS" -lt "$deadline" ]; do
    "$python" -c "import urllib.request,sys; urllib.request.urlopen(sys.argv[1], timeout=5)" \
        "http://127.0.0.1:$port/index.html" 2>/dev/null && { served=1; break; }
    sleep 0.1
done
[ "$served" = 1 ] || {
    echo "web_test.sh: the page's server on port $port did not answer within 60 s: $(tail -n 2 "$out/server.log" | tr '\n' ' ')" >&2
    exit 1
}

# As root Chromium would raise its own threads (its audio threads real-time,
# the rest to nice -8), which a user's Chromium cannot: the tests running beside
# this one, the real sound server's among them, then compete with a browser
# that outranks them. Without CAP_SYS_NICE it loads the machine as a user's.
as_user_would=()
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
    as_user_would=(setpriv --inh-caps=-sys_nice --bounding-set=-sys_nice)
fi
# Firefox and WebKitGTK play only where there is a sound server (Chromium is
# muted): a private one, which nothing of the user's own session hears.
rm -rf "$root/$out/sound-server"
server_start pulseaudio "$root/$out/sound-server" || { echo "web_test.sh: the sound server: $server_error" >&2; exit 1; }
PULSE_SERVER="unix:$server_dir/native" timeout 2400 "${as_user_would[@]}" tests/with-display.sh \
    "$python" web/test/web_test.py --page "http://127.0.0.1:$port" --engines "$engines" \
    --shots "$shots" --song "$(basename "$song")" --wav "$out/song.wav" --keep "$out/web-shots"
