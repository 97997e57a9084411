#!/usr/bin/env bash
# Whole-process comparison: modrender against Debian's two mainstream module
# players and against a program that only writes a file of the same size,
# each rendering the same module to a one-channel 44100 Hz 16-bit WAV file.
# Timed by hyperfine (warm-up runs, then measured runs): wall time is the
# median, CPU time the mean of user + system. Every figure of a table comes
# from the same run of this script, so the machine's load of the moment
# applies to all programs alike; the ratios are the result.
#
#   bench/compare_players.sh [--before COMMIT] [--page [FILE]] [BUILD_DIR]
#   bench/compare_players.sh --help
#
# BUILD_DIR (default: build) holds the modrender and plain_writer measured.
#   --before COMMIT  builds modrender at COMMIT of this repository (a scratch
#                    worktree, removed afterwards) and times it in the same
#                    runs: a before / after column
#   --page [FILE]    also puts the tables into FILE (docs/performance.md
#                    unless a file is named), in place of what stands between
#                    its "compare_players: begin" and "compare_players: end"
#                    comment lines; --readme is another name for it
#
# Environment:
#   RENDER_SECONDS  length of the fixed renders (default 60)
#   RUNS, WARMUP    hyperfine's measured and warm-up runs (default 10 and 3)
#   BEFORE          another modrender, timed the same way (instead of --before)
#   WHOLE=0         leaves out the whole-song renders
#   JOBS            parallel jobs of the --before build (default 6)
#   ONLY            an extended regular expression: only the modules whose
#                   name it matches (a shape: ONLY='^chip-')
#
# It asks nothing and never fails on a time: a failure means a program or a
# tool failed. The report's first line names the commit measured (and
# whether its tree had changes), the machine's cores and its load average at
# the start and the end, so a table in docs/performance.md says what it describes.
#
# Two kinds of render per module: RENDER_SECONDS seconds, and the whole song
# as each player plays it once through (their lengths are listed; they agree
# except where a player reads a jump differently). Peak memory is each
# program's maximum resident set size (/usr/bin/time) over one fixed render.
#
# Modules: BUILD_DIR/tavrel2.mod (shape "song"), the module set the build
# writes into BUILD_DIR/module-set (tools/modset: a name's first word is its
# shape), and the 14 tagged ones among the 15 modules of Debian's
# tecnoballz-data (scripts/fetch-real-modules.sh, into BUILD_DIR/real-modules;
# shape "tecnoballz"). A table per shape follows the tables per module. Files
# are written under /dev/shm when it exists, so a slow disk does not blur the
# ratios.
#
# Same settings for all: mono, no interpolation, 44100 Hz, 16-bit PCM;
# openmpt123 also without volume ramping.
#   modrender IN OUT.wav [--seconds S]
#   xmp -m -i nearest -f 44100 [-t S] -o OUT.wav IN
#   openmpt123 --render --channels 1 --filter 1 --ramping 0 --samplerate 44100
#              --no-float [--end-time S] IN          (writes IN.wav beside IN)
#   plain_writer OUT BYTES                           (modrender's file size)
set -euo pipefail

if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
    sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'
    exit 0
fi

fail() { echo "compare_players: $*" >&2; exit 1; }

root=$(cd "$(dirname "$0")/.." && pwd)
before_commit="" readme="" build_arg=""
while [ $# -gt 0 ]; do
    case "$1" in
    --before) [ $# -ge 2 ] || fail "--before needs a commit"; before_commit=$2; shift 2 ;;
    --page | --readme)
        readme=$root/docs/performance.md
        if [ $# -ge 2 ] && [ -f "$2" ]; then readme=$2; shift; fi
        shift
        ;;
    -*) fail "unknown option $1 (see --help)" ;;
    *) [ -z "$build_arg" ] || fail "one build folder only (see --help)"; build_arg=$1; shift ;;
    esac
done
build=$(cd "${build_arg:-$root/build}" && pwd)
seconds=${RENDER_SECONDS:-60}
runs=${RUNS:-10}
warmup=${WARMUP:-3}
before=${BEFORE:-}
whole=${WHOLE:-1}
[ -z "$readme" ] || [ -f "$readme" ] || fail "no file $readme"
[ -z "$before_commit" ] || [ -z "$before" ] || fail "give BEFORE or --before, not both"

