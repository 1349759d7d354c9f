#!/usr/bin/env bash
# Instructions per stereo frame of processStereo, counted by callgrind, for every scenario.
#   scripts/count-dsp-instructions.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
tool=$build/tests/dsp/dsp_frame_cost
[ -x "$tool" ] || { echo "build $tool first (cmake --build $build)" >&2; exit 1; }
frames=51200
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf '%-11s %-7s %s\n' scenario type instructions/frame
for type in double float; do
    for scenario in defaults lofi-on module-off bypass; do
        valgrind --tool=callgrind --callgrind-out-file="$tmp/out" \
            --toggle-collect='trv::Processor::processStereo*' "$tool" "$scenario" "$type" "$frames" \
            >/dev/null 2>&1
        total=$(callgrind_annotate "$tmp/out" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}')
        awk -v t="$total" -v f="$frames" -v s="$scenario" -v y="$type" 'BEGIN { printf "%-11s %-7s %.1f\n", s, y, t / f }'
    done
done
