#!/usr/bin/env bash
# Times the stereo LV2 plug-in beside the dynamics plug-ins Debian packages, in one run, at
# their defaults, on the same signal and block size. Not part of CI: it installs those
# plug-ins (x42-plugins, lsp-plugins-lv2, zam-plugins, ardour-lv2-plugins) if missing.
#   bash scripts/lv2-bench.sh [BUILD_DIR] [BLOCK] [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-build}
block=${2:-512}
seconds=${3:-30}
cd "$root"

others=(x42-plugins lsp-plugins-lv2 zam-plugins ardour-lv2-plugins)
missing=()
for pkg in "${others[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
if ((${#missing[@]})); then
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "lv2-bench: installing ${missing[*]}" >&2
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
fi

bash scripts/setup.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target ztv_lv2 ztv_lv2_bench >/dev/null
LV2_PATH="$root/$build/LV2:/usr/lib/lv2" "$build/tools/ztv_lv2_bench" -b "$block" -s "$seconds" \
    urn:zelvane-audio:torvex:stereo \
    'http://gareus.org/oss/lv2/dpl#stereo' \
    http://lsp-plug.in/plugins/lv2/limiter_stereo \
    http://lsp-plug.in/plugins/lv2/compressor_stereo \
    urn:zamaudio:ZamCompX2 \
    urn:zamaudio:ZaMaximX2 \
    'urn:ardour:a-comp#stereo'
