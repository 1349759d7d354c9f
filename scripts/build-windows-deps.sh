#!/usr/bin/env bash
# Cross-builds the libraries the Windows targets link, each into a prefix of its own under
# .deps/windows/ named after its Debian version, so a new version builds beside the old one and
# an existing prefix is reused as it is:
#   googletest-VERSION   from /usr/src/googletest (Debian's googletest package)
#   libsndfile-VERSION   bookworm's source package, fetched with a private apt configuration
#                        (deb-src); built without external codecs (WAV, AIFF, ... but no FLAC,
#                        Ogg, Opus or MP3)
#   drawing-KEY          zlib, libpng, FreeType, pixman, HarfBuzz and Cairo from bookworm's source
#                        packages, KEY a hash of their versions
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

# Bookworm's source packages, through a private apt configuration (fetched once; refreshed when the
# lists have no such package).
debian_private_apt "$deps/apt" "deb-src bookworm main"
apt_updated=0
# source_version PACKAGE: bookworm's version of a source package.
source_version() {
    local version
    version=$({ apt-cache "${debian_apt_opts[@]}" showsrc "$1" 2>/dev/null || true; } |
        sed -n 's/^Version: //p' | head -n 1)
    if [ -z "$version" ] && ((apt_updated == 0)); then
        apt-get "${debian_apt_opts[@]}" -qq update >/dev/null || die "apt-get update of the private bookworm source failed"
        apt_updated=1
        version=$({ apt-cache "${debian_apt_opts[@]}" showsrc "$1" 2>/dev/null || true; } |
            sed -n 's/^Version: //p' | head -n 1)
    fi
    [ -n "$version" ] || die "no $1 source in bookworm"
    echo "$version"
}

