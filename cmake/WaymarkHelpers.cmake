# wm_add_gtest(NAME sources... LIBS libs...): one GoogleTest binary, its cases registered with CTest.
function(wm_add_gtest name)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Compiled in: gtest_discover_tests hands CTest only the first entry of an ENVIRONMENT list.
  target_compile_definitions(${name} PRIVATE WAYMARK_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
                                             WAYMARK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

# wm_glob_library(NAME [LIBS libs...]): a static library of every .cpp in the calling folder,
# with the project root as include path, linking LIBS publicly. A folder of headers only (the
# UI controls) gets an interface library.
function(wm_glob_library name)
  cmake_parse_arguments(L "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${L_LIBS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${L_LIBS})
  endif()
endfunction()

# wm_share_precompiled_headers(HOST HEADERS headers... LIBS libs...): precompiles HEADERS once,
# in the object library HOST, and has every executable and library defined under the calling
# folder reuse it instead of parsing the headers again in each file. For the tests and the
# benchmarks only: clang-tidy reads the other folders through compile_commands.json, and g++'s
# precompiled header is nothing it can read. Name only headers from outside the tree, so that
# editing the project's own headers never rebuilds it. The macros LIBS define change what their
# headers declare, so every reusing target takes them too, and -pthread (which defines
# _REENTRANT, as some libraries' flags do anyway). A target whose flags still differ compiles
# the headers itself, slower but the same; g++ says so in a warning that is not an error.
# g++ 12 loses track of a precompiled header's system headers when it checks code inlined from
# them: std::string's inlined copies then raise -Warray-bounds, -Wstringop-overflow and the like
# that it keeps quiet without the header (GCC bug 105329 and its kin), so those few checks of
# the middle end are off in these targets; the sanitizer runs check the same memory accesses.
set(WM_PRECOMPILED_STANDARD_HEADERS
    <algorithm> <atomic> <chrono> <cmath> <condition_variable> <cstdint> <cstdio> <cstdlib> <cstring>
    <filesystem> <fstream> <functional> <future> <map> <memory> <mutex> <optional> <set> <sstream>
    <string> <string_view> <thread> <unordered_map> <utility> <vector>)
function(wm_share_precompiled_headers host)
  cmake_parse_arguments(P "" "" "HEADERS;LIBS" ${ARGN})
  add_library(${host}_usage INTERFACE)
  target_link_libraries(${host}_usage INTERFACE ${P_LIBS})
  target_compile_options(${host}_usage INTERFACE -pthread -Wno-error=invalid-pch -Wno-array-bounds
                         -Wno-stringop-overflow -Wno-stringop-overread -Wno-restrict)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${host}.cpp "")
  add_library(${host} OBJECT ${CMAKE_CURRENT_BINARY_DIR}/${host}.cpp)
  target_link_libraries(${host} PRIVATE ${host}_usage)
  target_precompile_headers(${host} PRIVATE ${P_HEADERS})
  wm_reuse_precompiled_headers(${CMAKE_CURRENT_SOURCE_DIR} ${host})
endfunction()
# The same targets link with lld where the compiler can use it: a test program holds most of the
# tree with its debug information, and lld links it in a fraction of GNU ld's time.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld WM_LINKER_LLD)
function(wm_reuse_precompiled_headers dir host)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT target MATCHES "^${host}" AND type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      target_precompile_headers(${target} REUSE_FROM ${host})
      target_link_libraries(${target} PRIVATE ${host}_usage)
      if(WM_LINKER_LLD AND type STREQUAL "EXECUTABLE")
        target_link_options(${target} PRIVATE -fuse-ld=lld)
      endif()
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    wm_reuse_precompiled_headers(${subdir} ${host})
  endforeach()
endfunction()
