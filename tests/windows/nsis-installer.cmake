# cmake -DSOURCE_DIR=... -DWORK=... -DNAME=... -DVERSION=... -DVENDOR=... -DCONTACT=...
#       -DHOMEPAGE=... -DMAKENSIS=... -P nsis-installer.cmake
# Builds the Windows installer with CPack's NSIS generator from the project's Windows settings
# around placeholder files (installer/), and the install tree it packs (WORK/expected) for the
# test that runs it; "skipped" without makensis.
if(NOT MAKENSIS)
    message("makensis not found: skipped")
    return()
endif()
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/windows/installer -B ${WORK}/build
        -DKX4816N_SOURCE_DIR=${SOURCE_DIR} -DKX4816N_NAME=${NAME} -DKX4816N_VERSION=${VERSION}
        -DKX4816N_VENDOR=${VENDOR} -DKX4816N_CONTACT=${CONTACT} -DKX4816N_HOMEPAGE=${HOMEPAGE}
    OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the placeholder project does not configure")
endif()
execute_process(COMMAND ${CMAKE_CPACK_COMMAND} WORKING_DIRECTORY ${WORK}/build
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
set(setup ${WORK}/build/${NAME}-${VERSION}-windows-x86_64-setup.exe)
if(NOT status EQUAL 0 OR NOT EXISTS ${setup})
    message(FATAL_ERROR "CPack made no ${setup}:\n${output}")
endif()
file(READ ${setup} magic LIMIT 2 HEX)
if(NOT magic STREQUAL "4d5a")
    message(FATAL_ERROR "${setup} is not a Windows program")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --install ${WORK}/build --prefix ${WORK}/expected
    OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the placeholder tree does not install")
endif()
