#!/usr/bin/env bash
# The browser test: builds the page (web/build.sh), makes the native
# references, serves the page on a free port of 127.0.0.1 and runs
# web_test.mjs against it in headless Chromium.
#   web/test/web_test.sh [--full-song]
# The pictures are row 34 of every order, drawn by the page's test mode and
# by glimmerfall-capture, of the fast test song (every row 20 ms, so the
# native capture takes about a minute); with --full-song of the demo's own
# song tavrel2.mod (the native capture then draws all 8656 frames of the
# demo: several minutes). The sound (the first minute of the live run, and
# the start of a second run) is held against modrender's render of
# tavrel2.mod. The browser's pictures stay in build-web/test/web-shots.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
out=build-web/test

song=tests/fast-song.mod
case "${1:-}" in
    --full-song) song=tavrel2.mod ;;
    --help|-h) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    "") ;;
    *) echo "web_test.sh: unknown argument: $1 (try --help)" >&2; exit 1 ;;
esac
mkdir -p "$out"

web/build.sh
cmake --build build -j"$(( $(nproc) < 6 ? $(nproc) : 6 ))" --target glimmerfall-capture modrender

rm -rf "$out/native-shots" "$out/web-shots"
(cd build && timeout 1200 "$root/tests/with-display.sh" ./glimmerfall-capture --song "$song" \
    --png "$root/$out/native-shots" --at "$(seq -s, 34 100 1834)")
build/modrender build/tavrel2.mod "$out/song.wav" --seconds 61 >/dev/null

port=$(python3 web/test/free_port.py 8600)
python3 web/serve.py build-web/site "$port" >"$out/server.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
    python3 -c "import urllib.request,sys; urllib.request.urlopen(sys.argv[1])" \
        "http://127.0.0.1:$port/index.html" 2>/dev/null && break
    sleep 0.1
done

timeout 900 node --experimental-websocket web/test/web_test.mjs --page "http://127.0.0.1:$port" \
    --shots "$out/native-shots" --song "$(basename "$song")" --wav "$out/song.wav" --keep "$out/web-shots"
