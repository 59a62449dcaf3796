# Build helpers shared by every folder.
#
# Build time: a file's own code is small next to the standard library, Qt
# and GoogleTest headers it parses (three quarters of its compile time in a
# sanitizer build). With VTX_PCH every target compiles those headers once
# into a precompiled header (vtx_precompile_all at the end of the top
# CMakeLists.txt gives one to every target); which sets a target gets
# follows the Qt modules and GoogleTest it links, so a window-free library
# never sees a widget header. Clang loads a precompiled header lazily and
# its sanitizer build compiles a window file in about a third of the time
# it takes without one; GCC's precompiled headers cost about as much to
# load as they save, so the option is on by default for Clang only. Turn
# VTX_PCH off to check that every file includes what it uses.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(_vtx_pch_default ON)
else()
  set(_vtx_pch_default OFF)
endif()
option(VTX_PCH "Precompiled headers for the standard library, Qt and GoogleTest" ${_vtx_pch_default})

set(VTX_PCH_CORE <algorithm> <array> <cmath> <cstdint> <functional> <map> <memory> <optional>
  <utility> <vector>
  <QByteArray> <QDate> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QMap> <QObject>
  <QPointer> <QSet> <QString> <QStringList> <QTextStream> <QTimer> <QVariant>)
set(VTX_PCH_GUI <QColor> <QFont> <QImage> <QPainter> <QPen> <QPixmap>)
set(VTX_PCH_WIDGETS <QApplication> <QCheckBox> <QComboBox> <QDialog> <QLabel> <QLineEdit>
  <QPushButton> <QWidget>)
set(VTX_PCH_TEST <gtest/gtest.h>)

# Whether <target> links <lib>, directly or through the libraries it links.
function(_vtx_links target lib out)
  set(todo ${target})
  set(seen "")
  set(found FALSE)
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    if(t STREQUAL lib)
      set(found TRUE)
      break()
    endif()
    if(NOT TARGET ${t})
      continue()
    endif()
    get_target_property(alias ${t} ALIASED_TARGET)
    if(alias)
      list(APPEND todo ${alias})
      continue()
    endif()
    get_target_property(type ${t} TYPE)
    set(deps "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${t} LINK_LIBRARIES)
      if(direct)
        list(APPEND deps ${direct})
      endif()
    endif()
    get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND deps ${iface})
    endif()
    foreach(d ${deps})
      # Plain names only: generator expressions ($<LINK_ONLY:...>) are unwrapped.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" d "${d}")
      if(NOT d MATCHES "[$<>]")
        list(APPEND todo ${d})
      endif()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The precompiled header of one target: the core set, and the GUI, widget
# and test sets when it links Qt Gui, Qt Widgets or GoogleTest.
function(_vtx_precompile name)
  if(NOT VTX_PCH)
    return()
  endif()
  get_target_property(type ${name} TYPE)
  if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
    return()
  endif()
  get_target_property(own ${name} PRECOMPILE_HEADERS)
  get_target_property(reuse ${name} PRECOMPILE_HEADERS_REUSE_FROM)
  get_target_property(off ${name} DISABLE_PRECOMPILE_HEADERS)
  if(own OR reuse OR off)
    return()
  endif()
  # Building the header costs about as much as parsing it in one file: a
  # program of one file goes without.
  get_target_property(srcs ${name} SOURCES)
  list(FILTER srcs INCLUDE REGEX "\\.(cpp|cc|cxx)$")
  list(LENGTH srcs count)
  if(count LESS 2)
    return()
  endif()
  _vtx_links(${name} Qt6::Core has_core)
  if(NOT has_core)
    return()
  endif()
  set(headers ${VTX_PCH_CORE})
  _vtx_links(${name} Qt6::Gui has_gui)
  if(has_gui)
    list(APPEND headers ${VTX_PCH_GUI})
  endif()
  _vtx_links(${name} Qt6::Widgets has_widgets)
  if(has_widgets)
    list(APPEND headers ${VTX_PCH_WIDGETS})
  endif()
  _vtx_links(${name} GTest::gtest has_gtest)
  if(has_gtest)
    list(APPEND headers ${VTX_PCH_TEST})
  endif()
  set(cxx_headers "")
  foreach(h ${headers})
    list(APPEND cxx_headers "$<$<COMPILE_LANGUAGE:CXX>:${h}>")
  endforeach()
  target_precompile_headers(${name} PRIVATE ${cxx_headers})
endfunction()

# vtx_precompile_all()
# Gives every target of the project that links Qt and has more than one
# source file a precompiled header
# (see VTX_PCH); called once, after every folder has added its targets. A
# target that must do without one sets DISABLE_PRECOMPILE_HEADERS.
function(vtx_precompile_all)
  if(NOT VTX_PCH)
    return()
  endif()
  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs d)
    get_property(sub DIRECTORY ${d} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${sub})
    get_property(targets DIRECTORY ${d} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      _vtx_precompile(${t})
    endforeach()
  endwhile()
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

# vtx_runpath_own_folder(<target>...)
# A program that loads the connector library from its own folder (bin/)
# also finds the libraries there through its RUNPATH, in the build tree and
# once installed; the connector itself is loaded by its absolute name.
function(vtx_runpath_own_folder)
  foreach(t ${ARGN})
    set_target_properties(${t} PROPERTIES BUILD_RPATH "$ORIGIN" INSTALL_RPATH "$ORIGIN")
  endforeach()
endfunction()
