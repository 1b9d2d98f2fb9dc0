# sorn_add_test_suite(NAME SOURCES... LIBS ...): one GoogleTest binary per module,
# registered test by test with CTest.
include(GoogleTest)
function(sorn_add_test_suite name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${ARG_PROPERTIES})
endfunction()

# sorn_add_program_tests(PREFIX LIBS...): every folder under tests/ (but
# fixtures/) is one test binary PREFIX_<folder>_tests; tests/fixtures/*.cpp
# form a helper library linked into each. CTest properties for all tests of
# one binary come from the variable <binary>_PROPERTIES, set before the call
# (e.g. set(sorn_cdp_tests_PROPERTIES RESOURCE_LOCK chrome_ports)).
function(sorn_add_program_tests prefix)
  set(libs ${ARGN})
  file(GLOB fixture_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/*.cpp)
  if(fixture_sources)
    add_library(${prefix}_test_fixtures STATIC ${fixture_sources})
    target_link_libraries(${prefix}_test_fixtures PUBLIC ${libs} GTest::gtest GTest::gmock)
    target_include_directories(${prefix}_test_fixtures PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    target_compile_definitions(${prefix}_test_fixtures PUBLIC
      SORN_FIXTURES_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures"
      SORN_BINARY_DIR="${PROJECT_BINARY_DIR}")
    list(APPEND libs ${prefix}_test_fixtures)
  endif()
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/tests/*)
  foreach(child ${children})
    get_filename_component(module ${child} NAME)
    if(IS_DIRECTORY ${child} AND NOT module STREQUAL "fixtures")
      file(GLOB_RECURSE module_sources CONFIGURE_DEPENDS ${child}/*.cpp)
      if(module_sources)
        sorn_add_test_suite(${prefix}_${module}_tests SOURCES ${module_sources} LIBS ${libs}
          PROPERTIES ${${prefix}_${module}_tests_PROPERTIES})
        target_include_directories(${prefix}_${module}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
        target_compile_definitions(${prefix}_${module}_tests PRIVATE
          SORN_FIXTURES_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures"
          SORN_BINARY_DIR="${PROJECT_BINARY_DIR}")
      endif()
    endif()
  endforeach()
endfunction()
