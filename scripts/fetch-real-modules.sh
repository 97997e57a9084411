#!/usr/bin/env bash
# Fetches the 15 MOD files of Debian's tecnoballz-data package into DEST
# (default build/real-modules), as test input written by people outside this
# project. Does nothing when DEST already holds them.
#
# Exit status: 0 the modules are in DEST; 77 they could not be fetched (no
# apt-get or dpkg, or the download failed), which the tests report as skipped.
set -uo pipefail

dest=${1:-build/real-modules}
skip=77
expected=15

count_modules() { find "$1" -maxdepth 1 -name '*.mod' 2>/dev/null | wc -l; }

if [ "$(count_modules "$dest")" -ge "$expected" ]; then
    exit 0
fi
for tool in apt-get dpkg; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "fetch-real-modules: $tool is not available; real-module tests are skipped" >&2
        exit $skip
    fi
done

mkdir -p "$(dirname "$dest")"
# From here on the download runs in a folder of its own: name DEST absolutely.
dest=$(cd "$(dirname "$dest")" && pwd)/$(basename "$dest")
# Several test processes may fetch at once: one fetches, the others wait for it.
if command -v flock >/dev/null 2>&1; then
    exec 9>"$dest.lock"
    flock 9
    if [ "$(count_modules "$dest")" -ge "$expected" ]; then
        exit 0
    fi
fi
work=$(mktemp -d "$dest.tmp.XXXXXX") || exit $skip
trap 'rm -rf "$work"' EXIT

if ! (cd "$work" && apt-get download -q tecnoballz-data >/dev/null 2>"$work/apt.log"); then
    echo "fetch-real-modules: 'apt-get download tecnoballz-data' failed; real-module tests are skipped" >&2
    sed 's/^/  /' "$work/apt.log" >&2
    exit $skip
fi
if ! dpkg -x "$work"/tecnoballz-data_*.deb "$work/unpacked"; then
    echo "fetch-real-modules: could not unpack the tecnoballz-data package" >&2
    exit $skip
fi
mkdir "$work/modules"
find "$work/unpacked" -name '*.mod' -exec cp {} "$work/modules/" \;
if [ "$(count_modules "$work/modules")" -lt "$expected" ]; then
    echo "fetch-real-modules: the package holds fewer than $expected modules" >&2
    exit $skip
fi
# A rename puts the whole set in place at once.
[ -e "$dest" ] && mv -T "$dest" "$work/stale" 2>/dev/null
mv -T "$work/modules" "$dest" 2>/dev/null || true
if [ "$(count_modules "$dest")" -lt "$expected" ]; then
    echo "fetch-real-modules: could not place the modules in $dest" >&2
    exit $skip
fi
exit 0
