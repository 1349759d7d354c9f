#!/usr/bin/env bash
# Fetches the VST3 SDK from Debian's archive into .deps/vst3sdk (gitignored).
#
# Bookworm has no VST3 SDK; unstable carries it split over two packages:
#   libvst3sdk-dev            the headers (its prebuilt libraries are not used)
#   juce-modules-source-data  the SDK's own .cpp sources of the same version
# Both are downloaded with a private apt configuration (own sources file, lists and cache under
# .deps/apt), so the machine's apt sources are never changed. The archive address comes from the
# machine's configured Debian source. Both copies must report the same kVstVersionString; the
# headers and the needed sources are then merged into one tree, .deps/vst3sdk/sdk, because the
# .cpp files include their neighbours by relative name.
#
# A no-op when the merged tree is already there.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
deps="$root/.deps"
dest="$deps/vst3sdk"
stamp="$dest/.complete"

[ -f "$stamp" ] && exit 0

die() {
    echo "fetch-vst3sdk: $*" >&2
    exit 1
}

. "$root/scripts/debian-apt.sh"

command -v dpkg >/dev/null || die "dpkg is required"

work="$deps/vst3sdk.tmp"
rm -rf "$work"
mkdir -p "$work/debs"
debian_private_apt "$deps/apt" "deb unstable main"
apt_opts=("${debian_apt_opts[@]}")

echo "fetch-vst3sdk: downloading libvst3sdk-dev and juce-modules-source-data" >&2
apt-get "${apt_opts[@]}" -qq update >/dev/null || die "apt-get update of the private unstable source failed"
(cd "$work/debs" && apt-get "${apt_opts[@]}" -qq download libvst3sdk-dev juce-modules-source-data) ||
    die "apt-get download failed"

shopt -s nullglob
headers_deb=("$work"/debs/libvst3sdk-dev_*.deb)
sources_deb=("$work"/debs/juce-modules-source-data_*.deb)
((${#headers_deb[@]} == 1 && ${#sources_deb[@]} == 1)) || die "expected one .deb of each package"
dpkg -x "${headers_deb[0]}" "$work/headers"
dpkg -x "${sources_deb[0]}" "$work/sources"

headers="$work/headers/usr/include/vst3sdk"
sources="$work/sources/usr/share/juce/modules/juce_audio_processors_headless/format_types/VST3_SDK"
[ -d "$headers" ] || die "libvst3sdk-dev has no usr/include/vst3sdk"
[ -d "$sources" ] || die "juce-modules-source-data has no VST3_SDK folder"

version_of() {
    sed -n 's/^#define kVstVersionString[[:space:]]*"\(.*\)".*/\1/p' "$1/pluginterfaces/vst/vsttypes.h"
}
v_headers=$(version_of "$headers")
v_sources=$(version_of "$sources")
[ -n "$v_headers" ] || die "no kVstVersionString in libvst3sdk-dev"
[ "$v_headers" = "$v_sources" ] ||
    die "SDK versions differ: libvst3sdk-dev has '$v_headers', juce-modules-source-data has '$v_sources'"

# One merged tree: every header of libvst3sdk-dev, plus the .cpp units of the other package (their
# headers are the same files and are not copied twice).
sdk="$work/sdk"
mkdir -p "$sdk"
cp -a "$headers/." "$sdk/"
(cd "$sources" && find . -name '*.cpp' -print0) | while IFS= read -r -d '' unit; do
    mkdir -p "$sdk/$(dirname "$unit")"
    cp "$sources/$unit" "$sdk/$unit"
done

rm -rf "$dest"
mkdir -p "$dest"
mv "$sdk" "$dest/sdk"
echo "$v_headers" >"$dest/version"
rm -rf "$work"
touch "$stamp"
echo "fetch-vst3sdk: $v_headers in $dest/sdk" >&2
