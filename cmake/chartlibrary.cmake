# The trend chart's library, QCustomPlot, as the target QCustomPlotQt6::QCustomPlotQt6.
# Debian packages it (libqcustomplot-dev) and the build takes that one and downloads nothing.
# Windows has no package of it: there, or when KX4816N_FETCH_QCUSTOMPLOT is asked for, an
# installed one found through CMAKE_PREFIX_PATH still wins, and otherwise its source tarball is
# fetched, checked against the pinned hash and built into the trend module (kx4816n-trend) as a
# static library, so no DLL of its own needs deploying and windeployqt, given the module, sees
# Qt6PrintSupport among its imports.
option(KX4816N_FETCH_QCUSTOMPLOT "Fetch and build QCustomPlot when no installed one is found" ${WIN32})
set(KX4816N_QCUSTOMPLOT_URL "https://www.qcustomplot.com/release/2.1.1/QCustomPlot-source.tar.gz"
    CACHE STRING "Where QCustomPlot's source tarball is fetched from")
# The hash that two independent packagings (nixpkgs, a FetchContent project) publish for 2.1.1;
# a mirror or another version needs its own.
set(KX4816N_QCUSTOMPLOT_SHA256 "5e2d22dec779db8f01f357cbdb25e54fbcf971adaee75eae8d7ad2444487182f"
    CACHE STRING "SHA-256 of the tarball at KX4816N_QCUSTOMPLOT_URL")

if(NOT KX4816N_FETCH_QCUSTOMPLOT)
    find_package(QCustomPlotQt6 REQUIRED)
    return()
endif()

find_package(QCustomPlotQt6 QUIET)
if(TARGET QCustomPlotQt6::QCustomPlotQt6)
    return()
endif()

include(FetchContent)
FetchContent_Declare(qcustomplot
    URL ${KX4816N_QCUSTOMPLOT_URL}
    URL_HASH SHA256=${KX4816N_QCUSTOMPLOT_SHA256}
    DOWNLOAD_EXTRACT_TIMESTAMP TRUE)
# The tarball holds no CMakeLists.txt: this only unpacks it.
FetchContent_MakeAvailable(qcustomplot)

add_library(kx_qcustomplot STATIC ${qcustomplot_SOURCE_DIR}/qcustomplot.h ${qcustomplot_SOURCE_DIR}/qcustomplot.cpp)
target_include_directories(kx_qcustomplot SYSTEM PUBLIC ${qcustomplot_SOURCE_DIR})
target_link_libraries(kx_qcustomplot PUBLIC Qt6::Widgets Qt6::PrintSupport)
# Its own code: its warnings are not ours to fix. Read as UTF-8 whatever the system's code page.
if(MSVC)
    target_compile_options(kx_qcustomplot PRIVATE /W0 /utf-8)
else()
    target_compile_options(kx_qcustomplot PRIVATE -w)
endif()
add_library(QCustomPlotQt6::QCustomPlotQt6 ALIAS kx_qcustomplot)
