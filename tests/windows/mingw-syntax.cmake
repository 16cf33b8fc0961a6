# cmake -DCOMPILER=... -DSETTINGS=<target>.cmake -DSOURCE=<file> -DPROJECT_DIR=... -P mingw-syntax.cmake
# Compiles one source of <target> for Windows, syntax and types only, as a Windows build of the
# target would: GNU C++17 (CMake's default dialect) and the definitions Qt's Windows targets add.
# Any diagnostic fails, as -Wall -Wextra are the project's warnings. Qt's headers come in as
# system headers: their own warnings for this target (dllimport on a redeclaration) are Qt's.
# Says "skipped" without a compiler (CTest then counts the test as skipped).
if(NOT COMPILER)
    message("x86_64-w64-mingw32-g++ not found: skipped")
    return()
endif()
include(${SETTINGS})
set(flags -std=gnu++17 -fsyntax-only -Wall -Wextra -Werror
    -DUNICODE -D_UNICODE -DMINGW_HAS_SECURE_API=1
    # The chart library is a DLL on Windows.
    -DQCUSTOMPLOT_USE_LIBRARY)
# The Linux system include folder (pulled in by Qt's OpenGL and XKB links) and Qt's Linux mkspec
# belong to the host, not to Windows.
list(REMOVE_ITEM includes /usr/include /usr/local/include)
list(FILTER includes EXCLUDE REGEX "/mkspecs/")
list(REMOVE_DUPLICATES includes)
# Portable headers that lie straight in the host's /usr/include (QCustomPlot's, libmosquitto's)
# come in from a folder of their own.
if(EXISTS ${PORTABLE_HEADERS})
    list(APPEND includes ${PORTABLE_HEADERS})
endif()
list(REMOVE_ITEM definitions "")
# Linux's hardening macro, added for Linux builds only.
list(FILTER definitions EXCLUDE REGEX "^_FORTIFY_SOURCE")
foreach(dir IN LISTS includes)
    if(dir MATCHES "^${PROJECT_DIR}/")
        list(APPEND flags -I${dir})
    else()
        list(APPEND flags -isystem ${dir})
    endif()
endforeach()
foreach(definition IN LISTS definitions)
    list(APPEND flags -D${definition})
endforeach()
execute_process(COMMAND ${COMPILER} ${flags} ${SOURCE} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "MinGW-w64 cannot compile ${SOURCE} for Windows")
endif()
