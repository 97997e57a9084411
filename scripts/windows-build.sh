#!/usr/bin/env bash
# Builds the Windows release: a zip that a user unpacks and runs, cross-built
# on Debian 12 with Debian's mingw-w64, on SDL built from Debian's own source
# packages.
#
#   scripts/windows-build.sh [--jobs N]
#
# Writes build-windows/glimmerfall-VERSION-windows-x64.zip (and the folder it
# is made of beside it): glimmerfall.exe, modrender.exe, SDL.dll and SDL2.dll,
# the song and the four meshes, README.txt and the licences. Installs what it
# needs first (scripts/install-deps.sh windows, through sudo when not root).
#
# SDL 2 and sdl12-compat come from Debian's source packages libsdl2 and
# sdl12-compat, the same pair the Linux build runs on: fetched by apt-get
# source from the Debian mirror this machine's apt uses, through a package list
# of this script's own in build-windows/apt (nothing of the system's apt
# set-up is changed, and no root is needed for it), unpacked with Debian's
# patches, and cross-built into build-windows/sdl, which later runs reuse:
# only the first run pays (about a minute and a half). The data files come from
# the Linux build in build/, made there as ./run.sh makes them.
set -euo pipefail
cd "$(dirname "$0")/.."

me=windows-build.sh
fail() { echo "$me: $*" >&2; exit 1; }
say() { echo "$me: $*" >&2; }
usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; }

jobs=$(nproc)
while [ $# -gt 0 ]; do
    case "$1" in
    --help | -h) usage; exit 0 ;;
    --jobs)
        [ $# -ge 2 ] && [[ "$2" =~ ^[1-9][0-9]*$ ]] || fail "--jobs needs a number of jobs"
        jobs=$2
        shift
        ;;
    *) fail "unknown argument $1 (see --help)" ;;
    esac
    shift
done

./scripts/install-deps.sh windows

top=$PWD
out=$top/build-windows
version=$(sed -n 's/^project(Glimmerfall VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "CMakeLists.txt: no project version found"
release=glimmerfall-$version-windows-x64
mkdir -p "$out"

# ---- SDL from Debian's source packages ----------------------------------------
sdl=$out/sdl
sdl_sources="libsdl2 sdl12-compat"
if [ ! -f "$sdl/done" ] || [ "$(cat "$sdl/done")" != "$sdl_sources" ]; then
    say "SDL 2 and sdl12-compat: fetching Debian's source packages and cross-building them (once)"
    . scripts/debian-mirror.sh
    mirror=$(debian_mirror bookworm)
    [ -n "$mirror" ] || fail "/etc/apt: no Debian 12 (bookworm) mirror in this machine's sources"
    rm -rf "$sdl"
    apt_dir=$out/apt
    rm -rf "$apt_dir"
    mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$sdl/src"
    cat >"$apt_dir/sources/debian-src.sources" <<EOF
Types: deb-src
URIs: $mirror
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    # apt with this folder for its sources, lists and cache, and the system's
    # keyring for the signature: the source index is checked as the system's is.
    apt_own=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/sources"
             -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
             -o Debug::NoLocking=1 -o "APT::Sandbox::User=$(id -un)" -q)
    apt-get "${apt_own[@]}" update >"$apt_dir/update.log" 2>&1 ||
        fail "cannot fetch the source package list from $mirror (see $apt_dir/update.log)"
    # shellcheck disable=SC2086
    (cd "$sdl/src" && apt-get "${apt_own[@]}" source --download-only $sdl_sources) >"$apt_dir/source.log" 2>&1 ||
        fail "cannot fetch the source packages $sdl_sources (see $apt_dir/source.log)"
    for dsc in "$sdl"/src/libsdl2_*.dsc "$sdl"/src/sdl12-compat_*.dsc; do
        [ -f "$dsc" ] || fail "$sdl/src: a source package is missing ($sdl_sources)"
        name=$(basename "$dsc" .dsc)
        dpkg-source --no-check -x "$dsc" "$sdl/src/${name%%_*}" >/dev/null ||
            fail "$dsc: cannot be unpacked"
    done
    toolchain=$top/packaging/windows/mingw-w64-x86_64.cmake
    prefix=$sdl/prefix
    say "building SDL 2 ($(ls "$sdl"/src/libsdl2_*.dsc | sed 's/.*_\(.*\)\.dsc/\1/'))"
    cmake -S "$sdl/src/libsdl2" -B "$sdl/build-sdl2" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_STATIC=OFF -DSDL_TEST=OFF \
        >"$sdl/sdl2.log" 2>&1 &&
        cmake --build "$sdl/build-sdl2" -j"$jobs" >>"$sdl/sdl2.log" 2>&1 &&
        cmake --install "$sdl/build-sdl2" >>"$sdl/sdl2.log" 2>&1 ||
        fail "SDL 2 does not build (see $sdl/sdl2.log)"
    say "building sdl12-compat ($(ls "$sdl"/src/sdl12-compat_*.dsc | sed 's/.*_\(.*\)\.dsc/\1/'))"
    cmake -S "$sdl/src/sdl12-compat" -B "$sdl/build-sdl12" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL12TESTS=OFF \
        -DSDL2_INCLUDE_DIR="$prefix/include/SDL2" >"$sdl/sdl12.log" 2>&1 &&
        cmake --build "$sdl/build-sdl12" -j"$jobs" >>"$sdl/sdl12.log" 2>&1 &&
        cmake --install "$sdl/build-sdl12" >>"$sdl/sdl12.log" 2>&1 ||
        fail "sdl12-compat does not build (see $sdl/sdl12.log)"
    echo "$sdl_sources" >"$sdl/done"
