# libmosquitto, the MQTT client that kx4816n-cli watch publishes with: on Debian libmosquitto-dev;
# on Windows the library and header that mosquitto's installer puts in its devel folder (give
# that folder in CMAKE_PREFIX_PATH).
find_path(MOSQUITTO_INCLUDE_DIR mosquitto.h REQUIRED)
find_library(MOSQUITTO_LIBRARY NAMES mosquitto REQUIRED)
add_library(Mosquitto::Mosquitto UNKNOWN IMPORTED)
set_target_properties(Mosquitto::Mosquitto PROPERTIES
    IMPORTED_LOCATION ${MOSQUITTO_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${MOSQUITTO_INCLUDE_DIR})
