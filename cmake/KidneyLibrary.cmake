# kidney_library(NAME DEPS dep...)
#   Builds a static library NAME from src/**/*.cpp with include/ as its
#   public include directory (headers are included by their component
#   folder, "cycles/CycleEntry.h"), and, when tests/**/*.cpp exist, a
#   GoogleTest executable NAME_tests registered with ctest.  Tests run in the
#   folder's tests/ directory so that fixture files can be named relative to
#   it, and include the test support headers of tests/ by their plain name.
function(kidney_library name)
  cmake_parse_arguments(KL "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(${name} PUBLIC ${KL_DEPS})
  kidney_tests(${name}_tests DEPS ${name} ${KL_TEST_DEPS})
endfunction()

# kidney_tests(NAME DEPS dep...): a GoogleTest executable from tests/**/*.cpp.
function(kidney_tests name)
  cmake_parse_arguments(KT "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(tests)
    add_executable(${name} ${tests})
    target_link_libraries(${name} PRIVATE ${KT_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    target_compile_definitions(${name} PRIVATE
      KIDNEY_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      KIDNEY_BINARY_DIR="${PROJECT_BINARY_DIR}")
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# kidney_failing_new(TESTS): the test program TESTS allocates through
# tests/support/FailingNew, whose failures its out-of-memory tests arm.
function(kidney_failing_new name)
  target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/FailingNew.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
endfunction()
