# cmake -DWORK=... -DNAME=... -DVERSION=... -DVENDOR=... -DHOMEPAGE=... -DWINE=... -DWINESERVER=...
#       -P nsis-wine.cmake
# Runs the installer that nsis-installer.cmake built, silently, under Wine in a prefix of its
# own: every file of the packed tree lands in Program Files, with the Start-menu entry, the
# desktop shortcut asked for by /DESKTOP and the Apps & features entry; then its uninstaller,
# silently, removes all of it. "skipped" without Wine.
if(NOT WINE OR NOT WINESERVER)
    message("wine not found: skipped")
    return()
endif()
set(setup ${WORK}/build/${NAME}-${VERSION}-windows-x86_64-setup.exe)
set(prefix ${WORK}/wineprefix)
file(REMOVE_RECURSE ${prefix})
set(ENV{WINEPREFIX} ${prefix})
set(ENV{WINEDEBUG} -all)
# No .NET or browser engine to offer, no menu entries or desktop files written for the host.
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml,winemenubuilder.exe=d")
# A silent install opens no window: no display, none of the host's.
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})

# Output to a file, not a pipe: Wine's own background processes inherit it and would hold a
# pipe open until they end, long after the command itself.
set(log ${WORK}/wine-output.txt)
function(run what)
    execute_process(COMMAND ${ARGN} TIMEOUT 120 INPUT_FILE /dev/null OUTPUT_FILE ${log} ERROR_FILE ${log}
        RESULT_VARIABLE status)
    file(READ ${log} output)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${what} failed (${status}):\n${output}")
    endif()
    set(output "${output}" PARENT_SCOPE)
endfunction()

run("wineboot" ${WINE} wineboot -i)
run("the silent install" ${WINE} ${setup} /S /DESKTOP)

set(instdir "${prefix}/drive_c/Program Files/${NAME}")
set(menu "${prefix}/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/KX4816N Sensor Tool")
set(desktop "${prefix}/drive_c/users/Public/Desktop/KX4816N Sensor Tool.lnk")

file(GLOB_RECURSE expected RELATIVE ${WORK}/expected ${WORK}/expected/*)
file(GLOB_RECURSE installed RELATIVE ${instdir} ${instdir}/*)
list(APPEND expected Uninstall.exe)
list(SORT expected)
list(SORT installed)
if(NOT installed STREQUAL expected)
    message(FATAL_ERROR "installed in ${instdir}:\n${installed}\nexpected:\n${expected}")
endif()
foreach(file IN LISTS expected)
    if(NOT file STREQUAL "Uninstall.exe")
        file(SHA256 ${WORK}/expected/${file} want)
        file(SHA256 ${instdir}/${file} have)
        if(NOT have STREQUAL want)
            message(FATAL_ERROR "${file} installed with other content")
        endif()
    endif()
endforeach()
foreach(link "${menu}/KX4816N Sensor Tool.lnk" "${menu}/Uninstall.lnk" "${desktop}")
    if(NOT EXISTS "${link}")
        message(FATAL_ERROR "no shortcut ${link}")
    endif()
endforeach()

set(uninstall_key "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${NAME}")
set(vendor_key "HKLM\\Software\\${VENDOR}\\${NAME}")
run("reading the install folder's key" ${WINE} reg query ${vendor_key})
run("reading the uninstall entry" ${WINE} reg query ${uninstall_key})
foreach(value
        "DisplayName    REG_SZ    KX4816N Sensor Tool"
        "DisplayVersion    REG_SZ    ${VERSION}"
        "Publisher    REG_SZ    ${VENDOR}"
        "DisplayIcon    REG_SZ    C:\\Program Files\\${NAME}\\bin\\kx4816n-tool.exe"
        "UninstallString    REG_SZ    \"C:\\Program Files\\${NAME}\\Uninstall.exe\""
        "URLInfoAbout    REG_SZ    ${HOMEPAGE}")
    string(FIND "${output}" "${value}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the uninstall entry lacks \"${value}\":\n${output}")
    endif()
endforeach()

# The uninstaller copies itself away and returns at once; the copy does the work.
run("the silent uninstall" ${WINE} "${instdir}/Uninstall.exe" /S)
string(TIMESTAMP start %s)
while(EXISTS "${instdir}" OR EXISTS "${menu}" OR EXISTS "${desktop}")
    string(TIMESTAMP now %s)
    math(EXPR waited "${now} - ${start}")
    if(waited GREATER 60)
        file(GLOB_RECURSE left "${instdir}/*")
        message(FATAL_ERROR "60 s after the uninstaller started, still there:\n${left}\n${menu}\n${desktop}")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.1)
endwhile()

# The uninstaller's copy works on after the files are gone: its registry keys may
# go a moment later, so they are waited for as the files are.
function(key_gone key result)
    execute_process(COMMAND ${WINE} reg query ${key} TIMEOUT 120 INPUT_FILE /dev/null
        OUTPUT_FILE ${log} ERROR_FILE ${log} RESULT_VARIABLE status)
    # 1: reg's "no such key", not Wine failing to start.
    if(status EQUAL 1)
        set(${result} TRUE PARENT_SCOPE)
    elseif(status EQUAL 0)
        set(${result} FALSE PARENT_SCOPE)
    else()
        file(READ ${log} output)
        message(FATAL_ERROR "reg query ${key} failed (${status}):\n${output}")
    endif()
endfunction()
foreach(key ${uninstall_key} ${vendor_key})
    string(TIMESTAMP start %s)
    while(TRUE)
        key_gone(${key} gone)
        if(gone)
            break()
        endif()
        string(TIMESTAMP now %s)
        math(EXPR waited "${now} - ${start}")
        if(waited GREATER 60)
            message(FATAL_ERROR "60 s after the files went, the uninstaller still left the registry key ${key}")
        endif()
        execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.1)
    endwhile()
endforeach()
# Nothing of the prefix's left running.
run("waiting for Wine to end" ${WINESERVER} -w)
