#!/usr/bin/env bash
# The fault and bad-input matrix, end to end: the real programs of a build,
# each case in a scratch folder of its own, every run bounded by `timeout`,
# the cases in parallel. Run it under tests/with-display.sh (ctest does).
#
#   fault_matrix.sh BUILD_DIR [CASE...]      all cases, or only those named
#   fault_matrix.sh BUILD_DIR --list         the case names
#
# Each case states the exit status and the one line on standard error the
# user is to see (none where the input is taken as it is). On top, in every
# case: no timeout, no signal, no sanitizer report, and from the demo exactly
# one empty line on standard output whenever it got as far as choosing the
# output. The base song is the fast test song (19 orders at speed 1), so a
# run that plays to the end takes a few seconds with SDL's disk driver.
set -u
build=$(cd "$1" && pwd)
shift
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../test-lib.sh
. "$here/../test-lib.sh"

demo=$build/glimmerfall
modrender=$build/modrender
capture=$build/glimmerfall-capture
song=$build/tests/fast-song.mod
meshes=(kuutio pallo piikit ratas)

scratch_folder matrix
work=$scratch

# ---- inputs ---------------------------------------------------------------

# make_module KIND OUT: the base song, damaged in one way.
make_module() {
    python3 "$here/matrix_inputs.py" module "$1" "$song" "$2"
}
# make_mesh KIND SOURCE OUT
make_mesh() {
    python3 "$here/matrix_inputs.py" mesh "$1" "$2" "$3"
}

# setup DIR: a folder with the base song as tavrel2.mod and the four meshes.
setup() { copy_data_files "$1" "$build" "$song"; }

# ---- running --------------------------------------------------------------

# run_program DIR SECONDS MODE PROGRAM ARGS...: runs in DIR, stdout and
# stderr to DIR/out.txt and DIR/err.txt, status to DIR/status. MODE "end"
# waits for the program to end by itself; "escape" presses Escape in its
# window after 3 s of frames (a song that never ends, or one that plays from
# the timer in real time); a program that ended by itself before is noted in
# DIR/escape-note. Extra environment comes from $run_env.
run_program() {
    local dir=$1 seconds=$2 mode=$3
    shift 3
    (
        cd "$dir" || exit 99
        # shellcheck disable=SC2086
        env $run_env timeout -k 5 "$seconds" "$@" >out.txt 2>err.txt <"${run_stdin:-/dev/null}" &
        pid=$!
        if [ "$mode" = escape ]; then
            # $pid is timeout's; the window belongs to the program it started.
            child=""
            local deadline=$((SECONDS + 60))
            while [ "$SECONDS" -lt "$deadline" ]; do
                child=$(pgrep -P "$pid" | head -n 1)
                [ -n "$child" ] && break
                kill -0 "$pid" 2>/dev/null || break
                sleep 0.05
            done
            window=""
            [ -n "$child" ] && window=$(find_window 60 --onlyvisible --pid "$child")
            if [ -n "$window" ]; then
                sleep 3
                kill -0 "$pid" 2>/dev/null && echo "running after 3 s" >"$dir/escape-note"
                press_escape "$window" "$pid" 60
            elif kill -0 "$pid" 2>/dev/null; then
                echo "no window" >"$dir/escape-note"
            fi
        fi
        wait "$pid"
        echo $? >"$dir/status"
    )
}

