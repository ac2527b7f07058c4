# tessary_library(<target> <folder> LABEL <module> [TESTS <test-folder>] [PER_SUITE]
#                 [TEST_ENVIRONMENT <VAR=value>...] DEPS <targets>...)
#
# A static library from <folder>/*.cpp (header-only while the folder has no
# .cpp), and, when <test-folder>/*.cpp exist, one GoogleTest executable
# <target>_tests whose cases ctest runs with the label <module>,
# TESSARY_TEST_PROCESS=1 (so the stores refuse the real data folder) and
# TESSARY_SOURCE_DIR (where golden files are found).
#
# By default ctest runs each case in a process of its own. PER_SUITE runs a
# whole suite per process instead: for executables whose start-up is dear
# (libtorch loads for a second or more), that start-up is paid once a suite.
# Sources are globbed so that a new file needs no CMake edit.
include("${CMAKE_CURRENT_LIST_DIR}/TessaryPrecompiledHeaders.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/TessaryTests.cmake")

function(tessary_library target folder)
  cmake_parse_arguments(ARG "PER_SUITE" "LABEL;TESTS" "DEPS;TEST_ENVIRONMENT" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp")
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
  if(TESSARY_BUILD_TESTS AND ARG_TESTS)
    file(GLOB test_srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${ARG_TESTS}/*.cpp")
    if(test_srcs)
      add_executable(${target}_tests ${test_srcs})
      target_link_libraries(${target}_tests PRIVATE ${target} GTest::gmock GTest::gtest_main)
      target_include_directories(${target}_tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/${ARG_TESTS}")
      set(per_suite_flag)
      if(ARG_PER_SUITE)
        set(per_suite_flag PER_SUITE)
      endif()
      tessary_register_tests(${target}_tests LABEL ${ARG_LABEL} ${per_suite_flag}
        SOURCES ${test_srcs} ENVIRONMENT ${ARG_TEST_ENVIRONMENT})
    endif()
  endif()
endfunction()
