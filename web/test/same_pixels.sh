#!/usr/bin/env bash
# Whether a change to the page moved a pixel: the test mode's still frames of
# two built site folders, compared pixel by pixel in headless Chromium
# (web/test/same_pixels.py): row 34 of every order of the fast test song, as
# the browser test draws, and frames of the demo's own song that show the
# mesh grids, the outlines, the wireframes, the trail and the three scopes.
#   web/test/same_pixels.sh BEFORE_SITE [AFTER_SITE] [--keep DIR] [POSITION[:SONG]...]
# AFTER_SITE defaults to build-web/site. Build a site to keep with
# web/build.sh and copy build-web/site away before the change.
set -euo pipefail
cd "$(dirname "$0")/../.."
case "${1:-}" in
    ""|--help|-h) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; [ -n "${1:-}" ]; exit ;;
esac
before=$1
shift
after=build-web/site
if [ $# -gt 0 ] && [ -d "$1" ]; then after=$1; shift; fi
keep=()
if [ "${1:-}" = --keep ]; then keep=(--keep "$2"); shift 2; fi
for site in "$before" "$after"; do
    [ -f "$site/index.html" ] || { echo "same_pixels.sh: $site: no page there" >&2; exit 1; }
done
positions=("$@")
if [ ${#positions[@]} -eq 0 ]; then
    for order in $(seq 0 18); do positions+=("$((order * 100 + 34)):fast-song.mod"); done
    # Cube, spiky-ball and ball grids, lit and outlined, the fly-in, the
    # wireframes, the lone ball, the burn of orders 7 and 10, the filled
    # and triple scopes, the trail.
    positions+=(210 333 451 517 610 652 745 813 901 948 1012 1106 1222 1316 1427 1539 1618 1705 1744 1840)
fi
python=/usr/bin/python3
pids=()
trap 'for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true; done' EXIT
urls=()
for site in "$before" "$after"; do
    port=$("$python" web/test/free_port.py 8650)
    "$python" web/serve.py "$site" "$port" --quiet >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        "$python" -c "import urllib.request,sys; urllib.request.urlopen(sys.argv[1], timeout=5)" \
            "http://127.0.0.1:$port/index.html" 2>/dev/null && break
        sleep 0.1
    done
    urls+=("http://127.0.0.1:$port")
done
"$python" web/test/same_pixels.py "${urls[@]}" "${positions[@]}" "${keep[@]}"
