#!/usr/bin/env bash
# Builds Kestrova with its tests and runs the whole suite headless; exits non-zero on a failure.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir="$source_dir/build-test"

bash "$source_dir/tools/packages.sh"
cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON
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

QT_QPA_PLATFORM=offscreen ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)"
