# cmake -DSOURCE_DIR=... -P presets.cmake
# CMakePresets.json reads, with the presets the README's Windows commands name.
execute_process(COMMAND ${CMAKE_COMMAND} --list-presets=all WORKING_DIRECTORY ${SOURCE_DIR}
    OUTPUT_VARIABLE listed ERROR_VARIABLE listed RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "CMakePresets.json does not read:\n${listed}")
endif()
# Configure presets for Windows hide on other systems; their build and package presets show.
string(REGEX MATCH "Available build presets:.*Available test presets:" build "${listed}")
string(REGEX MATCH "Available package presets:.*" package "${listed}")
foreach(name linux-debug linux-release windows-release windows-mingw-release)
    string(FIND "${build}" "\"${name}\"" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "no build preset ${name}:\n${listed}")
    endif()
endforeach()
foreach(name linux-release windows-release windows-mingw-release)
    string(FIND "${package}" "\"${name}\"" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "no package preset ${name}:\n${listed}")
    endif()
endforeach()
