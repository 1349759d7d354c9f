#!/usr/bin/env bash
# Instructions per paint of the editor open in a host window under Xvfb (editor_cpu_host), counted
# by callgrind: the inclusive cost of the X11 backend's paint of a view (the editor's drawing, the
# copy into the view's frame and sending what changed), over the paints after the first ones.
#   bash scripts/count-editor-paint-instructions.sh [BUILD_DIR] [SECONDS]   (defaults: build, 8)
# At the opening scale (0.75) and at a HiDPI host's (1.5), with the meter moving, swinging and at
# rest, through shared memory and through the socket (ZTV_X11_NO_SHM=1).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-build}
seconds=${2:-8}
cd "$root"
. scripts/editor-host.sh
exe=$(build_editor_host "$build")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Instructions per call of X11Painter::paint in a callgrind file: its inclusive cost over the
# calls made to it.
per_paint() {
    local inclusive calls
    inclusive=$(callgrind_annotate --inclusive=yes "$1" 2>/dev/null |
        awk '/X11Painter::paint\(/ { gsub(",", "", $1); if ($1 + 0 > max) max = $1 + 0 }
             END { print max + 0 }')
    local id
    id=$(grep -m1 -oE '^c?fn=\([0-9]+\) .*X11Painter::paint\(' "$1" | grep -oE '\([0-9]+\)' | head -1)
    calls=$(awk -v id="$id" '
        /^cfn=/ { target = id != "" && ($0 == "cfn=" id || index($0, "cfn=" id " ") == 1) }
        /^calls=/ && target { split($0, f, /[= ]/); n += f[2]; target = 0 }
        END { print n + 0 }' "$1")
    awk -v i="$inclusive" -v c="$calls" 'BEGIN { if (c > 0) printf "%6.2f M  (%d paints)", i / c / 1e6, c; else printf "no paint" }'
}

count() {
    local scale=$1 meter=$2 upload=$3 log pid
    log="$tmp/log"
    env ${upload:+ZTV_X11_NO_SHM=1} ZTV_CPU_SCALE="$scale" ZTV_CPU_METER="$meter" \
        ZTV_CPU_SECONDS=$((seconds + 4)) \
        valgrind --tool=callgrind --callgrind-out-file="$tmp/out" "$exe" >"$log" 2>&1 &
    pid=$!
    await_editor_host "$log" "$pid" 1200 count-editor-paint-instructions
    sleep 4 # past the first paints
    callgrind_control -z "$pid" >/dev/null 2>&1
    wait "$pid" || { cat "$log" >&2; exit 1; }
    printf 'scale %-4s  meter %-8s  %-6s  %s\n' "$(awk -v s="$scale" 'BEGIN { print 0.75 * s }')" \
        "$meter" "${upload:-shm}" "$(per_paint "$tmp/out")"
    rm -f "$tmp"/out*
}

for scale in 1 2; do
    for meter in moving swinging rest; do
        for upload in "" socket; do
            count "$scale" "$meter" "$upload"
        done
    done
done
