# Run by ctest: lists the cases of EXECUTABLE that match none of the suite
# patterns in SUITES, and fails when there are any (they would never run).
execute_process(
  COMMAND "${EXECUTABLE}" --gtest_list_tests "--gtest_filter=-${SUITES}"
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${EXECUTABLE} --gtest_list_tests failed (${status}):\n${listing}")
endif()
string(REGEX MATCHALL "\n  [^\n]+" stray "${listing}")
if(stray)
  message(FATAL_ERROR "These cases belong to no registered suite, so ctest never runs them:${listing}")
endif()
