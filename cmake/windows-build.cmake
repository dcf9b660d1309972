# The Windows build (cross-compiled with cmake/mingw-w64-x86_64.cmake): the portable code with the
# Windows platform, one static .exe per program, and the tests that run under wine. GoogleTest is
# built from Debian's source package, as the same sources serve both builds.
add_library(platform_windows STATIC
  src/platform/windows/serial_line.cpp
  src/platform/windows/signals.cpp
  src/platform/windows/terminal.cpp
  src/platform/windows/waits.cpp
  src/console/cp437.cpp)
target_include_directories(platform_windows PUBLIC src src/platform/windows)
target_compile_definitions(platform_windows PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)

add_library(portable_core STATIC
  src/listing/token_table.cpp
  src/files/program_file_format.cpp
  src/console/screen.cpp)
target_link_libraries(portable_core PUBLIC platform_windows)

if(PONTECALC_TESTS)
  set(GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
  if(EXISTS ${GOOGLETEST_SOURCE}/CMakeLists.txt)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(${GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
    enable_testing()
    add_subdirectory(tests/platform/windows)
  else()
    message(STATUS "GoogleTest's sources not found at ${GOOGLETEST_SOURCE}: the tests are not built")
  endif()
endif()
