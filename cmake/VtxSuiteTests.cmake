# Run after a test program is built (see vtx_add_test): lists its tests and
# writes one CTest test per GoogleTest suite into CTEST_FILE.
#   TEST_EXE     the test program
#   CTEST_FILE   the CTest script to write
#   WORK_DIR     working folder of the tests
#   TEST_ENV     ENVIRONMENT property of every test ("|" between entries)
# A suite's cases run in one process; GoogleTest names every failed case in
# the output and in the list at its end.
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${TEST_EXE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORK_DIR}"
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE rc
  TIMEOUT 60)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TEST_EXE} --gtest_list_tests failed (${rc}):\n${listing}\n${errors}")
endif()

# Suite lines start in the first column and end in "." (a comment may
# follow for typed and parameterised suites); case lines are indented.
string(REGEX MATCHALL "(^|\n)[A-Za-z_][A-Za-z0-9_/]*\\." suites "${listing}")
string(REPLACE "|" ";" env "${TEST_ENV}")
set(script "")
foreach(s ${suites})
  string(STRIP "${s}" s)
  string(REGEX REPLACE "\\.$" "" suite "${s}")
  if(suite MATCHES "^DISABLED_|/DISABLED_")
    continue()
  endif()
  string(APPEND script
    "add_test([==[${suite}]==] [==[${TEST_EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${WORK_DIR}]==]"
    " ENVIRONMENT [==[${env}]==])\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
