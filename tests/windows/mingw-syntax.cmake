# cmake -DCOMPILER=... -DSETTINGS=<target>.cmake -DPROJECT_DIR=... -P mingw-syntax.cmake
# Says "skipped" without a compiler (CTest then counts the test as skipped). Any diagnostic
# fails, as -Wall -Wextra are the project's warnings. Qt's headers come in as system headers:
# their own warnings for this target (dllimport on a redeclaration) are Qt's, not ours.
if(NOT COMPILER)
    message("x86_64-w64-mingw32-g++ not found: skipped")
    return()
endif()
include(${SETTINGS})
set(flags -std=c++17 -fsyntax-only -Wall -Wextra -Werror)
# The Linux system include folder (pulled in by Qt's OpenGL and XKB links) and Qt's Linux mkspec
# belong to the host, not to Windows.
list(REMOVE_ITEM includes /usr/include /usr/local/include)
list(FILTER includes EXCLUDE REGEX "/mkspecs/")
list(REMOVE_DUPLICATES includes)
# QCustomPlot's one header lies straight in the host's /usr/include; it is portable, so it comes
# in from a folder of its own.
if(EXISTS /usr/include/qcustomplot.h)
    file(COPY /usr/include/qcustomplot.h DESTINATION ${CMAKE_CURRENT_BINARY_DIR}/portable-headers)
    list(APPEND includes ${CMAKE_CURRENT_BINARY_DIR}/portable-headers)
endif()
list(REMOVE_ITEM definitions "")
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
execute_process(COMMAND ${COMPILER} ${flags} ${sources} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "MinGW-w64 cannot compile these sources for Windows")
endif()
list(LENGTH sources count)
message("${count} sources compile for Windows")
