#!/usr/bin/env bash
# Makes the package (scripts/package.sh) and installs it as a user would, on a clean Debian root:
# apt resolves its dependencies from the archive, every library of both bundles finds its own,
# lv2ls lists both plug-ins, and removing it leaves nothing under /usr/lib/vst3 or /usr/lib/lv2.
#   scripts/package-check.sh [build-dir]   (default: build)
# The root (debootstrap's minbase with lilv-utils, which gives lv2ls) is kept as a tarball under
# .deps/debootstrap/, one per suite and architecture, and unpacked afresh for every run.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
build=${1:-build}
suite=bookworm
arch=$(dpkg --print-architecture)
cache=$root/.deps/debootstrap
base=$cache/$suite-$arch.tar.gz
start=$(date +%s)

die() {
    echo "package-check: $*" >&2
    exit 1
}

[ "$(id -u)" -eq 0 ] || die "debootstrap and chroot need root"
bash scripts/package.sh "$build"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$root/out/zel-torvex_${version}_$arch.deb
[ -f "$deb" ] || die "no $deb"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ ! -f "$base" ]; then
    echo "package-check: making a clean $suite root (once; kept in $base)"
    debootstrap --variant=minbase --arch="$arch" --include=lilv-utils "$suite" "$work/new" \
        >"$work/debootstrap.log" 2>&1 || {
        tail -20 "$work/debootstrap.log" >&2
        die "debootstrap failed"
    }
    chroot "$work/new" apt-get clean
    mkdir -p "$cache"
    tar -C "$work/new" -czf "$base.tmp" . && mv "$base.tmp" "$base"
    rm -rf "$work/new"
fi
system=$work/root
mkdir "$system"
tar -C "$system" -xzf "$base"
cp /etc/resolv.conf "$system/etc/resolv.conf"
cp "$deb" "$system/tmp/"
in_root() {
    DEBIAN_FRONTEND=noninteractive chroot "$system" "$@"
}
[ -z "$(find "$system/usr/lib/vst3" "$system/usr/lib/lv2" -mindepth 1 2>/dev/null)" ] ||
    die "the clean root already has plug-ins"

in_root apt-get update -qq
in_root apt-get install -y -qq --no-install-recommends "/tmp/$(basename "$deb")" >"$work/install.log" 2>&1 || {
    tail -20 "$work/install.log" >&2
    die "the package does not install"
}
missing=$(in_root sh -c 'find /usr/lib/vst3 /usr/lib/lv2 -name "*.so" -exec ldd {} + | grep "not found"' || true)
[ -z "$missing" ] || die "libraries the package does not bring: $missing"
listed=$(in_root lv2ls)
for uri in urn:zelvane-audio:torvex:stereo urn:zelvane-audio:torvex:mono; do
    grep -qx "$uri" <<<"$listed" || die "lv2ls does not list $uri: $listed"
done
echo "package-check: installed; lv2ls lists $(tr '\n' ' ' <<<"$listed")"

in_root apt-get remove -y -qq zel-torvex >"$work/remove.log" 2>&1 || {
    tail -20 "$work/remove.log" >&2
    die "the package does not remove"
}
left=$(find "$system/usr/lib/vst3" "$system/usr/lib/lv2" "$system/usr/share/doc/zel-torvex" \
    2>/dev/null || true)
[ -z "$left" ] || die "left after removal: $left"
! in_root dpkg-query -W -f='${Status}\n' zel-torvex 2>/dev/null | grep -q 'installed$' ||
    die "dpkg still has zel-torvex installed"
echo "package-check: removed; nothing left under /usr/lib/vst3 or /usr/lib/lv2" \
    "($(($(date +%s) - start)) s in all)"
