#!/usr/bin/env bash
# Where the whole editor host process (editor_cpu_host under Xvfb) spends its instructions, counted
# by callgrind over a span of wall-clock seconds once the panel shows: instructions per second,
# split into painting (the editor's drawing, the copy into the view's frame, sending changed rows),
# X event handling, the run loop and its timers, the audio thread and the rest, then the functions with
# the largest inclusive cost on the run loop's thread.
#   bash scripts/profile-editor-host.sh [BUILD_DIR] [SECONDS] [METER...]
#   (defaults: build, 10, moving swinging rest; KEEP_DIR=dir keeps the callgrind files)
# Under callgrind the process runs far slower than natively, so the timer may fire less often
# than it would: the per-paint and per-tick figures carry over, the rates per second do not.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-build}
seconds=${2:-10}
shift $(($# > 2 ? 2 : $#))
meters=("$@")
((${#meters[@]})) || meters=(moving swinging rest)
cd "$root"
. scripts/editor-host.sh
exe=$(build_editor_host "$build")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Inclusive cost and calls of the function whose name matches a pattern, in an annotated tree.
# The tree lists each function once with a "*", its callers above it and its callees below.
inclusive_of() {
    awk -v p="$2" '$0 ~ /^ *[0-9,]+ .*\*  / && $0 ~ p { gsub(",", "", $1); print $1; exit }' "$1"
}
calls_of() {
    awk -v p="$2" '
        $0 ~ /^ *[0-9,]+ .*%\)  < / { pending[++n] = $0; next }
        $0 ~ /^ *[0-9,]+ .*\*  / && $0 ~ p {
            for (i = 1; i <= n; ++i) if (match(pending[i], /\(([0-9,]+)x\)/)) {
                c = substr(pending[i], RSTART + 1, RLENGTH - 3); gsub(",", "", c); sum += c }
            found = 1
        }
        $0 !~ /^ *[0-9,]+ .*%\)  < / { n = 0 }
        found { print sum + 0; exit }
        END { if (!found) print 0 }' "$1"
}

profile() {
    local meter=$1 log pid t0 t1 out
    out="$tmp/$meter"
    mkdir -p "$out"
    log="$out/log"
    ZTV_CPU_METER=$meter ZTV_CPU_SECONDS=$((seconds + 8)) \
        valgrind --tool=callgrind --separate-threads=yes --callgrind-out-file="$out/cg.%p" \
        "$exe" >"$log" 2>&1 &
    pid=$!
    await_editor_host "$log" "$pid" 1200 profile-editor-host
    sleep 3 # past the first paints
    callgrind_control -z "$pid" >/dev/null 2>&1
    t0=$(date +%s.%N)
    sleep "$seconds"
    callgrind_control -d "$pid" >/dev/null 2>&1
    t1=$(date +%s.%N)
    wait "$pid" || { cat "$log" >&2; exit 1; }
    report "$meter" "$out" "$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')"
    if [[ -n ${KEEP_DIR:-} ]]; then
        mkdir -p "$KEEP_DIR/$meter"
        cp "$out"/cg.* "$KEEP_DIR/$meter/"
    fi
}

# The figures of one span: METER DIR WALL_SECONDS.
report() {
    local meter=$1 out=$2 wall=$3 main tree total mainTotal
    # The dump taken at the end of the span: one file per thread, the run loop's thread first.
    main=$(ls "$out"/cg.*.1-01)
    total=$(cat "$out"/cg.*.1-* | awk '/^summary:/ { s += $2 } END { print s + 0 }')
    mainTotal=$(awk '/^summary:/ { print $2 }' "$main")
    tree="$out/tree"
    callgrind_annotate --inclusive=yes --threshold=100 --tree=caller "$main" 2>/dev/null >"$tree"

    local paint paints draw copy send ticks events
    paint=$(inclusive_of "$tree" 'X11Painter::paint\\(zel::platform::View const')
    paints=$(calls_of "$tree" 'X11Painter::paint\\(zel::platform::View const')
    draw=$(inclusive_of "$tree" 'trv::editor::Editor::paint\\(')
    copy=$(inclusive_of "$tree" 'zel::platform::drawBitmap\\(')
    send=$(inclusive_of "$tree" 'X11BackBuffer::send\\(')
    ticks=$(calls_of "$tree" 'X11Backend::tick\\(')
    events=$(inclusive_of "$tree" 'X11Backend::dispatchEvents\\(')
    awk -v m="$meter" -v w="$wall" -v t="$total" -v mt="$mainTotal" -v p="${paint:-0}" \
        -v n="$paints" -v d="${draw:-0}" -v c="${copy:-0}" -v s="${send:-0}" \
        -v nk="$ticks" -v e="${events:-0}" 'BEGIN {
        pct = t > 0 ? 100 / t : 0
        printf "meter %s: %.1f M instructions in %.1f s of wall time (%.1f M/s under callgrind), %d paints, %d ticks\n",
            m, t / 1e6, w, t / 1e6 / w, n, nk
        printf "  %-44s %10s %7s %10s\n", "part", "M instr", "share", "per paint"
        row("paint: editor drawing", d - c)
        row("paint: copy into the view frame", c)
        row("paint: sending changed rows", s)
        row("paint: rest of the X11 paint", p - d - s)
        row("X event handling", e)
        row("run loop and timers (no paint, no events)", mt - p - e)
        row("audio thread and others", t - mt)
    }
    function row(name, v) {
        printf "  %-44s %10.2f %6.2f%% %10.3f\n", name, v / 1e6, v * pct, (n > 0 ? v / n / 1e6 : 0) }'
    echo "  top inclusive on the run loop's thread (below the run loop):"
    callgrind_annotate --inclusive=yes "$main" 2>/dev/null |
        awk '/^ *[0-9,]+ \( *[0-9.]+%\)  / && !/PROGRAM TOTALS|testing::|main|libc_start|ld-linux|TestBody|runUntil|onTimer|_Function_handler|std_function.h|0x0000/ && ++shown <= 15' | sed -E 's#^( *[0-9,]+ \( *[0-9.]+%\))  [^:]*:#\1  #; s# \[/[^]]*\]$##; s#\(([^()]|\([^()]*\))*\)$##' |
        cut -c1-120
    echo "  the editor's drawing by what it draws (M instructions per paint, calls per paint):"
    callgrind_annotate --inclusive=yes --tree=calling "$main" 2>/dev/null |
        awk -v n="$paints" '
            !done && /\*  .*trv::editor::Editor::paint\(/ { f = 1; next }
            f && !/^ *[0-9,]+ .*%\)  > / { f = 0; done = 1 } # read on: a closed pipe fails the script
            f { v = $1; gsub(",", "", v); c = 0
                if (match($0, /\(([0-9,]+)x\)/)) { c = substr($0, RSTART + 1, RLENGTH - 3); gsub(",", "", c) }
                name = $0; sub(/^.*%\)  >   /, "", name); sub(/^[^:]*:/, "", name)
                sub(/\(anonymous namespace\)::/, "", name); sub(/\(.*$/, "", name)
                if (++shown <= 14) printf "    %8.3f  %5.1f  %s\n", v / n / 1e6, c / n, name }'
}

for meter in "${meters[@]}"; do
    profile "$meter"
done
