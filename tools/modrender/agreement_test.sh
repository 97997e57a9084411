#!/usr/bin/env bash
# ctest entry for the agreement check: fetches the real modules if needed, finds
# a python3 with numpy, and runs compare_envelopes.py. Exit 77 means skipped.
#
#   agreement_test.sh MODRENDER MODULE_CACHE SOURCE_DIR
set -uo pipefail
modrender=$1 cache=$2 source=$3
skip=77

bash "$source/scripts/fetch-real-modules.sh" "$cache"
status=$?
if [ "$status" -ne 0 ]; then
    echo "SKIP: the real modules could not be fetched into $cache"
    exit $skip
fi
if ! command -v openmpt123 >/dev/null 2>&1; then
    echo "SKIP: openmpt123 not found (Debian package openmpt123)"
    exit $skip
fi
# The first python3 on PATH may be one without numpy (a pyenv shim, say).
for python in python3 /usr/bin/python3; do
    if command -v "$python" >/dev/null 2>&1 && "$python" -c 'import numpy' 2>/dev/null; then
        exec "$python" "$source/tools/modrender/compare_envelopes.py" --modrender "$modrender" "$cache"
    fi
done
echo "SKIP: no python3 with numpy (Debian package python3-numpy)"
exit $skip
