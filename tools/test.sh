#!/usr/bin/env bash
# Builds Kestrova with its tests and runs the whole suite headless; exits non-zero on a failure.
# With --sanitize it builds in its own folder under AddressSanitizer and UndefinedBehaviorSanitizer
# (leak detection on) and also fails when any process of the run reported a memory error, a leak or
# undefined behaviour (tools/sanitizer-reports.sh tells those from the runtimes' warnings).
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

# The printing tests print for real through a CUPS queue on the PDF printer (cups-pdf), added
# here and removed at the end. The scheduler is started when it is not running, and stopped
# again at the end if it was started here. Where it cannot be started, those tests say so and
# are skipped.
cups_queue=KestrovaTestPDF
cups_output=/var/spool/cups-pdf/kestrova-tests
cups_started=
cups_queue_added=
clean_up_cups() {
    if [[ -n "$cups_queue_added" ]]; then
        lpadmin -x "$cups_queue" 2>/dev/null || true
        rm -f "/etc/cups/cups-pdf-$cups_queue.conf"
        rmdir "$cups_output" 2>/dev/null || true
    fi
    if [[ -n "$cups_started" ]]; then
        kill "$cups_started" 2>/dev/null || true
    fi
}
trap clean_up_cups EXIT
if ! lpstat -r 2>/dev/null | grep -q "is running"; then
    if command -v cupsd >/dev/null && cupsd 2>/dev/null; then
        for _ in $(seq 50); do
            lpstat -r 2>/dev/null | grep -q "is running" && break
            sleep 0.1
        done
        cups_started=$(cat /run/cups/cupsd.pid 2>/dev/null || pgrep -o -x cupsd || true)
    fi
fi
if lpstat -r 2>/dev/null | grep -q "is running"; then
    # The queue's own cups-pdf settings name the folder its PDFs go to.
    if { mkdir -p "$cups_output" && chmod 1777 "$cups_output" &&
         printf 'Out %s\nLabel 0\nTitlePref 1\n' "$cups_output" >"/etc/cups/cups-pdf-$cups_queue.conf" &&
         lpadmin -p "$cups_queue" -E -v "cups-pdf:/$cups_queue" -m lsb/usr/cups-pdf/CUPS-PDF_noopt.ppd; } 2>/dev/null
    then
        cups_queue_added=yes
    else
        echo "Cannot add the CUPS queue $cups_queue (this needs root): the tests that print through it are skipped." >&2
    fi
else
    echo "cupsd is not running and cannot be started here: the tests that print through CUPS are skipped." >&2
fi

if [[ "${1:-}" != "--sanitize" ]]; then
    QT_QPA_PLATFORM=offscreen ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)"
    exit 0
fi

# Reports go to files as well as failing their process, so that one from a child process or
# from a test that still exits 0 is not missed.
report_dir="$build_dir/sanitizer-reports"
rm -rf "$report_dir" && mkdir -p "$report_dir"
# GCC 12's runtime intercepts __tls_get_addr and takes a thread's dynamic TLS block that happens to
# start 16 bytes into a page for an old glibc's header; the leak check at exit then reads through
# that "header" and its tracer dies with "Tracer caught signal 11" after every test has passed
# (seen at the exit of the video tests, whose GStreamer threads have such blocks). The leak check
# stays: glibc allocates those blocks with malloc, so they are still found through the thread's
# own TLS and scanned as any reachable memory is.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0:log_path=$report_dir/asan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$report_dir/ubsan"
export LSAN_OPTIONS="suppressions=$source_dir/tools/leak-suppressions.txt:print_suppressions=0"
status=0
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)" || status=$?
bash "$source_dir/tools/sanitizer-reports.sh" "$report_dir" || status=1
exit "$status"
