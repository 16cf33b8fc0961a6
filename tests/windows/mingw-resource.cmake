# cmake -DWINDRES=... -DRC=kx4816n-tool.rc -DOUTPUT=... -DVERSION=... -P mingw-resource.cmake
# The .exe's resource (icon, version information) compiles and carries the project's version;
# "skipped" without windres.
if(NOT WINDRES)
    message("x86_64-w64-mingw32-windres not found: skipped")
    return()
endif()
execute_process(COMMAND ${WINDRES} ${RC} -O coff -o ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "windres cannot compile ${RC}")
endif()
execute_process(COMMAND ${WINDRES} ${OUTPUT} -O rc OUTPUT_VARIABLE decompiled RESULT_VARIABLE status)
string(FIND "${decompiled}" "VALUE \"FileVersion\", \"${VERSION}\"" at)
if(NOT status EQUAL 0 OR at EQUAL -1)
    message(FATAL_ERROR "the compiled resource does not carry FileVersion ${VERSION}")
endif()
