#!/usr/bin/env bash
# Runs the sync meter on the page and on the native demo, on PulseAudio and on
# PipeWire, one after the other, and prints each run's figures; with --before
# also on another build of both (say, the commit before a change).
#
#   scripts/sync-meter-all.sh [--before CHECKOUT] [--runs N] [--keep DIR]
#
# It builds this checkout's page (web/build.sh) and native programs first.
# --before CHECKOUT: a checkout whose page (in build-web/site, or in
# build-web/wasm for older ones) and build/glimmerfall are already built; its
# page and program are measured the same way. --runs N repeats every
# measurement N times (default 1). --keep DIR keeps every run's recordings
# and full report under DIR. Each run takes about 1.5 minutes (native) or 4
# minutes (page); the load at the start and end of each is printed. Run it on
# a quiet machine: the figures measure the machine as much as the demo.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
before=""
runs=1
keep=""
usage() { sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; }
while [ $# -gt 0 ]; do
    case "$1" in
    --before) [ $# -ge 2 ] || { echo "sync-meter-all: --before needs a checkout" >&2; exit 1; }; before=$2; shift 2 ;;
    --runs) [[ "${2:-}" =~ ^[1-9][0-9]*$ ]] || { echo "sync-meter-all: --runs needs a number from 1" >&2; exit 1; }; runs=$2; shift 2 ;;
    --keep) [ $# -ge 2 ] || { echo "sync-meter-all: --keep needs a folder" >&2; exit 1; }; keep=$2; shift 2 ;;
    --help | -h) usage; exit 0 ;;
    *) echo "sync-meter-all: unknown argument $1 (try --help)" >&2; exit 1 ;;
    esac
done

targets=("after:$root/build-web/site:$root/build/glimmerfall")
if [ -n "$before" ]; then
    [ -d "$before" ] || { echo "sync-meter-all: --before $before: no such folder" >&2; exit 1; }
    before=$(cd "$before" && pwd)
    site="$before/build-web/site"
    [ -f "$site/index.html" ] || site="$before/build-web/wasm"
    [ -f "$site/index.html" ] || { echo "sync-meter-all: $before: no page built there (web/build.sh)" >&2; exit 1; }
    [ -x "$before/build/glimmerfall" ] || { echo "sync-meter-all: $before: no build/glimmerfall" >&2; exit 1; }
    targets=("before:$site:$before/build/glimmerfall" "${targets[@]}")
fi
"$root/web/build.sh" >/dev/null || { echo "sync-meter-all: the page's build failed" >&2; exit 1; }

status=0
for target in "${targets[@]}"; do
    IFS=: read -r name site demo <<<"$target"
    for server in pulseaudio pipewire; do
        for what in page native; do
            for run in $(seq "$runs"); do
                label="$name $what $server run $run"
                args=(--server "$server")
                if [ "$what" = page ]; then args+=(--browser --site "$site"); else args+=(--demo "$demo"); fi
                [ -z "$keep" ] || args+=(--keep "$keep/${label// /-}")
                echo "== $label" >&2
                report=$("$root/scripts/sync-meter.sh" "${args[@]}" 2>&1)
                [ $? -eq 0 ] || status=1
                [ -z "$keep" ] || { mkdir -p "$keep" && printf '%s\n' "$report" >"$keep/${label// /-}.txt"; }
                echo "== $label"
                grep -E '^(sync-meter: load|calibration|demo|gaps|click to sound|sync-meter: .*(failed|no |cannot))' <<<"$report" |
                    sed 's/^/   /'
                grep -E '^page: glimmerfall: order' <<<"$report" | sed 's/^page: glimmerfall: /   /'
            done
        done
    done
done
exit "$status"
