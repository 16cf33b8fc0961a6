# Read by CPack once per generator: the installer and the zip share one base name, the
# installer says what it is.
if(CPACK_GENERATOR STREQUAL "NSIS")
    string(APPEND CPACK_PACKAGE_FILE_NAME "-setup")
endif()
