#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds, and runs every test: the normal build
# and an AddressSanitizer + UndefinedBehaviorSanitizer build, both through ctest,
# then a short fuzzing run of the module and mesh readers, a ThreadSanitizer
# run of the sound threads, and the web page in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMMER_SANITIZE=ON
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j"$jobs"

scripts/fuzz.sh --seconds 30
tests/hardening/tsan.sh
web/test/web_test.sh
