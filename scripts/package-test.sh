#!/usr/bin/env bash
# The Debian package end to end, in a fresh minimal Debian 12 root.
#
#   scripts/package-test.sh [--fresh-root] [--keep-root] [--no-recommends]
#
# 1. Builds build-package/ (prefix /usr) and `cpack -G DEB` there, and runs
#    lintian on the package: any error or warning fails; notes are shown.
# 2. Makes a fresh bookworm root in build-pkgroot/root from a cached minimal
#    one (debootstrap --variant=minbase from the Debian mirror this machine's
#    apt sources name; made once and kept as build-pkgroot/bookworm-minbase.tar,
#    with the packages apt downloads kept in build-pkgroot/archives/).
# 3. In that root: `apt-get install ./glimmerfall_*.deb` (with its
#    Recommends, as a user's apt would); then, as a plain user in the home
#    folder, `glimmerfall w` under Xvfb until Escape, and modrender on the
#    installed song.
# 4. `apt-get purge glimmerfall`, and checks that none of its files is left.
#
# --fresh-root makes the cached root again; --keep-root leaves the test root
# in place afterwards; --no-recommends installs without ffmpeg and the rest of
# the Recommends, the least a working demo needs. Needs root (debootstrap, chroot, mounts in a private
# mount namespace, which end with the script) and the network to the mirror.
# With the cache warm it takes a few minutes on two cores. JOBS sets the
# build's parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)
# shellcheck source=../tests/test-lib.sh
. "$source_dir/tests/test-lib.sh"

usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; }
fail() { echo "package-test: $*" >&2; exit 1; }

cache=$source_dir/build-pkgroot
root=$cache/root
base_tar=$cache/bookworm-minbase.tar
archives=$cache/archives
build=$source_dir/build-package
user=player

if [ "${GLIM_PACKAGE_TEST_INSIDE:-}" != 1 ]; then
    fresh_root=no
    keep_root=no
    export GLIM_APT_EXTRA=""
    for arg in "$@"; do
        case "$arg" in
        --help | -h) usage; exit 0 ;;
        --fresh-root) fresh_root=yes ;;
        --keep-root) keep_root=yes ;;
        --no-recommends) GLIM_APT_EXTRA=--no-install-recommends ;;
        *) fail "unknown option $arg (see --help)" ;;
        esac
    done
    [ "$(id -u)" -eq 0 ] || fail "needs root: debootstrap, chroot and mounts"
    for tool in debootstrap lintian dpkg-shlibdeps unshare xdotool Xvfb; do
        command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh test installs it)"
    done
fi

started=$SECONDS
phase_start=$SECONDS
phase_done() {
    printf 'time: %-36s %4d s\n' "$1" $((SECONDS - phase_start)) >&2
    phase_start=$SECONDS
}

# Removes the test root, which must hold no mount of this namespace (a /dev
# bound into it would go with it).
remove_root() {
    if awk -v r="$root" 'index($2, r "/") == 1 || $2 == r { found = 1 } END { exit !found }' /proc/self/mounts; then
        fail "$root still has mounts; not removing it"
    fi
    rm -rf "$root"
}

# debian_mirror SUITE: the mirror this machine's apt uses for SUITE.
# shellcheck source=scripts/debian-mirror.sh
. scripts/debian-mirror.sh

# ---- inside the private mount namespace ---------------------------------------

# in_root USER COMMAND: runs a shell command in the test root.
in_root() {
    local as=$1
    shift
    if [ "$as" = root ]; then
        chroot "$root" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
            DEBIAN_FRONTEND=noninteractive sh -c "$*"
    else
        chroot --userspec="$as:$as" "$root" env -i HOME="/home/$as" PATH=/usr/bin:/bin LANG=C.UTF-8 \
            DISPLAY="${DISPLAY:-}" SDL_AUDIODRIVER=dummy sh -c "cd && $*"
    fi
}

