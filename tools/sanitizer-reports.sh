#!/usr/bin/env bash
# Reads the files the sanitizers wrote during a run (log_path: one file a process) in the folder
# given, and exits 1 when any of them holds a report: an AddressSanitizer or LeakSanitizer
# "ERROR:", an UndefinedBehaviorSanitizer "runtime error:", or a sanitizer's own fatal error (the
# check it was making did not finish, so a leak could go unseen). Anything else they wrote is
# printed as a warning and fails nothing: LeakSanitizer's tracer, for one, says "Unable to get
# registers from thread N." when a thread ends while the leak check stops the world, and the
# check goes on without it.
#
#     bash tools/sanitizer-reports.sh FOLDER
set -euo pipefail

if (($# != 1)) || [[ ! -d "$1" ]]; then
    echo "usage: $0 FOLDER (the sanitizers' log_path folder)" >&2
    exit 2
fi

report='^==[0-9]+==ERROR: |: runtime error: |Sanitizer has encountered a fatal error|Sanitizer CHECK failed'
status=0
while IFS= read -r -d '' file; do
    # A file left empty holds nothing: tests kill child processes at random points, and one killed
    # as its runtime opened the file (its leak check at exit starting) leaves it so.
    [[ -s "$file" ]] || continue
    if grep -Eq -- "$report" "$file"; then
        echo "Sanitizer report in $file:" >&2
        status=1
    else
        echo "Sanitizer warning in $file (not a report):" >&2
    fi
    cat -- "$file" >&2
done < <(find "$1" -type f -print0 | sort -z)
exit "$status"
