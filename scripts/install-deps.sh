#!/usr/bin/env bash
# Installs the Debian packages one purpose of the project needs, those that are
# missing only. Uses sudo when not run as root.
#
#   scripts/install-deps.sh PURPOSE...
#
# Purposes:
#   run      build the demo and show it (./run.sh); without a display
#            (neither DISPLAY nor WAYLAND_DISPLAY set) also what recording it
#            to a video needs
#   web      build the web page and serve it (./web.sh)
#   windows  cross-build the Windows release (scripts/windows-build.sh)
#   test     everything: every test, benchmark and tool (./test.sh), the
#            Windows release and its tests under Wine among them
#
# --list PURPOSE... prints the packages instead of installing them.
set -euo pipefail

me=install-deps.sh

# Each package is in one group; a purpose installs some of the groups.
declare -A group=(
    # compiling the demo, its tools and the data files
    [build]="g++ make cmake pkg-config libsdl1.2-compat-dev libgl-dev libpng-dev"
    # recording the demo without a screen: a private X server and the encoder
    [record]="xvfb xauth ffmpeg"
    # the test suites, benchmarks, fuzzing and the tools they drive
    [test]="git googletest libgtest-dev libbenchmark-dev xdotool x11-utils sox python3-numpy
            clang clang-format openmpt123 xmp hyperfine time
            dpkg-dev desktop-file-utils man-db lintian debootstrap pulseaudio pulseaudio-utils"
    # building and serving the page
    [web]="emscripten nodejs python3"
    # driving a browser at the page, for its test
    [browser]="chromium chromium-driver python3-selenium python3-pil"
    # cross-building for Windows: mingw-w64 with POSIX threads, and what
    # fetches, unpacks and packs SDL's Debian sources and the release
    [windows]="g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
               mingw-w64-x86-64-dev dpkg-dev debian-archive-keyring zip"
    # running the Windows programs for their tests
    [wine]="wine wine64 unzip"
)
declare -A purpose=(
    [run]="build"
    [web]="build web"
    [windows]="build windows"
    [test]="build record test web browser windows wine"
)
# Purposes that install only what their packages depend on, without the
# packages those suggest beside them: a viewer's machine needs no more than the
# demo does.
declare -A bare=([run]=1)
headless() { [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; }

usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; }

list=no
purposes=()
for arg in "$@"; do
    case "$arg" in
    --help | -h) usage; exit 0 ;;
    --list) list=yes ;;
    -*) echo "$me: unknown option $arg (see --help)" >&2; exit 1 ;;
    *)
        [ -n "${purpose[$arg]:-}" ] ||
            { echo "$me: unknown purpose '$arg' (one of: ${!purpose[*]})" >&2; exit 1; }
        purposes+=("$arg")
        ;;
    esac
done
[ ${#purposes[@]} -gt 0 ] || { echo "$me: no purpose given (one of: ${!purpose[*]}; see --help)" >&2; exit 1; }

groups=()
recommends=()
for p in "${purposes[@]}"; do
    [ -n "${bare[$p]:-}" ] || recommends=(--install-recommends)
    # shellcheck disable=SC2206
    groups+=(${purpose[$p]})
    if [ "$p" = run ] && headless; then
        groups+=(record)
    fi
done
packages=()
for g in $(printf '%s\n' "${groups[@]}" | sort -u); do
    # shellcheck disable=SC2206
    packages+=(${group[$g]})
done
mapfile -t packages < <(printf '%s\n' "${packages[@]}" | sort -u)

if [ "$list" = yes ]; then
    printf '%s\n' "${packages[@]}"
    exit 0
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi
echo "$me: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
[ ${#recommends[@]} -gt 0 ] || recommends=(--no-install-recommends)
if ! "${sudo[@]}" apt-get install -y -q "${recommends[@]}" "${missing[@]}"; then
    "${sudo[@]}" apt-get update -q
    "${sudo[@]}" apt-get install -y -q "${recommends[@]}" "${missing[@]}"
fi
