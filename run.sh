#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the demo and runs it.
#   ./run.sh                in a 640 x 480 window
#   ./run.sh --fullscreen   full screen
# Without a display it records the whole demo to glimmerfall.mp4 instead.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    # No screen to show it on: record the whole demo instead, with its sound,
    # in a private X server.
    echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): recording the demo to a video instead." >&2
    (cd build && xvfb-run -a -s "-screen 0 1024x768x24" ./glimmerfall-capture --video ../glimmerfall.mp4)
    echo "run.sh: the demo is in $(pwd)/glimmerfall.mp4" >&2
    exit 0
fi

# The demo opens its data files by bare name, beside it in build/.
cd build
if [ "${1:-}" = "--fullscreen" ]; then
    exec ./glimmerfall
else
    exec ./glimmerfall w
fi
