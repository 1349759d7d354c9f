# Cross-builds for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix: the posix
# thread model, which std::thread and std::mutex need). The libraries the Windows targets link
# (GoogleTest, libsndfile) come from the prefixes in ZTV_WINDOWS_PREFIX (a list) that
# scripts/build-windows-deps.sh builds; nothing of the build machine's own libraries is searched.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZTV_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZTV_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZTV_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZTV_MINGW_TRIPLE}-windres)

list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZTV_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${ZTV_MINGW_TRIPLE})
list(APPEND CMAKE_FIND_ROOT_PATH ${ZTV_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the prefixes' .pc files only, never the build machine's.
set(_ztv_pc_dirs "")
foreach(_prefix IN LISTS ZTV_WINDOWS_PREFIX)
    list(APPEND _ztv_pc_dirs "${_prefix}/lib/pkgconfig")
endforeach()
string(REPLACE ";" ":" _ztv_pc_dirs "${_ztv_pc_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${_ztv_pc_dirs}")
set(ENV{PKG_CONFIG_PATH} "")

# The C++ runtime, libgcc and winpthread linked in: the binaries need only system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
