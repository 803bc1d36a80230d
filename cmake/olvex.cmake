# olvex_library(<name>
#     [NAMESPACES ns...]        C++ namespaces whose symbols the library exports
#     [C_EXPORTS regex]         extra exported (C) symbols, as an extended regex
#     [PUBLIC_DEPS targets...] [PRIVATE_DEPS targets...])
#
# Builds lib<name>.so from src/ (recursively, .cpp and .c), with symbols hidden
# unless exported on purpose, the headers of include/ public.  The sources are
# also kept as an object library <name>_obj so that the tests in test/ and the
# benchmarks in bench/ can reach internal functions.  A ctest checks that the
# shared library exports nothing outside its namespaces.  `cmake --install`
# puts the library, its headers and a pkg-config file <name>.pc in the prefix;
# the CMake package (olvexConfig.cmake) is written by the top-level project.
function(olvex_library name)
  cmake_parse_arguments(ARG "" "C_EXPORTS" "NAMESPACES;PUBLIC_DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.c)
  if(NOT srcs)
    message(STATUS "${name}: no sources yet, library not built")
    return()
  endif()

  add_library(${name}_obj OBJECT ${srcs})
  set_target_properties(${name}_obj PROPERTIES
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${name}_obj
    PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name}_obj PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  string(TOUPPER ${name} upper)
  target_compile_definitions(${name}_obj PRIVATE ${upper}_BUILDING=1)

  add_library(${name} SHARED $<TARGET_OBJECTS:${name}_obj>)
  add_library(olvex::${name} ALIAS ${name})
  target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
                                            $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_compile_features(${name} PUBLIC cxx_std_20)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  set_target_properties(${name} PROPERTIES
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
  if(NOT OLVEX_SANITIZE)
    # The sanitizer runtimes are linked into executables only, so a sanitized
    # shared library keeps undefined references to them.
    target_link_options(${name} PRIVATE LINKER:--no-undefined)
  endif()

  install(TARGETS ${name} EXPORT olvexTargets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
          INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  # pkg-config: the olvex libraries this one needs are its Requires; its
  # private dependencies stay out, as a shared library carries them itself.
  set(pc_requires "")
  foreach(dep IN LISTS ARG_PUBLIC_DEPS)
    if(dep MATCHES "^olvex::(.*)$")
      list(APPEND pc_requires ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(JOIN pc_requires " " OLVEX_PC_REQUIRES)
  set(OLVEX_PC_NAME ${name})
  # The prefix is found from where the file lies, so an installed tree can move.
  file(RELATIVE_PATH OLVEX_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
  string(REGEX REPLACE "/$" "" OLVEX_PC_TO_PREFIX "${OLVEX_PC_TO_PREFIX}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/olvex.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${name}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

  if(OLVEX_BUILD_TESTS)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test/*.cpp)
    if(tests)
      add_executable(${name}_tests ${tests})
      target_include_directories(${name}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src
                                 ${CMAKE_CURRENT_SOURCE_DIR}/test)
      target_link_libraries(${name}_tests PRIVATE ${name}_obj ${ARG_PUBLIC_DEPS} ${ARG_PRIVATE_DEPS}
                            ${ARG_TEST_DEPS} GTest::gmock GTest::gtest_main Threads::Threads)
      gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60
                           PROPERTIES LABELS ${name})
    endif()
    set(patterns "")
    foreach(ns IN LISTS ARG_NAMESPACES)
      list(APPEND patterns "${ns}::")
    endforeach()
    list(JOIN patterns "|" nsregex)
    # The library's export macro, as its export.hpp defines it.
    file(GLOB export_header ${CMAKE_CURRENT_SOURCE_DIR}/include/*/export.hpp)
    set(api_macro "")
    if(export_header)
      file(STRINGS ${export_header} api_line REGEX "#define [A-Z_]+_API ")
      string(REGEX MATCH "[A-Z_]+_API" api_macro "${api_line}")
    endif()
    add_test(NAME ${name}_exports
             COMMAND ${CMAKE_SOURCE_DIR}/cmake/check-exports.sh $<TARGET_FILE:${name}>
                     "${nsregex}" "${ARG_C_EXPORTS}" ${CMAKE_CURRENT_SOURCE_DIR}/include
                     ${CMAKE_CURRENT_SOURCE_DIR}/src "${api_macro}")
    set_tests_properties(${name}_exports PROPERTIES LABELS ${name})
  endif()

  if(OLVEX_BUILD_BENCHMARKS)
    file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp)
    if(benches)
      add_executable(${name}_bench ${benches})
      target_include_directories(${name}_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
      # Linked with the object library, as the tests are, so that a benchmark
      # may time an internal step; the shared library exports only the API.
      target_link_libraries(${name}_bench PRIVATE ${name}_obj ${ARG_PUBLIC_DEPS} ${ARG_PRIVATE_DEPS}
                            ${ARG_TEST_DEPS} benchmark::benchmark_main)
    endif()
  endif()
endfunction()
