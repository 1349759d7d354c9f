#!/usr/bin/env bash
# Builds everything and runs every test through CTest.
#   scripts/test.sh                 plain build in build/
#   scripts/test.sh --sanitize      AddressSanitizer + UndefinedBehaviorSanitizer in build-asan/
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

build=build
extra=()
ctest_args=()
case "${1:-}" in
    "") ;;
    --sanitize)
        build=build-asan
        extra=(-DZTV_SANITIZE=address,undefined)
        ctest_args=(-LE nosan)
        ;;
    *) echo "usage: $0 [--sanitize]" >&2; exit 2 ;;
esac

bash scripts/setup.sh
bash scripts/fetch-vst3sdk.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZTV_WERROR=ON "${extra[@]}" >/dev/null
cmake --build "$build" -j2
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j2 "${ctest_args[@]}"
