# Helpers shared by every library's CMakeLists, and the family's installed package.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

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
  add_library(family::${FL_NAME} ALIAS ${FL_NAME})
  if(FL_PUBLIC_INCLUDE)
    set(public_include ${FL_PUBLIC_INCLUDE})
  else()
    set(public_include ${PROJECT_SOURCE_DIR}/include)
  endif()
  target_include_directories(${FL_NAME} PUBLIC $<BUILD_INTERFACE:${public_include}>
                                               $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  foreach(dir IN LISTS FL_DIRS)
    target_include_directories(${FL_NAME} PRIVATE ${dir})
  endforeach()
  target_link_libraries(${FL_NAME} PUBLIC ${FL_LINKS} PRIVATE ${FL_PACKAGES})
  # Installed, each library finds the others beside itself.
  set_target_properties(${FL_NAME} PROPERTIES OUTPUT_NAME ${FL_NAME}
                        VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
                        INSTALL_RPATH "$ORIGIN")
  family_install_library(${FL_NAME} "${FL_PUBLIC_INCLUDE}" "${FL_LINKS}")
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
  gtest_discover_tests(${library}_tests
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests/${library}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "FAMILY_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test_output")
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
