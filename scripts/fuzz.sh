#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) in build-fuzz and runs
# each for a while, both at once.
#
#   scripts/fuzz.sh [--seconds N] [--target module|mesh|all] [--jobs J] [--build-only]
#
#   --seconds N   how long each target runs (default 30; test.sh uses 30)
#   --target T    module (pt_takemod, ticks, mixing), mesh (mesh_parse and the
#                 renderer's walk) or all (default)
#   --jobs J      parallel fuzzing processes per target (default 1)
#   --build-only  builds the targets and runs nothing (test.sh builds them
#                 beside other work first)
#
# The working corpora live in build-fuzz/corpus/<target> and grow from run to
# run (runs of 60 s or less use a fresh one); fresh seeds (small hand-made files, the build's generated song and
# meshes, and the tecnoballz-data modules when they can be fetched) are added
# every time. A finding (crash, leak, sanitizer report, hang over 10 s) is
# written to build-fuzz/findings/<target>/ and makes the script exit 1: keep
# it under fuzz/regressions/<target>/ with a line in fuzz/regressions/REASONS,
# and the normal ctest replays it from then on.
#
# Exit status: 0 nothing found (also when clang or libFuzzer is missing: then
# the script says so and does nothing), 1 a finding, 2 a build failure.
set -uo pipefail
cd "$(dirname "$0")/.."

seconds=30
targets=(module mesh)
jobs=1
build_only=no
while [ $# -gt 0 ]; do
    case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --target) [ "$2" = all ] && targets=(module mesh) || targets=("$2"); shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --build-only) build_only=yes; shift ;;
    *) echo "usage: scripts/fuzz.sh [--seconds N] [--target module|mesh|all] [--jobs J] [--build-only]" >&2; exit 2 ;;
    esac
done

if ! command -v clang >/dev/null 2>&1 || ! command -v clang++ >/dev/null 2>&1; then
    echo "fuzz.sh: clang is not installed; skipping the fuzz runs (install clang to run them)" >&2
    exit 0
fi
if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
        clang++ -x c++ -fsanitize=fuzzer - -o /dev/null 2>/dev/null; then
    echo "fuzz.sh: clang cannot link libFuzzer here; skipping the fuzz runs" >&2
    exit 0
fi

build=build-fuzz
log=$build/fuzz-logs
if ! CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMMER_FUZZ=ON \
        >/dev/null ||
    ! cmake --build "$build" -j"$(nproc)" --target module_fuzz mesh_fuzz song_files glim_meshes \
        >"$build/fuzz-build.log" 2>&1; then
    echo "fuzz.sh: the fuzz build failed; see $build/fuzz-build.log" >&2
    tail -n 20 "$build/fuzz-build.log" >&2
    exit 2
fi

[ "$build_only" = no ] || exit 0

# Seeds: made afresh each run; the real modules are optional.
seeds=$build/seeds
rm -rf "$seeds"
real=()
modules=$build/real-modules
# The normal build's copy, when its tests have fetched it already.
[ "$(find build/real-modules -maxdepth 1 -name '*.mod' 2>/dev/null | wc -l)" -ge 15 ] && modules=build/real-modules
if scripts/fetch-real-modules.sh "$modules" >/dev/null 2>&1; then
    real=("$modules"/*.mod)
fi
python3 fuzz/make_seeds.py "$seeds" "$build/tavrel2.mod" "$build/tests/fast-song.mod" \
    "$build"/*.dump "${real[@]}" ||
    { echo "fuzz.sh: could not write the seeds" >&2; exit 2; }
cp fuzz/regressions/module/* "$seeds/module/" 2>/dev/null
cp fuzz/regressions/mesh/* "$seeds/mesh/" 2>/dev/null

mkdir -p "$log"
stamp=$build/fuzz-stamp
touch "$stamp"
root=$(pwd)
parallel=()
[ "$jobs" -gt 1 ] && parallel=(-jobs="$jobs" -workers="$jobs")
# Short runs (test.sh's) start from the seeds alone: replaying a corpus grown
# over long runs would take up all of their time.
corpus=$build/corpus
if [ "$seconds" -le 60 ]; then
    corpus=$build/corpus-quick
    rm -rf "$corpus"
fi
pids=()
for t in "${targets[@]}"; do
    mkdir -p "$corpus/$t" "$build/findings/$t" "$build/work/$t"
    rm -f "$build/work/$t"/fuzz-*.log
    # Hangs: one input over 10 s is a finding (a normal one takes milliseconds).
    # Each target runs in a folder of its own, where its workers write their logs.
    (cd "$build/work/$t" &&
        ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        exec "$root/$build/${t}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 "${parallel[@]}" -artifact_prefix="$root/$build/findings/$t/" \
        "$root/$corpus/$t" "$root/$seeds/$t") >"$log/$t.log" 2>&1 &
    pids+=($!)
done

found=0
for i in "${!targets[@]}"; do
    t=${targets[$i]}
    wait "${pids[$i]}"
    status=$?
    # With --jobs the workers log to fuzz-N.log in the target's folder.
    for extra in "$build/work/$t"/fuzz-*.log; do [ -e "$extra" ] && cat "$extra" >>"$log/$t.log"; done
    runs=$(grep -h 'stat::number_of_executed_units' "$log/$t.log" | awk '{s += $2} END {print s + 0}')
    findings=$(find "$build/findings/$t" -type f -newer "$stamp" | wc -l)
    echo "fuzz.sh: $t: $runs inputs in ${seconds} s, $(find "$corpus/$t" -type f | wc -l) in the corpus, $findings new finding(s)"
    if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
        found=1
        echo "fuzz.sh: $t: FINDING (status $status); log $log/$t.log, inputs in $build/findings/$t/:" >&2
        find "$build/findings/$t" -type f -newer "$stamp" -printf '  %p\n' >&2
        grep -h -m 3 -E 'ERROR|SUMMARY|fuzz_.*_path:' "$log/$t.log" | sed 's/^/  /' >&2
    fi
done
exit $found
