#!/usr/bin/env bash
# Builds the Windows release: a zip that a user unpacks and runs, cross-built
# on Debian 12 with Debian's mingw-w64, on SDL built from Debian's own source
# packages.
#
#   scripts/windows-build.sh [--jobs N]
#
# Writes build-windows/glimmerfall-VERSION-windows-x64.zip (and the folder it
# is made of beside it): glimmerfall.exe, modrender.exe,
# glimmerfall-capture.exe, SDL.dll and SDL2.dll, the song and the four meshes,
# README.txt and the licences. Installs what it
# needs first (scripts/install-deps.sh windows, through sudo when not root).
#
# SDL 2 and sdl12-compat come from Debian's source packages libsdl2 and
# sdl12-compat, the same pair the Linux build runs on: fetched by apt-get
# source from the Debian mirror this machine's apt uses, through a package list
# of this script's own in build-windows/apt (nothing of the system's apt
# set-up is changed, and no root is needed for it), unpacked with Debian's
# patches, and cross-built into build-windows/sdl, which later runs reuse:
# only the first run pays (about a minute and a half). zlib and libpng, which
# the capture links statically, come the same way from the source packages
# zlib and libpng1.6, into build-windows/png. The data files come from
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
# The same bytes from the same sources: the linker and strip write this
# time into every program's and DLL's header (binutils reads
# SOURCE_DATE_EPOCH) and every file of the zip is dated by it; the last
# commit's time unless one is given.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 0)}
export SOURCE_DATE_EPOCH
release_epoch=$SOURCE_DATE_EPOCH

# ---- Debian's source packages -------------------------------------------------
# fetch_sources DIR PACKAGE...: the source packages' files into DIR/src, each
# unpacked with Debian's patches into DIR/src/PACKAGE.
fetch_sources() {
    local into=$1
    shift
    . scripts/debian-mirror.sh
    mirror=$(debian_mirror bookworm)
    [ -n "$mirror" ] || fail "/etc/apt: no Debian 12 (bookworm) mirror in this machine's sources"
    apt_dir=$out/apt
    rm -rf "$apt_dir"
    mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$into/src"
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
    (cd "$into/src" && apt-get "${apt_own[@]}" source --download-only "$@") >"$apt_dir/source.log" 2>&1 ||
        fail "cannot fetch the source packages $* (see $apt_dir/source.log)"
    local package dsc
    for package in "$@"; do
        dsc=$(ls "$into/src/${package}_"*.dsc 2>/dev/null | head -n 1)
        [ -n "$dsc" ] || fail "$into/src: the source package $package is missing"
        dpkg-source --no-check -x "$dsc" "$into/src/$package" >/dev/null || fail "$dsc: cannot be unpacked"
    done
}

# ---- SDL from Debian's source packages ----------------------------------------
sdl=$out/sdl
sdl_sources="libsdl2 sdl12-compat"
# What the cache was built as: these sources, their paths mapped away (SDL
# names its source files in its messages) so that another folder builds
# the same bytes.
sdl_built="$sdl_sources, paths mapped, dated by their changelogs"
if [ ! -f "$sdl/done" ] || [ "$(cat "$sdl/done")" != "$sdl_built" ]; then
    say "SDL 2 and sdl12-compat: fetching Debian's source packages and cross-building them (once)"
    rm -rf "$sdl"
    # shellcheck disable=SC2086
    fetch_sources "$sdl" $sdl_sources
    toolchain=$top/packaging/windows/mingw-w64-x86_64.cmake
    prefix=$sdl/prefix
    # sdl12-compat writes its build date into its version text: that of the
    # source package's last changelog entry, not of this build or commit.
    SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$sdl/src/sdl12-compat/debian/changelog" -S Timestamp) ||
        fail "$sdl/src/sdl12-compat/debian/changelog: no date"
    say "building SDL 2 ($(ls "$sdl"/src/libsdl2_*.dsc | sed 's/.*_\(.*\)\.dsc/\1/'))"
    cmake -S "$sdl/src/libsdl2" -B "$sdl/build-sdl2" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_STATIC=OFF -DSDL_TEST=OFF \
        -DCMAKE_C_FLAGS="-ffile-prefix-map=$sdl/src/=" \
        >"$sdl/sdl2.log" 2>&1 &&
        cmake --build "$sdl/build-sdl2" -j"$jobs" >>"$sdl/sdl2.log" 2>&1 &&
        cmake --install "$sdl/build-sdl2" >>"$sdl/sdl2.log" 2>&1 ||
        fail "SDL 2 does not build (see $sdl/sdl2.log)"
    say "building sdl12-compat ($(ls "$sdl"/src/sdl12-compat_*.dsc | sed 's/.*_\(.*\)\.dsc/\1/'))"
    cmake -S "$sdl/src/sdl12-compat" -B "$sdl/build-sdl12" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL12TESTS=OFF \
        -DCMAKE_C_FLAGS="-ffile-prefix-map=$sdl/src/=" \
        -DSDL2_INCLUDE_DIR="$prefix/include/SDL2" >"$sdl/sdl12.log" 2>&1 &&
        cmake --build "$sdl/build-sdl12" -j"$jobs" >>"$sdl/sdl12.log" 2>&1 &&
        cmake --install "$sdl/build-sdl12" >>"$sdl/sdl12.log" 2>&1 ||
        fail "sdl12-compat does not build (see $sdl/sdl12.log)"
    echo "$sdl_built" >"$sdl/done"
    SOURCE_DATE_EPOCH=$release_epoch
