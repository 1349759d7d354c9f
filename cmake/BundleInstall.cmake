# Installs a plug-in bundle folder where Linux hosts look for the format: ~/.<format> for a
# prefix inside the user's home, <prefix>/lib/<format> otherwise. Decided at install time, so
# that `cmake --install --prefix` is honoured.
include_guard(GLOBAL)

function(ztv_install_bundle bundle format)
    install(CODE "
        set(_home \"\$ENV{HOME}\")
        if(_home AND CMAKE_INSTALL_PREFIX MATCHES \"^\${_home}(/|$)\")
            set(_dest \"\${_home}/.${format}\")
        else()
            set(_dest \"\${CMAKE_INSTALL_PREFIX}/lib/${format}\")
        endif()
        file(INSTALL DESTINATION \"\${_dest}\" TYPE DIRECTORY FILES \"${bundle}\" USE_SOURCE_PERMISSIONS)
    ")
endfunction()
