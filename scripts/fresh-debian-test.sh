#!/usr/bin/env bash
# Runs a command of this project on a fresh minimal Debian 12, as a newcomer's
# machine has it: a root made by debootstrap (minbase, with git, sudo and
# ca-certificates only) from the Debian mirror this machine's apt uses, a
# clone of the committed HEAD in the home folder, and an environment of PATH,
# HOME and TERM only. Nothing installed on this machine beyond that root is
# visible to the command.
#
#   scripts/fresh-debian-test.sh [OPTIONS] CMD [ARGS...]
#   scripts/fresh-debian-test.sh ./test.sh
#   scripts/fresh-debian-test.sh ./run.sh        # no display there: records the video
#
# CMD runs through bash in the clone's folder, so it may be a command line
# of its own ('./run.sh && ls -l glimmerfall.mp4'). Exit status: CMD's; 1 when
# the root cannot be made.
#
# Options:
#   --user       run CMD as a plain user ("newcomer", allowed sudo without a
#                password) instead of root
#   --rev REV    clone the commit REV instead of HEAD
#   --keep       leave the root in place afterwards (its folder is printed)
#   --refresh    make the cached root again before the run
#
# The first run makes the root with debootstrap (a minute or two) and keeps it
# as a tarball in /var/tmp/glimmerfall-fresh-debian (FRESH_DEBIAN_CACHE sets
# another folder; remade after 30 days); every run unpacks it afresh into a
# folder beside it, fetches the package lists as an installed system has them,
# and removes the folder afterwards, also on failure and on Ctrl-C. The command
# runs in a mount and process namespace of its own: its own /proc, /sys, /dev
# and /dev/pts from this machine, a tmpfs /dev/shm; it sees no process of the
# machine, and every process it starts ends with it. Needs root (debootstrap, chroot, mounts) and the network to
# the mirror.
set -euo pipefail

me=fresh-debian-test
self=$(readlink -f "$0")
fail() { echo "$me: $*" >&2; exit 1; }
say() { echo "$me: $*" >&2; }
usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; }

# Debian's own default PATHs (login.defs): root's and a user's.
root_path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
user_path=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games
newcomer=newcomer

# ---- inside the namespaces: pid 1 of a fresh process namespace -------------

# Runs CMD in the root; everything started there ends when this returns.
inside() {
    local root=$1 as=$2 term=$3 cmd=$4
    # On a machine / is a mount point, and tools rely on it (unshare
    # --propagation changes the propagation of /, which a bare folder lacks).
    mount --bind "$root" "$root"
    mount -t proc proc "$root/proc"
    mount --bind /sys "$root/sys"
    mount --bind /dev "$root/dev"
    mount --bind /dev/pts "$root/dev/pts"
    mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/dev/shm"

    # An installed Debian has its package lists; a debootstrapped root has none.
    local try
    for try in 1 2 3; do
        chroot "$root" env -i PATH="$root_path" HOME=/root DEBIAN_FRONTEND=noninteractive \
            apt-get update -q --error-on=any >"$root/var/log/fresh-apt-update.log" 2>&1 && break
        [ "$try" = 3 ] && fail "no Debian mirror answers: apt-get update failed 3 times ($(grep -m1 -E '^(E|W|Err):' "$root/var/log/fresh-apt-update.log"))"
        say "apt-get update failed; trying again in 20 s"
        sleep 20
    done

    # Asked to stop, end every process of the namespace first: pid 1 is the
    # only one the kernel would not take with it.
    trap 'kill -KILL -1 2>/dev/null; exit 143' TERM
    trap 'kill -KILL -1 2>/dev/null; exit 130' INT
    exec 3<&0
    if [ "$as" = root ]; then
        chroot "$root" env -i PATH="$root_path" HOME=/root TERM="$term" \
            bash -c "cd ~/glimmerfall && $cmd" <&3 3<&- &
    else
        chroot "$root" runuser -u "$newcomer" -- env -i PATH="$user_path" HOME="/home/$newcomer" TERM="$term" \
            bash -c "cd ~/glimmerfall && $cmd" <&3 3<&- &
    fi
    local status=0
    wait $! || status=$?
    return "$status"
}

