# Every module (see kestro_module); programs and tests depend on it so that a
# module is there when they open it.
add_custom_target(kestro_modules)
set(KESTRO_MODULE_DIR ${CMAKE_BINARY_DIR}/modules)

# kestro_soname(TARGET DEFINE FILE): DEFINE in TARGET is the soname of the
# shared library FILE, for a library opened on first use (dlopen), not linked.
function(kestro_soname target define file)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${file} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
  if(failed OR NOT dump MATCHES "\n[ \t]*SONAME[ \t]+([^ \t\n]+)")
    message(FATAL_ERROR "No soname in ${file}")
  endif()
  target_compile_definitions(${target} PRIVATE ${define}="${CMAKE_MATCH_1}")
endfunction()

# kestro_library(NAME DIR [DEPS ...]): a static library of every source in DIR
# (recursively, except folders that are libraries of their own).
function(kestro_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${dir}/*.cpp ${dir}/*.c ${dir}/*.h ${dir}/*.ui ${dir}/*.qrc)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "^${dir}/${ex}/")
  endforeach()
  set(has_cpp FALSE)
  foreach(s IN LISTS srcs)
    if(s MATCHES "\\.(cpp|c)$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(has_cpp)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    set_target_properties(${name} PROPERTIES AUTOUIC_SEARCH_PATHS ${CMAKE_SOURCE_DIR}/forms)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# kestro_test(NAME DIR [LIBS ...]): one GoogleTest program of every .cpp in DIR
# and its sub-folders (which mirror the library's), registered with CTest
# test by test.
function(kestro_test name dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  add_dependencies(${name} kestro_modules)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kestro_test_support GTest::gtest GTest::gmock Qt6::Test)
  target_compile_definitions(${name} PRIVATE
      KESTRO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      KESTRO_TEST_DIR="${dir}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${name}."
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# kestro_bench(NAME SOURCES... LIBS ...)
function(kestro_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  add_dependencies(${name} kestro_modules)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()

# kestro_module(NAME DIR [DEPS ...]): a part of the program that pulls in a large
# library (the web view, media, serial ports), built as a shared object
# libkestro_NAME.so that kestro::moduleFunction opens the first time it is
# needed, so start-up never loads it. A module links Qt and system libraries
# only, never our static libraries (their state would exist twice): it meets
# the program through an interface header of plain data and virtual functions
# and an extern "C" factory.
function(kestro_module name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  add_library(kestro_${name} MODULE ${srcs})
  target_include_directories(kestro_${name} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(kestro_${name} PRIVATE ${ARG_DEPS})
  set_target_properties(kestro_${name} PROPERTIES PREFIX "lib"
      LIBRARY_OUTPUT_DIRECTORY ${KESTRO_MODULE_DIR}
      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  add_dependencies(kestro_modules kestro_${name})
endfunction()
