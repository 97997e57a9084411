#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests, measures and runs with, those
# that are missing only. Uses sudo when not run as root.
set -euo pipefail

packages=(
    build-essential cmake pkg-config git
    libsdl1.2-compat-dev libgl-dev
    googletest libgtest-dev libbenchmark-dev
    xvfb xauth xdotool x11-utils
    ffmpeg sox python3 python3-numpy
    libpng-dev clang clang-format openmpt123 xmp hyperfine time
    dpkg-dev desktop-file-utils man-db lintian debootstrap
    pulseaudio pulseaudio-utils
    emscripten nodejs chromium chromium-driver python3-selenium python3-pil
    firefox-esr webkit2gtk-driver python3-websocket
)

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
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
if ! "${sudo[@]}" apt-get install -y -q "${missing[@]}"; then
    "${sudo[@]}" apt-get update -q
    "${sudo[@]}" apt-get install -y -q "${missing[@]}"
fi
