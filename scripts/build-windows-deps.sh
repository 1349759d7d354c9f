#!/usr/bin/env bash
# Cross-builds the libraries the Windows targets link, each into a prefix of its own under
# .deps/windows/ named after its Debian version, so a new version builds beside the old one and
# an existing prefix is reused as it is:
#   googletest-VERSION   from /usr/src/googletest (Debian's googletest package)
#   libsndfile-VERSION   bookworm's source package, fetched with a private apt configuration
#                        (deb-src); built without external codecs (WAV, AIFF, ... but no FLAC,
#                        Ogg, Opus or MP3)
# Prints the prefixes, separated by ';', for CMake's ZTV_WINDOWS_PREFIX.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
deps="$root/.deps/windows"
toolchain="$root/cmake/Windows-x86_64-mingw.cmake"

die() {
    echo "build-windows-deps: $*" >&2
    exit 1
}
. "$root/scripts/debian-apt.sh"

mkdir -p "$deps"
prefixes=()

# cmake_build NAME SOURCE PREFIX [OPTIONS...]: a static Release build installed into PREFIX,
# which appears only once complete.
cmake_build() {
    local name=$1 source=$2 prefix=$3
    shift 3
    local work="$deps/$name.build"
    rm -rf "$work" "$prefix.tmp"
    echo "build-windows-deps: building $name" >&2
    cmake -S "$source" -B "$work" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >"$work.log" 2>&1 ||
        die "configuring $name failed (see $work.log)"
    cmake --build "$work" -j2 >>"$work.log" 2>&1 || die "building $name failed (see $work.log)"
    cmake --install "$work" >>"$work.log" 2>&1 || die "installing $name failed (see $work.log)"
    rm -rf "$work" "$work.log"
}

# GoogleTest: the sources Debian installs for building in place.
gtest_version=$(dpkg-query -W -f='${Version}' googletest 2>/dev/null) ||
    die "package googletest is not installed"
gtest="$deps/googletest-$gtest_version"
if [ ! -f "$gtest/.complete" ]; then
    rm -rf "$gtest"
    cmake_build googletest /usr/src/googletest "$gtest" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
    touch "$gtest/.complete"
fi
prefixes+=("$gtest")

# libsndfile: the upstream source of bookworm's package, with Debian's patches when the archive
# has them (the original tarball alone builds the same library, minus Debian's fixes).
debian_private_apt "$deps/apt" "deb-src bookworm main"
# The version is bookworm's, from the private lists (fetched once; refreshed when they have none).
source_version() {
    { apt-cache "${debian_apt_opts[@]}" showsrc libsndfile 2>/dev/null || true; } |
        sed -n 's/^Version: //p' | head -n 1
}
sndfile_version=$(source_version)
if [ -z "$sndfile_version" ]; then
    apt-get "${debian_apt_opts[@]}" -qq update >/dev/null || die "apt-get update of the private bookworm source failed"
    sndfile_version=$(source_version)
    [ -n "$sndfile_version" ] || die "no libsndfile source in bookworm"
fi
sndfile="$deps/libsndfile-$sndfile_version"
if [ ! -f "$sndfile/.complete" ]; then
    rm -rf "$sndfile"
    fetch="$deps/libsndfile.fetch"
    rm -rf "$fetch"
    mkdir -p "$fetch"
    (cd "$fetch" && apt-get "${debian_apt_opts[@]}" -qq source --download-only "libsndfile=$sndfile_version" >/dev/null 2>&1) ||
        ls "$fetch"/libsndfile_*.orig.tar.* >/dev/null 2>&1 || die "apt-get source libsndfile=$sndfile_version failed"
    shopt -s nullglob
    orig=("$fetch"/libsndfile_*.orig.tar.*)
    debian=("$fetch"/libsndfile_*.debian.tar.*)
    shopt -u nullglob
    ((${#orig[@]} == 1)) || die "expected one libsndfile .orig tarball"
    mkdir -p "$fetch/src"
    tar -xf "${orig[0]}" -C "$fetch/src" --strip-components=1
    if ((${#debian[@]} == 1)); then
        tar -xf "${debian[0]}" -C "$fetch/src"
        if [ -f "$fetch/src/debian/patches/series" ]; then
            while read -r patch _; do
                case "$patch" in "" | \#*) continue ;; esac
                patch -d "$fetch/src" -p1 -s <"$fetch/src/debian/patches/$patch" ||
                    die "Debian patch $patch does not apply"
            done <"$fetch/src/debian/patches/series"
        fi
    else
        echo "build-windows-deps: no Debian diff for libsndfile on the mirror; building the original source" >&2
    fi
    cmake_build libsndfile "$fetch/src" "$sndfile" -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
        -DBUILD_TESTING=OFF -DENABLE_EXTERNAL_LIBS=OFF -DENABLE_MPEG=OFF -DENABLE_CPACK=OFF \
        -DINSTALL_MANPAGES=OFF -DBUILD_REGTEST=OFF
    rm -rf "$fetch"
    touch "$sndfile/.complete"
fi
prefixes+=("$sndfile")

(IFS=';' && echo "${prefixes[*]}")
