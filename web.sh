#!/usr/bin/env bash
# Glimmerfall as a web page. Installs what is missing (Emscripten comes from
# Debian, like everything else), builds the song and meshes natively,
# builds the page into build-web/, and serves it on 127.0.0.1.
#   ./web.sh            build, then serve and print the address (Ctrl-C stops)
#   ./web.sh --build    only install and build
#   ./web.sh --port N   serve on port N (default: the first free one from 8080)
set -euo pipefail
cd "$(dirname "$0")"

usage() {
    sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'
}

serve=1
port=""
while [ $# -gt 0 ]; do
    case "$1" in
        --build) serve=0 ;;
        --port) [ $# -ge 2 ] || { echo "web.sh: --port needs a number" >&2; exit 1; }; port="$2"; shift ;;
        --help|-h) usage; exit 0 ;;
        *) echo "web.sh: unknown argument: $1 (try --help)" >&2; exit 1 ;;
    esac
    shift
done

# A port given is checked before the build, so that a typo fails at once.
[ -z "$port" ] || python3 web/serve.py --check "$port" || exit 1

./scripts/install-deps.sh web
web/build.sh

[ "$serve" -eq 1 ] || exit 0
if [ -z "$port" ]; then
    port=$(python3 web/test/free_port.py 8080)
fi
exec python3 web/serve.py build-web/site "$port"
