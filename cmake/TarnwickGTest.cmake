# GoogleTest for the tests. A native build takes the installed package; a cross build (for
# Windows) compiles it for the target from Debian's sources (package googletest).
include(GoogleTest)
if(CMAKE_CROSSCOMPILING)
  set(TARNWICK_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, built for the target")
  if(NOT EXISTS ${TARNWICK_GTEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest's sources are not in ${TARNWICK_GTEST_SOURCE} (Debian: apt-get install googletest)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(${TARNWICK_GTEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # GoogleTest's own build names its targets GTest::gtest and GTest::gtest_main too.
  if(NOT TARGET GTest::gtest_main)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
else()
  find_package(GTest REQUIRED)
endif()

# tarnwick_discover_tests(<target> <label>): the cases of a GoogleTest program as CTest tests.
# A cross build cannot list them at build time, so its program is one test, run by the
# emulator (Wine) when there is one.
function(tarnwick_discover_tests target label)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES LABELS ${label} TIMEOUT 900)
  else()
    gtest_discover_tests(${target} PROPERTIES LABELS ${label} ENVIRONMENT "XDG_RUNTIME_DIR=${TARNWICK_TEST_RUNTIME_DIR}"
                         DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
