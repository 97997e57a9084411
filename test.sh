#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds, and runs every test: the normal build
# and an AddressSanitizer + UndefinedBehaviorSanitizer build, both through ctest,
# then a short fuzzing run of the module and mesh readers, a ThreadSanitizer
# run of the sound threads, and the web page in Chromium, Firefox and WebKitGTK.
# Beside the steps, so that two cores are busy throughout: the packages the
# page and the Windows release need install while the normal build compiles;
# the sanitizer builds compile, niced, while the normal build's tests run; and
# the page's test, which needs only the normal build and its shared capture,
# runs beside the steps after that one, its output kept in
# build-web/test/web_test.log.
set -euo pipefail
cd "$(dirname "$0")"
started=$SECONDS
# step WHAT: says what runs now, and how long the run has taken so far.
step() { printf 'test.sh: %s (at %d:%02d)\n' "$1" $(((SECONDS - started) / 60)) $(((SECONDS - started) % 60)) >&2; }

step "installing what the builds and their tests need"
./scripts/install-deps.sh check
jobs=$(nproc)
# The rest (the page's compiler and browsers, the Windows tools and Wine)
# installs beside the normal build and its tests, which need none of it: its
# download leaves the cores to them, and niced, its unpacking takes what they
# leave.
mkdir -p build
nice -n 10 ./scripts/install-deps.sh --no-ask test </dev/null >build/install-deps.log 2>&1 &
rest=$!
# What runs beside the steps: a step that fails ends the builds and the
# page's test, but leaves the install to end (a package manager stopped
# halfway leaves the system half set up).
builds="" web=""
beside_ends() {
    for group in $builds $web; do kill -TERM -- "-$group" 2>/dev/null || true; done
    wait "$rest" 2>/dev/null || true
}
trap beside_ends EXIT

step "the normal build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMMER_TESTS=ON
cmake --build build -j"$jobs"

step "the sanitizer builds, beside the rest at a lower priority (build/sanitizer-builds.log)"
# The ASan+UBSan, ThreadSanitizer and fuzzing builds compile while the normal
# build's tests run: niced, they take only the time the tests leave the cores
# idle (a capture waiting on its rasterizer's threads, a sound test on the
# clock), and the tests run as they would alone. In a process group of its
# own, so that it can end as a whole; that is a session of its own too, which
# the kernel's autogroups would weigh as much as this one whatever its nice
# value, unless the group is niced as well.
setsid nice -n 10 bash -c '
    echo 10 2>/dev/null >/proc/self/autogroup || true
    set -e
    cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMMER_SANITIZE=ON -DGLIMMER_TESTS=ON \
        -DGLIMMER_BENCHMARKS=OFF
    cmake --build build-asan -j"$1"
    tests/hardening/tsan.sh --build-only
    scripts/fuzz.sh --build-only' sanitizer-builds "$jobs" >build/sanitizer-builds.log 2>&1 &
builds=$!

step "the normal build's tests"
ctest --test-dir build --output-on-failure -j"$jobs"

step "installing the rest (build/install-deps.log)"
status=0
wait "$rest" || status=$?
if [ "$status" -ne 0 ]; then
    # sudo wanted a password, or the install failed: here it may ask, and says why.
    ./scripts/install-deps.sh test
fi

# What is left of the builds first: niced, they would wait for the page's
# test, and the ASan+UBSan ctest, the longer, for them.
step "the rest of the sanitizer builds"
if ! wait "$builds"; then
    tail -n 30 build/sanitizer-builds.log >&2
    echo "test.sh: a sanitizer build failed; its whole output is in build/sanitizer-builds.log" >&2
    exit 1
fi
builds=""

step "the page in Chromium, Firefox and WebKitGTK, beside the rest (build-web/test/web_test.log)"
mkdir -p build-web/test
setsid web/test/web_test.sh >build-web/test/web_test.log 2>&1 &
web=$!
step "the ASan+UBSan build's tests"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j"$jobs"

step "fuzzing"
scripts/fuzz.sh --seconds 30
step "ThreadSanitizer"
tests/hardening/tsan.sh
step "waiting for the page's test"
if ! wait "$web"; then
    grep -E '^FAIL' build-web/test/web_test.log >&2 || tail -n 30 build-web/test/web_test.log >&2
    echo "test.sh: the page's test failed; its whole output is in build-web/test/web_test.log" >&2
    exit 1
fi
web=""
trap - EXIT
tail -n 1 build-web/test/web_test.log
step "all passed"
