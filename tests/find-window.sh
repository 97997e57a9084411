# Sourced by the shell tests that look for the demo's window.
#
# find_window SECONDS SEARCH_ARGS...: prints the first window that
# `xdotool search SEARCH_ARGS...` finds within SECONDS, or nothing. One
# search is not enough: when another program's window closes while xdotool
# walks the window tree, xdotool dies of BadWindow and finds nothing, which on
# a display shared by tests running side by side happens now and then. So it
# searches again until the time is up.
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
