#!/usr/bin/env bash
# The browser test: builds the page (web/build.sh), makes the native
# references, serves the page on a free port of 127.0.0.1 and runs
# web_test.py against it in headless Chromium, through chromedriver.
#   web/test/web_test.sh [--full-song]
# The pictures are row 34 of every order, drawn by the page's test mode and
# by glimmerfall-capture, of the fast test song (every row 20 ms, so the
# native capture takes about a minute); with --full-song of the demo's own
# song tavrel2.mod (the native capture then draws all 8656 frames of the
# demo: several minutes). The sound (the first minute of the live run, and
# the start of a second run) is held against modrender's render of
# tavrel2.mod. The browser's pictures stay in build-web/test/web-shots.
# Needs Debian's python3-selenium, python3-numpy, python3-pil (for
# /usr/bin/python3), chromium and chromium-driver.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
out=build-web/test

song=tests/fast-song.mod
case "${1:-}" in
    --full-song) song=tavrel2.mod ;;
    --help|-h) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    "") ;;
    *) echo "web_test.sh: unknown argument: $1 (try --help)" >&2; exit 1 ;;
esac
# Debian's Python modules are importable only from Debian's Python.
python=/usr/bin/python3
"$python" -c 'import selenium, numpy, PIL' 2>/dev/null || {
    echo "web_test.sh: $python cannot import selenium, numpy and PIL (Debian packages python3-selenium," \
        "python3-numpy, python3-pil: scripts/install-deps.sh installs them)" >&2
    exit 1
}
mkdir -p "$out"

web/build.sh
cmake --build build -j"$(( $(nproc) < 6 ? $(nproc) : 6 ))" --target glimmerfall-capture modrender

rm -rf "$out/native-shots" "$out/web-shots"
(cd build && timeout 1200 "$root/tests/with-display.sh" ./glimmerfall-capture --song "$song" \
    --png "$root/$out/native-shots" --at "$(seq -s, 34 100 1834)")
build/modrender build/tavrel2.mod "$out/song.wav" --seconds 61 >/dev/null

port=$("$python" web/test/free_port.py 8600)
"$python" web/serve.py build-web/site "$port" --quiet >"$out/server.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true' EXIT
served=0
for _ in $(seq 100); do
    "$python" -c "import urllib.request,sys; urllib.request.urlopen(sys.argv[1], timeout=5)" \
        "http://127.0.0.1:$port/index.html" 2>/dev/null && { served=1; break; }
    sleep 0.1
done
[ "$served" = 1 ] || {
    echo "web_test.sh: the page's server on port $port did not answer within 10 s: $(tail -n 2 "$out/server.log" | tr '\n' ' ')" >&2
    exit 1
}

timeout 900 "$python" web/test/web_test.py --page "http://127.0.0.1:$port" \
    --shots "$out/native-shots" --song "$(basename "$song")" --wav "$out/song.wav" --keep "$out/web-shots"
