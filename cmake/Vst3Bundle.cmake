# A VST3 plug-in in the Linux bundle layout:
#   <build>/VST3/<Name>.vst3/Contents/<arch>-linux/<Name>.so
#   <build>/VST3/<Name>.vst3/Contents/Resources/moduleinfo.json   (from tools/moduleinfo)
# Only GetPluginFactory, ModuleEntry and ModuleExit are exported, so that two plug-ins built on
# the same SDK never bind to each other's symbols in one host process.
include_guard(GLOBAL)
if(WIN32)
    include(Vst3BundleWindows)
    return()
endif()
include(BundleInstall)

set(_ztv_exports_map "${CMAKE_CURRENT_LIST_DIR}/vst3-exports.map")

function(ztv_add_vst3_bundle target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "NAME;SHELL" "")
    set(bundle "${CMAKE_BINARY_DIR}/VST3/${arg_NAME}.vst3")
    # Hosts look for the folder named after the machine's hardware name (uname -m).
    set(arch_dir "${bundle}/Contents/${CMAKE_SYSTEM_PROCESSOR}-linux")

    add_library(${target} MODULE)
    target_link_libraries(${target} PRIVATE ${arg_SHELL} vst3sdk_module_entry)
    set_target_properties(${target} PROPERTIES
        PREFIX ""
        OUTPUT_NAME "${arg_NAME}"
        LIBRARY_OUTPUT_DIRECTORY "${arch_dir}"
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        LINK_DEPENDS "${_ztv_exports_map}")
    target_link_options(${target} PRIVATE "-Wl,--version-script=${_ztv_exports_map}")
    # Never unloaded once loaded: the text and drawing libraries it brings keep process-wide
    # state (font configuration, caches) that must not vanish under a host that unloads and
    # reloads plug-ins, and that would otherwise show as leaks.
    target_link_options(${target} PRIVATE "-Wl,-z,nodelete")
    if(NOT ZTV_SANITIZE)
        # Every symbol resolved at link time, not at the host's dlopen.
        target_link_options(${target} PRIVATE "-Wl,--no-undefined")
    endif()

    # The module info hosts read to scan without loading, written by loading the bundle just
    # built through the SDK's own hosting code.
    set(moduleinfo "${bundle}/Contents/Resources/moduleinfo.json")
    add_dependencies(${target} ztv_moduleinfo)
    # The faces the editor draws with travel inside the bundle, where the text layer looks for
    # them: Contents/Resources/fonts beside the library's Contents/<arch>-linux.
    add_dependencies(${target} ztv_platform_fonts)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy_directory "${ZTV_FONTS_DIR}" "${bundle}/Contents/Resources/fonts"
        VERBATIM)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E make_directory "${bundle}/Contents/Resources"
        COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
                $<TARGET_FILE:ztv_moduleinfo> "${bundle}" "${moduleinfo}" "${PROJECT_VERSION}"
        COMMENT "Writing ${arg_NAME}.vst3 module info"
        VERBATIM)

    set(ZTV_VST3_BUNDLE "${bundle}" CACHE INTERNAL "The plug-in bundle built by this tree")

    ztv_install_bundle("${bundle}" vst3)
endfunction()
