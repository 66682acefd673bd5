#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/) with clang under AddressSanitizer and UndefinedBehaviorSanitizer
# in build-fuzz/ and runs each for a bounded time, one after another, from its seed inputs in
# fuzz/corpus/<target>/. Exits non-zero when any target finds a crash, a sanitizer report, a leak,
# an input that takes over 2 seconds or over 512 MB: the report and the input itself (base64) go
# to the log, and the input is kept in build-fuzz/findings/.
#
#   tools/fuzz.sh [target...]        all targets when none is named
#   FUZZ_SECONDS=600 tools/fuzz.sh fuzz_tiff_pages
#
# Without FUZZ_SECONDS each target runs 30 seconds, or less where a slow build left too little of
# the six minutes the whole step is given.
set -euo pipefail

step_start=$SECONDS
step_seconds=345
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir="$source_dir/build-fuzz"

bash "$source_dir/tools/packages.sh"
cmake_options=(-DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=OFF -DKESTROVA_FUZZ=ON
               -DCMAKE_CXX_COMPILER=clang++-14)
if command -v ccache >/dev/null; then
    cmake_options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$source_dir" -B "$build_dir" "${cmake_options[@]}" >/dev/null
cmake --build "$build_dir" --target fuzz -j"$(nproc)"

if (($# > 0)); then
    targets=("$@")
else
    targets=()
    for seeds in "$source_dir"/fuzz/corpus/*/; do
        targets+=("$(basename "$seeds")")
    done
fi

findings="$build_dir/findings"
logs="$build_dir/fuzz-logs"
mkdir -p "$findings" "$logs"
# Files the targets write for the readers that take a file name go here, and go at the end: in
# memory where the system offers it, since the settings and the thumbnails are written safely,
# each write waiting for the disk.
scratch_parent=/dev/shm
[[ -d "$scratch_parent" && -w "$scratch_parent" ]] || scratch_parent=$build_dir
TMPDIR=$(mktemp -d "$scratch_parent/kestrova-fuzz-XXXXXX")
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
export LSAN_OPTIONS="suppressions=$source_dir/tools/leak-suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1
# Freed memory is held back from reuse to catch its use after freeing; the default 256 MB of it
# would take half of the 512 MB an input may use.
export ASAN_OPTIONS=quarantine_size_mb=64

# The seconds the next target runs, of those left to the step for the targets left.
seconds_for() {
    local targets_left=$1
    if [[ -n "${FUZZ_SECONDS:-}" ]]; then
        echo "$FUZZ_SECONDS"
        return
    fi
    local share=$(((step_seconds - (SECONDS - step_start)) / targets_left))
    ((share > 30)) && share=30
    ((share < 5)) && share=5
    echo "$share"
}

failed=()
for index in "${!targets[@]}"; do
    target=${targets[$index]}
    seconds=$(seconds_for $((${#targets[@]} - index)))
    # Inputs found to add coverage are kept between runs beside the build, not in the sources.
    kept="$build_dir/corpus/$target"
    mkdir -p "$kept"
    rm -f "$findings/$target-"*
    log="$logs/$target.log"
    echo "== $target: $seconds s"
    status=0
    "$build_dir/fuzz/$target" -max_total_time="$seconds" -timeout=2 -rss_limit_mb=512 -malloc_limit_mb=512 \
        -print_final_stats=1 -artifact_prefix="$findings/$target-" \
        "$kept" "$source_dir/fuzz/corpus/$target" >"$log" 2>&1 || status=$?
    # Its last count of coverage (cov: edges, ft: features, corp: inputs kept) and its figures.
    grep -E '^#[0-9]+[[:space:]].*cov:' "$log" | tail -n 1 || true
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)' "$log" || true
    if ((status != 0)); then
        failed+=("$target")
        echo "!! $target failed (exit $status); its report:"
        grep -v -E '^#[0-9]+ +(NEW|REDUCE|pulse|INITED)' "$log" | tail -n 80
        for input in "$findings/$target-"*; do
            [[ -f "$input" ]] || continue
            echo "!! the input, $(stat -c %s "$input") bytes, kept as $input, in base64:"
            base64 "$input" | head -c 65536
            echo
        done
    fi
done

if ((${#failed[@]} > 0)); then
    echo "Fuzzing found faults in: ${failed[*]}" >&2
    exit 1
fi
echo "Fuzzing found nothing in ${#targets[@]} targets."