# debian_source PACKAGE VERSION DIR [autotools]: the upstream source of PACKAGE=VERSION unpacked into
# DIR/src with Debian's patches applied. Skipped: patches for parts not unpacked (documentation
# and demo tarballs) and, for a library built with its shipped configure script, patches to the
# autotools inputs, which would make its Makefiles regenerate themselves. The archive may lack the
# Debian diff of a package; the original source then builds the same library minus Debian's fixes.
debian_source() {
    local package=$1 version=$2 dir=$3 autotools=${4:-}
    local upstream=${version#*:}
    upstream=${upstream%-*}
    rm -rf "$dir"
    mkdir -p "$dir/src"
    (cd "$dir" && apt-get "${debian_apt_opts[@]}" -qq source --download-only "$package=$version" >/dev/null 2>&1) ||
        ls "$dir/${package}_$upstream".orig.tar.* >/dev/null 2>&1 ||
        die "apt-get source $package=$version failed"
    shopt -s nullglob
    local orig=("$dir/${package}_$upstream".orig.tar.*) debian=("$dir/${package}_"*.debian.tar.*)
    shopt -u nullglob
    ((${#orig[@]} == 1)) || die "expected one $package .orig tarball"
    tar -xf "${orig[0]}" -C "$dir/src" --strip-components=1
    if ((${#debian[@]} != 1)); then
        echo "build-windows-deps: no Debian diff for $package on the mirror; building the original source" >&2
        return
    fi
    tar -xf "${debian[0]}" -C "$dir/src"
    local series="$dir/src/debian/patches/series" patch file skip
    [ -f "$series" ] || return 0
    while read -r patch _; do
        case "$patch" in "" | \#*) continue ;; esac
        skip=""
        while read -r file; do
            [ -e "$dir/src/${file%%/*}" ] || skip="it changes ${file%%/*}, not unpacked"
            if [ -n "$autotools" ]; then
                case "$file" in
                configure.ac | */configure.ac* | Makefile.am | */Makefile.am | *.m4)
                    skip="it changes the autotools input $file" ;;
                esac
            fi
        done < <(sed -n 's|^+++ [^/]*/\([^[:space:]]*\).*|\1|p' "$dir/src/debian/patches/$patch")
        if [ -n "$skip" ]; then
            echo "build-windows-deps: $package: not applying $patch: $skip" >&2
            continue
        fi
        patch -d "$dir/src" -p1 -s <"$dir/src/debian/patches/$patch" ||
            die "$package: Debian patch $patch does not apply"
    done <"$series"
}

# libsndfile, without external codecs.
sndfile_version=$(source_version libsndfile)
sndfile="$deps/libsndfile-$sndfile_version"
if [ ! -f "$sndfile/.complete" ]; then
    rm -rf "$sndfile"
    debian_source libsndfile "$sndfile_version" "$deps/libsndfile.fetch"
    cmake_build libsndfile "$deps/libsndfile.fetch/src" "$sndfile" -DBUILD_PROGRAMS=OFF \
        -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DENABLE_EXTERNAL_LIBS=OFF -DENABLE_MPEG=OFF \
        -DENABLE_CPACK=OFF -DINSTALL_MANPAGES=OFF -DBUILD_REGTEST=OFF
    rm -rf "$deps/libsndfile.fetch"
    touch "$sndfile/.complete"
fi
prefixes+=("$sndfile")

# The drawing stack: zlib, libpng, FreeType, pixman, HarfBuzz and Cairo, built in that order into
# one prefix, named after all their versions since each builds against the ones before it. Cairo
# has its image surfaces, PNG functions and FreeType fonts only: the Windows back end draws into
# DIB sections through image surfaces, and the fonts are the bundled files (no fontconfig).
drawing_packages=(zlib libpng1.6 freetype pixman harfbuzz cairo)
drawing_versions=()
for package in "${drawing_packages[@]}"; do
    drawing_versions+=("$package=$(source_version "$package")")
done
# Raised whenever the steps below change what they build.
drawing_recipe=4
drawing="$deps/drawing-$(printf '%s\n' "recipe=$drawing_recipe" "${drawing_versions[@]}" | sha256sum | cut -c1-12)"
if [ ! -f "$drawing/.complete" ]; then
    rm -rf "$drawing"
    mkdir -p "$drawing/lib/pkgconfig" "$drawing/include"
    printf '%s\n' "${drawing_versions[@]}" >"$drawing/VERSIONS"
    # The stack's own .pc files only, as the project's build reads them.
    export PKG_CONFIG_LIBDIR="$drawing/lib/pkgconfig" PKG_CONFIG_PATH=""
    fetch="$deps/drawing.fetch"
    cc=x86_64-w64-mingw32-gcc-posix
    version_of() {
        local entry
        for entry in "${drawing_versions[@]}"; do
            if [ "${entry%%=*}" = "$1" ]; then
                echo "${entry#*=}"
                return
            fi
        done
        die "no version for $1"
    }
    # autotools_build NAME SOURCE FOLDER [CONFIGURE OPTIONS...]: configure for the cross compiler,
    # then build and install the library's FOLDER only (no tests, demos or documentation) and its
    # pkg-config files, wherever its Makefiles install them.
    autotools_build() {
        local name=$1 source=$2 folder=$3
        shift 3
        local log="$deps/$name.log"
        echo "build-windows-deps: building $name" >&2
        (cd "$source" && ./configure --host=x86_64-w64-mingw32 CC="$cc" --prefix="$drawing" \
            --enable-static --disable-shared "$@" >"$log" 2>&1) ||
            die "configuring $name failed (see $log)"
        make -C "$source/$folder" -j2 >>"$log" 2>&1 || die "building $name failed (see $log)"
        make -C "$source/$folder" install >>"$log" 2>&1 || die "installing $name failed (see $log)"
        if grep -q '^install-pkgconfigDATA:' "$source/Makefile"; then
            make -C "$source" install-pkgconfigDATA >>"$log" 2>&1 || die "installing $name failed (see $log)"
        fi
        rm -f "$log"
    }

    # zlib: its sources compiled directly (the Debian source has no Windows makefile).
    echo "build-windows-deps: building zlib" >&2
    zlib_version=$(version_of zlib)
    debian_source zlib "$zlib_version" "$fetch"
    mkdir -p "$fetch/zlib.o"
    for file in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
        inftrees trees uncompr zutil; do
        "$cc" -O2 -c "$fetch/src/$file.c" -o "$fetch/zlib.o/$file.o" || die "building zlib failed"
    done
    x86_64-w64-mingw32-ar rcs "$drawing/lib/libz.a" "$fetch/zlib.o/"*.o
    cp "$fetch/src/zlib.h" "$fetch/src/zconf.h" "$drawing/include/"
    zlib_upstream=${zlib_version#*:}
    cat >"$drawing/lib/pkgconfig/zlib.pc" <<PC
prefix=$drawing
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: zlib
Description: zlib compression library
Version: ${zlib_upstream%%.dfsg*}
Libs: -L\${libdir} -lz
Cflags: -I\${includedir}
PC

    debian_source libpng1.6 "$(version_of libpng1.6)" "$fetch"
    cmake_build libpng "$fetch/src" "$drawing" -DZTV_WINDOWS_PREFIX="$drawing" -DPNG_SHARED=OFF \
        -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON \
        -DSKIP_INSTALL_EXECUTABLES=ON

    # FreeType reads the bundled OpenType files: no bitmap font formats. Its gzip support takes
    # the prefix's zlib: without it FreeType compiles a copy of its own with the same global
    # names, and a program that also links libpng (Cairo's PNG functions) has zlib twice.
    debian_source freetype "$(version_of freetype)" "$fetch"
    cmake_build freetype "$fetch/src" "$drawing" -DZTV_WINDOWS_PREFIX="$drawing" \
        -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_BROTLI=ON \
        -DFT_REQUIRE_ZLIB=ON

    debian_source pixman "$(version_of pixman)" "$fetch" autotools
    autotools_build pixman "$fetch/src" pixman --disable-gtk --disable-libpng --disable-openmp

    debian_source harfbuzz "$(version_of harfbuzz)" "$fetch"
    cmake_build harfbuzz "$fetch/src" "$drawing" -DZTV_WINDOWS_PREFIX="$drawing" \
        -DHB_HAVE_FREETYPE=ON -DHB_BUILD_SUBSET=OFF -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF \
        -DHB_HAVE_GOBJECT=OFF -DHB_BUILD_UTILS=OFF -DHB_HAVE_UNISCRIBE=OFF \
        -DHB_HAVE_DIRECTWRITE=OFF -DHB_HAVE_GDI=OFF -DHB_BUILD_TESTS=OFF

    # Cairo 1.16 declares its UTF-8 to UTF-16 conversion only with the Windows or PDF backends,
    # yet calls it on Windows to open files: declare it.
    debian_source cairo "$(version_of cairo)" "$fetch" autotools
    # Cairo's Windows mutexes are critical sections that a DLL build initialises in its DllMain
    # and a static build only when some calls happen first (the FreeType font map's is locked
    # before that, a wait that never ends): take the POSIX mutexes of the posix-thread runtime,
    # which initialise themselves.
    sed -i 's|^#elif defined(_WIN32) /\*|#elif defined(_WIN32) \&\& !CAIRO_HAS_PTHREAD /*|' \
        "$fetch/src/src/cairo-mutex-impl-private.h"
    grep -q '^#elif defined(_WIN32) && !CAIRO_HAS_PTHREAD' "$fetch/src/src/cairo-mutex-impl-private.h" ||
        die "cairo: the mutex selection was not found"
    autotools_build cairo "$fetch/src" src CPPFLAGS=-DCAIRO_HAS_UTF8_TO_UTF16=1 --enable-ft --disable-fc \
        --enable-png --disable-xlib --disable-xlib-xrender --disable-xcb --disable-win32 \
        --disable-win32-font --disable-gobject --disable-script --disable-trace \
        --disable-interpreter --disable-ps --disable-pdf --disable-svg --disable-full-testing \
        --disable-gtk-doc --disable-valgrind --disable-symbol-lookup
    rm -rf "$fetch"
    # The .pc files name the prefix relative to themselves: a copied prefix still works.
    sed -i "s|$drawing|\${pcfiledir}/../..|g" "$drawing"/lib/pkgconfig/*.pc
    touch "$drawing/.complete"
fi
prefixes+=("$drawing")

(IFS=';' && echo "${prefixes[*]}")
