# shellcheck shell=bash
# Sourced by the shell tests (and the scripts that drive the programs the
# same way): the helpers they share. Sourcing defines functions and nothing
# else; a script's own function of the same name, defined after, wins.
#
#   fail MESSAGE...            says "FAIL: MESSAGE" and counts it; the test goes on
#   finish NAME                exit 1 when anything failed, else "ok: NAME" and 0
#   scratch_folder [NAME]      $scratch: a folder of the test's own, removed at exit
#                              after `cleanup_first` (if the test defines it) and
#                              after $pid, the test's program, is killed
#   copy_data_files DIR BUILD [SONG]
#                              the song (default the build's fast test song) as
#                              DIR/tavrel2.mod and the build's four meshes into DIR
#   find_window SECONDS SEARCH_ARGS...
#                              the first window `xdotool search` finds, or nothing
#   ended_within SECONDS PID   0 once PID has ended, 1 if it still runs after SECONDS
#   press_escape WINDOW PID SECONDS
#                              presses Escape in WINDOW, again every 2 s while PID
#                              runs; 0 once it has ended, 1 if it runs after SECONDS
#   python_with_numpy          the first of python3 and /usr/bin/python3 that
#                              imports numpy (Debian's python3-numpy), or nothing
#   is_one_empty_line FILE     true when FILE holds exactly one newline: all the
#                              demo writes to standard output

fail() {
    echo "FAIL: $*" >&2
    problems=$((${problems:-0} + 1))
}

finish() {
    [ "${problems:-0}" -eq 0 ] || exit 1
    echo "ok: $1" >&2
    exit 0
}

remove_scratch() {
    if declare -F cleanup_first >/dev/null; then cleanup_first; fi
    if [ -n "${pid:-}" ] && kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid"; fi
    if [ -n "${scratch:-}" ]; then rm -rf "$scratch"; fi
}

scratch_folder() {
    scratch=$(mktemp -d -t "glimmer-${1:-test}.XXXXXX") || {
        echo "cannot make a scratch folder" >&2
        exit 1
    }
    trap remove_scratch EXIT
}

copy_data_files() {
    local dir=$1 build=$2 song=${3:-$2/tests/fast-song.mod} f
    for f in "$song" "$build"/{kuutio,pallo,piikit,ratas}.dump; do
        [ -f "$f" ] || {
            echo "missing data file $f (the build makes it)" >&2
            exit 1
        }
    done
    mkdir -p "$dir"
    cp "$song" "$dir/tavrel2.mod"
    cp "$build"/{kuutio,pallo,piikit,ratas}.dump "$dir/"
}

# One search is not enough: when another program's window closes while
# xdotool walks the window tree, xdotool dies of BadWindow and finds nothing,
# which on a display shared by tests running side by side happens now and
# then. So it searches again until the time is up.
find_window() {
    local seconds=$1 window=""
    shift
    local deadline=$((SECONDS + seconds))
    while [ "$SECONDS" -lt "$deadline" ]; do
        window=$(xdotool search "$@" 2>/dev/null | head -n 1)
        [ -n "$window" ] && break
        sleep 0.1
    done
    echo "$window"
}

# Chromium's flags for the page shown as a visitor sees it, measured from
# outside: a 640 x 480 kiosk window at the display's corner, software WebGL,
# a profile of its own in $1 and nothing that talks to the network; into the
# array page_chromium_flags. Its sandbox cannot start as root.
set_page_chromium_flags() {
    page_chromium_flags=(--kiosk --window-position=0,0 --window-size=640,480 --user-data-dir="$1"
        --no-first-run --no-default-browser-check --password-store=basic --disable-background-networking
        --disable-component-update --disable-sync --use-angle=swiftshader --enable-unsafe-swiftshader
        --enable-logging=stderr --v=0)
    [ "$(id -u)" -eq 0 ] && page_chromium_flags=(--no-sandbox "${page_chromium_flags[@]}")
    return 0
}

ended_within() {
    local deadline=$((SECONDS + $1))
    while kill -0 "$2" 2>/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.02
    done
}

# Should a press not arrive, it presses again; a busy machine may take long
# over a frame, so the bound is the caller's.
press_escape() {
    local window=$1 program=$2 deadline=$((SECONDS + $3))
    while kill -0 "$program" 2>/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        timeout 5 xdotool key --window "$window" Escape 2>/dev/null
        ended_within 2 "$program" && return 0
    done
}

python_with_numpy() {
    local candidate
    for candidate in python3 /usr/bin/python3; do
        if "$candidate" -c 'import numpy' 2>/dev/null; then
            echo "$candidate"
            return
        fi
    done
}

is_one_empty_line() { [ "$(od -An -c "$1" | tr -d ' ')" = '\n' ]; }
