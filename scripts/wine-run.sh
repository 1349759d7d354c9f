#!/usr/bin/env bash
# Runs a 64-bit Windows program under Wine, headless: CTest's cross-compiling emulator for the
# Windows build (cmake/WindowsBuild.cmake) and the way the scripts start the Windows tools.
#   scripts/wine-run.sh PROGRAM.exe [ARGS...]
#   scripts/wine-run.sh --init          only make the prefix and start its server
# The Wine prefix is .deps/windows/wine (or $ZTV_WINEPREFIX), made on first use (which takes a
# while: scripts/build-windows.sh makes it before anything runs under a time limit). Its server
# stays up for a minute after the last program, so that the many short runs of the tests do not
# each start one. Wine's own diagnostics are off, so the program's output is all there is.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || { echo "wine-run: $wine missing (package wine64)" >&2; exit 127; }

export WINEPREFIX=${ZTV_WINEPREFIX:-$root/.deps/windows/wine}
export WINEDEBUG=-all
# No Mono or Gecko installers when the prefix is made: nothing here is .NET or HTML.
export WINEDLLOVERRIDES="mscoree,mshtml="
# The X display of $ZTV_WINE_DISPLAY (the Windows job's Xvfb, for the tests that open windows),
# else none. Wine's desktop takes the display of the program that starts the server, so a server
# started for another display is ended first.
unset DISPLAY WAYLAND_DISPLAY
[ -n "${ZTV_WINE_DISPLAY:-}" ] && export DISPLAY=$ZTV_WINE_DISPLAY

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
# A server that stays up for a minute after the last program; one already running makes this call
# fail. Wine's background services start with the first program a new server sees and keep that
# program's standard output and error open for as long as they run, which would hold up whoever
# reads them (CTest's test discovery waits for the end of the output): a first program without
# output starts them.
(
    flock 9
    # (The server and Wine's services must not hold the lock.)
    # No window is left to a window manager: without one (Xvfb), Wine would wait two seconds for
    # it whenever a window it lets a manager handle is hidden or destroyed. Set once, by a server
    # of its own that ends normally, which is when the registry is saved.
    if [ ! -f "$WINEPREFIX/.unmanaged" ]; then
        /usr/lib/wine/wineserver -k >/dev/null 2>&1 9>&- || true
        /usr/lib/wine/wineserver -w 9>&-
        "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
            </dev/null >/dev/null 2>&1 9>&- &&
            /usr/lib/wine/wineserver -w 9>&- && touch "$WINEPREFIX/.unmanaged"
    fi
    if [ "$(cat "$WINEPREFIX/.display" 2>/dev/null)" != "${DISPLAY:-}" ]; then
        /usr/lib/wine/wineserver -k >/dev/null 2>&1 9>&- || true
        /usr/lib/wine/wineserver -w 9>&-
        printf '%s\n' "${DISPLAY:-}" >"$WINEPREFIX/.display"
    fi
    if /usr/lib/wine/wineserver -p60 </dev/null >/dev/null 2>&1 9>&-; then
        "$wine" wineboot </dev/null >/dev/null 2>&1 9>&- || true
    fi
) 9>"$WINEPREFIX.lock"
[ "${1:-}" = --init ] && exit 0
exec "$wine" "$@"
