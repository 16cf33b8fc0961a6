# CPack on Windows: an installer (NSIS) and a portable zip of the same install tree, named
# kx4816n-tool-VERSION-windows-x86_64[-setup].{zip,exe}. Included by packaging/cpack.cmake
# after the package's name, vendor and contact are set; the installer test builds its
# installer from these same settings around placeholder files.
set(CPACK_GENERATOR NSIS ZIP)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(AMD64|x86_64)$")
    set(kx4816n_arch x86_64)
else()
    string(TOLOWER ${CMAKE_SYSTEM_PROCESSOR} kx4816n_arch)
endif()
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-windows-${kx4816n_arch})
# The installer's "-setup" suffix is set per generator, when CPack runs.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpackgenerator.cmake)
# Values below hold NSIS's $ and \ as NSIS reads them.
set(CPACK_VERBATIM_VARIABLES ON)

set(kx4816n_display_name "KX4816N Sensor Tool")
set(kx4816n_shortcut "${kx4816n_display_name}.lnk")
set(kx4816n_tool_exe "bin\\kx4816n-tool.exe")

# One folder under Program Files and one uninstall entry for every version: an upgrade
# replaces the one before it (uninstalled first, asked unless silent).
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${PROJECT_NAME})
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY ${PROJECT_NAME})
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_PACKAGE_NAME "${kx4816n_display_name}")
set(CPACK_NSIS_DISPLAY_NAME "${kx4816n_display_name}")
get_filename_component(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_LIST_DIR}/../../LICENSE ABSOLUTE)
set(CPACK_NSIS_MUI_ICON ${CMAKE_CURRENT_LIST_DIR}/kx4816n-tool.ico)
set(CPACK_NSIS_MUI_UNIICON ${CMAKE_CURRENT_LIST_DIR}/kx4816n-tool.ico)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# Apps & features: the name, version (DisplayVersion) and publisher (CPACK_PACKAGE_VENDOR),
# the program's own icon, where to read more.
set(CPACK_NSIS_INSTALLED_ICON_NAME "${kx4816n_tool_exe}")
set(CPACK_NSIS_URL_INFO_ABOUT "${PROJECT_HOMEPAGE_URL}")
set(CPACK_NSIS_HELP_LINK "${PROJECT_HOMEPAGE_URL}")
set(CPACK_NSIS_CONTACT "${CPACK_PACKAGE_CONTACT}")
# The Start-menu entry, in a folder of its own beside the uninstaller's; the CLI is for a
# prompt and gets none.
set(CPACK_PACKAGE_EXECUTABLES kx4816n-tool "${kx4816n_display_name}")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY bin)

# CPack's template offers a desktop shortcut only on its page for the PATH, which the tool
# does not need: here the finish page offers one (unchecked), and a silent install makes one
# when given /DESKTOP. The template takes top-level lines from CPACK_NSIS_DEFINES; Unicode,
# as paths may hold any character.
set(CPACK_NSIS_DEFINES "
  Unicode true
  !include FileFunc.nsh
  !define MUI_FINISHPAGE_SHOWREADME
  !define MUI_FINISHPAGE_SHOWREADME_TEXT \"Create a desktop shortcut\"
  !define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
  !define MUI_FINISHPAGE_SHOWREADME_FUNCTION DesktopShortcut
  Function DesktopShortcut
    CreateShortCut \"$DESKTOP\\${kx4816n_shortcut}\" \"$INSTDIR\\${kx4816n_tool_exe}\"
  FunctionEnd")
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "
  \${GetParameters} $R0
  ClearErrors
  \${GetOptions} $R0 \"/DESKTOP\" $R1
  IfErrors +2
    Call DesktopShortcut")
set(CPACK_NSIS_DELETE_ICONS_EXTRA "
  Delete \"$DESKTOP\\${kx4816n_shortcut}\"")
