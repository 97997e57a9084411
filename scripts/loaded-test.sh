#!/usr/bin/env bash
# Runs the builds' ctest beside CPU hogs, to show that no test fails because
# the machine is busy: stress-ng's hogs and the tests pinned to the same
# cores, so that they share them and leave the machine's other cores alone.
#
#   scripts/loaded-test.sh [--cores LIST] [--hogs-per-core N] [--runs N] [BUILD_DIR...]
#
#   --cores LIST        the cores to share, as taskset takes them (default 0-3)
#   --hogs-per-core N   stress-ng --cpu workers per core (default 2)
#   --runs N            ctest runs in a row of each build (default 3)
#   BUILD_DIR           the builds, already built (default build and build-asan;
#                       a folder whose name holds "asan" gets the sanitizer
#                       options test.sh gives it)
#
# Prints one line per run (passed or failed, its time, the load) and exits 1
# when any run failed. Needs stress-ng (apt-get install stress-ng). The hogs
# are started and stopped by their PID.
set -uo pipefail
cd "$(dirname "$0")/.."

cores=0-3
per_core=2
runs=3
builds=()
while [ $# -gt 0 ]; do
    case "$1" in
    --cores) cores=$2; shift 2 ;;
    --hogs-per-core) per_core=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --help | -h) sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "loaded-test: unknown option $1 (try --help)" >&2; exit 1 ;;
    *) builds+=("$1"); shift ;;
    esac
done
[ ${#builds[@]} -gt 0 ] || builds=(build build-asan)
command -v stress-ng >/dev/null || { echo "loaded-test: stress-ng is not installed (apt-get install stress-ng)" >&2; exit 1; }
for b in "${builds[@]}"; do
    [ -f "$b/CTestTestfile.cmake" ] || { echo "loaded-test: $b: not a configured build (build it first)" >&2; exit 1; }
done

count=$(taskset -c "$cores" nproc) || { echo "loaded-test: --cores $cores: not cores of this machine" >&2; exit 1; }
hogs=$((count * per_core))
setsid taskset -c "$cores" stress-ng --cpu "$hogs" --quiet >/dev/null 2>&1 &
stress=$!
trap 'kill -TERM "$stress" 2>/dev/null; wait "$stress" 2>/dev/null' EXIT
echo "loaded-test: $hogs hogs (stress-ng PID $stress) and the tests on cores $cores ($count cores)" >&2

failed=0
logs=$(mktemp -d -t glimmer-loaded.XXXXXX)
for b in "${builds[@]}"; do
    for run in $(seq "$runs"); do
        env=()
        case "$(basename "$b")" in
        *asan*) env=(ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1) ;;
        esac
        log=$logs/$(basename "$b")-$run.log
        start=$SECONDS
        if env "${env[@]}" taskset -c "$cores" ctest --test-dir "$b" -j"$count" --output-on-failure >"$log" 2>&1; then
            verdict=passed
        else
            verdict=FAILED
            failed=1
        fi
        summary=$(grep -m1 'tests passed' "$log")
        echo "$b run $run: $verdict in $((SECONDS - start)) s ($summary); load $(cut -d' ' -f1-3 /proc/loadavg)"
        [ "$verdict" = passed ] || grep -A3 'The following tests FAILED' "$log" | sed 's/^/    /'
    done
done
echo "loaded-test: the ctest logs are in $logs" >&2
exit "$failed"
