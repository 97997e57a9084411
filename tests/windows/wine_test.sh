#!/usr/bin/env bash
# The Windows release, tested under Wine (Debian's wine64) from its own zip:
# unpacked in a scratch folder, with a Wine prefix, an X server (run this
# under tests/with-display.sh) and a PulseAudio server of the test's own.
#   wine_test.sh RELEASE.zip BUILD_DIR
# BUILD_DIR is the Linux build the zip was made beside (scripts/windows-build.sh):
# its modrender renders the references, its fast test song is played.
#
#   - the zip holds what it should, its entries sorted and dated at the
#     build's one time (that of the programs' headers), and its programs and DLLs need no DLL but
#     Windows' own and those in the zip (objdump -p); glimmerfall.exe is a
#     window program, modrender.exe a console one;
#   - modrender.exe writes the same bytes as the table of renders the Linux
#     modrender is held to (tests/stream/modrender_renders.txt), to a file
#     and as a stream to a pipe, and fails as one line;
#   - glimmerfall-capture.exe draws the pictures the native capture draws at
#     the positions the capture tests hold (byte for byte; the pixels that
#     differ counted when not), draws the same frames in segment processes
#     side by side (--jobs, their --frame-hashes against the native
#     capture's), and with no ffmpeg on PATH refuses a video in one line;
#   - glimmerfall.exe plays the fast test song to its end in a window of the
#     native caption and size, writes one empty line, and what the private
#     server's monitor heard is modrender's render sample for sample from the
#     first one (a playback whose stream the server logged underrunning is
#     played again, ten times at most);
#   - glimmerfall.exe, run from the unpacked folder with the real song, ends
#     on Escape.
set -u
zip=$1
build=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../test-lib.sh
. "$here/../test-lib.sh"
# shellcheck source=../sound-server/private-server.sh
. "$here/../sound-server/private-server.sh"

demo_pid=""
record_pid=""
raise_pid=""
cleanup_first() {
    [ -n "$demo_pid" ] && kill -KILL "$demo_pid" 2>/dev/null
    [ -n "$record_pid" ] && kill -KILL "$record_pid" 2>/dev/null
    [ -n "$raise_pid" ] && kill -KILL "$raise_pid" 2>/dev/null
    # The prefix's own server only (WINEPREFIX is the test's).
    [ -n "${WINEPREFIX:-}" ] && timeout 20 wineserver -k 2>/dev/null
    server_stop
}
scratch_folder wine
work=$scratch

for program in wine wineboot wineserver unzip x86_64-w64-mingw32-objdump parec pactl xdotool xwininfo sha256sum; do
    command -v "$program" >/dev/null ||
        { echo "FAIL: $program is not installed (scripts/install-deps.sh test installs it)" >&2; exit 1; }
done
python=$(python_with_numpy)
[ -n "$python" ] || { echo "FAIL: no python3 with numpy (Debian package python3-numpy)" >&2; exit 1; }
for f in "$zip" "$build/modrender" "$build/glimmerfall-capture" "$build/tavrel2.mod" "$build/tests/fast-song.mod"; do
    [ -f "$f" ] || { echo "FAIL: missing $f" >&2; exit 1; }
done

# ---- the zip ---------------------------------------------------------------------
unzip -q "$zip" -d "$work/unpacked" || { echo "FAIL: $zip does not unpack" >&2; exit 1; }
release=$(find "$work/unpacked" -mindepth 1 -maxdepth 1 -type d)
[ "$(echo "$release" | wc -l)" -eq 1 ] && [ -n "$release" ] || { echo "FAIL: $zip holds not one folder" >&2; exit 1; }
want="README.txt SDL.dll SDL2.dll glimmerfall-capture.exe glimmerfall.exe kuutio.dump licences/GCC-runtime.txt
licences/Glimmerfall.txt licences/SDL2.txt licences/libpng.txt licences/mingw-w64-runtime.txt
licences/sdl12-compat.txt licences/zlib.txt modrender.exe pallo.dump piikit.dump ratas.dump tavrel2.mod"
got=$(cd "$release" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | paste -sd' ')
[ "$got" = "$(echo $want)" ] || fail "the zip holds: $got; expected: $(echo $want)"
cmp -s "$release/tavrel2.mod" "$build/tavrel2.mod" || fail "the zip's tavrel2.mod is not the build's"

