#!/usr/bin/env bash
# Peak resident memory and speed of the render tool on long stereo 96 kHz 16-bit files, made here
# from noise and deleted afterwards. Streaming keeps the peak the same whatever the length.
#   scripts/measure-render-memory.sh [BUILD_DIR] [MINUTES...]    (default: build, 1 and 30)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-build}
shift || true
minutes=("$@")
[ ${#minutes[@]} -gt 0 ] || minutes=(1 30)
tool="$root/$build/tools/ztv_render"
[ -x "$tool" ] || { echo "no $tool: build the ztv_render target first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (Debian package: time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))"; \
         printf "\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 24 & 255)))"; }
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))"; }

# A canonical 44-byte WAV header, then noise: 2 channels, 96000 Hz, 16 bits.
make_input() {
    local path=$1 frames=$(($2 * 60 * 96000))
    local bytes=$((frames * 4))
    {
        printf RIFF; le32 $((36 + bytes)); printf WAVEfmt\ ; le32 16
        le16 1; le16 2; le32 96000; le32 $((96000 * 4)); le16 4; le16 16
        printf data; le32 "$bytes"
        head -c "$bytes" /dev/urandom
    } >"$path"
}

printf '%8s  %12s  %10s  %s\n' minutes "peak RSS" "wall" "tool's own line"
for m in "${minutes[@]}"; do
    make_input "$work/in.wav" "$m"
    /usr/bin/time -v -o "$work/time.txt" "$tool" "$work/in.wav" -o "$work/out.wav" >"$work/run.txt"
    rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time.txt")
    printf '%8s  %9s kB  %10s  %s\n' "$m" "$rss" "$wall" "$(tail -n 1 "$work/run.txt")"
    rm -f "$work/in.wav" "$work/out.wav"
done
