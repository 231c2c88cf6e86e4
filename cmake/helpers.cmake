# md_test(<name> SOURCES ... LIBS ...): one GoogleTest executable, its cases registered with CTest.
function(md_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} md_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    PROPERTIES LABELS "unit;${T_LABELS}"
    DISCOVERY_TIMEOUT 60)
endfunction()
