#!/usr/bin/env bash
# Builds the Windows plug-in on Debian bookworm, cross-compiled with mingw-w64, in build-win/:
#   build-win/VST3/ZelTorVex.vst3/Contents/x86_64-win/ZelTorVex.vst3
#   build-win/VST3/ZelTorVex.vst3/Contents/Resources/moduleinfo.json
# Installs the cross compiler and Wine when missing (scripts/packages-windows.txt), fetches the VST3
# SDK, cross-builds the libraries the Windows targets need (scripts/build-windows-deps.sh) and
# builds every Windows target, tests included. Extra arguments go to `cmake --build`
# (e.g. --target ztv_vst3).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
build=build-win

bash scripts/setup.sh scripts/packages-windows.txt
bash scripts/fetch-vst3sdk.sh
prefixes=$(bash scripts/build-windows-deps.sh)
# A library rebuilt into a new prefix: what CMake found in the old one (pkg-config's answers among
# it) is forgotten.
if [ -f "$build/CMakeCache.txt" ] &&
    ! grep -qxF "ZTV_WINDOWS_PREFIX:UNINITIALIZED=$prefixes" "$build/CMakeCache.txt"; then
    rm -f "$build/CMakeCache.txt"
fi
cmake --no-warn-unused-cli -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/Windows-x86_64-mingw.cmake \
    -DZTV_WINDOWS_PREFIX="$prefixes" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZTV_WERROR=ON >/dev/null
# The Wine prefix before the build runs a program under it (the module info).
scripts/wine-run.sh --init
cmake --build "$build" -j2 "$@"
