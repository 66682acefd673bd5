#!/usr/bin/env bash
# Builds Kestrova with its tests and runs the whole suite headless; exits non-zero on a failure.
# With --sanitize it builds in its own folder under AddressSanitizer and UndefinedBehaviorSanitizer
# (leak detection on) and also fails when any process of the run reported anything.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir="$source_dir/build-test"
cmake_options=(-DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON)
if [[ "${1:-}" == "--sanitize" ]]; then
    build_dir="$source_dir/build-sanitize"
    cmake_options+=(-DKESTROVA_SANITIZE=ON)
fi

bash "$source_dir/tools/packages.sh"
cmake -S "$source_dir" -B "$build_dir" "${cmake_options[@]}"
cmake --build "$build_dir" -j"$(nproc)"

if [[ "${1:-}" != "--sanitize" ]]; then
    QT_QPA_PLATFORM=offscreen ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)"
    exit 0
fi

# Reports go to files as well as failing their process, so that one from a child process or
# from a test that still exits 0 is not missed.
report_dir="$build_dir/sanitizer-reports"
rm -rf "$report_dir" && mkdir -p "$report_dir"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:log_path=$report_dir/asan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$report_dir/ubsan"
export LSAN_OPTIONS="suppressions=$source_dir/tools/leak-suppressions.txt:print_suppressions=0"
status=0
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)" || status=$?
if compgen -G "$report_dir/*" >/dev/null; then
    echo "Sanitizer reports:" >&2
    cat "$report_dir"/* >&2
    status=1
fi
exit "$status"
