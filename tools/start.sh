#!/usr/bin/env bash
# Builds Kestrova, installs it into its program folder ($HOME/Kestrova) and starts it there.
# The program folder holds the user's database, settings and pictures: rebuilding or deleting
# the build tree never touches it.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir="$source_dir/build-release"
program_dir="$HOME/Kestrova"

bash "$source_dir/tools/packages.sh"
cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build "$build_dir" -j"$(nproc)" --target Kestrova
cmake --install "$build_dir" --prefix "$program_dir"

# The picture shown for a course without one, in the image folder a new installation proposes.
mkdir -p "$program_dir/Data"
cp -n "$source_dir/resources/blank.jpg" "$program_dir/Data/blank.jpg"

# A first installation gets settings that name its folders: the program folder, then the image
# and course file folders under it; the other lines stay empty until the user sets them.
if [[ ! -e "$program_dir/Kestrova.cfg" ]]; then
    printf '%s\r\n' "$program_dir" "$program_dir/Data" "$program_dir/Data" "" "" "" "" "" "" "" "" \
        > "$program_dir/Kestrova.cfg"
fi

exec "$program_dir/Kestrova"
