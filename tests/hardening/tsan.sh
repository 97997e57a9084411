#!/usr/bin/env bash
# Builds the ThreadSanitizer test of the sound threads in build-tsan and runs
# it: the real front on SDL's dummy audio driver (and on the timer, without
# sound) with the real song, against the frame loop's reads. About a minute
# to build on two cores, ten seconds to run.
#
#   tests/hardening/tsan.sh          exit 0: no report; 1: a report or a failure
#   tests/hardening/tsan.sh --build-only    builds it and runs nothing
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMMER_TSAN=ON -DGLIMMER_BENCHMARKS=OFF >/dev/null
cmake --build build-tsan -j"$(nproc)" --target sound_threads_tsan_test
[ "${1:-}" != --build-only ] || exit 0
ctest --test-dir build-tsan -R '^sound_threads_tsan$' --output-on-failure
