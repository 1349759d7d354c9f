# What the Windows build (cross-built with cmake/Windows-x86_64-mingw.cmake) leaves out and how its
# programs run here. The LV2 plug-ins are Linux-only; the editor and the platform's Win32 back end
# are built. Programs run under Wine through CTest's cross-compiling emulator.
include_guard(GLOBAL)

set(ZTV_AREAS dsp platform native_bridge gdiplus design editor vst3 tools)
set(ZTV_TEST_AREAS dsp platform native_bridge gdiplus design editor vst3)
# Google Benchmark is not cross-built: the measurements are made on Linux.
set(ZTV_BENCHMARKS OFF)

if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/scripts/wine-run.sh")
endif()
# The test programs list their tests when CTest starts, not after each link: a program's first
# start under Wine can take longer than the discovery's few seconds while the build loads the
# machine (scripts/test.sh --windows starts Wine's server just before CTest).
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# M_PI and friends: glibc declares them in C++17 without extensions, mingw only when asked.
add_compile_definitions(_USE_MATH_DEFINES)

# 64-bit file offsets (fseeko, ftello, off_t), as on Linux.
add_compile_definitions(_FILE_OFFSET_BITS=64)
