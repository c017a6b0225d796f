# Helpers that give every target of the tree the same flags and shape.
#
#   kivo_add_library(name [STATIC|SHARED|OBJECT] SOURCES ... [PUBLIC ...] [PRIVATE ...])
#   kivo_add_executable(name SOURCES ... [PUBLIC ...] [PRIVATE ...])
#   kivo_add_module(name [SUFFIX .qmp] SOURCES ... [PRIVATE ...])   plug-in shared object
#   kivo_add_test(name SOURCES ... [PRIVATE ...])                   Catch2 test executable
#   kivo_add_benchmark(name SOURCES ... [PRIVATE ...])               Google Benchmark program

include_guard(GLOBAL)

find_program(KIVO_CCACHE ccache)
if(KIVO_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER "${KIVO_CCACHE}" CACHE STRING "" FORCE)
  set(CMAKE_CXX_COMPILER_LAUNCHER "${KIVO_CCACHE}" CACHE STRING "" FORCE)
endif()

# Flags of every target. Floating point must give the same bits on every build: document values,
# channel curves and pixels are compared exactly, so no contraction into FMA, no fast-math and no
# tuning for the build machine.
function(kivo_target_defaults target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  target_compile_options(${target} PRIVATE
    -Wall -Wextra
    -ffp-contract=off -fno-fast-math
    $<$<COMPILE_LANGUAGE:CXX>:-Wno-psabi>)
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
  # GCC's "undefined" leaves out float-cast-overflow (a NaN or out-of-range value cast to an
  # integer); clang's includes it.
  if(KIVO_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined,float-cast-overflow
      -fno-omit-frame-pointer -fno-sanitize-recover=undefined,float-cast-overflow)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined,float-cast-overflow)
  endif()
  if(KIVO_TSAN)
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=thread)
  endif()
  # The fuzz build instruments every target for coverage; the fuzz programs add libFuzzer's main.
  # Pointer overflow stays recoverable so that fuzz/ubsan.supp can pass over RapidJSON's own
  # arithmetic on its empty stack; every other report ends the run.
  if(KIVO_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined
      -fno-omit-frame-pointer -fno-sanitize-recover=undefined -fsanitize-recover=pointer-overflow)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

function(kivo_add_library name)
  cmake_parse_arguments(ARG "STATIC;SHARED;OBJECT" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  set(kind STATIC)
  if(ARG_SHARED)
    set(kind SHARED)
  elseif(ARG_OBJECT)
    set(kind OBJECT)
  endif()
  add_library(${name} ${kind} ${ARG_SOURCES})
  kivo_target_defaults(${name})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  if(kind STREQUAL "SHARED")
    # Only symbols marked for export leave the library, and its own references bind inside it,
    # so the copies of base/ and image/ in the program and in the library never interpose.
    set_target_properties(${name} PROPERTIES
      CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    target_link_options(${name} PRIVATE -Wl,-Bsymbolic -Wl,--exclude-libs,ALL)
  endif()
endfunction()

function(kivo_add_executable name)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  kivo_target_defaults(${name})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  if(ARG_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")
endfunction()

# A plug-in module: a shared object loaded at run time that exports only initLibModule.
function(kivo_add_module name)
  cmake_parse_arguments(ARG "" "SUFFIX;OUTPUT_DIRECTORY" "SOURCES;PRIVATE" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  kivo_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_PRIVATE})
  set_target_properties(${name} PROPERTIES PREFIX ""
    CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(ARG_SUFFIX)
    set_target_properties(${name} PROPERTIES SUFFIX "${ARG_SUFFIX}")
  endif()
  if(ARG_OUTPUT_DIRECTORY)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${ARG_OUTPUT_DIRECTORY}")
  endif()
  if(KIVO_SANITIZE OR KIVO_FUZZ)
    # The vptr check makes a module refer to the type info of classes it shares with the program
    # that loads it, which a program does not export; such a module would not load.
    target_compile_options(${name} PRIVATE -fno-sanitize=vptr)
  endif()
  set(map "${PROJECT_SOURCE_DIR}/cmake/module.map")
  target_link_options(${name} PRIVATE -Wl,--version-script=${map} -Wl,-Bsymbolic
    -Wl,--exclude-libs,ALL)
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS "${map}")
endfunction()

# The one Catch2 main of all test executables, compiled once.
function(kivo_catch_main)
  if(NOT TARGET kivo_catch_main)
    add_library(kivo_catch_main STATIC "${PROJECT_SOURCE_DIR}/cmake/catch_main.cpp")
    kivo_target_defaults(kivo_catch_main)
    target_link_libraries(kivo_catch_main PUBLIC Catch2::Catch2)
  endif()
endfunction()

# A test executable of one folder; its cases are registered with ctest one by one and run as
# separate processes in parallel, with TZ=UTC so clocks and DOS times are the same everywhere.
function(kivo_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PRIVATE;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  kivo_target_defaults(${name})
  target_link_libraries(${name} PRIVATE kivo_catch_main ${ARG_PRIVATE})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/tests")
  # KIVO_TEST_BINARY_DIR is a scratch folder of the running test process (cmake/kivo_test_dirs.h).
  target_compile_definitions(${name} PRIVATE
    KIVO_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    KIVO_TEST_BINARY_DIR=kivo_test_scratch_dir\("${CMAKE_CURRENT_BINARY_DIR}"\))
  target_compile_options(${name} PRIVATE
    "SHELL:-include ${PROJECT_SOURCE_DIR}/cmake/kivo_test_dirs.h")
  catch_discover_tests(${name}
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    PROPERTIES ENVIRONMENT "TZ=UTC" ${ARG_PROPERTIES})
endfunction()

function(kivo_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PRIVATE" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  kivo_target_defaults(${name})
  target_link_libraries(${name} PRIVATE benchmark::benchmark_main ${ARG_PRIVATE})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bench")
endfunction()
