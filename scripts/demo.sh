#!/usr/bin/env bash
# The main job: builds the plug-in bundle and renders the built-in demo through it.
#   scripts/demo.sh            writes out/demo-dry.wav, out/demo-processed.wav and a picture of
#                              the plug-in's editor after the render, out/demo-editor.png
#   scripts/demo.sh ARGS...    passes ARGS to the render tool (see its --help) instead
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash scripts/setup.sh
bash scripts/fetch-vst3sdk.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZTV_WERROR=ON >/dev/null
cmake --build build -j2 --target ztv_vst3 ztv_render
if [ $# -eq 0 ]; then
    set -- --editor-png out/demo-editor.png
fi
build/tools/ztv_render --out-dir out "$@"