inside() {
    local deb=$1 problems=0
    check() { echo "FAIL: $*" >&2; problems=$((problems + 1)); }
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount --rbind /sys "$root/sys"
    mkdir -p "$archives/partial"
    mount --bind "$archives" "$root/var/cache/apt/archives"
    cp /etc/resolv.conf "$root/etc/resolv.conf"

    cp "$deb" "$root/tmp/"
    in_root root "apt-get update -q" >/dev/null || fail "apt-get update in the test root failed"
    in_root root "cd /tmp && apt-get install -y -q ${GLIM_APT_EXTRA:-} ./$(basename "$deb")" >"$cache/install.log" 2>&1 ||
        fail "apt-get install ./$(basename "$deb") failed: $(tail -n 3 "$cache/install.log" | paste -sd' ')"
    rm "$root/tmp/$(basename "$deb")"
    echo "installed: $(grep -c '^Setting up' "$cache/install.log") packages set up (log: $cache/install.log)" >&2
    in_root root "dpkg -L glimmerfall" >"$cache/files.txt"
    in_root root "dpkg-query -W -f='\${Package} \${Version}\n' libsdl1.2-compat-shim libsdl1.2debian 2>/dev/null" |
        grep -q '^libsdl1.2-compat-shim ' || check "apt did not choose sdl12-compat for libSDL-1.2"
    phase_done "install in the test root"

    # The demo from the home folder, in a window on the private X server.
    local out=$root/home/$user
    in_root "$user" "exec glimmerfall w >demo-out.txt 2>demo-err.txt" &
    local pid=$! window
    window=$(find_window 30 --onlyvisible --name '^Glimmerfall by Brindlemoor$')
    if [ -z "$window" ]; then
        check "no window from the installed demo: $(grep '^glimmerfall' "$out/demo-err.txt" 2>/dev/null)"
        kill -KILL "$pid" 2>/dev/null || true
    else
        sleep 2
        kill -0 "$pid" 2>/dev/null || check "the installed demo ended by itself within 2 s"
        press_escape "$window" "$pid" 30 || { check "the demo still runs 30 s after Escape"; kill -KILL "$pid"; }
    fi
    local status=0
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || check "the installed demo exited with $status"
    is_one_empty_line "$out/demo-out.txt" || check "the demo's standard output is not one empty line"
    ! grep -q '^glimmerfall' "$out/demo-err.txt" || check "messages from the demo: $(grep '^glimmerfall' "$out/demo-err.txt" | paste -sd' ')"
    [ "$status" -eq 0 ] && echo "glimmerfall w: a window, Escape, exit status 0" >&2

    # modrender on the installed song: the samples the build's own makes.
    in_root "$user" "modrender /usr/share/glimmerfall/tavrel2.mod tavrel2.wav --seconds 5 2>/dev/null" ||
        check "modrender on the installed song failed"
    "$build/modrender" "$build/tavrel2.mod" "$cache/host.wav" --seconds 5 2>/dev/null ||
        check "modrender of the build failed"
    cmp -s "$out/tavrel2.wav" "$cache/host.wav" || check "modrender in the test root wrote other samples than the build's"
    [ "$(stat -c %s "$out/tavrel2.wav" 2>/dev/null)" = $((44 + 5 * 44100 * 2)) ] ||
        check "tavrel2.wav is not 5 s of 44100 Hz 16-bit sound"
    phase_done "demo and modrender in the test root"

    in_root root "apt-get purge -y -q glimmerfall" >"$cache/purge.log" 2>&1 || fail "apt-get purge glimmerfall failed"
    in_root root "dpkg-query -W -f='\${db:Status-Abbrev}' glimmerfall 2>/dev/null" | grep -q '^ii' &&
        check "glimmerfall is still installed after the purge"
    # Every file of the package is gone; a directory may stay only when
    # another package owns it too.
    local path left=0
    while read -r path; do
        [ "$path" = /. ] && continue
        if [ -d "$root$path" ] && [ ! -L "$root$path" ]; then
            in_root root "dpkg -S '$path'" >/dev/null 2>&1 || { check "left behind: $path/"; left=1; }
        elif [ -e "$root$path" ] || [ -L "$root$path" ]; then
            check "left behind: $path"
            left=1
        fi
    done <"$cache/files.txt"
    local strays
    strays=$(find "$root" -xdev -path "$root/var/cache/apt/archives" -prune -o \
        \( -iname '*glimmerfall*' -o -name 'modrender*' -o -name '*.dump' \) -print | sed "s|^$root||")
    [ -z "$strays" ] || { check "left behind: $(echo "$strays" | paste -sd' ')"; left=1; }
    [ "$left" -eq 0 ] && echo "purged: none of its $(grep -c . "$cache/files.txt") paths is left" >&2
    phase_done "purge and leftovers"
    [ "$problems" -eq 0 ]
}