# The same bytes from every build of the same sources: entries in byte order,
# one date on all of them, and one build time in every program's and DLL's
# header (the build's SOURCE_DATE_EPOCH; the zip's dates are even seconds).
names=$(TZ=UTC unzip -Z1 "$zip")
[ "$names" = "$(echo "$names" | LC_ALL=C sort)" ] || fail "the zip's entries are not in byte order"
dates=$(TZ=UTC unzip -Z -T "$zip" | awk '/^[-d]/ { print $7 }' | sort -u)
[ "$(echo "$dates" | wc -l)" -eq 1 ] || fail "the zip's entries carry more than one date: $(echo $dates)"
stamps=$(for binary in "$release"/*.exe "$release"/*.dll; do
    x86_64-w64-mingw32-objdump -p "$binary" | sed -n 's/^Time\/Date[[:space:]]*\([A-Z]\)/\1/p'
done | sort -u)
[ "$(echo "$stamps" | wc -l)" -eq 1 ] || fail "the programs and DLLs carry more than one build time: $(echo $stamps | paste -sd';')"
stamp_seconds=$(TZ=UTC date -d "$stamps" +%s)
zip_seconds=$(TZ=UTC date -d "$(echo "$dates" | sed 's/^\(....\)\(..\)\(..\)\.\(..\)\(..\)\(..\)$/\1-\2-\3 \4:\5:\6/')" +%s)
[ $((zip_seconds - stamp_seconds)) -ge 0 ] && [ $((zip_seconds - stamp_seconds)) -le 1 ] ||
    fail "the zip's date ($dates) is not the programs' build time ($stamps)"

# Windows' own DLLs, as the programs and SDL import them; anything else must
# be in the zip.
windows_dlls="advapi32.dll gdi32.dll imm32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll opengl32.dll
setupapi.dll shell32.dll user32.dll version.dll winmm.dll"
shipped=$(cd "$release" && ls -- *.dll | tr '[:upper:]' '[:lower:]')
for binary in "$release"/*.exe "$release"/*.dll; do
    for dll in $(x86_64-w64-mingw32-objdump -p "$binary" | awk '/DLL Name:/ { print tolower($3) }'); do
        echo " $windows_dlls $shipped " | tr '\n' ' ' | grep -q " $dll " ||
            fail "${binary##*/} needs $dll, which is neither Windows' own nor in the zip"
    done
done
subsystem() { x86_64-w64-mingw32-objdump -p "$release/$1" | sed -n 's/^Subsystem[[:space:]]*[0-9a-f]*[[:space:]]*//p'; }
[ "$(subsystem glimmerfall.exe)" = "(Windows GUI)" ] || fail "glimmerfall.exe is $(subsystem glimmerfall.exe), not a window program"
for console in modrender.exe glimmerfall-capture.exe; do
    [ "$(subsystem $console)" = "(Windows CUI)" ] || fail "$console is $(subsystem $console), not a console program"
done

# ---- Wine -------------------------------------------------------------------------
# A prefix of the test's own, without the .NET and HTML engines Wine would
# offer to install.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
timeout 300 wineboot -i >"$work/wineboot.log" 2>&1 || { echo "FAIL: wineboot: $(tail -n 1 "$work/wineboot.log")" >&2; exit 1; }
timeout 60 wineserver -w

# ---- modrender.exe ----------------------------------------------------------------
module_path() {
    case "$1" in
    tavrel2) echo "$build/tavrel2.mod" ;;
    fast-song) echo "$build/tests/fast-song.mod" ;;
    *) echo "$build/real-modules/$1.mod" ;;
    esac
}
rendered=0
missing_real=0
while read -r module rate length sha bytes; do
    case "$module" in '#'* | '') continue ;; esac
    path=$(module_path "$module")
    if [ ! -f "$path" ]; then
        missing_real=1
        continue
    fi
    seconds=()
    [ "$length" = whole ] || seconds=(--seconds "${length%s}")
    out="$work/render.wav"
    rm -f "$out"
    (cd "$work" && timeout 120 wine "$release/modrender.exe" "$path" render.wav --rate "$rate" "${seconds[@]}" \
        >/dev/null 2>"$work/modrender.err")
    status=$?
    if [ "$sha" = refused ]; then
        [ "$status" -eq 1 ] && [ ! -e "$out" ] || fail "modrender.exe $module: took a module the Linux modrender refuses"
    else
        [ "$status" -eq 0 ] && [ "$(sha256sum <"$out" | cut -d' ' -f1) $(stat -c %s "$out")" = "$sha $bytes" ] ||
            fail "modrender.exe $module $rate $length: not the bytes of the Linux render ($(tail -n 1 "$work/modrender.err"))"
    fi
    rendered=$((rendered + 1))
