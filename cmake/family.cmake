# Helpers shared by every library's CMakeLists, and the family's installed package.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# family_library(NAME <target> DIRS <source dirs...> [PUBLIC_INCLUDE <dir>] [LINKS <targets...>]
#                [PACKAGES <link libraries...>] [HIDDEN_SYMBOLS])
# makes one shared library from every .cpp below the given folders. Sources are globbed so that
# adding a file needs no edit here. The family's libraries export the headers in include/;
# each platform layer exports its own include/ folder.
#
# HIDDEN_SYMBOLS hides every symbol that its declaration does not mark with the library's export
# macro (<LIB>_API, include/<lib>/export.hxx), and compiles the sources once into the OBJECT
# library <target>_objects, of which the shared library is made. The library's own tests link
# those objects instead of the shared library, so they reach the internal functions, and the
# objects' interface gives them the library's source folders, where its internal headers live
# (docs/layout.md, "Public and internal headers").
function(family_library)
  cmake_parse_arguments(FL "HIDDEN_SYMBOLS" "NAME;PUBLIC_INCLUDE" "DIRS;LINKS;PACKAGES" ${ARGN})
  set(sources)
  foreach(dir IN LISTS FL_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp")
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    # A library whose code has not been written yet still builds as an empty shared object.
    set(sources "${PROJECT_SOURCE_DIR}/cmake/empty_library.cpp")
  endif()
  if(FL_PUBLIC_INCLUDE)
    set(public_include ${FL_PUBLIC_INCLUDE})
  else()
    set(public_include ${PROJECT_SOURCE_DIR}/include)
  endif()
  if(FL_HIDDEN_SYMBOLS)
    family_hidden_objects(${FL_NAME} "${sources}" "${public_include}" "${FL_DIRS}" "${FL_LINKS}"
                          "${FL_PACKAGES}")
    add_library(${FL_NAME} SHARED $<TARGET_OBJECTS:${FL_NAME}_objects>)
  else()
    add_library(${FL_NAME} SHARED ${sources})
    foreach(dir IN LISTS FL_DIRS)
      target_include_directories(${FL_NAME} PRIVATE ${dir})
    endforeach()
  endif()
  add_library(family::${FL_NAME} ALIAS ${FL_NAME})
  target_include_directories(${FL_NAME} PUBLIC $<BUILD_INTERFACE:${public_include}>
                                               $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_link_libraries(${FL_NAME} PUBLIC ${FL_LINKS} PRIVATE ${FL_PACKAGES})
  # Installed, each library finds the others beside itself.
  set_target_properties(${FL_NAME} PROPERTIES OUTPUT_NAME ${FL_NAME}
                        VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
                        INSTALL_RPATH "$ORIGIN")
  # A library names everything it calls: an undefined symbol fails its own link, not a later
  # program's. Clang's sanitiser runtimes are linked into programs only, so their symbols stay
  # undefined in a shared library; GCC's are shared libraries and pass.
  if(NOT (CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND (FAMILY_SANITIZE OR FAMILY_FUZZ)))
    target_link_options(${FL_NAME} PRIVATE "LINKER:-z,defs")
  endif()
  if(FL_PUBLIC_INCLUDE)
    family_register_library(${FL_NAME} "${FL_PUBLIC_INCLUDE}" "${FL_DIRS}" "")
  else()
    family_register_library(${FL_NAME} "${PROJECT_SOURCE_DIR}/include" "${FL_DIRS}" "")
  endif()
  family_install_library(${FL_NAME} "${FL_PUBLIC_INCLUDE}" "${FL_LINKS}")
endfunction()

# The compiled sources of a library that hides its internals: position-independent objects with
# hidden default visibility (inline functions too), seeing the public and the library's source
# folders. Everything that links the objects (the shared library and the library's tests) gets
# the same include folders and links, so a test compiles against exactly what the library did.
function(family_hidden_objects name sources public_include source_dirs links packages)
  add_library(${name}_objects OBJECT ${sources})
  set_target_properties(${name}_objects PROPERTIES CXX_VISIBILITY_PRESET hidden
                        VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${name}_objects PUBLIC ${public_include} ${source_dirs})
  target_link_libraries(${name}_objects PUBLIC ${links} ${packages})
  set_property(GLOBAL APPEND PROPERTY FAMILY_HIDDEN_LIBRARIES ${name})
endfunction()

# The installed form of a library (docs/packaging.md): the shared object with its versioned
# soname in the package's export set, its public headers, and its pkg-config file. A platform
# layer installs its whole include/ folder; a family library its include/<name>/ folder and
# its umbrella header include/<name>.hxx.
function(family_install_library name public_include links)
  install(TARGETS ${name} EXPORT family_targets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(public_include)
    install(DIRECTORY ${public_include}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  else()
    if(EXISTS ${PROJECT_SOURCE_DIR}/include/${name})
      install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/${name} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
    endif()
    if(EXISTS ${PROJECT_SOURCE_DIR}/include/${name}.hxx)
      install(FILES ${PROJECT_SOURCE_DIR}/include/${name}.hxx DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
    endif()
  endif()
  # The .pc file finds the prefix from its own place, so the installed tree can move.
  file(RELATIVE_PATH FAMILY_PC_PREFIX "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
  string(REGEX REPLACE "/$" "" FAMILY_PC_PREFIX "${FAMILY_PC_PREFIX}")
  set(FAMILY_PC_NAME ${name})
  list(JOIN links " " FAMILY_PC_REQUIRES)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/family_library.pc.in
                 ${PROJECT_BINARY_DIR}/pkgconfig/${name}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${name}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()

# The CMake package of the whole family, installed once every library is defined: the export
# set as family::<lib> targets, the package config and its version file.
function(family_install_package)
  install(EXPORT family_targets NAMESPACE family:: FILE familyTargets.cmake
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/family)
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/familyConfig.cmake.in
                                ${PROJECT_BINARY_DIR}/familyConfig.cmake
                                INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/family)
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/familyConfigVersion.cmake
                                   VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/familyConfig.cmake ${PROJECT_BINARY_DIR}/familyConfigVersion.cmake
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/family)
endfunction()

# family_header_library(NAME <target> INCLUDE <dir> HEADERS <headers...>) makes a header-only
# INTERFACE target exposing <dir>; the dependency check counts exactly the given headers (paths
# below <dir>) as its own, even where they stand in another library's folder.
function(family_header_library)
  cmake_parse_arguments(FH "" "NAME;INCLUDE" "HEADERS" ${ARGN})
  add_library(${FH_NAME} INTERFACE)
  add_library(family::${FH_NAME} ALIAS ${FH_NAME})
  target_include_directories(${FH_NAME} INTERFACE $<BUILD_INTERFACE:${FH_INCLUDE}>
                                                  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  # Installed, the headers lie with the rest in the include folder (the owning layer installs
  # them); the target only joins the export set so that the libraries linking it can be exported.
  install(TARGETS ${FH_NAME} EXPORT family_targets)
  # A pkg-config file of its own, so that the libraries requiring it resolve.
  file(RELATIVE_PATH FAMILY_PC_PREFIX "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
  string(REGEX REPLACE "/$" "" FAMILY_PC_PREFIX "${FAMILY_PC_PREFIX}")
  set(FAMILY_PC_NAME ${FH_NAME})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/family_header_library.pc.in
                 ${PROJECT_BINARY_DIR}/pkgconfig/${FH_NAME}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${FH_NAME}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  list(TRANSFORM FH_HEADERS PREPEND "${FH_INCLUDE}/")
  family_register_library(${FH_NAME} "" "" "${FH_HEADERS}")
endfunction()

# Records for the dependency check which headers and source folders belong to a library.
# <header_root> holds the library's public headers as <header_root>/<library>/... and
# <header_root>/<library>.hxx; <headers> are single headers owned outright.
function(family_register_library library header_root source_dirs headers)
  set_property(GLOBAL APPEND PROPERTY FAMILY_LIBRARIES ${library})
  set_property(GLOBAL PROPERTY FAMILY_HEADER_ROOT_${library} "${header_root}")
  set_property(GLOBAL PROPERTY FAMILY_SOURCE_DIRS_${library} "${source_dirs}")
  set_property(GLOBAL PROPERTY FAMILY_HEADERS_${library} "${headers}")
endfunction()

# The libraries a library may include headers of: itself, what it links, and what those pass
# on to their users, restricted to the family's own targets.
function(family_reachable library out)
  set(reached ${library})
  get_target_property(pending ${library} LINK_LIBRARIES)
  get_property(known GLOBAL PROPERTY FAMILY_LIBRARIES)
  while(pending)
    list(POP_FRONT pending next)
    # A library's objects (linked by its own tests) reach what the library reaches.
    string(REGEX REPLACE "_objects$" "" owner "${next}")
    if(owner IN_LIST known)
      set(next ${owner})
    endif()
    if(next IN_LIST reached OR NOT next IN_LIST known)
      continue()
    endif()
    list(APPEND reached ${next})
    get_target_property(passed ${next} INTERFACE_LINK_LIBRARIES)
    if(passed)
      list(APPEND pending ${passed})
    endif()
  endwhile()
  set(${out} ${reached} PARENT_SCOPE)
endfunction()

# Registers the CTest check that every library includes headers only of the libraries it may
# reach by its links (see cmake/check_dependencies.cmake). Run once every target is defined.
function(family_dependency_check)
  get_property(libraries GLOBAL PROPERTY FAMILY_LIBRARIES)
  set(data "# Written by family_dependency_check(): the libraries, their headers and their links.\n")
  string(APPEND data "set(FAMILY_LIBRARIES \"${libraries}\")\n")
  foreach(library IN LISTS libraries)
    get_property(root GLOBAL PROPERTY FAMILY_HEADER_ROOT_${library})
    get_property(dirs GLOBAL PROPERTY FAMILY_SOURCE_DIRS_${library})
    get_property(headers GLOBAL PROPERTY FAMILY_HEADERS_${library})
    family_reachable(${library} reachable)
    string(APPEND data "set(${library}_HEADER_ROOT \"${root}\")\n")
    string(APPEND data "set(${library}_SOURCE_DIRS \"${dirs}\")\n")
    string(APPEND data "set(${library}_HEADERS \"${headers}\")\n")
    string(APPEND data "set(${library}_REACHABLE \"${reachable}\")\n")
  endforeach()
  set(data_file "${CMAKE_BINARY_DIR}/family_dependencies.cmake")
  file(WRITE "${data_file}" "${data}")
  add_test(NAME dependency_check
    COMMAND ${CMAKE_COMMAND} -DFAMILY_DEPENDENCIES=${data_file}
            -P ${PROJECT_SOURCE_DIR}/cmake/check_dependencies.cmake)
  # The check itself must catch a sideways include: a small tree with one is refused.
  set(fixture "${PROJECT_SOURCE_DIR}/tests/dependency_check")
  add_test(NAME dependency_check_refuses_unlinked_include
    COMMAND ${CMAKE_COMMAND} -DFAMILY_DEPENDENCIES=${fixture}/fixture_dependencies.cmake
            -P ${PROJECT_SOURCE_DIR}/cmake/check_dependencies.cmake)
  set_tests_properties(dependency_check_refuses_unlinked_include PROPERTIES PASS_REGULAR_EXPRESSION
    "upper includes \"middle/api.hxx\" of middle, which it does not link.*upper includes the private header \"../lower/lower_private.hxx\" of lower")
endfunction()
# Every target is known only once the top-level folder has been read to its end.
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL family_dependency_check)

# family_tests(<library> [LINKS <targets...>]) makes one GoogleTest program, <library>_tests,
# from every .cpp in tests/<library>/ and registers each test with CTest.
function(family_tests library)
  cmake_parse_arguments(FT "" "" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${library}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${library}_tests ${sources})
  # The tests of a library that hides its internals link its objects, and so reach them; the
  # check run at the end makes sure no other link brings in the shared library as well.
  get_property(hidden GLOBAL PROPERTY FAMILY_HIDDEN_LIBRARIES)
  if(library IN_LIST hidden)
    set(tested ${library}_objects)
    # A deferred call reads its arguments when it runs: the name is written into it now.
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL family_check_single_copy ${library})")
  else()
    set(tested ${library})
  endif()
  target_link_libraries(${library}_tests PRIVATE ${tested} ${FT_LINKS} family_test_support GTest::gtest
                                                 GTest::gtest_main)
  target_include_directories(${library}_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/${library})
  # Tests find their data files from the source tree's root, not from __FILE__, whose form
  # depends on how the compiler was called (a compiler cache may make it relative).
  target_compile_definitions(${library}_tests PRIVATE FAMILY_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  family_fast_test_build(${library}_tests)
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

# A test program holding a library's objects must not also load the shared library through
# another link: the process would hold two copies of the library's globals (its error modules,
# options and registered types), and which copy a call reaches would depend on the link order.
function(family_check_single_copy library)
  get_target_property(links ${library}_tests LINK_LIBRARIES)
  get_property(known GLOBAL PROPERTY FAMILY_LIBRARIES)
  foreach(link IN LISTS links)
    if(NOT link IN_LIST known)
      continue()
    endif()
    family_reachable(${link} reached)
    if(library IN_LIST reached)
      message(FATAL_ERROR "${library}_tests links the objects of ${library} and, through ${link}, "
                          "the shared ${library} as well: two copies of its globals in one program")
    endif()
  endforeach()
endfunction()

# Test programs are compiled at -O1, which builds much faster than the libraries' -O2 and still
# runs the tests quickly (a debug build keeps its -O0). The kernel's test program precompiles
# GoogleTest and the kernel headers most tests include, and every test program that reaches the
# kernel reuses that one header: one precompiled header costs as much as compiling a few tests.
set(FAMILY_TEST_PRECOMPILED_HEADERS
  <gtest/gtest.h> <solcore/topology.hxx> <solcore/tolerance.hxx> <solcore/geometry_entities.hxx>
  <solcore/copy.hxx> <solcore/straight.hxx> <solcore/plane.hxx> <solcore/topology_queries.hxx>
  <solcore/entity_list.hxx> <solcore/api_frame.hxx> <solcore/kernel_errors.hxx>)
set(FAMILY_TEST_PRECOMPILED_HEADER_OWNER solcore_tests)
function(family_fast_test_build target)
  target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O1>)
  family_reachable(${target} reachable)
  if(NOT solcore IN_LIST reachable)
    return()
  endif()
  if(target STREQUAL FAMILY_TEST_PRECOMPILED_HEADER_OWNER)
    target_precompile_headers(${target} PRIVATE ${FAMILY_TEST_PRECOMPILED_HEADERS})
  elseif(TARGET ${FAMILY_TEST_PRECOMPILED_HEADER_OWNER})
    target_precompile_headers(${target} REUSE_FROM ${FAMILY_TEST_PRECOMPILED_HEADER_OWNER})
  else()
    return()
  endif()
  # The compiler cache keeps objects built with a precompiled header only when told that the
  # header's macros and time stamps do not change the result.
  if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros;${CMAKE_CXX_COMPILER_LAUNCHER}")
  endif()
endfunction()

# family_bench_program(<name> LINKS <targets...>) makes bench_<name> from bench/<name>.cpp, when
# that file exists, linking the targets, the test-support helpers and Google Benchmark's main.
function(family_bench_program name)
  cmake_parse_arguments(FP "" "" "LINKS" ${ARGN})
  set(source "${PROJECT_SOURCE_DIR}/bench/${name}.cpp")
  if(NOT EXISTS ${source})
    return()
  endif()
  add_executable(bench_${name} ${source})
  target_link_libraries(bench_${name} PRIVATE ${FP_LINKS} family_test_support benchmark::benchmark
                                              benchmark::benchmark_main)
endfunction()

# family_benchmark(<library> [LINKS <targets...>]) makes bench_<library> from bench/<library>.cpp.
# A library that hides its internals is measured as its tests see it, through its objects, so its
# benchmark can time an internal stage (the Boolean's result check, the mesh engine) on its own.
function(family_benchmark library)
  cmake_parse_arguments(FB "" "" "LINKS" ${ARGN})
  set(code ${library})
  if(TARGET ${library}_objects)
    set(code ${library}_objects)
  endif()
  family_bench_program(${library} LINKS ${code} ${FB_LINKS})
endfunction()
