#!/usr/bin/env bash
# Renders the four meshes in the three looks and puts them on one sheet:
#   tools/meshgen/contact-sheet.sh BUILD_FOLDER OUTPUT.png
# Rows: kuutio, pallo, piikit, ratas. Columns: lit fill, cartoon (on flash
# grey), wireframe. Needs ImageMagick's montage; runs its own X server.
set -euo pipefail
build=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
meshes=(kuutio pallo piikit ratas)
files=()
for m in "${meshes[@]}"; do files+=("$build/$m.dump"); done
"$here/../../tests/with-display.sh" "$build/meshshot" "$shots" "${files[@]}"
tiles=()
for m in "${meshes[@]}"; do
    for look in fill outline lines; do tiles+=("$shots/$m-$look.png"); done
done
montage "${tiles[@]}" -tile 3x4 -geometry 320x240+2+2 -background '#404040' "$out"
