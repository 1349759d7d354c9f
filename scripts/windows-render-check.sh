#!/usr/bin/env bash
# Checks the Windows render tool under Wine against the Linux one, on the demo and a table of
# settings:
#   - at --precision 32 every sample has the same bits;
#   - at --precision 64 no sample differs by more than 1e-12 (the largest difference is printed);
#   - states (bare record and .vstpreset) written with the same settings are the same bytes, and a
#     state written by either build renders the same in the other;
#   - Windows paths: a drive-letter path with backslashes and a non-ASCII name, an existing file
#     and the input itself replaced, a missing folder refused with one line;
#   - the editor's picture (--editor-png) at scales 1 and 2 is the same file from both tools;
#   - standard input: a file redirected in renders as by name, and one cut short is refused.
#   scripts/windows-render-check.sh [LINUX_BUILD [WINDOWS_BUILD]]   (default: build build-win)
# The Linux tools it needs are built in LINUX_BUILD when missing.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
linux_build=${1:-build}
windows_build=${2:-build-win}
bound=1e-12

if [ ! -f "$linux_build/CMakeCache.txt" ]; then
    bash scripts/setup.sh
    cmake -S . -B "$linux_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZTV_WERROR=ON >/dev/null
fi
cmake --build "$linux_build" -j2 --target ztv_render ztv_audio_compare >/dev/null
linux_tool=$linux_build/tools/ztv_render
compare=$linux_build/tools/ztv_audio_compare
windows_tool=$windows_build/tools/ztv_render.exe
[ -f "$windows_tool" ] || { echo "windows-render-check: $windows_tool missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "windows-render-check: FAILED: $*" >&2
    failures=$((failures + 1))
}

linux() { "$linux_tool" "$@" >/dev/null; }
windows() { scripts/wine-run.sh "$windows_tool" "$@" >/dev/null; }

# The input: the demo's dry signal as the Linux tool makes it. Each tool computes its built-in
# demo with its C library's sin and exp, which differ in the last bits between the builds, so both
# render this one file.
mkdir -p "$work/demo"
linux --format double --out-dir "$work/demo" --precision 32
input=$work/demo/demo-dry.wav

# One row a setting: every stage of the signal path, and block sizes.
settings=(
    ""
    "--set Gain=36 --set Slay=0"
    "--set LoFi=on --set Body=-10"
    "--set 4=0 --block 64"
    "--set Mix=50% --set 6=-12dB"
    "--set Bypass=1"
    "--set Gain=9 --set Slay=40% --set LoFi=on --set Mix=80% --block 1000"
)
largest=0
for precision in 32 64; do
    for i in "${!settings[@]}"; do
        # By ID where the title has a space: 4 is Module On, 6 Input Gain.
        read -r -a row <<<"${settings[$i]}"
        out="$work/p$precision-$i"
        linux --precision "$precision" --format double -o "$out-linux.wav" "${row[@]}" "$input"
        windows --precision "$precision" --format double -o "$out-windows.wav" "${row[@]}" "$input"
        limit=0
        [ "$precision" = 64 ] && limit=$bound
        if ! difference=$("$compare" "$out-linux.wav" "$out-windows.wav" "$limit"); then
            fail "--precision $precision ${settings[$i]}: difference $difference"
        fi
        echo "precision $precision, settings '${settings[$i]}': $difference"
        if [ "$difference" != identical ]; then
            largest=$(awk -v a="$largest" -v b="$difference" 'BEGIN { print (b + 0 > a + 0) ? b : a }')
        fi
    done
done
echo "largest difference at --precision 64: $largest (bound $bound)"

# Each tool's own demo, whose dry signals differ through the C libraries: processed within the
# bound at 64 bits, the same bits at 32 (the difference vanishes in the rounding to 32 bits).
for precision in 32 64; do
    linux --precision "$precision" --format double --out-dir "$work/own-linux-$precision"
    windows --precision "$precision" --format double --out-dir "$work/own-windows-$precision"
    limit=0
    [ "$precision" = 64 ] && limit=$bound
    difference=$("$compare" "$work/own-linux-$precision/demo-processed.wav" \
        "$work/own-windows-$precision/demo-processed.wav" "$limit") ||
        fail "each tool's own demo, --precision $precision: difference $difference"
    echo "each tool's own demo, precision $precision: $difference"
done
dry=$("$compare" "$work/own-linux-64/demo-dry.wav" "$work/own-windows-64/demo-dry.wav" 1) || true
echo "each tool's own demo: the dry signals differ by $dry"