# check DIR NAME STATUS MESSAGE [PROGRAM_PREFIX]: the verdict of one run.
# MESSAGE is an extended regular expression for each of the program's own
# lines on standard error (joined by " // " when there are several), or "" for
# none. The verdict goes to $work/results/NAME.
check() {
    local dir=$1 name=$2 want_status=$3 want_message=$4 prefix=${5:-glimmerfall}
    local status lines problems=""
    status=$(cat "$dir/status" 2>/dev/null || echo missing)
    lines=$(grep -E "^$prefix:" "$dir/err.txt" 2>/dev/null | sed 's/\r.*//' | paste -sd'#' | sed 's/#/ \/\/ /g')
    [ "$status" = 124 ] || [ "$status" = 137 ] && problems+="timed out; "
    if [ "$status" != "$want_status" ]; then problems+="exit status $status, expected $want_status; "; fi
    if grep -qE 'AddressSanitizer|LeakSanitizer|ThreadSanitizer|runtime error:' "$dir/err.txt" 2>/dev/null; then
        problems+="sanitizer report: $(grep -m1 -E 'Sanitizer|runtime error:' "$dir/err.txt"); "
    fi
    if [ -z "$want_message" ]; then
        [ -z "$lines" ] || problems+="unexpected message: $lines; "
    elif ! [[ "$lines" =~ ^($want_message)$ ]]; then
        problems+="message '$lines' does not match '$want_message'; "
    fi
    if [ -f "$dir/escape-note" ] && ! grep -q "running after 3 s" "$dir/escape-note" &&
        [ "${may_end:-}" != yes ]; then
        problems+="$(cat "$dir/escape-note"); "
    fi
    if [ "$prefix" = glimmerfall ] && [ "${want_stdout:-}" = line ] &&
        ! is_one_empty_line "$dir/out.txt"; then
        problems+="standard output is not one empty line; "
    fi
    if [ -z "$problems" ]; then
        printf 'PASS  %-28s status %s  %s\n' "$name" "$status" "${lines:-(no message)}" >"$work/results/$name"
    else
        printf 'FAIL  %-28s %s\n' "$name" "$problems" >"$work/results/$name"
    fi
}

# ---- the cases --------------------------------------------------------------
# Each case_NAME function prepares its folder, runs, and checks.

disk_env() { echo "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$1/audio.raw SDL_DISKAUDIODELAY=5"; }

# A module fault that start-up refuses: exit 1, one line, nothing on stdout
# but the output choice's empty line.
refused_module() {
    local name=$1 kind=$2 message=$3 d=$work/$1
    setup "$d"
    make_module "$kind" "$d/tavrel2.mod"
    run_env=$(disk_env "$d") want_stdout=line run_program "$d" 60 end "$demo" w
    want_stdout=line check "$d" "$name" 1 "$message"
}

# A module that is taken (cut or ignored in part): it plays to its end.
played_module() {
    local name=$1 kind=$2 d=$work/$1
    setup "$d"
    make_module "$kind" "$d/tavrel2.mod"
    run_env=$(disk_env "$d") run_program "$d" 180 end "$demo" w
    want_stdout=line check "$d" "$name" 0 ""
}

case_no_audio_device() {
    local d=$work/no_audio_device
    setup "$d"
    # No driver named: SDL finds no device here and the open fails.
    run_env="-u SDL_AUDIODRIVER" run_program "$d" 120 escape "$demo" w
    want_stdout=line check "$d" no_audio_device 0 \
        'glimmerfall: SDL audio error: cannot open the audio device; playing without sound'
}

case_no_display() {
    local d=$work/no_display
    setup "$d"
    run_env="-u DISPLAY SDL_AUDIODRIVER=dummy" run_program "$d" 60 end "$demo" w
    check "$d" no_display 1 'glimmerfall: (cannot open the 640 x 480 OpenGL display|SDL_Init failed): .+'
}

case_module_missing() {
    local d=$work/module_missing
    setup "$d"
    rm "$d/tavrel2.mod"
    run_env=$(disk_env "$d") run_program "$d" 60 end "$demo" w
    check "$d" module_missing 1 'glimmerfall: cannot open tavrel2.mod: No such file or directory \(looked in the working directory and /.+/share/glimmerfall\)'
}

