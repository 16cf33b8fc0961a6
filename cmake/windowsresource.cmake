# kx4816n_windows_resource(<target> <description>): the icon and version information of
# <target>'s .exe, configured from packaging/windows/program.rc.in, as a Windows source of
# <target>; Explorer shows the description as the file's.
function(kx4816n_windows_resource target description)
    set(KX4816N_PROGRAM ${target})
    set(KX4816N_PROGRAM_DESCRIPTION "${description}")
    set(KX4816N_ICON ${PROJECT_SOURCE_DIR}/packaging/windows/kx4816n-tool.ico)
    set(resource ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in ${resource} @ONLY)
    kx4816n_platform_sources(${target} WINDOWS ${resource})
endfunction()