fi
prefix=$sdl/prefix

# ---- zlib and libpng from Debian's source packages, for the capture ---------------
# Static libraries, linked into glimmerfall-capture.exe: no DLL more to ship.
png=$out/png
png_sources="zlib libpng1.6"
if [ ! -f "$png/done" ] || [ "$(cat "$png/done")" != "$png_sources" ]; then
    say "zlib and libpng: fetching Debian's source packages and cross-building them (once)"
    rm -rf "$png"
    # shellcheck disable=SC2086
    fetch_sources "$png" $png_sources
    mkdir -p "$png/prefix/include" "$png/prefix/lib"
    say "building zlib ($(ls "$png"/src/zlib_*.dsc | sed 's/.*_\(.*\)\.dsc/\1/'))"
    cmake -S "$png/src/zlib" -B "$png/build-zlib" -DCMAKE_TOOLCHAIN_FILE="$top/packaging/windows/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release >"$png/zlib.log" 2>&1 &&
        cmake --build "$png/build-zlib" -j"$jobs" --target zlibstatic >>"$png/zlib.log" 2>&1 &&
        cp "$png/src/zlib/zlib.h" "$png/build-zlib/zconf.h" "$png/prefix/include/" &&
        cp "$png/build-zlib/libzlibstatic.a" "$png/prefix/lib/libz.a" ||
        fail "zlib does not build (see $png/zlib.log)"
    say "building libpng ($(ls "$png"/src/libpng1.6_*.dsc | sed 's/.*_\(.*\)\.dsc/\1/'))"
    cmake -S "$png/src/libpng1.6" -B "$png/build-png" -DCMAKE_TOOLCHAIN_FILE="$top/packaging/windows/mingw-w64-x86_64.cmake" \
        -DGLIMMER_WINDOWS_PREFIX="$png/prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$png/prefix" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DZLIB_LIBRARY="$png/prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$png/prefix/include" \
        >"$png/libpng.log" 2>&1 &&
        cmake --build "$png/build-png" -j"$jobs" >>"$png/libpng.log" 2>&1 &&
        cmake --install "$png/build-png" >>"$png/libpng.log" 2>&1 ||
        fail "libpng does not build (see $png/libpng.log)"
    echo "$png_sources" >"$png/done"
fi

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
    -DGLIMMER_WINDOWS_PREFIX="$prefix;$png/prefix" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS="-ffile-prefix-map=$top/=" -DCMAKE_C_FLAGS="-ffile-prefix-map=$top/=" >"$out/cross.log" 2>&1 ||
    fail "the cross-build does not configure (see $out/cross.log)"
cmake --build "$out/cross" -j"$jobs" >>"$out/cross.log" 2>&1 ||
    fail "the cross-build fails (see $out/cross.log)"

# ---- the release ----------------------------------------------------------------
say "the release ($release.zip)"
stage=$out/$release
rm -rf "$stage" "$out/$release.zip"
mkdir -p "$stage/licences"
cp "$out/cross/glimmerfall.exe" "$out/cross/modrender.exe" "$out/cross/glimmerfall-capture.exe" "$prefix/bin/SDL.dll" "$prefix/bin/SDL2.dll" "$stage/"
x86_64-w64-mingw32-strip "$stage"/*.exe "$stage"/*.dll
cp build/tavrel2.mod build/kuutio.dump build/pallo.dump build/piikit.dump build/ratas.dump "$stage/"
sed "s/@VERSION@/$version/" packaging/windows/README.txt >"$stage/README.txt"
cp packaging/copyright "$stage/licences/Glimmerfall.txt"
cp "$sdl/src/libsdl2/LICENSE.txt" "$stage/licences/SDL2.txt"
cp "$sdl/src/sdl12-compat/LICENSE.txt" "$stage/licences/sdl12-compat.txt"
# Linked into glimmerfall-capture.exe.
cp "$png/src/zlib/LICENSE" "$stage/licences/zlib.txt"
cp "$png/src/libpng1.6/LICENSE" "$stage/licences/libpng.txt"
# Linked into each program: GCC's runtime (libgcc, libstdc++) and mingw-w64's
# (its C runtime start-up and winpthread).
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licences/GCC-runtime.txt"
cp /usr/share/doc/mingw-w64-common/copyright "$stage/licences/mingw-w64-runtime.txt"
# Windows' own line ends on the texts, so that Notepad shows their lines.
for text in "$stage/README.txt" "$stage"/licences/*.txt; do
    sed -i 's/\r*$/\r/' "$text"
done
# Every file dated SOURCE_DATE_EPOCH (the zip keeps local time: UTC here),
# with the same permissions whatever the umask, in a fixed order, without
# the zip's extra file attributes.
find "$stage" -type d -exec chmod 755 {} +
find "$stage" -type f -exec chmod 644 {} +
chmod 755 "$stage"/*.exe "$stage"/*.dll
find "$stage" -exec touch -d "@$SOURCE_DATE_EPOCH" {} +
(cd "$out" && find "$release" | LC_ALL=C sort | TZ=UTC zip -q -X -D -@ "$release.zip") ||
    fail "cannot write $out/$release.zip"
say "$out/$release.zip: $(stat -c %s "$out/$release.zip") bytes"
