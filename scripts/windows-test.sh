#!/usr/bin/env bash
# Builds the Windows release (scripts/windows-build.sh) and tests it under
# Wine (tests/windows/wine_test.sh, on a private X server and PulseAudio):
# the zip's contents and DLLs, modrender.exe's renders, the capture's
# pictures and segments, the demo to its song's end, heard, and to Escape. .ci/run runs it beside ./test.sh.
#
#   scripts/windows-test.sh [--jobs N]
#
# Installs what it needs first (scripts/install-deps.sh windows test... : the
# Wine packages with the test purpose). Exit status 0 when every check
# passed, 1 otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
--help | -h) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
esac

./scripts/install-deps.sh test
scripts/windows-build.sh "$@"
# The Linux modrender and capture make the references.
cmake --build build -j"$(nproc)" --target modrender glimmerfall-capture >/dev/null
version=$(sed -n 's/^project(Glimmerfall VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
# The table's real modules, where they can be fetched; the project's own
# songs are rendered without them.
scripts/fetch-real-modules.sh build/real-modules >/dev/null 2>&1 ||
    echo "windows-test.sh: the real modules could not be fetched; modrender.exe renders the project's songs only" >&2
exec tests/with-display.sh tests/windows/wine_test.sh "build-windows/glimmerfall-$version-windows-x64.zip" build
