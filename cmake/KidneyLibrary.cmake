# Every test registered with ctest has a time limit of its own: a fault that
# hangs a test, or makes it run on for ever, ends it at the limit, and ctest
# reports it by its name ("***Timeout").  A test program's limit is given in
# the seconds of a Release build, generous for its slowest test on a busy
# machine (a machine loaded four times over made them six times as long);
# KIDNEY_TEST_TIMEOUT is the limit of the programs that name none.  The
# sanitizer's build (Debug, every allocation watched) gets
# KIDNEY_SANITIZE_SLOWDOWN times as long: some tests take 70 times as long
# there (AbaMasterTest.RandomSetPackingMatchesCbcOnTheFullColumnList, under
# a second in Release, about 50 s), on top of the limit's own margin.
set(KIDNEY_TEST_TIMEOUT 120)
set(KIDNEY_SANITIZE_SLOWDOWN 10)

# kidney_test_timeout(VAR SECONDS): the limit of this build for a test
# program whose Release limit is SECONDS (empty: KIDNEY_TEST_TIMEOUT).
function(kidney_test_timeout var seconds)
  if(NOT seconds)
    set(seconds ${KIDNEY_TEST_TIMEOUT})
  endif()
  if(KIDNEY_SANITIZE)
    math(EXPR seconds "${seconds} * ${KIDNEY_SANITIZE_SLOWDOWN}")
  endif()
  set(${var} ${seconds} PARENT_SCOPE)
endfunction()

# kidney_discover_tests(TARGET [TIMEOUT SECONDS] [WORKING_DIRECTORY DIR]):
# registers every test of a GoogleTest program with ctest, each under the
# program's time limit.
function(kidney_discover_tests target)
  cmake_parse_arguments(KD "" "TIMEOUT;WORKING_DIRECTORY" "" ${ARGN})
  kidney_test_timeout(timeout "${KD_TIMEOUT}")
  if(NOT KD_WORKING_DIRECTORY)
    set(KD_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  gtest_discover_tests(${target}
    WORKING_DIRECTORY ${KD_WORKING_DIRECTORY}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${timeout})
endfunction()

# kidney_library(NAME DEPS dep... [TEST_DEPS dep...] [TEST_TIMEOUT SECONDS])
#   Builds a static library NAME from src/**/*.cpp with include/ as its
#   public include directory (headers are included by their component
#   folder, "cycles/CycleEntry.h"), and, when tests/**/*.cpp exist, a
#   GoogleTest executable NAME_tests registered with ctest (see kidney_tests).
function(kidney_library name)
  cmake_parse_arguments(KL "" "TEST_TIMEOUT" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(${name} PUBLIC ${KL_DEPS})
  kidney_tests(${name}_tests DEPS ${name} ${KL_TEST_DEPS} TIMEOUT "${KL_TEST_TIMEOUT}")
endfunction()

# kidney_tests(NAME DEPS dep... [TIMEOUT SECONDS]): a GoogleTest executable
# from tests/**/*.cpp, linked with the shared test support (test_support/),
# each test registered with ctest under the program's time limit.  Tests
# run in the folder's tests/ directory so that fixture files can be named
# relative to it, and include the test support headers of that tests/
# directory by their plain name.  A program whose tests fail allocations at
# will takes kidney_failing_new among its DEPS (TEST_DEPS of kidney_library).
function(kidney_tests name)
  cmake_parse_arguments(KT "" "TIMEOUT" "DEPS" ${ARGN})
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(tests)
    add_executable(${name} ${tests})
    target_link_libraries(${name} PRIVATE ${KT_DEPS} kidney_test_support GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    target_compile_definitions(${name} PRIVATE
      KIDNEY_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      KIDNEY_BINARY_DIR="${PROJECT_BINARY_DIR}")
    kidney_discover_tests(${name}
      TIMEOUT "${KT_TIMEOUT}"
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
endfunction()
