#!/usr/bin/env bash
# The install tree: `cmake --install` of a build into a scratch prefix (not
# the one the build was configured for, so the programs must find their data
# from where they are), then the installed programs run from a folder that
# holds none of the data files. Run it under tests/with-display.sh.
#   install_test.sh CASE BUILD_DIR
# CASE: programs | lookup | pages. Every run is bounded.
set -u
case_name=$1
build=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../test-lib.sh
. "$here/../test-lib.sh"

scratch_folder install
prefix=$scratch/prefix
home=$scratch/home
mkdir -p "$home"
# Under the loosest umask: the tree's modes must come from the install itself.
if ! (umask 000 && "${CMAKE:-cmake}" --install "$build" --prefix "$prefix") >"$scratch/install.log" 2>&1; then
    echo "FAIL: cmake --install: $(tail -n 3 "$scratch/install.log")" >&2
    exit 1
fi

# The program's own lines on standard error (SDL and the system add theirs).
our_lines() { grep -E '^glimmerfall(-capture)?:' "$1"; }

case "$case_name" in
programs)
    # Exactly these files, and nothing of the build's tests or generators.
    expected="bin/glimmerfall
bin/glimmerfall-capture
bin/modrender
share/applications/glimmerfall.desktop
share/doc/glimmerfall/changelog.gz
share/doc/glimmerfall/copyright
share/glimmerfall/kuutio.dump
share/glimmerfall/pallo.dump
share/glimmerfall/piikit.dump
share/glimmerfall/ratas.dump
share/glimmerfall/tavrel2.mod
share/icons/hicolor/128x128/apps/glimmerfall.png
share/icons/hicolor/16x16/apps/glimmerfall.png
share/icons/hicolor/256x256/apps/glimmerfall.png
share/icons/hicolor/32x32/apps/glimmerfall.png
share/icons/hicolor/48x48/apps/glimmerfall.png
share/icons/hicolor/64x64/apps/glimmerfall.png
share/man/man1/glimmerfall-capture.1.gz
share/man/man1/modrender.1.gz
share/man/man6/glimmerfall.6.gz"
    got=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
    [ "$got" = "$expected" ] || fail "installed files differ: $(diff <(echo "$expected") <(echo "$got") | grep '^[<>]' | paste -sd' ')"
    # Installed under umask 000: folders 755, programs 755, the rest 644.
    modes=$(cd "$prefix" && find . -mindepth 1 \( -type d -a ! -perm 755 \) -o \( -type f -path './bin/*' -a ! -perm 755 \) \
        -o \( -type f ! -path './bin/*' -a ! -perm 644 \) | LC_ALL=C sort | head -n 5 | paste -sd' ')
    [ -z "$modes" ] || fail "installed under umask 000, these have other modes than 755 (folders, programs) or 644: $modes"

    # The demo from the home folder: all five files come from the data
    # folder, so it plays without a word of its own until Escape.
    (cd "$home" && SDL_AUDIODRIVER=dummy exec "$prefix/bin/glimmerfall" w >out.txt 2>err.txt) &
    pid=$!
    window=$(find_window 60 --onlyvisible --name '^Glimmerfall by Brindlemoor$')
    if [ -z "$window" ]; then
        fail "no window from the installed demo: $(our_lines "$home/err.txt")"
    else
        sleep 1
        kill -0 "$pid" 2>/dev/null || fail "the installed demo ended by itself within a second"
        press_escape "$window" "$pid" 30 || fail "the installed demo still runs 30 s after Escape"
    fi
    wait "$pid"
    status=$?
    pid=""
    [ "$status" -eq 0 ] || fail "the installed demo exited with $status"
    [ -z "$(our_lines "$home/err.txt")" ] || fail "messages from the installed demo: $(our_lines "$home/err.txt")"

    # modrender on the installed song: two seconds of 16-bit samples, and
    # the same bytes as the build's own render of its song.
    (cd "$home" && timeout 60 "$prefix/bin/modrender" "$prefix/share/glimmerfall/tavrel2.mod" song.wav --seconds 2 2>/dev/null) ||
        fail "the installed modrender failed on the installed song"
    (cd "$scratch" && timeout 60 "$build/modrender" "$build/tavrel2.mod" build-song.wav --seconds 2 2>/dev/null)
    [ "$(stat -c %s "$home/song.wav" 2>/dev/null)" = $((44 + 2 * 2 * 44100)) ] ||
        fail "song.wav is $(stat -c %s "$home/song.wav" 2>/dev/null) bytes, not 2 s of 44100 Hz 16-bit"
    cmp -s "$home/song.wav" "$scratch/build-song.wav" || fail "the installed song renders other samples than the build's"
    ;;