# States: the same bytes from both builds, and a state from either build renders the same in both.
set_state=(--set Gain=30 --set Mix=70% --set LoFi=on --set "Input Gain=-3")
for name in song.state song.vstpreset; do
    linux --precision 32 -o "$work/s-linux.wav" "${set_state[@]}" --state-out "$work/linux-$name" "$input"
    windows --precision 32 -o "$work/s-windows.wav" "${set_state[@]}" --state-out "$work/windows-$name" "$input"
    cmp -s "$work/linux-$name" "$work/windows-$name" || fail "$name differs between the builds"
    linux --precision 32 -o "$work/linux-own.wav" --state-in "$work/linux-$name" "$input"
    linux --precision 32 -o "$work/linux-other.wav" --state-in "$work/windows-$name" "$input"
    windows --precision 32 -o "$work/windows-other.wav" --state-in "$work/linux-$name" "$input"
    "$compare" "$work/linux-own.wav" "$work/linux-other.wav" >/dev/null ||
        fail "Linux renders the Windows $name differently from its own"
    "$compare" "$work/linux-own.wav" "$work/windows-other.wav" >/dev/null ||
        fail "Windows renders the Linux $name differently from Linux"
done
echo "states: the same bytes from both builds, each rendered the same by the other"

# Windows paths through Wine's Z: drive (the root of the Linux file system).
wine_path() { echo "Z:${1//\//\\}"; }
named="$work/Prüfung ünd Café – 音.wav"
windows --precision 32 -o "$(wine_path "$named")" "$(wine_path "$input")"
[ -f "$named" ] || fail "no output under a non-ASCII name given as a drive-letter path"
"$compare" "$named" "$named" >/dev/null 2>&1 || fail "the non-ASCII output is no audio file"
printf 'previous' >"$work/existing.wav"
windows --precision 32 -o "$(wine_path "$work/existing.wav")" "$input"
[ "$(head -c 4 "$work/existing.wav")" = RIFF ] || fail "an existing file was not replaced"
cp "$input" "$work/same.wav"
windows --precision 32 -o "$work/same.wav" "$work/same.wav"
"$compare" "$work/same.wav" "$work/p32-0-linux.wav" >/dev/null || fail "-o naming the input"
# Standard input: a file redirected in is read and checked as the file by name is.
# Wine gives no name for an inherited standard input, which is then refused as unchecked.
if output=$(scripts/wine-run.sh "$windows_tool" --precision 32 -o "$work/stdin.wav" - <"$input" 2>&1); then
    "$compare" "$work/stdin.wav" "$work/p32-0-linux.wav" >/dev/null || fail "a file on standard input"
elif [[ "$output" != *"its length cannot be checked; name the file instead"* ]]; then
    fail "a file on standard input: '$output'"
fi
head -c $(($(stat -c %s "$input") / 2)) "$input" >"$work/cut.wav"
if output=$(scripts/wine-run.sh "$windows_tool" -o "$work/from-cut.wav" - <"$work/cut.wav" 2>&1); then
    fail "a cut file on standard input was rendered"
elif [[ "$output" != *"cut short"* && "$output" != *"its length cannot be checked"* ]]; then
    fail "a cut file on standard input: '$output'"
fi
[ ! -e "$work/from-cut.wav" ] || fail "a cut file on standard input left an output"
[ -z "$(find "$work" -maxdepth 1 -name '.ztv_render-*')" ] || fail "temporary files were left"
expect_error() {
    local message=$1
    shift
    local output
    if output=$(scripts/wine-run.sh "$windows_tool" "$@" 2>&1); then
        fail "succeeded: $*"
    elif [ "$(printf '%s\n' "$output" | wc -l)" != 1 ] || [[ "$output" != "ztv_render: "*"$message"* ]]; then
        fail "$*: '$output' (wanted one line with '$message')"
    fi
}
expect_error "cannot write" -o "$(wine_path "$work/missing/out.wav")"
# The editor's picture after the same render (the meter's reading included): the same drawing
# code, fonts and libraries draw the same pixels, and the same libpng and zlib write them as the
# same bytes.
for scale in 1 2; do
    linux --precision 32 -o "$work/editor-linux.wav" --editor-scale "$scale" \
        --editor-png "$work/editor-linux.png" "$input"
    windows --precision 32 -o "$(wine_path "$work/editor-windows.wav")" --editor-scale "$scale" \
        --editor-png "$(wine_path "$work/ÿ editor.png")" "$(wine_path "$input")" ||
        fail "--editor-png at scale $scale failed"
    cmp -s "$work/editor-linux.png" "$work/ÿ editor.png" ||
        fail "the editor's picture at scale $scale differs between the builds"
done
echo "the editor's picture: the same file from both builds at scales 1 and 2"
printf 'previous' >"$work/kept.wav"
expect_error "the effect does not read" -o "$(wine_path "$work/kept.wav")" --set Gain=loud
[ "$(cat "$work/kept.wav")" = previous ] || fail "a refused run changed an existing file"
echo "Windows paths: drive letters, backslashes, non-ASCII names, replacement, standard input and errors"

if ((failures > 0)); then
    echo "windows-render-check: $failures check(s) failed" >&2
    exit 1
fi
echo "windows-render-check: all passed"
