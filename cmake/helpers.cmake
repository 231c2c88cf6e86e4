# md_test(<name> SOURCES ... LIBS ... [SKIP case...]): one GoogleTest executable, its cases registered
# with CTest; the SKIP cases are left out (cases that cannot run where the build runs, such as
# symbolic links under wine).
function(md_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;SKIP" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} md_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  set(filter "*")
  if(T_SKIP)
    list(JOIN T_SKIP ":" skipped)
    set(filter "-${skipped}")
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    TEST_FILTER ${filter}
    PROPERTIES LABELS "unit;${T_LABELS}"
    DISCOVERY_TIMEOUT 60)
endfunction()
