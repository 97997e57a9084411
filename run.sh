#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the demo and runs it.
#   ./run.sh                in a 640 x 480 window
#   ./run.sh --fullscreen   full screen
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
echo "Built into build/:" >&2
ls build | grep -v -E '^(CMake|cmake_|Makefile|CTest|Testing|DartConfiguration|tests|bench|demo|mesh|replayer|sound|tools)' >&2 || true

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run.sh: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so the demo cannot open its window." >&2
    echo "run.sh: run it from a desktop session: cd build && ./glimmerfall w" >&2
    exit 1
fi

# The demo opens its data files by bare name, beside it in build/.
cd build
if [ "${1:-}" = "--fullscreen" ]; then
    exec ./glimmerfall
else
    exec ./glimmerfall w
fi