if [ "${FRESH_DEBIAN_INSIDE:-}" = 1 ]; then
    unset FRESH_DEBIAN_INSIDE
    inside "$@"
    exit
fi

# ---- on the machine ---------------------------------------------------------

as=root rev=HEAD keep=no refresh=no
while [ $# -gt 0 ]; do
    case "$1" in
    --help | -h) usage; exit 0 ;;
    --user) as=$newcomer; shift ;;
    --rev) [ $# -ge 2 ] || fail "--rev needs a commit"; rev=$2; shift 2 ;;
    --keep) keep=yes; shift ;;
    --refresh) refresh=yes; shift ;;
    --) shift; break ;;
    -*) fail "unknown option $1 (see --help)" ;;
    *) break ;;
    esac
done
[ $# -gt 0 ] || fail "no command given (see --help)"
cmd="$*"
[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap, chroot and mounts): run it as root or with sudo"

project=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel 2>/dev/null) ||
    fail "$(dirname "$0")/.. is not a git checkout of the project"
commit=$(git -C "$project" rev-parse --verify -q "$rev^{commit}") || fail "no commit $rev in $project"
if [ "$rev" = HEAD ] && [ -n "$(git -C "$project" status --porcelain --untracked-files=no)" ]; then
    say "note: uncommitted changes in $project are not in the clone"
fi

if ! command -v debootstrap >/dev/null; then
    say "installing debootstrap"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q debootstrap >/dev/null 2>&1 ||
        { apt-get update -q >/dev/null 2>&1 && DEBIAN_FRONTEND=noninteractive apt-get install -y -q debootstrap >/dev/null 2>&1; } ||
        fail "debootstrap is missing and could not be installed"
fi
for tool in chroot unshare flock tar; do
    command -v "$tool" >/dev/null || fail "$tool is missing"
done

# debian_mirror SUITE: the mirror this machine's apt uses for SUITE.
# shellcheck source=scripts/debian-mirror.sh
. "$project/scripts/debian-mirror.sh"
mirror=$(debian_mirror bookworm)
[ -n "$mirror" ] || fail "no Debian bookworm mirror in /etc/apt/sources.list or /etc/apt/sources.list.d/*.sources"
security=$(debian_mirror bookworm-security)

cache=${FRESH_DEBIAN_CACHE:-/var/tmp/glimmerfall-fresh-debian}
tarball=$cache/bookworm-minbase.tar
include=git,sudo,ca-certificates
recipe="debootstrap --variant=minbase --include=$include bookworm $mirror; security $security"
mkdir -p "$cache"
chmod 755 "$cache"