case_module_empty() { refused_module module_empty empty 'glimmerfall: tavrel2.mod: not a module it can play: module is shorter than its header!'; }
case_module_cut_in_header() { refused_module module_cut_in_header cut-header 'glimmerfall: tavrel2.mod: not a module it can play: module is shorter than its header!'; }
case_module_cut_in_patterns() { refused_module module_cut_in_patterns cut-patterns 'glimmerfall: tavrel2.mod: not a module it can play: module is shorter than its patterns!'; }
case_module_cut_in_samples() { played_module module_cut_in_samples cut-samples; }
case_module_over_100000() { played_module module_over_100000 long; }
case_module_unknown_tag() { refused_module module_unknown_tag unknown-tag 'glimmerfall: tavrel2.mod: not a module it can play: unknown module type!'; }
case_module_order_128() { refused_module module_order_128 order-128 'glimmerfall: tavrel2.mod: not a module it can play: order list names a pattern above 127!'; }

case_module_first_row_jumps() {
    local d=$work/module_first_row_jumps
    setup "$d"
    make_module first-row-jump "$d/tavrel2.mod"
    # On one core the wait for the first row never sees row 0 of order 0
    # when the song leaves it in the same tick; it must still end.
    local cpu
    cpu=$(taskset -pc $$ | sed 's/.*: //; s/[,-].*//')
    run_env=$(disk_env "$d") run_program "$d" 180 end taskset -c "$cpu" "$demo" w
    want_stdout=line check "$d" module_first_row_jumps 0 ""
}

case_module_garbage_cells() {
    local d=$work/module_garbage_cells
    setup "$d"
    make_module garbage-cells "$d/tavrel2.mod"
    # Random jumps and breaks may keep the song from ever ending (then Escape
    # ends it), or jump past order 18 at once (then the demo ends by itself).
    run_env=$(disk_env "$d") run_program "$d" 120 escape "$demo" w
    may_end=yes want_stdout=line check "$d" module_garbage_cells 0 ""
}

# Mesh faults in five runs: in run r mesh i gets fault (i + r) mod 5, so every
# file meets every fault once; each broken file is named in one line and
# left out, and the demo plays to its end.
mesh_faults=(missing empty truncated bad-indices long-name)
mesh_run() {
    local r=$1 d=$work/meshes_$1 expected=()
    setup "$d"
    for i in "${!meshes[@]}"; do
        local m=${meshes[$i]} fault=${mesh_faults[$(((i + r) % 5))]}
        if [ "$fault" = missing ]; then
            rm "$d/$m.dump"
        else
            make_mesh "$fault" "$build/$m.dump" "$d/$m.dump"
        fi
        expected+=("glimmerfall: $m.dump: missing or refused; going on without it")
        echo "$m.dump $fault" >>"$d/faults"
    done
    run_env=$(disk_env "$d") run_program "$d" 180 end "$demo" w
    local joined
    joined=$(printf '%s\n' "${expected[@]}" | paste -sd'#' | sed 's/#/ \/\/ /g')
    want_stdout=line check "$d" "meshes_$r" 0 "$joined"
    sed -i "s/\$/  [$(paste -sd, "$d/faults" | sed 's/,/, /g')]/" "$work/results/meshes_$r"
}
case_meshes_0() { mesh_run 0; }
case_meshes_1() { mesh_run 1; }
case_meshes_2() { mesh_run 2; }
case_meshes_3() { mesh_run 3; }
case_meshes_4() { mesh_run 4; }

case_stdin_closed() {
    local d=$work/stdin_closed
    setup "$d"
    # The demo pushes its own choice onto standard input; a closed one must
    # still give that choice.
    (cd "$d" && env $(disk_env "$d") timeout -k 5 180 "$demo" w >out.txt 2>err.txt <&-; echo $? >status)
    want_stdout=line check "$d" stdin_closed 0 ""
}

case_stdout_closed() {
    local d=$work/stdout_closed
    setup "$d"
    (cd "$d" && env $(disk_env "$d") timeout -k 5 180 "$demo" w 2>err.txt >&- </dev/null; echo $? >status)
    check "$d" stdout_closed 0 ""
}

