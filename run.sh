#!/usr/bin/env bash
# Installs what the demo needs (through sudo when not root), builds it and runs it.
#   ./run.sh                in a 640 x 480 window (Escape ends it)
#   ./run.sh --fullscreen   full screen
#   ./run.sh --help         this text
# Without a display (neither DISPLAY nor WAYLAND_DISPLAY set) it records the
# whole demo, picture and sound, to glimmerfall.mp4 instead.
set -euo pipefail
cd "$(dirname "$0")"

usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; }
fullscreen=no
for arg in "$@"; do
    case "$arg" in
    --help | -h) usage; exit 0 ;;
    --fullscreen) fullscreen=yes ;;
    *) echo "run.sh: unknown argument $arg (see --help)" >&2; exit 1 ;;
    esac
done
headless=no
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    headless=yes
fi

./scripts/install-deps.sh run
# A first configuration leaves out the tests and benchmarks, whose libraries
# only ./test.sh installs; a build folder configured before keeps its choice.
options=()
[ -f build/CMakeCache.txt ] || options=(-DGLIMMER_TESTS=OFF)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
targets=(glimmerfall song_files glim_meshes)
[ "$headless" = no ] || targets+=(glimmerfall-capture)
cmake --build build -j"$(nproc)" --target "${targets[@]}"

if [ "$headless" = yes ]; then
    # No screen to show it on: record the whole demo instead, with its sound,
    # in a private X server.
    echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): recording the demo to a video instead." >&2
    (cd build && xvfb-run -a -s "-screen 0 1024x768x24" ./glimmerfall-capture --video ../glimmerfall.mp4)
    echo "run.sh: the demo is in $(pwd)/glimmerfall.mp4" >&2
    exit 0
fi

# The demo opens its data files by bare name, beside it in build/.
cd build
if [ "$fullscreen" = yes ]; then
    exec ./glimmerfall
else
    exec ./glimmerfall w
fi