if [ "${GLIM_PACKAGE_TEST_INSIDE:-}" = 1 ]; then
    inside "$1"
    exit
fi

# ---- the package --------------------------------------------------------------

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" -j"${JOBS:-$(nproc)}" >"$build/build.log" 2>&1 ||
    fail "build-package: the build failed: $(grep -m1 -i error "$build/build.log")"
rm -f "$build"/glimmerfall_*.deb
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || fail "cpack -G DEB failed: $(tail -n 2 "$build/cpack.log" | paste -sd' ')"
deb=$(ls "$build"/glimmerfall_*_*.deb)
echo "package: $deb" >&2
phase_done "build and cpack"

# Root runs lintian with a warning of its own about it; that line is not the package's.
lintian_status=0
lintian --fail-on error,warning --display-info "$deb" >"$build/lintian.txt" 2>&1 || lintian_status=$?
grep -v 'running with root privileges' "$build/lintian.txt" >&2 || echo "lintian: nothing to report" >&2
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors or warnings on $(basename "$deb")"
phase_done "lintian"

# ---- the test root ------------------------------------------------------------

mkdir -p "$cache" "$archives"
if [ "$fresh_root" = yes ] || [ ! -f "$base_tar" ]; then
    mirror=$(debian_mirror bookworm)
    [ -n "$mirror" ] || fail "no Debian bookworm mirror in /etc/apt/sources.list(.d)"
    security=$(debian_mirror bookworm-security)
    echo "debootstrap: a minimal bookworm root from $mirror" >&2
    rm -rf "$cache/base"
    debootstrap --variant=minbase --cache-dir="$archives" bookworm "$cache/base" "$mirror" \
        >"$cache/debootstrap.log" 2>&1 || fail "debootstrap failed: $(tail -n 2 "$cache/debootstrap.log" | paste -sd' ')"
    {
        printf 'Types: deb\nURIs: %s\nSuites: bookworm bookworm-updates\nComponents: main\n' "$mirror"
        [ -n "$security" ] && printf '\nTypes: deb\nURIs: %s\nSuites: bookworm-security\nComponents: main\n' "$security"
    } >"$cache/base/etc/apt/sources.list.d/debian.sources"
    : >"$cache/base/etc/apt/sources.list"
    # A test root: dpkg need not wait for the disk after every file.
    echo force-unsafe-io >"$cache/base/etc/dpkg/dpkg.cfg.d/unsafe-io"
    chroot "$cache/base" useradd --create-home "$user"
    tar -C "$cache/base" -cf "$base_tar.part" . && mv "$base_tar.part" "$base_tar"
    rm -rf "$cache/base"
    phase_done "debootstrap (cached for later runs)"
fi
remove_root
mkdir -p "$root"
tar -C "$root" -xf "$base_tar"
phase_done "fresh root from the cache"

status=0
GLIM_PACKAGE_TEST_INSIDE=1 unshare --mount --propagation private \
    "$source_dir/tests/with-display.sh" "$0" "$deb" || status=$?
# The namespace's mounts ended with it; the root is plain files again.
if [ "$keep_root" = no ]; then remove_root; fi

echo "package-test: $((SECONDS - started)) s in all" >&2
[ "$status" -eq 0 ] || fail "the package failed in the test root (see above)"
echo "package-test: ok" >&2
