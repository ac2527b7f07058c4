# tessary_library(<target> <folder> LABEL <module> [TESTS <test-folder>] DEPS <targets>...)
#
# A static library from <folder>/*.cpp (header-only while the folder has no
# .cpp), and, when <test-folder>/*.cpp exist, one GoogleTest executable
# <target>_tests whose cases ctest runs with the label <module> and
# TESSARY_TEST_PROCESS=1, so the stores refuse the real data folder.
# Sources are globbed so that a new file needs no CMake edit.
function(tessary_library target folder)
  cmake_parse_arguments(ARG "" "LABEL;TESTS" "DEPS" ${ARGN})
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
      # gtest_discover_tests cannot carry a list-valued property, hence the
      # second variable through ENVIRONMENT_MODIFICATION.
      gtest_discover_tests(${target}_tests
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS ${ARG_LABEL} ENVIRONMENT "TESSARY_TEST_PROCESS=1"
          ENVIRONMENT_MODIFICATION "TESSARY_SOURCE_DIR=set:${PROJECT_SOURCE_DIR}" TIMEOUT 300)
    endif()
  endif()
endfunction()
