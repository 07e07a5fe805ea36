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

# wm_lighten_targets(NAME [PRECOMPILE headers... LIBS libs...]): builds every executable and
# library defined under the calling folder (the tests, the benchmarks) for less time:
# - debug information as line tables only, where the build type has any: a failure's and a
#   sanitizer's stack still shows functions, files and lines, and the full information, most
#   of these programs' compile time, was for a debugger;
# - linked with lld where the compiler can use it: a test program holds most of the tree, and
#   lld links it in a fraction of GNU ld's time;
# - with PRECOMPILE, those headers precompiled once, in the object library NAME, and reused by
#   every target. Only for folders clang-tidy does not read (it cannot read g++'s precompiled
#   header), and only headers from outside the tree, so that editing the project's own headers
#   never rebuilds it. The macros LIBS define change what their headers declare, so every
#   target takes them, and -pthread too (which defines _REENTRANT, as some libraries' flags
#   do). A target whose flags still differ compiles the headers itself, slower but the same;
#   g++ says so in a warning that is not an error. g++ 12 loses track of a precompiled
#   header's system headers when it checks code inlined from them: std::string's inlined
#   copies then raise -Warray-bounds, -Wstringop-overflow and the like that it keeps quiet
#   without the header (GCC bug 105329 and its kin), so those few middle-end checks are off in
#   these targets; the sanitizer runs check the same memory accesses;
# - with WAYMARK_UNITY (the sanitizer trees), compiled in batches of a few files a unit, so
#   that the headers they share are read and their inline code generated once a batch: most of
#   a sanitized test file's time. The plain tree compiles each file alone, which is where a
#   file that misses an include of its own is caught. A file whose helpers clash with another
#   one's in a batch says so with SKIP_UNITY_BUILD_INCLUSION.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld WM_LINKER_LLD)
function(wm_lighten_targets name)
  cmake_parse_arguments(P "" "" "PRECOMPILE;LIBS" ${ARGN})
  add_library(${name}_usage INTERFACE)
  target_compile_options(${name}_usage INTERFACE $<$<CONFIG:Debug,RelWithDebInfo>:-g1>)
  if(P_PRECOMPILE)
    target_link_libraries(${name}_usage INTERFACE ${P_LIBS})
    target_compile_options(${name}_usage INTERFACE -pthread -Wno-error=invalid-pch -Wno-array-bounds
                           -Wno-stringop-overflow -Wno-stringop-overread -Wno-restrict)
    # Written once: a new time stamp at each configure would recompile it every build.
    if(NOT EXISTS ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
      file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp "")
    endif()
    add_library(${name} OBJECT ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
    target_link_libraries(${name} PRIVATE ${name}_usage)
    target_precompile_headers(${name} PRIVATE ${P_PRECOMPILE})
  endif()
  wm_lighten_folder(${CMAKE_CURRENT_SOURCE_DIR} ${name} "${P_PRECOMPILE}")
endfunction()
function(wm_lighten_folder dir name precompile)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    # A target that compiles one of the tree's own sources keeps the tree's flags: clang-tidy
    # reads that source's compile command, and could use neither g++'s precompiled header nor
    # g++-only warning flags.
    set(own_source FALSE)
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
      if(source MATCHES "^${PROJECT_SOURCE_DIR}/(app|platform|scene|server|cmd)/")
        set(own_source TRUE)
      endif()
    endforeach()
    if(NOT own_source AND NOT target MATCHES "^${name}" AND type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      target_link_libraries(${target} PRIVATE ${name}_usage)
      if(precompile)
        target_precompile_headers(${target} REUSE_FROM ${name})
      endif()
      if(WAYMARK_UNITY)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
      endif()
      if(WM_LINKER_LLD AND type STREQUAL "EXECUTABLE")
        target_link_options(${target} PRIVATE -fuse-ld=lld)
      endif()
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    wm_lighten_folder(${subdir} ${name} "${precompile}")
  endforeach()
endfunction()