# modrender: the same module faults through the tool.
modrender_case() {
    local name=$1 kind=$2 status=$3 message=$4 d=$work/$1
    mkdir -p "$d"
    if [ "$kind" = missing ]; then :; else make_module "$kind" "$d/in.mod"; fi
    run_env="" run_program "$d" 60 end "$modrender" in.mod out.wav --seconds 2
    check "$d" "$name" "$status" "$message" modrender
}
case_modrender_missing() { modrender_case modrender_missing missing 1 'modrender: cannot read in.mod: .+'; }
case_modrender_empty() { modrender_case modrender_empty empty 1 'modrender: in.mod: not a module it can play: module is shorter than its header!'; }
case_modrender_cut_in_patterns() { modrender_case modrender_cut_in_patterns cut-patterns 1 'modrender: in.mod: not a module it can play: module is shorter than its patterns!'; }
case_modrender_unknown_tag() { modrender_case modrender_unknown_tag unknown-tag 1 'modrender: in.mod: not a module it can play: unknown module type!'; }
case_modrender_garbage_cells() { modrender_case modrender_garbage_cells garbage-cells 0 'modrender: out.wav: .*length asked for reached'; }

# The output named as the input, directly or through a link: refused before
# anything is written, and the module stays as it was.
modrender_same_file() {
    local name=$1 out=$2 d=$work/$1
    mkdir -p "$d"
    cp "$song" "$d/in.mod"
    ln -s in.mod "$d/link.wav"
    run_env="" run_program "$d" 60 end "$modrender" in.mod "$out" --seconds 2
    check "$d" "$name" 1 "modrender: $out: is the same file as the input in.mod; will not write over it" modrender
    cmp -s "$song" "$d/in.mod" || sed -i 's/^PASS /FAIL /; s/$/  [the module was changed]/' "$work/results/$name"
}
case_modrender_same_file() { modrender_same_file modrender_same_file in.mod; }
case_modrender_link_to_input() { modrender_same_file modrender_link_to_input link.wav; }

# A named pipe in a data file's place, with no writer: refused in one line,
# never waited on.
case_module_fifo() {
    local d=$work/module_fifo
    setup "$d"
    rm "$d/tavrel2.mod"
    mkfifo "$d/tavrel2.mod"
    run_env=$(disk_env "$d") run_program "$d" 60 end "$demo" w
    check "$d" module_fifo 1 'glimmerfall: cannot open tavrel2.mod: not a regular file'
}
case_mesh_fifo() {
    local d=$work/mesh_fifo
    setup "$d"
    rm "$d/kuutio.dump"
    mkfifo "$d/kuutio.dump"
    run_env=$(disk_env "$d") run_program "$d" 180 end "$demo" w
    want_stdout=line check "$d" mesh_fifo 0 'glimmerfall: kuutio.dump: not a regular file; going on without it'
}

# glimmerfall-capture: start-up faults it shares with the demo.
case_capture_module_missing() {
    local d=$work/capture_module_missing
    setup "$d"
    rm "$d/tavrel2.mod"
    run_env="" run_program "$d" 180 end "$capture" --png pictures --at 100
    check "$d" capture_module_missing 1 '(glimmerfall|glimmerfall-capture): cannot open tavrel2.mod: No such file or directory \(looked in the working directory and /.+/share/glimmerfall\)' '(glimmerfall|glimmerfall-capture)'
}
case_capture_unknown_tag() {
    local d=$work/capture_unknown_tag
    setup "$d"
    make_module unknown-tag "$d/tavrel2.mod"
    run_env="" run_program "$d" 180 end "$capture" --png pictures --at 100
    check "$d" capture_unknown_tag 1 '(glimmerfall|glimmerfall-capture): tavrel2.mod: not a module it can play: unknown module type!' '(glimmerfall|glimmerfall-capture)'
}
case_capture_module_fifo() {
    local d=$work/capture_module_fifo
    setup "$d"
    rm "$d/tavrel2.mod"
    mkfifo "$d/tavrel2.mod"
    run_env="" run_program "$d" 180 end "$capture" --png pictures --at 100
    check "$d" capture_module_fifo 1 '(glimmerfall|glimmerfall-capture): cannot open tavrel2.mod: not a regular file' '(glimmerfall|glimmerfall-capture)'
}
case_capture_no_display() {
    local d=$work/capture_no_display
    setup "$d"
    run_env="-u DISPLAY" run_program "$d" 180 end "$capture" --png pictures --at 100
    check "$d" capture_no_display 1 '(glimmerfall|glimmerfall-capture): .*(display|SDL_Init).*' '(glimmerfall|glimmerfall-capture)'
}
case_capture_broken_mesh() {
    local d=$work/capture_broken_mesh
    setup "$d"
    make_mesh bad-indices "$build/ratas.dump" "$d/ratas.dump"
    run_env="" run_program "$d" 300 end "$capture" --png pictures --at 100
    check "$d" capture_broken_mesh 0 'glimmerfall-capture: ratas.dump: missing or refused; going on without it // glimmerfall-capture: [0-9]+ frames? in .*' '(glimmerfall|glimmerfall-capture)'
}

