# A VST3 plug-in in the Windows bundle layout:
#   <build>/VST3/<Name>.vst3/Contents/x86_64-win/<Name>.vst3      (the DLL)
#   <build>/VST3/<Name>.vst3/Contents/Resources/moduleinfo.json   (from tools/moduleinfo)
#   <build>/VST3/<Name>.vst3/Contents/Resources/fonts/            (the editor's faces)
# Only GetPluginFactory, InitDll and ExitDll are exported. The DLL carries its C++ runtime (the
# toolchain links statically), so it needs only the system's DLLs.
include_guard(GLOBAL)

set(_ztv_exports_def "${CMAKE_CURRENT_LIST_DIR}/vst3-exports.def")

function(ztv_add_vst3_bundle target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "NAME;SHELL" "")
    set(bundle "${CMAKE_BINARY_DIR}/VST3/${arg_NAME}.vst3")
    set(arch_dir "${bundle}/Contents/${CMAKE_SYSTEM_PROCESSOR}-win")

    add_library(${target} MODULE "${_ztv_exports_def}")
    target_link_libraries(${target} PRIVATE ${arg_SHELL} vst3sdk_module_entry)
    set_target_properties(${target} PROPERTIES
        PREFIX ""
        SUFFIX ".vst3"
        OUTPUT_NAME "${arg_NAME}"
        LIBRARY_OUTPUT_DIRECTORY "${arch_dir}"
        RUNTIME_OUTPUT_DIRECTORY "${arch_dir}")
    target_link_options(${target} PRIVATE -static-libgcc -static-libstdc++ -Wl,--no-undefined)

    # The faces the editor draws with travel inside the bundle, where the text layer looks for
    # them: Contents/Resources/fonts beside the DLL's Contents/<arch>-win.
    add_dependencies(${target} ztv_platform_fonts)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy_directory "${ZTV_FONTS_DIR}" "${bundle}/Contents/Resources/fonts"
        VERBATIM)

    # The module info hosts read to scan without loading, written by loading the DLL just built
    # through the SDK's hosting code, run by the cross-compiling emulator (Wine).
    set(moduleinfo "${bundle}/Contents/Resources/moduleinfo.json")
    add_dependencies(${target} ztv_moduleinfo)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E make_directory "${bundle}/Contents/Resources"
        COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:ztv_moduleinfo> "${bundle}"
                "${moduleinfo}" "${PROJECT_VERSION}"
        COMMENT "Writing ${arg_NAME}.vst3 module info"
        VERBATIM)

    set(ZTV_VST3_BUNDLE "${bundle}" CACHE INTERNAL "The plug-in bundle built by this tree")
endfunction()
