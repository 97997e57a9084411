#!/usr/bin/env bash
# What a viewer's first ./run.sh costs on a fresh Debian 12: the packages it
# installs, the megabytes apt downloads, and the seconds to the first frame.
#
#   scripts/first-run-cost.sh [--display] [--rev REV]
#
# Runs ./run.sh in a fresh minimal Debian 12 root (scripts/fresh-debian-test.sh,
# so as root) on a clone of REV (default HEAD), and prints one line:
#   first-run-cost: REV: N packages installed (U upgraded), M MB downloaded,
#   S s to the first frame, L lines of output; load ...
# Without --display there is no display in the root, so ./run.sh records the
# whole demo to a video: the time is to the finished video. With --display an
# Xvfb is started in the root first (its packages are not counted) and the
# time is to the demo's window, which then is closed.
set -euo pipefail

me=first-run-cost
usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; }
display=no rev=HEAD
while [ $# -gt 0 ]; do
    case "$1" in
    --help | -h) usage; exit 0 ;;
    --display) display=yes; shift ;;
    --rev) [ $# -ge 2 ] || { echo "$me: --rev needs a commit" >&2; exit 1; }; rev=$2; shift 2 ;;
    *) echo "$me: unknown argument $1 (see --help)" >&2; exit 1 ;;
    esac
done
root=$(cd "$(dirname "$0")/.." && pwd)
short=$(git -C "$root" rev-parse --short "$rev") || { echo "$me: no commit $rev" >&2; exit 1; }

# Runs in the root, in the clone's folder. The demo's window is found by its
# caption; ./run.sh runs in a session of its own, which is ended by its id.
inner=$(cat <<'EOF'
count() { dpkg-query -W -f='${db:Status-Abbrev}\n' | grep -c '^ii'; }
if [ "$DISPLAY_WANTED" = yes ]; then
    apt-get install -y -q --no-install-recommends xvfb xauth x11-utils >/dev/null 2>&1 || { echo "no Xvfb" >&2; exit 1; }
    # X servers of roots run side by side share the machine's sockets: a
    # display number of its own.
    number=$((RANDOM % 400 + 100))
    Xvfb :$number -screen 0 1024x768x24 >/dev/null 2>&1 &
    export DISPLAY=:$number
    for _ in $(seq 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
fi
before=$(count)
SECONDS=0
setsid bash -c 'echo $$ >/tmp/run.pid; exec ./run.sh' >/tmp/run.log 2>&1 &
run=$!
seconds=""
if [ "$DISPLAY_WANTED" = yes ]; then
    while kill -0 "$run" 2>/dev/null; do
        if xwininfo -root -tree 2>/dev/null | grep -q '"Glimmerfall by Brindlemoor"'; then seconds=$SECONDS; break; fi
        sleep 0.2
    done
    kill -TERM -- -"$(cat /tmp/run.pid)" 2>/dev/null || true
    wait "$run" || true
else
    wait "$run" && [ -s glimmerfall.mp4 ] && seconds=$SECONDS
fi
[ -n "$seconds" ] || { tail -n 20 /tmp/run.log >&2; echo "./run.sh showed no frame" >&2; exit 1; }
installed=$(grep -m1 -E '^[0-9]+ upgraded, [0-9]+ newly installed' /tmp/run.log || echo "0 upgraded, 0 newly installed")
mb=$(grep -m1 -oE 'Need to get [0-9.,]+ [kMG]?B' /tmp/run.log | sed 's/Need to get //' || echo "0 B")
echo "$(($(count) - before)) packages installed ($(echo "$installed" | cut -d' ' -f1) upgraded), $mb downloaded, $seconds s to the first frame, $(wc -l </tmp/run.log) lines of output; load $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
EOF
)
out=$("$root/scripts/fresh-debian-test.sh" --rev "$rev" "DISPLAY_WANTED=$display; $inner") ||
    { echo "$me: $short: ./run.sh failed in the fresh root (its last lines are above)" >&2; exit 1; }
echo "$me: $short: $(echo "$out" | tail -n 1)"
