# What the Windows cross build takes from the Linux host: header-only libraries and GoogleTest's
# sources. The host's /usr/include never goes on the include path (its C headers would shadow
# MinGW's), only links to the few header folders needed.
# Windows 10 API level; <windows.h> without the min/max macros and the rarely used headers.
add_compile_definitions(_WIN32_WINNT=0x0A00 WIN32_LEAN_AND_MEAN NOMINMAX)
# MinGW's GCC 12 warns falsely about "text" + std::string at -O2 (overlapping memcpy in char_traits).
add_compile_options(-Wno-restrict)

set(MD_CROSS_INCLUDE ${CMAKE_BINARY_DIR}/cross-include)
file(MAKE_DIRECTORY ${MD_CROSS_INCLUDE})
foreach(folder nlohmann fmt)
  if(NOT EXISTS /usr/include/${folder})
    message(FATAL_ERROR "/usr/include/${folder} is missing: install the Debian package that provides it")
  endif()
  file(CREATE_LINK /usr/include/${folder} ${MD_CROSS_INCLUDE}/${folder} SYMBOLIC)
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${MD_CROSS_INCLUDE})

add_library(fmt::fmt INTERFACE IMPORTED)
target_include_directories(fmt::fmt SYSTEM INTERFACE ${MD_CROSS_INCLUDE})
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY)

if(MARROWDESK_TESTS)
  set(MD_GOOGLETEST_SOURCE /usr/src/googletest)
  if(NOT EXISTS ${MD_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "${MD_GOOGLETEST_SOURCE} is missing: install googletest")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(${MD_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  foreach(library gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${library})
      add_library(GTest::${library} ALIAS ${library})
    endif()
  endforeach()
  include(GoogleTest)
  enable_testing()
  # Tests are listed when CTest runs (under wine), so building needs no wine.
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
endif()
