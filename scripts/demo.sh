#!/usr/bin/env bash
# The main job: builds the plug-in bundle and renders the built-in demo through it.
#   scripts/demo.sh            writes out/demo-dry.wav and out/demo-processed.wav
#   scripts/demo.sh ARGS...    passes ARGS to the render tool (see its --help)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash scripts/setup.sh
bash scripts/fetch-vst3sdk.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZTV_WERROR=ON >/dev/null
cmake --build build -j2 --target ztv_vst3 ztv_render
build/tools/ztv_render --out-dir out "$@"