# Makes the cached root unless it is there, up to date and made the same way.
# One run makes it while the others wait for the lock.
make_cached_root() {
    if [ "$refresh" = no ] && [ -s "$tarball" ] && [ "$(cat "$tarball.recipe" 2>/dev/null)" = "$recipe" ] &&
        [ -z "$(find "$tarball" -mtime +30)" ]; then
        return 0
    fi
    local base="" log=$cache/debootstrap.log try
    say "making a minimal Debian 12 root with debootstrap from $mirror (once; a minute or two)"
    for try in 1 2 3; do
        base=$(mktemp -d "$cache/base.XXXXXX")
        chmod 755 "$base"
        # In a mount namespace of its own: what it mounts in the root ends with it.
        unshare --mount --propagation private \
            debootstrap --variant=minbase --include="$include" bookworm "$base" "$mirror" >"$log" 2>&1 && break
        rm -rf --one-file-system "$base"
        [ "$try" = 3 ] &&
            fail "no Debian mirror answers: debootstrap from $mirror failed 3 times ($(grep -m1 -E '^(E|W):' "$log"); log: $log)"
        say "debootstrap failed; trying again in 30 s"
        sleep 30
    done
    # The sources an installed Debian 12 has: the release, its updates and
    # the security archive.
    {
        printf 'Types: deb\nURIs: %s\nSuites: bookworm bookworm-updates\nComponents: main\n' "$mirror"
        printf 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n'
        if [ -n "$security" ]; then
            printf '\nTypes: deb\nURIs: %s\nSuites: bookworm-security\nComponents: main\n' "$security"
            printf 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n'
        fi
    } >"$base/etc/apt/sources.list.d/debian.sources"
    rm -f "$base/etc/apt/sources.list"
    rm -rf "$base"/var/cache/apt/archives/*.deb "$base"/var/lib/apt/lists/*_*
    tar -C "$base" --numeric-owner -cf "$tarball.part" . && mv -f "$tarball.part" "$tarball"
    echo "$recipe" >"$tarball.recipe"
    rm -rf --one-file-system "$base"
}
exec 9>"$cache/lock"
flock 9
make_cached_root
flock -u 9
exec 9>&-

root=$(mktemp -d "$cache/root.XXXXXX")
chmod 755 "$root"
ns_pid=""

# Removes the root, which must hold no mount seen from here (the command's
# mounts were in its own namespace and ended with it).
cleanup() {
    local status=$?
    trap - EXIT INT TERM HUP
    set +e
    if [ -n "$ns_pid" ] && kill -0 "$ns_pid" 2>/dev/null; then
        # pid 1 of the command's namespace: when it ends, every process there ends.
        local init _
        init=$(cat "/proc/$ns_pid/task/$ns_pid/children" 2>/dev/null)
        init=${init%% *}
        if [ -n "$init" ]; then
            kill -TERM "$init" 2>/dev/null
            for _ in $(seq 50); do kill -0 "$init" 2>/dev/null || break; sleep 0.2; done
            kill -KILL "$init" 2>/dev/null
        fi
        wait "$ns_pid" 2>/dev/null
    fi
    if awk -v r="$root" 'index($2, r "/") == 1 || $2 == r { found = 1 } END { exit !found }' /proc/self/mounts; then
        say "$root still has mounts; not removing it"
    elif [ "$keep" = yes ]; then
        say "kept the root in $root (chroot $root, then cd ~/glimmerfall)"
    else
        rm -rf --one-file-system "$root"
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

tar -C "$root" --numeric-owner -xf "$tarball"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
# As the installer writes them: the machine's name resolves (sudo asks for it).
hostname >"$root/etc/hostname"
printf '127.0.0.1\tlocalhost\n127.0.1.1\t%s\n\n::1\tlocalhost ip6-localhost ip6-loopback\nff02::1\tip6-allnodes\nff02::2\tip6-allrouters\n' \
    "$(hostname)" >"$root/etc/hosts"
if [ "$as" = root ]; then
    home=/root
else
    home=/home/$newcomer
    chroot "$root" useradd --create-home --shell /bin/bash --groups sudo "$newcomer"
    echo "$newcomer ALL=(ALL:ALL) NOPASSWD: ALL" >"$root/etc/sudoers.d/$newcomer"
    chmod 440 "$root/etc/sudoers.d/$newcomer"
fi
git clone -q --no-hardlinks "$project" "$root$home/glimmerfall" || fail "could not clone $project"
git -C "$root$home/glimmerfall" checkout -q --detach "$commit" || fail "could not check out $commit in the clone"
[ "$as" = root ] || chroot "$root" chown -R "$newcomer:$newcomer" "$home/glimmerfall"

say "running '$cmd' as $as on a fresh Debian 12, on a clone of $(git -C "$project" rev-parse --short "$commit")"
status=0
FRESH_DEBIAN_INSIDE=1 unshare --mount --propagation private --pid --fork --kill-child -- \
    "$self" "$root" "$as" "${TERM:-dumb}" "$cmd" &
ns_pid=$!
wait "$ns_pid" || status=$?
ns_pid=""
exit "$status"
