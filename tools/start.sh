#!/usr/bin/env bash
# Builds Kestrova, installs it for the user who runs it (tools/install.sh: the program folder
# $HOME/Kestrova, and Kestrova's entry in the desktop's menu) and starts it.
# The program folder holds the user's database, settings and pictures: rebuilding or deleting
# the build tree never touches it.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
source "$source_dir/tools/places.sh"
build_dir="$source_dir/build-release"

bash "$source_dir/tools/packages.sh"
cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build "$build_dir" -j"$(nproc)" --target Kestrova
bash "$source_dir/tools/install.sh" "$build_dir"

exec "$program_dir/Kestrova"