done <"$here/../stream/modrender_renders.txt"
echo "modrender.exe: $rendered renders of the table checked$([ "$missing_real" -eq 0 ] || echo " (the real modules are not in $build/real-modules: only the project's songs)")" >&2

# As a stream to a pipe: standard output in binary, the header's length first.
"$build/modrender" "$build/tavrel2.mod" "$work/native-7s.wav" --seconds 7 2>/dev/null
(cd "$work" && timeout 120 wine "$release/modrender.exe" "$build/tavrel2.mod" - --seconds 7 2>/dev/null | cat >"$work/piped.wav")
cmp -s "$work/piped.wav" "$work/native-7s.wav" || fail "modrender.exe to a pipe: not the bytes of the Linux render"
# A failure is one line naming the file.
(cd "$work" && timeout 60 wine "$release/modrender.exe" no-such.mod out.wav >/dev/null 2>"$work/missing.err")
status=$?
[ "$status" -eq 1 ] && [ "$(wc -l <"$work/missing.err")" -eq 1 ] && grep -q 'no-such.mod' "$work/missing.err" ||
    fail "modrender.exe on a missing module: exit status $status, said: $(head -c 300 "$work/missing.err")"

# ---- glimmerfall-capture.exe ---------------------------------------------------------
# The positions the native capture tests hold (tests/capture/capture_fixture.sh).
positions=$(sed -n '/^positions=\$(echo/,/paste -sd,)$/p' "$here/../capture/capture_fixture.sh" |
    grep -o '[0-9][0-9 ]*[0-9]' | tr ' ' '\n' | sort -n | paste -sd,)
[ "$(echo "$positions" | tr ',' '\n' | wc -l)" -ge 20 ] || fail "capture_fixture.sh: its positions are not found"
(cd "$build" && timeout 600 ./glimmerfall-capture --song tests/fast-song.mod --png "$work/native-shots" \
    --at "$positions" >/dev/null 2>"$work/native-capture.err") ||
    fail "the native capture failed: $(tail -n 1 "$work/native-capture.err")"
mkdir -p "$work/capture/tests"
cp "$build/tests/fast-song.mod" "$work/capture/tests/"
(cd "$work/capture" && timeout 900 wine "$release/glimmerfall-capture.exe" --song tests/fast-song.mod --png shots \
    --at "$positions" >/dev/null 2>capture.err)
status=$?
if [ "$status" -ne 0 ]; then
    fail "glimmerfall-capture.exe --png: exit status $status: $(tail -n 1 "$work/capture/capture.err")"
else
    pictures=0
    differing=()
    for shot in "$work"/native-shots/*.png; do
        pictures=$((pictures + 1))
        cmp -s "$shot" "$work/capture/shots/${shot##*/}" || differing+=("${shot##*/}")
    done
    if [ "${#differing[@]}" -gt 0 ]; then
        fail "glimmerfall-capture.exe --png: ${#differing[@]} of $pictures pictures are not the native capture's:" \
            "$("$python" "$here/pixels_differ.py" "$work/native-shots" "$work/capture/shots" "${differing[@]}" 2>&1 | paste -sd';')"
    else
        echo "glimmerfall-capture.exe: $pictures pictures, the native capture's byte for byte (0 pixels differ)" >&2
    fi
fi
# Segments drawn by processes side by side: the same frames.
(cd "$build" && timeout 600 ./glimmerfall-capture --song tests/fast-song.mod --to 700 --jobs 1 \
    --frame-hashes "$work/native-hashes.txt" >/dev/null 2>"$work/native-hashes.err") ||
    fail "the native capture of --frame-hashes failed: $(tail -n 1 "$work/native-hashes.err")"
(cd "$work/capture" && timeout 900 wine "$release/glimmerfall-capture.exe" --song tests/fast-song.mod --to 700 \
    --jobs 3 --frame-hashes hashes.txt >/dev/null 2>jobs.err)
status=$?
[ "$status" -eq 0 ] && cmp -s "$work/capture/hashes.txt" "$work/native-hashes.txt" ||
    fail "glimmerfall-capture.exe --jobs 3: exit status $status, its --frame-hashes not the native capture's ($(tail -n 1 "$work/capture/jobs.err"))"
# No ffmpeg on Wine's PATH (a Linux ffmpeg is no Windows program): one line, status 1.
(cd "$work/capture" && timeout 300 wine "$release/glimmerfall-capture.exe" --song tests/fast-song.mod --to 100 \
    --video out.mp4 >/dev/null 2>video.err)
status=$?
[ "$status" -eq 1 ] && [ "$(grep -vc fixme "$work/capture/video.err")" -eq 1 ] && grep -q 'cannot run ffmpeg' "$work/capture/video.err" &&
    [ ! -e "$work/capture/out.mp4" ] ||
    fail "glimmerfall-capture.exe --video without ffmpeg: exit status $status, said: $(head -c 300 "$work/capture/video.err")"

# ---- glimmerfall.exe, to the song's end, heard --------------------------------------
if ! server_start pulseaudio "$work/server"; then
    echo "FAIL: PulseAudio cannot start here: $server_error" >&2
    exit 1
fi
export PULSE_SERVER="unix:$work/server/native"

check_seconds=20
"$build/modrender" "$build/tests/fast-song.mod" "$work/fast.wav" --seconds $((check_seconds + 10)) 2>/dev/null ||
    fail "modrender: cannot render the fast song"
mkdir -p "$work/fast"
cp -r "$release"/. "$work/fast/"
cp "$build/tests/fast-song.mod" "$work/fast/tavrel2.mod"

underruns() { grep -c "Implicit underrun of" "$work/server/server.log"; }

# The demo's own process (wine starts it as a child of its own): the one
# named glimmerfall.exe whose working folder is $1. Read with the shell's own
# read, not a program per process: on a busy machine with a thousand
# processes that took seconds.
demo_process() {
    local p name
    for p in /proc/[0-9]*; do
        read -r name 2>/dev/null <"$p/comm" || continue
        [ "$name" = glimmerfall.exe ] && [ "$(readlink "$p/cwd")" = "$1" ] && echo "${p#/proc/}"
    done
}

# As the native test runs the stream on a desktop's terms (real time for the
# sound, where root may grant it): every thread of the demo but its drawing
# (the main thread and the software rasteriser's) real-time, among them SDL's
# audio thread and Wine's audio timer; the drawing at the lowest priority.
# A normal user's demo keeps its priorities.
#
# Each thread gets its priority as soon as it exists, for the first
# `seconds`: the sound threads start within two seconds of the launch and the
# song two and a half seconds later, before the window has always shown.
# (Raised once the window showed, they ran at normal priority until after
# the song's start, and its first second starved in most playbacks on a busy
# machine.) A thread is classed on its second look, once it has its name.
raise_sound() {
    [ "$(id -u)" -eq 0 ] || return 0
    local folder=$1 seconds=$2 process="" server_cwd p name task id seen=" " named=" "
    # The prefix's wineserver too, which every thread of the demo waits on:
    # its folder is named by the prefix's device and inode.
    server_cwd="/server-$(printf '%x-%x' $(stat -c '%d %i' "$WINEPREFIX"))"
    local server_raised=0 end=$((SECONDS + seconds))
    while [ "$SECONDS" -lt "$end" ]; do
        if [ "$server_raised" -eq 0 ]; then
            for p in /proc/[0-9]*; do
                read -r name 2>/dev/null <"$p/comm" || continue
                [ "$name" = wineserver ] && [[ "$(readlink "$p/cwd")" == *"$server_cwd" ]] &&
                    chrt -r -p 5 "${p#/proc/}" >/dev/null 2>&1 && server_raised=1
            done
        fi
        [ -n "$process" ] && [ -d "/proc/$process" ] || process=$(demo_process "$folder")
        for task in ${process:+/proc/$process/task/*}; do
            id=${task##*/}
            [[ "$named" == *" $id "* ]] && continue
            if [[ "$seen" != *" $id "* ]]; then
                seen+="$id "
                continue
            fi
            named+="$id "
            read -r name 2>/dev/null <"$task/comm" || continue
            if [ "$id" = "$process" ] || [[ "$name" == llvmpipe* ]]; then
                renice -n 19 -p "$id" >/dev/null 2>&1
            else
                chrt -r -p 5 "$id" >/dev/null 2>&1
            fi
        done
        sleep 0.1
    done
}

# play: the fast song to its end, recorded to $work/heard.raw; 1 when the
# demo did not end by itself within the bound.
play() {
    rm -f "$work/heard.raw"
    timeout 300 parec --device=glimmer.monitor --format=s16le --rate=44100 --channels=1 --raw \
        --latency-msec=20 >"$work/heard.raw" 2>"$work/parec.err" &
    record_pid=$!
    (cd "$work/fast" && LP_NUM_THREADS=2 exec wine glimmerfall.exe w >out.txt 2>err.txt) &
    demo_pid=$!
    raise_sound "$work/fast" 15 &
    raise_pid=$!
    local window
    window=$(find_window 60 --name '^Glimmerfall by Brindlemoor$')
    if [ -z "$window" ]; then
        fail "no window captioned \"Glimmerfall by Brindlemoor\" within 60 s ($(grep -v fixme "$work/fast/err.txt" | tail -n 1))"
    else
        local size
        size=$(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
        [ "$size" = 640x480 ] || fail "the window is $size, not 640x480"
    fi
    # The fast song lasts about 24 s; start-up under Wine a few more.
    ended_within 120 "$demo_pid" || { fail "the demo did not end with its song within 120 s"; return 1; }
    wait "$demo_pid"
    local status=$?
    demo_pid=""
    [ "$status" -eq 0 ] || fail "the demo ended with exit status $status: $(grep -v fixme "$work/fast/err.txt" | tail -n 1)"
    # Windows' line end: the C runtime writes text as CR LF.
    [ "$(od -An -c "$work/fast/out.txt" | tr -d ' ')" = '\r\n' ] ||
        fail "the demo wrote $(od -An -c "$work/fast/out.txt" | head -c 100) to standard output, not one empty line"
    sleep 0.5
    kill -TERM "$record_pid" 2>/dev/null
    wait "$record_pid" 2>/dev/null
    record_pid=""
    wait "$raise_pid" 2>/dev/null
    raise_pid=""
}

# A machine busy enough can still starve a playback: it is tried again only
# when the server logged underruns, so a wrong sound still fails at once.
attempts=10
for attempt in $(seq "$attempts"); do
    before=$(underruns)
    play || break
    if "$python" "$here/exact_from_start.py" "$work/heard.raw" "$work/fast.wav" --seconds "$check_seconds"; then
        break
    fi
    starved=$(($(underruns) - before))
    if [ "$starved" -eq 0 ] || [ "$attempt" -eq "$attempts" ]; then
        fail "the demo's sound under Wine is not modrender's render from the first sample ($starved underruns)"
        break
    fi
    echo "attempt $attempt: the stream underran $starved times (a loaded machine); again" >&2
done

# ---- glimmerfall.exe from the unpacked folder, to Escape --------------------------------
(cd "$release" && exec wine glimmerfall.exe w >"$work/escape.out" 2>"$work/escape.err") &
demo_pid=$!
window=$(find_window 60 --name '^Glimmerfall by Brindlemoor$')
if [ -z "$window" ]; then
    fail "run from the unpacked zip: no window within 60 s ($(grep -v fixme "$work/escape.err" | tail -n 1))"
else
    sleep 2
    press_escape "$window" "$demo_pid" 30 || fail "run from the unpacked zip: the demo did not end on Escape"
    wait "$demo_pid"
    status=$?
    [ "$status" -eq 0 ] || fail "run from the unpacked zip: exit status $status after Escape"
fi
demo_pid=""

finish "the Windows release under Wine"
