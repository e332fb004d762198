# Imported targets for the system libraries, found once for the whole tree.
# Each part links the ones it uses; nothing here is built.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Network)
pkg_check_modules(JSONCPP REQUIRED IMPORTED_TARGET jsoncpp)
# Header-only; its event reader lists projects without building a tree per file.
find_path(RAPIDJSON_INCLUDE_DIR rapidjson/reader.h REQUIRED)
add_library(rapidjson::rapidjson INTERFACE IMPORTED)
set_target_properties(rapidjson::rapidjson PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${RAPIDJSON_INCLUDE_DIR})
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
pkg_check_modules(LZMA REQUIRED IMPORTED_TARGET liblzma)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(APR REQUIRED IMPORTED_TARGET apr-1)
pkg_check_modules(APRUTIL REQUIRED IMPORTED_TARGET apr-util-1)
pkg_check_modules(MXML REQUIRED IMPORTED_TARGET mxml)
pkg_check_modules(LIBSSH REQUIRED IMPORTED_TARGET libssh)

# Debian ships OpenCV's CMake package only with the whole libopencv-dev; the
# module packages we install carry the headers and libraries alone.
find_path(OPENCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
foreach(module core imgproc imgcodecs)
  find_library(OPENCV_${module}_LIBRARY opencv_${module} REQUIRED)
  add_library(opencv::${module} UNKNOWN IMPORTED)
  set_target_properties(opencv::${module} PROPERTIES
    IMPORTED_LOCATION ${OPENCV_${module}_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${OPENCV_INCLUDE_DIR})
endforeach()

# Debian builds cpp-httplib as a library; its header must be compiled with the
# same feature macros, which pkg-config supplies.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
add_library(httplib::httplib ALIAS PkgConfig::HTTPLIB)
if(VESK_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(VESK_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
