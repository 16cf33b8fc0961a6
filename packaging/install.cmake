# kx4816n_install_program(<target> [COMPONENT <component>] [MODULES <module targets>]): installs one
#   program of the project.
#   bin/<target>, and on Unix its man page when packaging/man/<target>.1 exists (configured with
#   the project's version and release date, gzipped into share/man/man1); on Windows the Qt
#   runtime through windeployqt: its DLLs beside the .exe, the plugins (platforms, styles,
#   image formats) under plugins/, its translations (qt_zh_CN.qm among them), a qt.conf; with
#   the Qt libraries that the program's MODULES need too (installed beside it before this call).
#   Without COMPONENT it goes with the tool's package, whose AppStream data provide it; the
#   packaging test expects each program with its man page in its package. Call it before
#   add_subdirectory(packaging).
include(GNUInstallDirs)

if(WIN32)
    # windeployqt deploys Qt only: an installed QCustomPlot's DLL goes beside the .exe by itself,
    # before the programs' deploy scripts run, so that windeployqt finds it there and deploys the
    # Qt modules it needs (Qt6PrintSupport). A fetched one is static, inside the .exe.
    get_target_property(plot_type QCustomPlotQt6::QCustomPlotQt6 TYPE)
    if(plot_type STREQUAL "SHARED_LIBRARY")
        install(IMPORTED_RUNTIME_ARTIFACTS QCustomPlotQt6::QCustomPlotQt6 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
endif()

set(KX4816N_MAN_DIR ${CMAKE_CURRENT_LIST_DIR}/man)

function(kx4816n_install_program target)
    cmake_parse_arguments(ARG "" "COMPONENT" "MODULES" ${ARGN})
    if(NOT ARG_COMPONENT)
        set(ARG_COMPONENT tool)
    endif()
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${ARG_COMPONENT})
    if(ARG_COMPONENT STREQUAL "tool")
        set_property(GLOBAL APPEND PROPERTY KX4816N_PROGRAMS ${target})
    else()
        set_property(GLOBAL APPEND PROPERTY KX4816N_OTHER_PROGRAMS ${target})
    endif()
    if(UNIX AND EXISTS ${KX4816N_MAN_DIR}/${target}.1)
        kx4816n_install_gzipped(${KX4816N_MAN_DIR}/${target}.1 ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${ARG_COMPONENT})
    endif()
    if(WIN32 AND ARG_MODULES)
        # windeployqt reads the imports of the modules as of the program: the trend module's
        # QCustomPlot needs Qt6PrintSupport, which the .exe does not import.
        set(modules)
        foreach(module IN LISTS ARG_MODULES)
            list(APPEND modules "\${QT_DEPLOY_BIN_DIR}/$<TARGET_FILE_NAME:${module}>")
        endforeach()
        set(deploy_script ${CMAKE_CURRENT_BINARY_DIR}/deploy_${target}.cmake)
        file(GENERATE OUTPUT ${deploy_script} CONTENT "include(\"${QT_DEPLOY_SUPPORT}\")
qt_deploy_runtime_dependencies(
    EXECUTABLE \"\${QT_DEPLOY_BIN_DIR}/$<TARGET_FILE_NAME:${target}>\"
    ADDITIONAL_MODULES ${modules}
    GENERATE_QT_CONF)
")
        install(SCRIPT ${deploy_script})
    elseif(WIN32)
        if(Qt6_VERSION VERSION_LESS 6.5)
            qt_generate_deploy_app_script(TARGET ${target} FILENAME_VARIABLE deploy_script)
        else()
            qt_generate_deploy_app_script(TARGET ${target} OUTPUT_SCRIPT deploy_script)
        endif()
        install(SCRIPT ${deploy_script})
    endif()
endfunction()

# kx4816n_install_gzipped(<source> <destination> [COMPONENT <component>]): configures <source>
# (@VAR@ only), compresses it the way Debian wants (gzip -9n: best, no name or time stamp) and
# installs <name>.gz.
function(kx4816n_install_gzipped source destination)
    cmake_parse_arguments(ARG "" "COMPONENT" "" ${ARGN})
    if(NOT ARG_COMPONENT)
        set(ARG_COMPONENT tool)
    endif()
    get_filename_component(name ${source} NAME)
    set(configured ${CMAKE_CURRENT_BINARY_DIR}/${name})
    configure_file(${source} ${configured} @ONLY)
    add_custom_command(OUTPUT ${configured}.gz
        COMMAND gzip -9nkf ${configured}
        DEPENDS ${configured}
        VERBATIM)
    string(MAKE_C_IDENTIFIER "gzip_${name}" gzip_target)
    add_custom_target(${gzip_target} ALL DEPENDS ${configured}.gz)
    install(FILES ${configured}.gz DESTINATION ${destination} COMPONENT ${ARG_COMPONENT})
endfunction()
