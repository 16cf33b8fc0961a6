# CPack: a .deb on Debian-like systems, an installer and a portable .zip on Windows.
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "${KX4816N_VENDOR}")
set(CPACK_PACKAGE_CONTACT "${KX4816N_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${CMAKE_CURRENT_LIST_DIR}/debian/description)
set(CPACK_STRIP_FILES ON)

if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/windows/cpack.cmake)
elseif(UNIX AND NOT APPLE)
    set(CPACK_GENERATOR DEB)
    # Two packages: the tool (window and command line) and, apart, the simulated sensor.
    set(CPACK_DEB_COMPONENT_INSTALL ON)
    get_property(other_programs GLOBAL PROPERTY KX4816N_OTHER_PROGRAMS)
    set(CPACK_COMPONENTS_ALL tool)
    if(kx4816n-sim IN_LIST other_programs)
        list(APPEND CPACK_COMPONENTS_ALL sim)
    endif()
    set(CPACK_DEBIAN_TOOL_PACKAGE_NAME ${PROJECT_NAME})
    set(CPACK_DEBIAN_SIM_PACKAGE_NAME kx4816n-sim)
    file(READ ${CMAKE_CURRENT_LIST_DIR}/debian/description tool_description)
    set(CPACK_DEBIAN_TOOL_DESCRIPTION "${PROJECT_DESCRIPTION}\n${tool_description}")
    file(READ ${CMAKE_CURRENT_LIST_DIR}/debian/sim-description sim_description)
    set(CPACK_DEBIAN_SIM_DESCRIPTION "${sim_description}")
    set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/debian/cpackgenerator.cmake)
    set(CPACK_DEBIAN_TOOL_PACKAGE_SUGGESTS kx4816n-sim)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    # The Qt 6 libraries, libc and libstdc++ are worked out by dpkg-shlibdeps; the captions need a CJK font.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    # kx4816n-cli loads libmosquitto itself, where dpkg-shlibdeps does not see it.
    set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS "fonts-wqy-microhei | fonts-noto-cjk, libmosquitto1")
    # Qt's own strings (message box buttons, context menus) in Chinese.
    set(CPACK_DEBIAN_TOOL_PACKAGE_RECOMMENDS "qt6-translations-l10n")
    set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
    set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
        OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()

include(CPack)
