#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds, and runs every test: the normal build
# and an AddressSanitizer + UndefinedBehaviorSanitizer build, both through ctest,
# then a short fuzzing run of the module and mesh readers, a ThreadSanitizer
# run of the sound threads, and the web page in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")"
started=$SECONDS
# step WHAT: says what runs now, and how long the run has taken so far.
step() { printf 'test.sh: %s (at %d:%02d)\n' "$1" $(((SECONDS - started) / 60)) $(((SECONDS - started) % 60)) >&2; }

step "installing what is missing"
./scripts/install-deps.sh
jobs=$(nproc)

step "the normal build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
step "its tests"
ctest --test-dir build --output-on-failure -j"$jobs"

step "the ASan+UBSan build"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMMER_SANITIZE=ON
cmake --build build-asan -j"$jobs"
step "its tests"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j"$jobs"

step "fuzzing"
scripts/fuzz.sh --seconds 30
step "ThreadSanitizer"
tests/hardening/tsan.sh
step "the page in headless Chromium"
web/test/web_test.sh
step "all passed"