# The capture's own: an output that is one of its data files, and a FIFO
# output no one reads, which SIGTERM must still stop.
case_capture_output_is_the_song() {
    local d=$work/capture_output_is_the_song
    setup "$d"
    cp "$d/tavrel2.mod" "$d/song.before"
    run_env="" run_program "$d" 60 end "$capture" --wav tavrel2.mod
    cmp -s "$d/tavrel2.mod" "$d/song.before" || echo 99 >"$d/status"  # the song was touched
    check "$d" capture_output_is_the_song 1 'glimmerfall-capture: --wav tavrel2.mod: is the song \(tavrel2.mod\), which the capture reads; give another name' glimmerfall-capture
}
case_capture_fifo_output_stopped() {
    local d=$work/capture_fifo_output_stopped
    setup "$d"
    mkfifo "$d/out.wav"
    (
        cd "$d" || exit 99
        timeout -k 5 60 "$capture" --wav out.wav >out.txt 2>err.txt &
        pid=$!
        sleep 3
        kill -TERM "$(pgrep -P "$pid" | head -n 1)"  # $pid is timeout's
        wait "$pid"
        echo $? >status
    )
    check "$d" capture_fifo_output_stopped 143 'glimmerfall-capture: stopped by SIGTERM (before the first frame|after [0-9]+ of [0-9]+ frames)' glimmerfall-capture
}

# ---- driver ---------------------------------------------------------------

all_cases=$(declare -F | awk '{print $3}' | sed -n 's/^case_//p')
if [ "${1:-}" = --list ]; then
    echo "$all_cases"
    exit 0
fi
cases=${*:-$all_cases}

for f in "$demo" "$modrender" "$capture" "$song" "$build"/{kuutio,pallo,piikit,ratas}.dump; do
    [ -e "$f" ] || { echo "fault_matrix: missing $f (the build makes it)" >&2; exit 1; }
done
[ -n "${DISPLAY:-}" ] || { echo "fault_matrix: no DISPLAY; run it under tests/with-display.sh" >&2; exit 1; }
mkdir -p "$work/results"
# The programs are run as copies outside the build tree: there they would find
# the build's own data files, where the cases take one away.
mkdir -p "$work/bin"
cp "$demo" "$modrender" "$capture" "$work/bin/"
demo=$work/bin/glimmerfall
modrender=$work/bin/modrender
capture=$work/bin/glimmerfall-capture

# Each demo run keeps one core busy drawing; more runs than cores only slow
# every one of them down.
slots=$(nproc)
[ "$slots" -ge 2 ] || slots=2
for c in $cases; do
    while [ "$(jobs -rp | wc -l)" -ge "$slots" ]; do wait -n; done
    "case_$c" &
done
wait

failed=0
for c in $cases; do
    if [ -f "$work/results/$c" ]; then
        cat "$work/results/$c"
        grep -q '^FAIL' "$work/results/$c" && failed=$((failed + 1))
    else
        echo "FAIL  $c  (no verdict)"
        failed=$((failed + 1))
    fi
done
echo "fault_matrix: $(echo $cases | wc -w) case(s), $failed failed"
[ "$failed" -eq 0 ]