# The players and the timers come from Debian; install those that are missing.
needed=()
for pair in hyperfine:hyperfine xmp:xmp openmpt123:openmpt123 python3:python3 /usr/bin/time:time; do
    command -v "${pair%%:*}" >/dev/null || needed+=("${pair#*:}")
done
if [ ${#needed[@]} -gt 0 ]; then
    sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    echo "compare_players: installing ${needed[*]}" >&2
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q "${needed[@]}" >/dev/null ||
        fail "could not install ${needed[*]}"
fi

modrender=$build/modrender
plain=$build/bench/plain_writer
[ -x "$modrender" ] || fail "no $modrender (build the modrender target)"
[ -x "$plain" ] || fail "no $plain (build the plain_writer target)"
[ -z "$before" ] || [ -x "$before" ] || fail "BEFORE=$before is not a program"

# Each module with its shape: "shape path".
modules=()
[ -f "$build/tavrel2.mod" ] && modules+=("song $build/tavrel2.mod")
compgen -G "$build/module-set/*.mod" >/dev/null ||
    fail "no module set in $build/module-set (build the module_set_files target)"
for module in "$build"/module-set/*.mod; do
    name=$(basename "$module" .mod)
    modules+=("${name%%-*} $module")
done
if "$root/scripts/fetch-real-modules.sh" "$build/real-modules"; then
    for module in "$build"/real-modules/*.mod; do modules+=("tecnoballz $module"); done
else
    echo "compare_players: the tecnoballz-data modules are not available; going on without them" >&2
fi
[ ${#modules[@]} -gt 0 ] || fail "no modules"

scratch_parent=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch_parent=/dev/shm
work=$(mktemp -d "$scratch_parent/compare_players.XXXXXX")
before_tree=""
clean_up() {
    rm -rf "$work"
    if [ -n "$before_tree" ]; then
        git -C "$root" worktree remove --force "$before_tree" >/dev/null 2>&1 || true
        rm -rf "$before_tree"
    fi
}
trap clean_up EXIT

# The commit measured, as git names it, and whether the tree differs from it.
commit_of() {
    local tree=$1 id
    id=$(git -C "$tree" rev-parse --short HEAD 2>/dev/null) || { echo "unknown"; return; }
    git -C "$tree" diff --quiet HEAD -- 2>/dev/null || id="$id with changes"
    echo "$id"
}
# The tree the build was configured from (its cache says), else this one.
source_tree=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
measured=$(commit_of "${source_tree:-$root}")

before_name=$before
if [ -n "$before_commit" ]; then
    before_tree=$(mktemp -d "${TMPDIR:-/tmp}/compare_players_before.XXXXXX")
    rmdir "$before_tree"
    echo "compare_players: building modrender at $before_commit" >&2
    git -C "$root" worktree add --detach "$before_tree" "$before_commit" >/dev/null 2>&1 ||
        fail "cannot check out $before_commit"
    { cmake -S "$before_tree" -B "$before_tree/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
        cmake --build "$before_tree/build" --target modrender -j"${JOBS:-6}"; } >"$work/before-build.log" 2>&1 ||
        fail "the build at $before_commit failed: $(tail -n 3 "$work/before-build.log" | paste -sd' ')"
    before=$before_tree/build/modrender
    before_name=$(git -C "$root" rev-parse --short "$before_commit")
fi
load_start=$(cut -d' ' -f1 /proc/loadavg)

# The command lines for one render, one per line, in the column order of the
# tables: modrender, [before,] xmp, openmpt123, plain_writer. $1 is the length
# in seconds, or "whole".
commands() {
    local s=$1 bytes=$2 mr_len="" xmp_len="" mpt_len=""
    if [ "$s" != whole ]; then
        mr_len=" --seconds $s" xmp_len=" -t $s" mpt_len=" --end-time $s"
    fi
    echo "$modrender $work/in.mod $work/modrender.wav$mr_len"
    [ -n "$before" ] && echo "$before $work/in.mod $work/before.wav$mr_len"
    echo "xmp -q -m -i nearest -f 44100$xmp_len -o $work/xmp.wav $work/in.mod"
    echo "openmpt123 -q --force --render --channels 1 --filter 1 --ramping 0 --samplerate 44100 --no-float$mpt_len $work/in.mod"
    echo "$plain $work/plain.wav $bytes"
}

# Times one render of the module in $work/in.mod; hyperfine's JSON goes to $2.
time_render() {
    local s=$1 json=$2 bytes
    local args=()
    [ "$s" != whole ] && args=(--seconds "$s")
    "$modrender" "$work/in.mod" "$work/size.wav" "${args[@]}" 2>/dev/null
    bytes=$(stat -c %s "$work/size.wav")
    mapfile -t cmds < <(commands "$s" "$bytes")
    hyperfine -N --style none --warmup "$warmup" --runs "$runs" --export-json "$json" \
        "${cmds[@]}" >/dev/null 2>"$work/hyperfine.log" ||
        { cat "$work/hyperfine.log" >&2; exit 1; }
}

# Sample counts of the files the last render wrote: modrender, xmp, openmpt123.
lengths() {
    python3 - "$work/modrender.wav" "$work/xmp.wav" "$work/in.mod.wav" <<'EOF'
import sys, wave
print("/".join(str(wave.open(p, "rb").getnframes()) for p in sys.argv[1:]))
EOF
}

# Peak resident memory in KiB of each command of a fixed render, tab-separated.
peak_memory() {
    local s=$1 bytes line peaks=()
    "$modrender" "$work/in.mod" "$work/size.wav" --seconds "$s" 2>/dev/null
    bytes=$(stat -c %s "$work/size.wav")
    while IFS= read -r line; do
        # shellcheck disable=SC2086  # the command line splits into its words
        /usr/bin/time -f %M -o "$work/rss" $line >/dev/null 2>&1
        peaks+=("$(cat "$work/rss")")
    done < <(commands "$s" "$bytes")
    (IFS=$'\t'; echo "${peaks[*]}")
}

results=$work/results.tsv
: >"$results"
for entry in "${modules[@]}"; do
    shape=${entry%% *} module=${entry#* }
    name=$(basename "$module" .mod)
    [ -z "${ONLY:-}" ] || [[ $name =~ $ONLY ]] || continue
    # modrender takes only the tagged 31-sample formats (area1-game2.mod is an
    # untagged 15-sample Soundtracker module); such a module is left out.
    if ! "$modrender" "$module" "$work/probe.wav" --seconds 0.1 2>"$work/probe.log"; then
        echo "compare_players: $name left out: $(tail -n 1 "$work/probe.log")" >&2
        continue
    fi
    echo "compare_players: $name" >&2
    cp "$module" "$work/in.mod"  # openmpt123 writes its WAV beside its input
    time_render "$seconds" "$work/$name.fixed.json"
    fixed_lengths=$(lengths)
    whole_json="" whole_lengths=""
    if [ "$whole" = 1 ]; then
        time_render whole "$work/$name.whole.json"
        whole_json=$work/$name.whole.json whole_lengths=$(lengths)
    fi
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$shape" "$name" "$work/$name.fixed.json" "$fixed_lengths" \
        "$whole_json" "$whole_lengths" "$(peak_memory "$seconds")" >>"$results"
done

load_end=$(cut -d' ' -f1 /proc/loadavg)
report=$work/report.md
python3 - "$results" "$seconds" "$runs" "$warmup" "${before:+1}" "$measured" "$before_name" \
    "$(nproc)" "$load_start" "$load_end" >"$report" <<'EOF'
import json, statistics, sys

results, seconds, runs, warmup, has_before, measured, before_name, cores, load_start, load_end = sys.argv[1:11]
has_before = has_before == "1"
names = ["modrender"] + (["before"] if has_before else []) + ["xmp", "openmpt123", "plain"]

def measures(path):
    """{program: (wall median ms, cpu mean ms)} in the order of `names`."""
    out = {}
    for name, r in zip(names, json.load(open(path))["results"]):
        out[name] = (statistics.median(r["times"]) * 1000, (r["user"] + r["system"]) * 1000)
    return out

rows = []
for line in open(results):
    shape, name, fixed, fixed_len, whole, whole_len, *peaks = line.rstrip("\n").split("\t")
    rows.append((name, measures(fixed), fixed_len, measures(whole) if whole else None, whole_len,
                 [int(p) for p in peaks], shape))

def table(title, pick, lengths_at):
    print(title)
    print()
    head = "| module | modrender CPU / wall (ms) |"
    rule = "|---|---:|"
    cols = [("xmp", "xmp"), ("openmpt123", "openmpt123"), ("plain", "plain writer")]
    if has_before:
        cols = [("before", "before")] + cols
    for _, label in cols:
        head += f" modrender / {label} CPU | wall |"
        rule += "---:|---:|"
    head += " samples (mr / xmp / openmpt) |"
    rule += "---|"
    print(head)
    print(rule)
    ratios = {key: ([], []) for key, _ in cols}
    for row in rows:
        m = pick(row)
        if m is None:
            continue
        mw, mc = m["modrender"]
        line = f"| {row[6]}: {row[0]} | {mc:.1f} / {mw:.1f} |"
        for key, _ in cols:
            w, c = m[key]
            ratios[key][0].append(mc / c)
            ratios[key][1].append(mw / w)
            line += f" {mc / c:.2f} | {mw / w:.2f} |"
        print(line + f" {row[lengths_at]} |")
    for label, f in (("median", statistics.median), ("highest", max)):
        line = f"| **{label}** | |"
        for key, _ in cols:
            line += f" **{f(ratios[key][0]):.2f}** | **{f(ratios[key][1]):.2f}** |"
        print(line + " |")
    print()

print(f"Measured at commit {measured}" + (f", the before column at {before_name}" if has_before else "") +
      f", on {cores} cores at a load average of {load_start} at the start and {load_end} at the end; "
      f"hyperfine, {warmup} warm-up and {runs} measured runs per program; CPU = mean user + system, "
      "wall = median; ratios below 1 mean modrender takes less.")
print()
table(f"{seconds} s rendered", lambda r: r[1], 2)

def shapes_table(title, pick):
    """Per shape: the median and the highest of each CPU ratio over its modules."""
    cols = (["before"] if has_before else []) + ["xmp", "plain"]
    labels = {"before": "before", "xmp": "xmp", "plain": "plain writer"}
    print(title)
    print()
    head = " | ".join(f"modrender / {labels[k]} CPU, median | highest" for k in cols)
    if has_before:
        head += " | before / xmp CPU, median | highest | before / plain writer CPU, median | highest"
    print("| shape | modules | " + head + " |")
    print("|---|---:|" + "---:|---:|" * (len(cols) + (2 if has_before else 0)))
    shapes = []
    for row in rows:
        if row[6] not in shapes:
            shapes.append(row[6])
    for shape in shapes:
        picked = [pick(r) for r in rows if r[6] == shape and pick(r) is not None]
        if not picked:
            continue
        line = f"| {shape} | {len(picked)} |"
        pairs = [("modrender", key) for key in cols]
        if has_before:
            pairs += [("before", "xmp"), ("before", "plain")]
        for mine, theirs in pairs:
            ratios = [m[mine][1] / m[theirs][1] for m in picked]
            line += f" {statistics.median(ratios):.2f} | {max(ratios):.2f} |"
        print(line)
    print()

shapes_table(f"{seconds} s rendered, per shape (CPU time)", lambda r: r[1])
if any(r[3] for r in rows):
    table("Whole song, once through as each player plays it (compare the sample counts: "
          "players do not all end a song at the same row)", lambda r: r[3], 4)

print("Peak memory (maximum resident set, MiB), one fixed render each")
print()
print("| module | " + " | ".join(names) + " |")
print("|---|" + "---:|" * len(names))
for row in rows:
    print(f"| {row[0]} | " + " | ".join(f"{p / 1024:.1f}" for p in row[5]) + " |")
print("| **highest** | " + " | ".join(f"**{max(r[5][i] for r in rows) / 1024:.1f}**"
                                     for i in range(len(names))) + " |")
EOF
cat "$report"

# The page's copy: the lines between the two markers give way to this report.
if [ -n "$readme" ]; then
    python3 - "$readme" "$report" <<'EOF'
import sys
path, report = sys.argv[1:3]
lines = open(path).read().split("\n")
begin = [i for i, l in enumerate(lines) if l.strip() == "<!-- compare_players: begin -->"]
end = [i for i, l in enumerate(lines) if l.strip() == "<!-- compare_players: end -->"]
if len(begin) != 1 or len(end) != 1 or end[0] < begin[0]:
    sys.exit(f"compare_players: {path} needs one begin and one end marker line")
new = lines[:begin[0] + 1] + [""] + open(report).read().rstrip("\n").split("\n") + [""] + lines[end[0]:]
open(path, "w").write("\n".join(new))
EOF
    echo "compare_players: the tables in $readme are this run's" >&2
fi