lookup)
    # A file of the user's own wins over the installed one: a song with an
    # unknown type tag in the working directory is refused by its bare name.
    mkdir -p "$home/own-song"
    head -c 3000 /dev/zero | tr '\0' 'x' >"$home/own-song/tavrel2.mod"
    (cd "$home/own-song" && SDL_AUDIODRIVER=dummy timeout 60 "$prefix/bin/glimmerfall" w >out.txt 2>err.txt)
    status=$?
    [ "$status" -eq 1 ] || fail "with its own broken tavrel2.mod the demo exited with $status"
    [[ "$(our_lines "$home/own-song/err.txt")" =~ ^glimmerfall:\ tavrel2\.mod:\ not\ a\ module\ it\ can\ play:\ .+$ ]] ||
        fail "own tavrel2.mod: $(our_lines "$home/own-song/err.txt")"

    # The capture finds the files the same way: the user's broken mesh is
    # named by its bare name, the other three meshes and the song come from
    # the data folder, and the picture is made.
    mkdir -p "$home/own-mesh"
    head -c 10 "$prefix/share/glimmerfall/kuutio.dump" >"$home/own-mesh/kuutio.dump"
    (cd "$home/own-mesh" && timeout 300 "$prefix/bin/glimmerfall-capture" --png shots --at 0 >out.txt 2>err.txt)
    status=$?
    [ "$status" -eq 0 ] || fail "the installed capture exited with $status: $(our_lines "$home/own-mesh/err.txt")"
    [[ "$(our_lines "$home/own-mesh/err.txt" | paste -sd'#')" =~ ^glimmerfall-capture:\ kuutio\.dump:\ missing\ or\ refused\;\ going\ on\ without\ it#glimmerfall-capture:\ [0-9]+\ frames?\ in\ .+$ ]] ||
        fail "capture with its own kuutio.dump: $(our_lines "$home/own-mesh/err.txt" | paste -sd'#')"
    [ -s "$home/own-mesh/shots/0.png" ] || fail "the installed capture made no shots/0.png"

    # The tree moved elsewhere still finds its data; a file in neither
    # place is named with both places it was looked for.
    mv "$prefix" "$scratch/moved"
    rm "$scratch/moved/share/glimmerfall/tavrel2.mod"
    (cd "$home" && SDL_AUDIODRIVER=dummy timeout 60 "$scratch/moved/bin/glimmerfall" w >out.txt 2>err.txt)
    status=$?
    [ "$status" -eq 1 ] || fail "with no song anywhere the demo exited with $status"
    want="glimmerfall: cannot open tavrel2.mod: No such file or directory (looked in the working directory and $scratch/moved/share/glimmerfall)"
    [ "$(our_lines "$home/err.txt")" = "$want" ] || fail "no song anywhere: '$(our_lines "$home/err.txt")', expected '$want'"
    mv "$scratch/moved" "$prefix"
    ;;
pages)
    # The manual pages as installed (compressed), as lintian reads them.
    for page in "$prefix"/share/man/man1/*.1.gz "$prefix"/share/man/man6/*.6.gz; do
        warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
        name=$(basename "$page" | sed 's/\.[0-9]\.gz$//')
        man -l "$page" 2>/dev/null | grep -q "^NAME" || fail "$(basename "$page") shows no NAME section"
        [ -x "$prefix/bin/$name" ] || fail "$(basename "$page") names no installed program"
    done
    # One version everywhere: each program's --version, its page's header and
    # the package's changelog say the same.
    version=$(zcat "$prefix/share/doc/glimmerfall/changelog.gz" | sed -n '1s/^glimmerfall (\([^)]*\)).*/\1/p')
    [ -n "$version" ] || fail "the changelog's first entry names no version"
    for page in "$prefix"/share/man/man1/*.1.gz "$prefix"/share/man/man6/*.6.gz; do
        name=$(basename "$page" | sed 's/\.[0-9]\.gz$//')
        said=$(timeout 60 "$prefix/bin/$name" --version 2>&1)
        [ "$said" = "$name (Glimmerfall) $version" ] || fail "$name --version says '$said', the changelog $version"
        zcat "$page" | head -n 1 | grep -qF "\"Glimmerfall $version\"" ||
            fail "$(basename "$page"): the header names another version than $version: $(zcat "$page" | head -n 1)"
    done
    desktop=$prefix/share/applications/glimmerfall.desktop
    out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
    [ -z "$out" ] || fail "desktop-file-validate: $out"
    # Every command the menu runs is an installed program.
    for program in $(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop" | sort -u); do
        [ -x "$prefix/bin/$program" ] || fail "the desktop entry runs $program, which is not installed"
    done
    # The icon at every size of the theme: a PNG of that size with a
    # picture in it (many colours), on a shape with see-through corners.
    for size in 16 32 48 64 128 256; do
        icon=$prefix/share/icons/hicolor/${size}x${size}/apps/glimmerfall.png
        ffmpeg -loglevel error -i "$icon" -f rawvideo -pix_fmt rgba - 2>/dev/null | python3 -c '
import sys
size = int(sys.argv[1])
pixels = sys.stdin.buffer.read()
assert len(pixels) == size * size * 4, len(pixels)
assert pixels[3] == 0, "the top left corner is not see-through"
colours = {pixels[i:i + 3] for i in range(0, len(pixels), 4) if pixels[i + 3] == 255}
assert len(colours) >= 16, len(colours)
' "$size" || fail "the ${size} x ${size} icon is not a ${size} x ${size} picture with see-through corners"
    done
    ;;
*)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac

finish "$case_name"
