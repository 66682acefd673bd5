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
# The settings file is the program's own: a first start shows the first-use window, which makes it.
mkdir -p "$program_dir/Data"
cp -n "$source_dir/resources/blank.jpg" "$program_dir/Data/blank.jpg"

exec "$program_dir/Kestrova"
