# Precompiled headers. Most of a compile here is spent parsing the same
# standard, Qt, jsoncpp and GoogleTest headers again in every source; each
# library parses them once, and every test program shares one parse.
#
# Only headers that change nothing by being seen early go in (no project
# headers, no headers with feature macros such as httplib's). ccache caches
# these compiles too: its sloppiness must include pch_defines and time_macros.
option(VESK_PCH "Precompile the headers most sources include" ON)

set(VESK_PCH_STD_HEADERS
  <algorithm> <atomic> <chrono> <condition_variable> <cstdint> <cstdio> <cstdlib> <cstring>
  <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set> <sstream>
  <string> <string_view> <thread> <utility> <vector>)
set(VESK_PCH_QT_HEADERS <QApplication> <QImage> <QPainter> <QString> <QWidget>)
set(VESK_PCH_TEST_HEADERS <gtest/gtest.h> <gmock/gmock.h>)

# vesk_precompile_headers(TARGET [JSON] [QT]): the target's sources see the
# standard headers (and jsoncpp's value, and Qt's widget headers) precompiled.
# QT needs the target to reach Qt6::Widgets' include folders.
function(vesk_precompile_headers target)
  cmake_parse_arguments(ARG "JSON;QT" "" "" ${ARGN})
  if(NOT VESK_PCH)
    return()
  endif()
  set(headers ${VESK_PCH_STD_HEADERS})
  if(ARG_JSON)
    list(APPEND headers <json/value.h>)
  endif()
  if(ARG_QT)
    list(APPEND headers ${VESK_PCH_QT_HEADERS})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# The one header parse that all test programs share. A program may use it only
# when it is compiled with the same options; the tests are (the program kind,
# -fPIE, must match too, so the owner is a program). A user that changes its
# optimisation (-O) must not reuse it: GCC 12 then stops with an internal error.
function(vesk_add_test_pch_owner name)
  add_executable(${name} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/test_pch_owner.cpp)
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock Qt6::Widgets PkgConfig::JSONCPP PkgConfig::APR)
  if(VESK_PCH)
    target_precompile_headers(${name} PRIVATE ${VESK_PCH_STD_HEADERS} <json/value.h> ${VESK_PCH_QT_HEADERS}
      ${VESK_PCH_TEST_HEADERS})
  endif()
endfunction()

# vesk_use_test_pch(TARGET OWNER): TARGET's sources use OWNER's precompiled
# headers. Its compile must find every header of the set (ccache preprocesses
# them), hence the include folders of Qt, jsoncpp and GoogleTest, and must
# define the same macros: APR's (_REENTRANT), which most tests get from
# vesk_core, are given to all.
function(vesk_use_test_pch target owner)
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gmock Qt6::Widgets PkgConfig::JSONCPP PkgConfig::APR)
  if(VESK_PCH)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  endif()
endfunction()
