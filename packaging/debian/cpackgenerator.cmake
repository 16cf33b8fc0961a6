# Read by cpack for each generator. Each .deb's description begins with a summary line of its
# own (the tool's, the simulator's); CPack would put the common summary before it unless that
# is CPack's default, so for the .debs it is.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CPACK_DEFAULT_PACKAGE_DESCRIPTION_SUMMARY}")
endif()
