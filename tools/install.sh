#!/usr/bin/env bash
# Installs a built Kestrova for the user who runs it: the program and its manual into the program
# folder, and the desktop's menu entry, icon and AppStream description under ~/.local/share. A
# library already in the program folder (the database, its backup, the settings file, pictures)
# is left as it is.
#
#     bash tools/install.sh [BUILD_FOLDER]      (start.sh builds into build-release and runs this)
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
source "$source_dir/tools/places.sh"
build_dir=${1:-$source_dir/build-release}
made="$build_dir/desktop"

if [[ ! -x "$build_dir/Kestrova" || ! -f "$made/$desktop_id.desktop.in" ]]; then
    echo "There is no Kestrova built in $build_dir: bash tools/start.sh builds and installs it." >&2
    exit 1
fi
program="$program_dir/Kestrova"
# CMake reads a backslash in a path as a folder separator, and a desktop entry holds one line.
if [[ "$program_dir" == *\\* || "$program_dir" == *$'\n'* ]]; then
    echo "Kestrova cannot be installed into a folder whose name has a backslash or a line break: $program_dir" >&2
    exit 1
fi

cmake --install "$build_dir" --prefix "$program_dir"

# The picture shown for a course without one, in the image folder a new installation proposes.
# The settings file is the program's own: a first start shows the first-use window, which makes it.
mkdir -p "$program_dir/Data"
cp -n "$source_dir/resources/blank.jpg" "$program_dir/Data/blank.jpg"

# Escapes of a desktop entry's string values: a backslash is written twice.
entry_string() {
    local text=${1//\\/\\\\}
    printf '%s' "$text"
}
# The program as the one word of an Exec line: quoted, with the characters that stay special
# inside the quotes escaped, % doubled, and then escaped once more as a string value.
exec_word() {
    local word=$1
    word=${word//\\/\\\\}
    word=${word//\"/\\\"}
    word=${word//\`/\\\`}
    word=${word//\$/\\\$}
    word=${word//%/%%}
    printf '"%s"' "$(entry_string "$word")"
}

entry=$(<"$made/$desktop_id.desktop.in")
entry=${entry//@PROGRAM_PATH@/"$(entry_string "$program")"}
entry=${entry//@PROGRAM_COMMAND@/"$(exec_word "$program")"}
mkdir -p "$data_dir/applications"
# Written whole under another name first: a desktop reading the folder never sees half an entry.
printf '%s\n' "$entry" >"$data_dir/applications/.$desktop_id.desktop.new"
mv -f "$data_dir/applications/.$desktop_id.desktop.new" "$data_dir/applications/$desktop_id.desktop"

mkdir -p "$data_dir/icons" "$data_dir/metainfo"
cp -R "$made/icons/hicolor" "$data_dir/icons/"
cp "$made/$desktop_id.metainfo.xml" "$data_dir/metainfo/"
# Icon caches compare the theme folder's time with their own.
touch "$data_dir/icons/hicolor"
