# Helpers shared by every library's CMakeLists.
#
# family_library(NAME <target> DIRS <source dirs...> [PUBLIC_INCLUDE <dir>] [LINKS <targets...>]
#                [PACKAGES <link libraries...>])
# makes one shared library from every .cpp below the given folders. Sources are globbed so that
# adding a file needs no edit here. The family's libraries export the headers in include/;
# each platform layer exports its own include/ folder.
function(family_library)
  cmake_parse_arguments(FL "" "NAME;PUBLIC_INCLUDE" "DIRS;LINKS;PACKAGES" ${ARGN})
  set(sources)
  foreach(dir IN LISTS FL_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp")
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    # A library whose code has not been written yet still builds as an empty shared object.
    set(sources "${PROJECT_SOURCE_DIR}/cmake/empty_library.cpp")
  endif()
  add_library(${FL_NAME} SHARED ${sources})
  if(FL_PUBLIC_INCLUDE)
    target_include_directories(${FL_NAME} PUBLIC ${FL_PUBLIC_INCLUDE})
  else()
    target_include_directories(${FL_NAME} PUBLIC ${PROJECT_SOURCE_DIR}/include)
  endif()
  foreach(dir IN LISTS FL_DIRS)
    target_include_directories(${FL_NAME} PRIVATE ${dir})
  endforeach()
  target_link_libraries(${FL_NAME} PUBLIC ${FL_LINKS} PRIVATE ${FL_PACKAGES})
  set_target_properties(${FL_NAME} PROPERTIES OUTPUT_NAME ${FL_NAME})
endfunction()

# family_tests(<library> [LINKS <targets...>]) makes one GoogleTest program, <library>_tests,
# from every .cpp in tests/<library>/ and registers each test with CTest.
function(family_tests library)
  cmake_parse_arguments(FT "" "" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${library}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${library}_tests ${sources})
  target_link_libraries(${library}_tests PRIVATE ${library} ${FT_LINKS} GTest::gtest GTest::gtest_main)
  target_include_directories(${library}_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/${library})
  # Tests find their data files from the source tree's root, not from __FILE__, whose form
  # depends on how the compiler was called (a compiler cache may make it relative).
  target_compile_definitions(${library}_tests PRIVATE FAMILY_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # Tests are listed when CTest starts rather than right after linking: running a program the
  # moment it is linked, while a parallel build goes on, can fail with "Text file busy".
  gtest_discover_tests(${library}_tests
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests/${library}
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST
    TEST_FILTER "-*Slow*"
    PROPERTIES ENVIRONMENT "FAMILY_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test_output")
  # Suites whose name holds "Slow" (long random-case runs, one case a test) are labelled slow
  # and stopped at a timeout; `ctest -LE slow` leaves them out.
  gtest_discover_tests(${library}_tests
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests/${library}
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST
    TEST_FILTER "*Slow*"
    PROPERTIES ENVIRONMENT "FAMILY_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test_output" LABELS slow TIMEOUT 300)
endfunction()

# family_benchmark(<library> [LINKS <targets...>]) makes bench_<library> from bench/<library>.cpp.
function(family_benchmark library)
  cmake_parse_arguments(FB "" "" "LINKS" ${ARGN})
  set(source "${PROJECT_SOURCE_DIR}/bench/${library}.cpp")
  if(NOT EXISTS ${source})
    return()
  endif()
  add_executable(bench_${library} ${source})
  target_link_libraries(bench_${library} PRIVATE ${library} ${FB_LINKS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
