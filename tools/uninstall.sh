#!/usr/bin/env bash
# Removes Kestrova for the user who runs it: the program and its manual from the program folder,
# and the desktop's menu entry, icon and AppStream description. The library is never removed: the
# database, its backup, the settings file and the picture folders stay, and this says where they
# are. Installing again (bash tools/start.sh) takes them up as they are.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
source "$source_dir/tools/places.sh"
shopt -s nullglob

settings_file="$program_dir/Kestrova.cfg"

# The folder on line N of the settings file, read as Kestrova reads a value: blanks before it
# skipped, up to the closing double quote when it begins with one, otherwise up to a comma.
# A folder named without its path is in the program folder.
setting_folder() {
    [[ -f "$settings_file" ]] || return 0
    local value
    value=$(sed -n "${1}p" "$settings_file" | tr -d '\r')
    value=${value#"${value%%[![:blank:]]*}"}
    if [[ "$value" == \"* ]]; then
        value=${value#\"}
        value=${value%%\"*}
    else
        value=${value%%,*}
    fi
    [[ -n "$value" ]] || return 0
    [[ "$value" == /* ]] || value="$program_dir/$value"
    printf '%s' "$value"
}
image_folder=$(setting_folder 2)
course_file_folder=$(setting_folder 3)

same_folder() {
    [[ -n "$1" && -n "$2" && "$(realpath -m -- "$1")" == "$(realpath -m -- "$2")" ]]
}
# Whether the folder a setting names ($1) is the folder $2 or inside it.
within() {
    [[ -n "$1" && "$(realpath -m -- "$1")/" == "$(realpath -m -- "$2")/"* ]]
}

# What the installer put in place. The manual's folder stays only if the settings keep pictures
# or course files in it.
rm -f "$program_dir/Kestrova" "$program_dir/kestrova-jet-reader" "$program_dir/kestrova-pdf-reader"
if within "$image_folder" "$program_dir/manual" || within "$course_file_folder" "$program_dir/manual"; then
    echo "The manual's folder $program_dir/manual is kept: the settings keep your files in it." >&2
else
    rm -rf "$program_dir/manual"
fi
rm -f "$data_dir/applications/$desktop_id.desktop"
rm -f "$data_dir/metainfo/$desktop_id.metainfo.xml"
for icon in "$data_dir"/icons/hicolor/*/apps/"$desktop_id".{png,svg}; do
    rm -f "$icon"
    # The size's folders go too when nothing else is left in them.
    rmdir "$(dirname "$icon")" "$(dirname "$(dirname "$icon")")" 2>/dev/null || true
done

# The fallback picture the installer puts in Data belongs to the library when the settings keep
# pictures or course files there; otherwise it goes, and Data with it when nothing else is in it.
data="$program_dir/Data"
if ! same_folder "$data" "$image_folder" && ! same_folder "$data" "$course_file_folder" &&
    cmp -s "$data/blank.jpg" "$source_dir/resources/blank.jpg"; then
    rm -f "$data/blank.jpg"
    rmdir "$data" 2>/dev/null || true
fi
rmdir "$program_dir" 2>/dev/null || true

echo "Kestrova is removed: the program, its manual, its menu entry, its icon and its description."
kept=()
for file in Courses1.mdb Courses1_bak.mdb Kestrova.cfg; do
    if [[ -e "$program_dir/$file" ]]; then kept+=("$program_dir/$file"); fi
done
for folder in "$image_folder" "$course_file_folder"; do
    if [[ -n "$folder" && -d "$folder" ]]; then kept+=("$folder/"); fi
done
if ((${#kept[@]} == 0)); then
    echo "There was no library of courses to keep."
    exit 0
fi
echo "Your library is kept where it is:"
printf '  %s\n' "${kept[@]}" | awk '!seen[$0]++'
echo "Installing Kestrova again (bash tools/start.sh) takes it up as it is."
