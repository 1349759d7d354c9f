#!/usr/bin/env bash
# Builds everything and runs every test through CTest.
#   scripts/test.sh                 plain build in build/
#   scripts/test.sh --sanitize      AddressSanitizer + UndefinedBehaviorSanitizer in build-asan/
#   scripts/test.sh --tsan          ThreadSanitizer in build-tsan/: only the targets of `tsan_tests`
#                                   are built and only the tests labelled tsan run
#   scripts/test.sh --windows       the Windows build, cross-built in build-win/
#                                   (scripts/build-windows.sh), its tests run under Wine, and its
#                                   render tool checked against the Linux one
#                                   (scripts/windows-render-check.sh)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

build=build
extra=()
targets=()
ctest_args=()
case "${1:-}" in
    "") ;;
    --sanitize)
        build=build-asan
        extra=(-DZTV_SANITIZE=address,undefined)
        ctest_args=(-LE nosan)
        ;;
    --tsan)
        build=build-tsan
        extra=(-DZTV_SANITIZE=thread)
        targets=(--target tsan_tests)
        ctest_args=(-L tsan)
        ;;
    --windows)
        bash scripts/build-windows.sh
        # The tests that open windows need an X display for Wine: a private Xvfb for the job, large
        # enough for the panel at twice its size.
        display_fd=$(mktemp)
        Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$display_fd" \
            >/dev/null 2>&1 &
        xvfb=$!
        trap 'kill "$xvfb" 2>/dev/null; rm -f "$display_fd"' EXIT
        for _ in $(seq 100); do [ -s "$display_fd" ] && break; sleep 0.1; done
        [ -s "$display_fd" ] || { echo "test.sh: Xvfb did not start" >&2; exit 1; }
        export ZTV_WINE_DISPLAY=":$(head -n1 "$display_fd")"
        scripts/wine-run.sh --init
        ctest --test-dir build-win --output-on-failure -j2
        kill "$xvfb"
        rm -f "$display_fd"
        trap - EXIT
        unset ZTV_WINE_DISPLAY
        # The render tool against the Linux one (built in build/ when missing).
        exec bash scripts/windows-render-check.sh build build-win
        ;;
    *) echo "usage: $0 [--sanitize | --tsan | --windows]" >&2; exit 2 ;;
esac

bash scripts/setup.sh
bash scripts/fetch-vst3sdk.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZTV_WERROR=ON "${extra[@]}" >/dev/null
cmake --build "$build" -j2 "${targets[@]}"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
ctest --test-dir "$build" --output-on-failure -j2 "${ctest_args[@]}"
