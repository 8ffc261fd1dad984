# Build conventions shared by every folder of the program.
#
# plexima_folder_library(<target> [DEPS <targets...>] [SYSTEM_LIBS <libs...>])
#   One static library per source folder; every .cpp of the folder belongs to it.
#   New files are picked up at the next configure (CONFIGURE_DEPENDS), so adding a
#   file never needs an edit here.
# plexima_test(<name> <folder-under-tests> [DEPS <targets...>])
#   One GoogleTest executable per test folder, each test case registered with CTest.

set(PLEXIMA_WARNINGS -Wall -Wextra -Werror -Wno-unused-parameter)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 reports std::string copies inlined at -O3 as overlapping memcpy (a known false
  # positive of -Wrestrict in libstdc++'s char_traits).
  list(APPEND PLEXIMA_WARNINGS -Wno-restrict)
endif()

function(plexima_apply_options target)
  target_compile_options(${target} PRIVATE ${PLEXIMA_WARNINGS})
  target_compile_features(${target} PUBLIC cxx_std_20)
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
  target_include_directories(${name} PRIVATE ${PLEXIMA_ROOT}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  plexima_apply_options(${name})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       PROPERTIES LABELS ${folder} TIMEOUT 600)
endfunction()
