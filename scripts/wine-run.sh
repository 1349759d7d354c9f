#!/usr/bin/env bash
# Runs a 64-bit Windows program under Wine, headless: CTest's cross-compiling emulator for the
# Windows build (cmake/WindowsBuild.cmake) and the way the scripts start the Windows tools.
#   scripts/wine-run.sh PROGRAM.exe [ARGS...]
# The Wine prefix is .deps/windows/wine (or $ZTV_WINEPREFIX), made on first use; Wine's own
# diagnostics are off, so the program's output is all there is.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || { echo "wine-run: $wine missing (package wine64)" >&2; exit 127; }

export WINEPREFIX=${ZTV_WINEPREFIX:-$root/.deps/windows/wine}
export WINEDEBUG=-all
# No Mono or Gecko installers when the prefix is made: nothing here is .NET or HTML.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Never a window: the programs run here draw nothing.
unset DISPLAY WAYLAND_DISPLAY

if [ ! -f "$WINEPREFIX/.ready" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        if [ ! -f "$WINEPREFIX/.ready" ]; then
            "$wine" wineboot --init >/dev/null 2>&1 || true
            /usr/lib/wine/wineserver -w
            [ -f "$WINEPREFIX/system.reg" ] || { echo "wine-run: cannot make $WINEPREFIX" >&2; exit 1; }
            touch "$WINEPREFIX/.ready"
        fi
    ) 9>"$WINEPREFIX.lock"
fi
exec "$wine" "$@"
