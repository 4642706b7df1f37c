# glimmerdoc_app_executable(TARGET SUBFOLDER NAME)
# Places an executable in the application folder (SUBFOLDER may be "." for the
# folder itself), under the file name the engine looks for.
function(glimmerdoc_app_executable target subfolder name)
  if(subfolder STREQUAL ".")
    set(dir "${GLIMMERDOC_APP_DIR}")
  else()
    set(dir "${GLIMMERDOC_APP_DIR}/${subfolder}")
  endif()
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${dir}"
    OUTPUT_NAME "${name}")
  set_property(GLOBAL APPEND PROPERTY GLIMMERDOC_APP_EXECUTABLES "${target}|${subfolder}")
endfunction()

# glimmerdoc_fuzz_target(NAME SOURCE LIBS...)
# A libFuzzer target, built only with GLIMMERDOC_FUZZ. Registered as a ctest that
# runs it for GLIMMERDOC_FUZZ_SECONDS over the seed corpus folder, if one exists.
set(GLIMMERDOC_FUZZ_SECONDS 20 CACHE STRING "Seconds each fuzz target runs under ctest")
# A fixed seed keeps test runs repeatable; 0 lets libFuzzer pick one (for
# longer hunting runs by hand).
set(GLIMMERDOC_FUZZ_SEED 1 CACHE STRING "libFuzzer seed for the ctest runs (0: random)")
function(glimmerdoc_fuzz_target name source)
  if(NOT GLIMMERDOC_FUZZ)
    return()
  endif()
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  get_filename_component(src_dir "${source}" DIRECTORY)
  if(NOT IS_ABSOLUTE "${src_dir}")
    set(src_dir "${CMAKE_CURRENT_SOURCE_DIR}/${src_dir}")
  endif()
  set(corpus_work "${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus")
  set(seeds "${src_dir}/corpus/${name}")
  set(dirs "${corpus_work}")
  if(IS_DIRECTORY "${seeds}")
    list(APPEND dirs "${seeds}")
  endif()
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
      $<TARGET_FILE:${name}> -max_total_time=${GLIMMERDOC_FUZZ_SECONDS} -seed=${GLIMMERDOC_FUZZ_SEED} -timeout=10
      -rss_limit_mb=2048 ${dirs})
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 600)
  file(MAKE_DIRECTORY "${corpus_work}")
endfunction()

# glimmerdoc_route_module(TARGET NAME SOURCES...)
# A route module of the engine (engine/RouteModule.h): built as
# <app folder>/modules/NAME.so and installed beside the programs. Its code
# calls the engine of the program that loads it, so every executable linking
# the engine exports the engine's symbols, and building the engine builds the
# module.
function(glimmerdoc_route_module target name)
  add_library(${target} MODULE ${ARGN})
  target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:glimmer_engine,INCLUDE_DIRECTORIES>)
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME "${name}"
    LIBRARY_OUTPUT_DIRECTORY "${GLIMMERDOC_APP_DIR}/modules")
  add_dependencies(glimmer_engine ${target})
  set_property(GLOBAL APPEND PROPERTY GLIMMERDOC_APP_MODULES "${target}")
endfunction()
