#!/usr/bin/env bash
# Fuzzes the component's state reader and its parameter text (tests/fuzz/StateFuzzer.cpp) with
# libFuzzer: a clang build with AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/,
# seeded from tests/fuzz/corpus. New inputs it finds stay in build-fuzz/fuzz-corpus; an input that
# crashes or breaks a rule is saved in build-fuzz/fuzz-artifacts/ and the script fails.
#   scripts/fuzz.sh [SECONDS]      run for SECONDS (default 60)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
seconds=${1:-60}

bash scripts/setup.sh
bash scripts/fetch-vst3sdk.sh
build=build-fuzz
cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZTV_WERROR=ON -DZTV_FUZZ=ON \
    -DZTV_SANITIZE=fuzzer-no-link,address,undefined >/dev/null
cmake --build "$build" -j2 --target vst3_state_fuzzer
mkdir -p "$build/fuzz-corpus" "$build/fuzz-artifacts"
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$build/tests/vst3/fuzz/vst3_state_fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
    -dict=tests/fuzz/state.dict -artifact_prefix="$build/fuzz-artifacts/" \
    "$build/fuzz-corpus" tests/fuzz/corpus
