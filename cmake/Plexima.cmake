# Build conventions shared by every folder of the program.
#
# plexima_folder_library(<target> [DEPS <targets...>] [SYSTEM_LIBS <libs...>])
#   One static library per source folder; every .cpp of the folder belongs to it.
#   New files are picked up at the next configure (CONFIGURE_DEPENDS), so adding a
#   file never needs an edit here.
# plexima_test(<name> <folder-under-tests> [DEPS <targets...>])
#   One GoogleTest executable per test folder, each test suite registered with CTest. Where
#   PLEXIMA_TEST_TMPDIR is set, every entry keeps its temporaries there (TEST_TMPDIR for
#   gtest's TempDir, TMPDIR for the C library and the host) and needs the fixture test_tmp.

set(PLEXIMA_WARNINGS -Wall -Wextra -Werror -Wno-unused-parameter)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 reports std::string copies inlined at -O3 as overlapping memcpy (a known false
  # positive of -Wrestrict in libstdc++'s char_traits).
  list(APPEND PLEXIMA_WARNINGS -Wno-restrict)
  # In a unity batch every test file is an included file, so GCC takes the test fixtures in
  # their anonymous namespaces for types of a header.
  if(CMAKE_UNITY_BUILD OR PLEXIMA_UNITY_TESTS)
    list(APPEND PLEXIMA_WARNINGS -Wno-subobject-linkage)
  endif()
endif()

function(plexima_apply_options target)
  target_compile_options(${target} PRIVATE ${PLEXIMA_WARNINGS})
  target_compile_features(${target} PUBLIC cxx_std_20)
endfunction()

# A test, bench or fuzz executable: built in unity batches where PLEXIMA_UNITY_TESTS asks.
function(plexima_test_options target)
  plexima_apply_options(${target})
  if(PLEXIMA_UNITY_TESTS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
  endif()
endfunction()

function(plexima_folder_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;SYSTEM_LIBS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(NOT _srcs)
    set(_srcs ${PLEXIMA_ROOT}/cmake/empty.cpp)
  endif()
  add_library(${target} STATIC ${_srcs})
  target_include_directories(${target} PUBLIC ${PLEXIMA_INCLUDE_DIRS})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} ${ARG_SYSTEM_LIBS})
  plexima_apply_options(${target})
endfunction()

function(plexima_test name folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${PLEXIMA_ROOT}/tests/${folder}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs})
  if(PLEXIMA_TEST_TMPDIR)
    # Kept out of the unity batch: its initialiser must not meet another file's names.
    target_sources(${name} PRIVATE ${PLEXIMA_ROOT}/cmake/TestTmpDefault.cpp)
    set_source_files_properties(${PLEXIMA_ROOT}/cmake/TestTmpDefault.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    target_compile_definitions(${name} PRIVATE PLEXIMA_TEST_TMPDIR="${PLEXIMA_TEST_TMPDIR}")
  endif()
  target_include_directories(${name} PRIVATE ${PLEXIMA_ROOT}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  plexima_test_options(${name})
  # One CTest entry per test suite, not per case: a suite's cases share their fixture's set-up
  # (artwork, plug-in objects) in one process, and process start-up under the sanitizers was
  # most of the suites' time. Editing a test file re-runs configure, so a new suite is
  # registered at once.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_srcs})
  set(_suites "")
  set(_covered "")
  foreach(_src IN LISTS _srcs)
    file(STRINGS ${_src} _lines
         REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)[ \t]*\\([ \t]*[A-Za-z0-9_]+")
    foreach(_line IN LISTS _lines)
      string(REGEX REPLACE "^[ \t]*[A-Z_]+[ \t]*\\([ \t]*([A-Za-z0-9_]+).*" "\\1" _suite "${_line}")
      list(APPEND _suites ${_suite})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES _suites)
  foreach(_suite IN LISTS _suites)
    add_test(NAME ${name}.${_suite}
             COMMAND ${name} "--gtest_filter=${_suite}.*:${_suite}/*:*/${_suite}.*:*/${_suite}/*"
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name}.${_suite} PROPERTIES LABELS ${folder} TIMEOUT 900)
    string(APPEND _covered ":${_suite}.*:${_suite}/*:*/${_suite}.*:*/${_suite}/*")
  endforeach()
  # A test whose suite the pattern above cannot see would never run: this entry fails when
  # any test lies outside the registered suites.
  add_test(NAME ${name}.unregistered COMMAND ${name} "--gtest_filter=-${_covered}")
  set_tests_properties(${name}.unregistered PROPERTIES LABELS ${folder}
                       PASS_REGULAR_EXPRESSION "Running 0 tests")
  if(PLEXIMA_TEST_TMPDIR)
    list(TRANSFORM _suites PREPEND ${name}. OUTPUT_VARIABLE _entries)
    set(_environment "TEST_TMPDIR=${PLEXIMA_TEST_TMPDIR};TMPDIR=${PLEXIMA_TEST_TMPDIR}")
    # The leak checker of the sanitizer tree passes over what fontconfig keeps for itself.
    if(PLEXIMA_SANITIZE)
      list(APPEND _environment "LSAN_OPTIONS=suppressions=${PLEXIMA_ROOT}/tests/lsan.supp")
    endif()
    set_tests_properties(${_entries} ${name}.unregistered PROPERTIES FIXTURES_REQUIRED test_tmp
                         ENVIRONMENT "${_environment}")
  endif()
endfunction()
