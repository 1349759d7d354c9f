# The VST3 SDK as static libraries of this build, compiled from the merged tree that
# scripts/fetch-vst3sdk.sh extracts from Debian's packages. The SDK is third-party code: its units
# build without warnings (-w), so -Werror stays meaningful for our own targets only. The units the
# Debian packages do not carry come from vst3sdk_extra/.
include_guard(GLOBAL)

set(ZTV_VST3SDK_DIR "${PROJECT_SOURCE_DIR}/.deps/vst3sdk/sdk"
    CACHE PATH "Merged VST3 SDK tree (headers and sources)")
if(NOT EXISTS "${ZTV_VST3SDK_DIR}/pluginterfaces/vst/vsttypes.h"
   OR NOT EXISTS "${ZTV_VST3SDK_DIR}/public.sdk/source/vst/vstcomponentbase.cpp")
    message(FATAL_ERROR "VST3 SDK not found in ${ZTV_VST3SDK_DIR}: run scripts/fetch-vst3sdk.sh")
endif()

set(_sdk "${ZTV_VST3SDK_DIR}")
set(_extra "${PROJECT_SOURCE_DIR}/vst3sdk_extra")

# Usage requirements shared by every SDK library: the include root and the build flavour.
add_library(vst3sdk_config INTERFACE)
target_include_directories(vst3sdk_config SYSTEM INTERFACE "${_sdk}")
target_compile_definitions(vst3sdk_config INTERFACE $<IF:$<CONFIG:Debug>,DEVELOPMENT=1,RELEASE=1>)
target_compile_features(vst3sdk_config INTERFACE cxx_std_17)

function(ztv_sdk_library name)
    add_library(${name} STATIC ${ARGN})
    target_link_libraries(${name} PUBLIC vst3sdk_config)
    target_compile_options(${name} PRIVATE -w)
    # Hidden by default: two plug-ins built on this SDK never clash in one host process.
    set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden
                                             VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# Base classes and interface plumbing used by plug-in and host alike.
ztv_sdk_library(vst3sdk_base
    ${_sdk}/base/source/baseiids.cpp
    ${_sdk}/base/source/fbuffer.cpp
    ${_sdk}/base/source/fdebug.cpp
    ${_sdk}/base/source/fobject.cpp
    ${_sdk}/base/source/fstreamer.cpp
    ${_sdk}/base/source/fstring.cpp
    ${_sdk}/base/source/updatehandler.cpp
    ${_sdk}/base/thread/source/flock.cpp
    ${_sdk}/pluginterfaces/base/conststringtable.cpp
    ${_sdk}/pluginterfaces/base/coreiids.cpp
    ${_sdk}/pluginterfaces/base/funknown.cpp
    ${_sdk}/pluginterfaces/base/ustring.cpp
    ${_sdk}/public.sdk/source/common/commonstringconvert.cpp
    ${_sdk}/public.sdk/source/common/memorystream.cpp
    ${_sdk}/public.sdk/source/vst/utility/stringconvert.cpp
    ${_sdk}/public.sdk/source/vst/vstinitiids.cpp
    ${_extra}/pluginterfaces/gui/guiiids.cpp)
find_package(Threads REQUIRED)
target_link_libraries(vst3sdk_base PUBLIC Threads::Threads)
if(WIN32)
    # funknown.cpp makes new IDs with CoCreateGuid.
    target_link_libraries(vst3sdk_base PUBLIC ole32)
endif()

# What a plug-in stands on: the factory, the single-component effect with its edit controller,
# buses and parameters, and the plug-in view base.
ztv_sdk_library(vst3sdk_plugin
    ${_sdk}/public.sdk/source/common/pluginview.cpp
    ${_sdk}/public.sdk/source/vst/vstbus.cpp
    ${_sdk}/public.sdk/source/vst/vstcomponentbase.cpp
    ${_sdk}/public.sdk/source/vst/vsteditcontroller.cpp
    ${_sdk}/public.sdk/source/vst/vstparameters.cpp
    ${_extra}/public.sdk/source/main/pluginfactory.cpp
    ${_extra}/public.sdk/source/vst/vstsinglecomponenteffect.cpp)
target_link_libraries(vst3sdk_plugin PUBLIC vst3sdk_base)

# The bundle entry (Linux: ModuleEntry/ModuleExit; Windows: DllMain, InitDll/ExitDll): nothing in
# the plug-in refers to it, so it is linked as an object, not picked from an archive.
if(WIN32)
    set(_module_entry ${_extra}/public.sdk/source/main/dllmain.cpp)
    set(_module_loader ${_sdk}/public.sdk/source/vst/hosting/module_win32.cpp)
else()
    set(_module_entry ${_extra}/public.sdk/source/main/linuxmain.cpp)
    set(_module_loader ${_sdk}/public.sdk/source/vst/hosting/module_linux.cpp)
endif()
add_library(vst3sdk_module_entry OBJECT ${_module_entry})
target_link_libraries(vst3sdk_module_entry PUBLIC vst3sdk_config)
target_compile_options(vst3sdk_module_entry PRIVATE -w)
set_target_properties(vst3sdk_module_entry PROPERTIES CXX_VISIBILITY_PRESET hidden)

# What a host stands on: the module loader, host classes, parameter changes, process data, the
# module-info creator and the preset file format.
ztv_sdk_library(vst3sdk_hosting
    ${_sdk}/public.sdk/source/vst/vstpresetfile.cpp
    ${_sdk}/public.sdk/source/vst/hosting/hostclasses.cpp
    ${_sdk}/public.sdk/source/vst/hosting/module.cpp
    ${_module_loader}
    ${_sdk}/public.sdk/source/vst/hosting/pluginterfacesupport.cpp
    ${_sdk}/public.sdk/source/vst/moduleinfo/moduleinfocreator.cpp
    ${_extra}/public.sdk/source/vst/hosting/parameterchanges.cpp
    ${_extra}/public.sdk/source/vst/hosting/processdata.cpp)
target_link_libraries(vst3sdk_hosting PUBLIC vst3sdk_base ${CMAKE_DL_LIBS})
if(WIN32)
    # module_win32.cpp asks for shell32 with an MSVC pragma, which GCC ignores.
    target_link_libraries(vst3sdk_hosting PUBLIC shell32)
endif()

file(READ "${_sdk}/pluginterfaces/vst/vsttypes.h" _vsttypes)
string(REGEX MATCH "#define kVstVersionString[ \t]+\"([^\"]*)\"" _ "${_vsttypes}")
set(ZTV_VST3SDK_VERSION "${CMAKE_MATCH_1}" CACHE INTERNAL "kVstVersionString of the SDK")
message(STATUS "VST3 SDK: ${ZTV_VST3SDK_VERSION} in ${_sdk}")
