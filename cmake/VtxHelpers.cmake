# Build helpers shared by every folder.
#
# Build time: nearly every file parses the same standard library and Qt
# string headers, and every test file GoogleTest's. With VTX_PCH (on by
# default) each target compiles them once into a precompiled header. The set
# is kept small on purpose: a sanitizer build's precompiled header holds
# debug information, and one with the widget headers as well (220 MB) cost
# more to load in every file than it saved in parsing; this one (110 MB)
# saves about a sixth of a file's compile time. Turn VTX_PCH off to check
# that every file includes what it uses.
option(VTX_PCH "Precompiled headers for the standard library, Qt strings and GoogleTest" ON)

set(VTX_PCH_CORE <algorithm> <cmath> <functional> <memory> <vector> <QByteArray> <QList> <QString> <QStringList>)
set(VTX_PCH_TEST <gtest/gtest.h>)

# Precompiled headers of a target: the core set and the extra sets named
# (variable names).
function(_vtx_precompile name)
  if(NOT VTX_PCH)
    return()
  endif()
  set(headers ${VTX_PCH_CORE})
  foreach(extra ${ARGN})
    list(APPEND headers ${${extra}})
  endforeach()
  set(cxx_headers "")
  foreach(h ${headers})
    list(APPEND cxx_headers "$<$<COMPILE_LANGUAGE:CXX>:${h}>")
  endforeach()
  target_precompile_headers(${name} PRIVATE ${cxx_headers})
endfunction()

# vtx_add_library(<name> <folder> [DEPS ...])
# One static library per source folder. Sources are collected from the folder
# and its sub-folders (makers' sub-folders of the device units), so adding a
# file needs no edit here.
function(vtx_add_library name folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${folder}/*.cpp ${folder}/*.h ${folder}/*.c)
  if(NOT srcs)
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  target_compile_definitions(${name} PUBLIC
    VTX_VERSION_TEXT="${VTX_VERSION_TEXT}")
  _vtx_precompile(${name})
endfunction()

# vtx_add_test(<name> <folder> [DEPS ...])
# One GoogleTest program per test folder; its suites are discovered by CTest
# (ctest -R <suite>), a single case runs with --gtest_filter.
#
# A test process starts quickly: the program is linked as a position-dependent
# executable, so the dynamic loader has no relocations to apply to the
# sanitizer and type data of the whole program at every start (several
# hundred thousand of them in a sanitizer build, a fifth of a case's start).
function(vtx_add_test name folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} vtx_testkit GTest::gmock)
  vtx_fast_start(${name})
  _vtx_precompile(${name} VTX_PCH_TEST)
  vtx_discover_tests(${name} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# vtx_discover_tests(<target> [ENVIRONMENT <entries>...])
# The CTest tests of a test program: one per GoogleTest suite, whose cases
# share one process. A process start costs most of a short case (loading the
# sanitizer program, Qt's start, the leak check at exit), so one per case
# would spend the test run on starts. With VTX_TEST_PER_CASE every case is a
# test of its own, as GoogleTest's discovery makes them.
option(VTX_TEST_PER_CASE "One CTest test (and process) per test case rather than per suite" OFF)
function(vtx_discover_tests name)
  cmake_parse_arguments(ARG "" "" "ENVIRONMENT" ${ARGN})
  if(VTX_TEST_PER_CASE)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
    return()
  endif()
  set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
  string(REPLACE ";" "|" env "${ARG_ENVIRONMENT}")
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND}
      -D "TEST_EXE=$<TARGET_FILE:${name}>"
      -D "CTEST_FILE=${ctest_file}"
      -D "WORK_DIR=${CMAKE_CURRENT_BINARY_DIR}"
      -D "TEST_ENV=${env}"
      -P "${VTX_SUITE_TESTS_SCRIPT}"
    VERBATIM)
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake")
  file(WRITE "${include_file}"
    "if(EXISTS \"${ctest_file}\")\n  include(\"${ctest_file}\")\nelse()\n"
    "  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
set(VTX_SUITE_TESTS_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/VtxSuiteTests.cmake")

# vtx_fast_start(<target>...)
# Links test programs without position independence (see vtx_add_test).
function(vtx_fast_start)
  foreach(t ${ARGN})
    set_target_properties(${t} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  endforeach()
endfunction()
