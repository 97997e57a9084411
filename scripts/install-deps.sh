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
#   check    build the native programs, the tests and the benchmarks, and run
#            their ctest (what ./test.sh needs first; test includes it)
#   test     everything: every test, benchmark and tool (./test.sh), the
#            Windows release and its tests under Wine among them
#
# --list PURPOSE... prints the packages instead of installing them.
# --no-ask  uses sudo only when it asks for no password (sudo -n), and fails
#           otherwise: for an install that runs beside other work, where
#           nobody answers a prompt.
#
# A developer's install (any purpose but run) of more than ten packages runs
# apt-get through eatmydata, installed first: dpkg then skips its sync of
# every file it unpacks, which for test's 900 packages on a fresh Debian costs
# more than a minute of waiting on the disk. The packages installed are the
# same.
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
    # driving the three browser engines at the page, for its test: Chromium
    # through chromedriver, Firefox ESR through its own WebDriver BiDi (a
    # client on python3-websocket), WebKitGTK's MiniBrowser through its driver
    [browser]="chromium chromium-driver python3-selenium python3-pil
               firefox-esr python3-websocket webkit2gtk-driver"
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
    [check]="build record test"
    [test]="build record test web browser windows wine"
)
# Purposes that install only what their packages depend on, without the
# packages those suggest beside them: a viewer's machine needs no more than the
# demo does.
declare -A bare=([run]=1)
headless() { [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; }

usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; }

list=no
ask=yes
purposes=()
for arg in "$@"; do
    case "$arg" in
    --help | -h) usage; exit 0 ;;
    --list) list=yes ;;
    --no-ask) ask=no ;;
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
    [ "$ask" = yes ] || sudo=(sudo -n)
fi
echo "$me: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
[ ${#recommends[@]} -gt 0 ] || recommends=(--no-install-recommends)
# install APT-GET-OPTIONS PACKAGE...: apt-get install, again after an update
# of the package lists when the first try fails (lists too old for the mirror,
# or none yet).
unsynced=()
install() {
    "${sudo[@]}" "${unsynced[@]}" apt-get install -y -q "$@" ||
        { "${sudo[@]}" apt-get update -q && "${sudo[@]}" "${unsynced[@]}" apt-get install -y -q "$@"; }
}
if [ "${recommends[0]}" = --install-recommends ] && [ ${#missing[@]} -gt 10 ]; then
    if command -v eatmydata >/dev/null || install --no-install-recommends eatmydata; then
        unsynced=(eatmydata)
    fi
fi
install "${recommends[@]}" "${missing[@]}"
