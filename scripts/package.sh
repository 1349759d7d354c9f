#!/usr/bin/env bash
# Makes, from a build, what a Linux user installs:
#   out/zel-torvex_<version>_<arch>.deb           the VST3 bundle in /usr/lib/vst3, the LV2 bundle
#                                                 in /usr/lib/lv2
#   out/ZelTorVex-<version>-linux-<machine>.tar.gz  both bundles and INSTALL.txt (~/.vst3, ~/.lv2)
# Both hold the bundles stripped. The package's dependencies are computed by dpkg-shlibdeps, its
# faces are links into fonts-inter, and lintian checks it: an error fails the script.
#   scripts/package.sh [build-dir]   (default: build; configured if needed, the bundles rebuilt)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
build=${1:-build}
out=$root/out
debian=$root/packaging/debian

die() {
    echo "package: $*" >&2
    exit 1
}

bash scripts/setup.sh
bash scripts/fetch-vst3sdk.sh
[ -f "$build/CMakeCache.txt" ] ||
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZTV_WERROR=ON >/dev/null
grep -q '^ZTV_SANITIZE:STRING=$' "$build/CMakeCache.txt" ||
    die "$build is a sanitizer build; package a plain one"
cmake --build "$build" -j2 --target ztv_vst3 ztv_lv2 ztv_lv2_ui ztv_lv2_turtle_files >/dev/null

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
logged=$(dpkg-parsechangelog -l "$debian/changelog" -S Version)
[ "$version" = "$logged" ] ||
    die "the build is version $version, packaging/debian/changelog's last entry $logged"
arch=$(dpkg --print-architecture)
machine=$(uname -m)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The bundles as installed under /usr, stripped as dh_strip does.
tree=$work/tree
DESTDIR=$tree cmake --install "$build" --prefix /usr >/dev/null
[ -d "$tree/usr/lib/vst3/ZelTorVex.vst3" ] && [ -d "$tree/usr/lib/lv2/ZelTorVex.lv2" ] ||
    die "cmake --install did not give both bundles"
mapfile -t libraries < <(find "$tree" -name '*.so' -type f | sort)
for library in "${libraries[@]}"; do
    strip --remove-section=.comment --remove-section=.note --strip-unneeded "$library"
    chmod 0644 "$library"
done

# The tarball: the bundles with their own copies of the faces and the faces' license.
name=ZelTorVex-$version-linux-$machine
mkdir -p "$work/$name" "$out"
cp -a "$tree/usr/lib/vst3/ZelTorVex.vst3" "$tree/usr/lib/lv2/ZelTorVex.lv2" "$work/$name/"
cp /usr/share/doc/fonts-inter/copyright "$work/$name/LICENSE-Inter.txt"
cat >"$work/$name/INSTALL.txt" <<EOF
Zel TorVex $version for Linux ($machine): the VST3 and the LV2 plug-ins.

For your user alone, copy each bundle into the folder hosts read in your home:

    mkdir -p ~/.vst3 ~/.lv2
    cp -r ZelTorVex.vst3 ~/.vst3/
    cp -r ZelTorVex.lv2 ~/.lv2/

For every user of the computer, copy them to /usr/local/lib/vst3/ and /usr/local/lib/lv2/
(as root). Then let the host scan its plug-ins again. To remove the plug-ins, delete the two
folders.

The editor needs Cairo, HarfBuzz, FreeType and the X11 (xcb) libraries, which every Linux desktop
has. On Debian or Ubuntu, the package zel-torvex installs the same bundles with what they need.
EOF
tarball=$out/$name.tar.gz
epoch=$(git log -1 --format=%ct 2>/dev/null || date +%s)
tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$epoch" -C "$work" -cf - "$name" |
    gzip -9n >"$tarball"

# The package: the faces are links into fonts-inter rather than copies of its files.
pkg=$work/zel-torvex
mkdir -p "$pkg/DEBIAN" "$pkg/usr/share/doc/zel-torvex"
cp -a "$tree/usr" "$pkg/"
while IFS= read -r face; do
    installed=/usr/share/fonts/opentype/inter/$(basename "$face")
    cmp -s "$face" "$installed" || die "$face is not the one fonts-inter installs"
    at=/${face#"$pkg"/}
    ln -sfn "$(realpath -m --relative-to="$(dirname "$at")" "$installed")" "$face"
done < <(find "$pkg/usr/lib" -name '*.otf' -type f)
install -m 0644 "$debian/copyright" "$pkg/usr/share/doc/zel-torvex/copyright"
gzip -9n <"$debian/changelog" >"$pkg/usr/share/doc/zel-torvex/changelog.gz"
chmod 0644 "$pkg/usr/share/doc/zel-torvex/changelog.gz"

# dpkg-shlibdeps reads debian/control of the folder it runs in.
mkdir -p "$work/source/debian"
printf 'Source: zel-torvex\n\nPackage: zel-torvex\nArchitecture: any\n' >"$work/source/debian/control"
mapfile -t packaged < <(find "$pkg/usr/lib" -name '*.so' -type f | sort)
shlibs=$(cd "$work/source" && dpkg-shlibdeps -O "${packaged[@]/#/-e}" | sed -n 's/^shlibs:Depends=//p')
[ -n "$shlibs" ] || die "dpkg-shlibdeps gave no dependencies"
size=$(du -sk --apparent-size "$pkg/usr" | cut -f1)
cat >"$pkg/DEBIAN/control" <<EOF
Package: zel-torvex
Version: $version
Architecture: $arch
Maintainer: ZELVANE AUDIO <packages@zelvane-audio.invalid>
Installed-Size: $size
Depends: $shlibs, fonts-inter
Section: sound
Priority: optional
Description: character dynamics effect, VST3 and LV2 plug-ins
 Zel TorVex is a limiter with a fixed -30 dB threshold whose detector is
 biased by Slay, followed by drive, a low-shelf Body, a soft saturator, a
 switchable lo-fi band filter and a dry/wet mix, with its own editor.
 .
 This package installs the VST3 plug-in in /usr/lib/vst3 and the LV2
 plug-ins (stereo and mono) in /usr/lib/lv2.
EOF
find "$pkg" -type d -exec chmod 0755 {} +
(cd "$pkg" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$pkg/DEBIAN/md5sums"
deb=$out/zel-torvex_${version}_$arch.deb
dpkg-deb --root-owner-group -Zxz --build "$pkg" "$deb" >/dev/null

echo "package: $deb ($(stat -c %s "$deb") bytes, installed $size KiB)"
echo "package: $tarball ($(stat -c %s "$tarball") bytes)"
echo "package: lintian:"
lintian --fail-on error --display-info "$deb" | sed 's/^/  /' || die "lintian found errors"
echo "package: lintian found no error"