fi
prefix=$sdl/prefix

# ---- the data files, from the Linux build ---------------------------------------
say "the song and the meshes (the Linux build, in build/)"
options=()
[ -f build/CMakeCache.txt ] || options=(-DGLIMMER_TESTS=OFF)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
cmake --build build -j"$jobs" --target song_files glim_meshes >/dev/null

# ---- the programs -------------------------------------------------------------
say "cross-building the programs (build-windows/cross)"
PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig cmake -S . -B "$out/cross" \
    -DCMAKE_TOOLCHAIN_FILE="$top/packaging/windows/mingw-w64-x86_64.cmake" \
    -DGLIMMER_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release >"$out/cross.log" 2>&1 ||
    fail "the cross-build does not configure (see $out/cross.log)"
cmake --build "$out/cross" -j"$jobs" >>"$out/cross.log" 2>&1 ||
    fail "the cross-build fails (see $out/cross.log)"

# ---- the release ----------------------------------------------------------------
say "the release ($release.zip)"
stage=$out/$release
rm -rf "$stage" "$out/$release.zip"
mkdir -p "$stage/licences"
cp "$out/cross/glimmerfall.exe" "$out/cross/modrender.exe" "$prefix/bin/SDL.dll" "$prefix/bin/SDL2.dll" "$stage/"
x86_64-w64-mingw32-strip "$stage"/*.exe "$stage"/*.dll
cp build/tavrel2.mod build/kuutio.dump build/pallo.dump build/piikit.dump build/ratas.dump "$stage/"
sed "s/@VERSION@/$version/" packaging/windows/README.txt >"$stage/README.txt"
cp packaging/copyright "$stage/licences/Glimmerfall.txt"
cp "$sdl/src/libsdl2/LICENSE.txt" "$stage/licences/SDL2.txt"
cp "$sdl/src/sdl12-compat/LICENSE.txt" "$stage/licences/sdl12-compat.txt"
# Linked into each program: GCC's runtime (libgcc, libstdc++) and mingw-w64's
# (its C runtime start-up and winpthread).
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licences/GCC-runtime.txt"
cp /usr/share/doc/mingw-w64-common/copyright "$stage/licences/mingw-w64-runtime.txt"
# Windows' own line ends on the texts, so that Notepad shows their lines.
for text in "$stage/README.txt" "$stage"/licences/*.txt; do
    sed -i 's/\r*$/\r/' "$text"
done
# The same bytes from the same sources: every file dated at the last commit,
# in a fixed order, without the zip's extra file attributes.
stamp=$(git log -1 --format=%ct 2>/dev/null || echo 0)
find "$stage" -exec touch -d "@$stamp" {} +
(cd "$out" && find "$release" | LC_ALL=C sort | zip -q -X -D -@ "$release.zip") ||
    fail "cannot write $out/$release.zip"
say "$out/$release.zip: $(stat -c %s "$out/$release.zip") bytes"
