#!/usr/bin/env bash
# Whole-process comparison: modrender against Debian's two mainstream module
# players, each rendering the same module to a one-channel 44100 Hz 16-bit WAV
# file of the same length, timed by hyperfine (warm-up runs, then several
# measured runs; the figure is the median). The table gives each player's
# median and its ratio to modrender's, all measured in the same run of this
# script, so the machine's load of the moment applies to all three alike.
#
#   bench/compare_players.sh [BUILD_DIR]      default: build
#
# Environment: RENDER_SECONDS (default 60), RUNS (default 10), WARMUP (default 3),
# MARGINAL=1 to add a second table of the cost per rendered minute (the same
# renders minus a 1-second render: start-up taken out).
#
# Modules: BUILD_DIR/tavrel2.mod and the 14 tagged ones among the 15 modules of Debian's tecnoballz-data
# (scripts/fetch-real-modules.sh, into BUILD_DIR/real-modules). The shortest of
# them plays once through in 69 s, so 60 s renders the same music everywhere
# without any player having to loop. Files are written under /dev/shm when it
# exists, so a slow disk does not blur the ratios (all three write the same
# 5.3 MB per minute).
#
# Same settings for all three: mono, no interpolation, 44100 Hz, 16-bit PCM;
# openmpt123 also without volume ramping.
#   modrender IN OUT.wav --seconds S
#   xmp -m -i nearest -f 44100 -t S -o OUT.wav IN
#   openmpt123 --render --channels 1 --filter 1 --ramping 0 --samplerate 44100
#              --no-float --end-time S IN          (writes IN.wav beside IN)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seconds=${RENDER_SECONDS:-60}
runs=${RUNS:-10}
warmup=${WARMUP:-3}
marginal=${MARGINAL:-0}

for tool in hyperfine xmp openmpt123 python3; do
    command -v "$tool" >/dev/null || { echo "compare_players: $tool is not installed" >&2; exit 1; }
done
modrender=$build/modrender
[ -x "$modrender" ] || { echo "compare_players: no $modrender (build the modrender target)" >&2; exit 1; }

modules=()
[ -f "$build/tavrel2.mod" ] && modules+=("$build/tavrel2.mod")
if "$root/scripts/fetch-real-modules.sh" "$build/real-modules"; then
    modules+=("$build"/real-modules/*.mod)
else
    echo "compare_players: the tecnoballz-data modules are not available; going on without them" >&2
fi
[ ${#modules[@]} -gt 0 ] || { echo "compare_players: no modules" >&2; exit 1; }

scratch_parent=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch_parent=/dev/shm
work=$(mktemp -d "$scratch_parent/compare_players.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The three command lines for module $1 rendering $2 seconds, one per line.
commands() {
    local module=$1 s=$2
    cp "$module" "$work/in.mod"  # openmpt123 writes its WAV beside its input
    printf '%s\n' \
        "$modrender $work/in.mod $work/modrender.wav --seconds $s" \
        "xmp -q -m -i nearest -f 44100 -t $s -o $work/xmp.wav $work/in.mod" \
        "openmpt123 -q --force --render --channels 1 --filter 1 --ramping 0 --samplerate 44100 --no-float --end-time $s $work/in.mod"
}

# Times the three commands for one module; leaves hyperfine's JSON in $3.
time_module() {
    local module=$1 s=$2 json=$3
    mapfile -t cmds < <(commands "$module" "$s")
    hyperfine -N --style none --warmup "$warmup" --runs "$runs" --export-json "$json" \
        "${cmds[@]}" >/dev/null 2>"$work/hyperfine.log" ||
        { cat "$work/hyperfine.log" >&2; exit 1; }
}

# Sample counts of the three files just written, to show the lengths agree.
lengths() {
    python3 - "$work/modrender.wav" "$work/xmp.wav" "$work/in.mod.wav" <<'EOF'
import sys, wave
print(" ".join(str(wave.open(p, "rb").getnframes()) for p in sys.argv[1:]))
EOF
}

results=$work/results.tsv
: >"$results"
for module in "${modules[@]}"; do
    name=$(basename "$module" .mod)
    # modrender takes only the tagged 31-sample formats (area1-game2.mod is an
    # untagged 15-sample Soundtracker module); such a module is left out.
    if ! "$modrender" "$module" "$work/probe.wav" --seconds 0.1 2>"$work/probe.log"; then
        echo "compare_players: $name left out: $(tail -n 1 "$work/probe.log")" >&2
        continue
    fi
    echo "compare_players: $name" >&2
    time_module "$module" "$seconds" "$work/$name.json"
    lens=$(lengths)
    base=""
    if [ "$marginal" = 1 ]; then
        time_module "$module" 1 "$work/$name.1s.json"
        base=$work/$name.1s.json
    fi
    printf '%s\t%s\t%s\t%s\n' "$name" "$work/$name.json" "$base" "$lens" >>"$results"
done

python3 - "$results" "$seconds" "$runs" "$warmup" "$marginal" <<'EOF'
import json, statistics, sys

results, seconds, runs, warmup, marginal = sys.argv[1:6]
marginal = marginal == "1"

def medians(path):
    return [statistics.median(r["times"]) * 1000 for r in json.load(open(path))["results"]]

rows = [line.rstrip("\n").split("\t") for line in open(results)]
print(f"Whole process, {seconds} s rendered, median of {runs} runs after {warmup} warm-up runs (ms); "
      "ratio = player's median / modrender's")
print()
print("| module | modrender | xmp | openmpt123 | xmp / modrender | openmpt123 / modrender | samples (mr / xmp / openmpt) |")
print("|---|---:|---:|---:|---:|---:|---|")
ratios = []
for name, full, base, lens in rows:
    m, x, o = medians(full)
    ratios.append((x / m, o / m))
    print(f"| {name} | {m:.1f} | {x:.1f} | {o:.1f} | {x / m:.2f} | {o / m:.2f} | {lens.replace(' ', ' / ')} |")
print(f"| **lowest ratio** | | | | **{min(r[0] for r in ratios):.2f}** | **{min(r[1] for r in ratios):.2f}** | |")

if marginal:
    print()
    print(f"Cost per rendered minute: median({seconds} s render) - median(1 s render), scaled to 60 s (ms)")
    print()
    print("| module | modrender | xmp | openmpt123 | xmp / modrender | openmpt123 / modrender |")
    print("|---|---:|---:|---:|---:|---:|")
    scale = 60.0 / (float(seconds) - 1.0)
    for name, full, base, lens in rows:
        m, x, o = (scale * (a - b) for a, b in zip(medians(full), medians(base)))
        print(f"| {name} | {m:.1f} | {x:.1f} | {o:.1f} | {x / m:.2f} | {o / m:.2f} |")
EOF
