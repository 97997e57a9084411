#!/usr/bin/env bash
# Builds the page into build-web/site (the page, its script, its wasm, its
# data, and nothing else; the build folder is build-web/wasm): the song and
# meshes natively first (in build/, by songgen and meshgen), then the demo
# with Emscripten.
#   web/build.sh [--own-cache] [--jobs N]
# Emscripten's system libraries (libc, libc++, the GL emulation) come built
# in Debian's package, in a cache it keeps read-only. --own-cache builds them
# instead, once, into build-web/em-cache, from the sources Debian ships (a few
# minutes); that happens by itself when Debian's cache lacks one. Nothing is
# downloaded either way: the build uses no Emscripten ports.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(( $(nproc) < 6 ? $(nproc) : 6 ))
own_cache=0
while [ $# -gt 0 ]; do
    case "$1" in
        --own-cache) own_cache=1 ;;
        --jobs) [ $# -ge 2 ] || { echo "web/build.sh: --jobs needs a number" >&2; exit 1; }; jobs="$2"; shift ;;
        --help|-h) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "web/build.sh: unknown argument: $1 (try --help)" >&2; exit 1 ;;
    esac
    shift
done

# A first configuration leaves out the tests and benchmarks (their libraries
# come with ./test.sh); a build folder configured before keeps its choice.
options=()
[ -f build/CMakeCache.txt ] || options=(-DGLIMMER_TESTS=OFF)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
cmake --build build -j"$jobs" --target song_files glim_meshes

# em++ -O2 runs its JavaScript optimiser on Node with acorn, which Debian
# keeps among its own Node modules.
export NODE_PATH=/usr/share/nodejs
mkdir -p build-web

# Configures and builds with the cache named in $1 ("debian" or "own").
build() {
    if [ "$1" = own ]; then
        export EM_CACHE="$PWD/build-web/em-cache"
        export EM_FROZEN_CACHE=""  # an empty value lifts Debian's freeze
        mkdir -p "$EM_CACHE"
    fi
    # The toolchain takes its system root from the cache: a change of cache
    # needs a fresh configuration.
    if [ "$(cat build-web/cache-choice 2>/dev/null)" != "$1" ]; then
        rm -rf build-web/wasm
        echo "$1" > build-web/cache-choice
    fi
    emcmake cmake -S web -B build-web/wasm -DCMAKE_BUILD_TYPE=Release \
        -DGLIMMER_DATA_DIR="$PWD/build" -DGLIMMER_SITE_DIR="$PWD/build-web/site" >/dev/null
    cmake --build build-web/wasm -j"$jobs" 2>&1 | tee build-web/build.log
    return "${PIPESTATUS[0]}"
}

if [ "$own_cache" -eq 0 ]; then
    if build debian; then exit 0; fi
    grep -q "FROZEN_CACHE is set" build-web/build.log || exit 1
    echo "web/build.sh: Debian's Emscripten cache lacks a library; building our own in build-web/em-cache" >&2
fi
build own
