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

# glimmerdoc_fuzz_target(NAME SOURCE [ALLOCATIONS_MAY_FAIL] LIBS...)
# A libFuzzer target, built only with GLIMMERDOC_FUZZ. Registered as a ctest that
# runs it for GLIMMERDOC_FUZZ_SECONDS over the seed corpus folder, if one exists.
# ALLOCATIONS_MAY_FAIL: the target drives a library that asks for what a
# hostile header declares and copes when it is refused (libarchive's 7z
# reader asks for terabytes); the sanitizer then refuses such a request as the
# system does, instead of ending the run.
set(GLIMMERDOC_FUZZ_SECONDS 20 CACHE STRING "Seconds each fuzz target runs under ctest")
# A fixed seed keeps test runs repeatable; 0 lets libFuzzer pick one (for
# longer hunting runs by hand).
set(GLIMMERDOC_FUZZ_SEED 1 CACHE STRING "libFuzzer seed for the ctest runs (0: random)")
function(glimmerdoc_fuzz_target name source)
  if(NOT GLIMMERDOC_FUZZ)
    return()
  endif()
  set(libs ${ARGN})
  set(asan_options detect_leaks=1)
  if(libs AND "${ARGV2}" STREQUAL "ALLOCATIONS_MAY_FAIL")
    list(REMOVE_AT libs 0)
    string(APPEND asan_options ":allocator_may_return_null=1")
  endif()
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${libs})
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
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=${asan_options}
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

# glimmerdoc_check_engine_links_no_tool()
# The engine runs the converter tools and never links them: what both sides
# share lives in external/. Fails configuration when a target of engine/
# links a target of tools/, directly or through another library, or takes a
# tool folder's headers. Called once every target is defined.
function(_glimmerdoc_targets_below dir out)
  get_property(found DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _glimmerdoc_targets_below("${sub}" below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The names of a usage property a target has: INTERFACE_<NAME>, and <NAME>
# itself unless the target is an interface library (which has only the first).
function(_glimmerdoc_usage_properties target name out)
  set(properties INTERFACE_${name})
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    list(APPEND properties ${name})
  endif()
  set(${out} ${properties} PARENT_SCOPE)
endfunction()

# The targets a target links, named in its link properties (generator
# expressions such as $<LINK_ONLY:x> unwrapped).
function(_glimmerdoc_linked_targets target out)
  set(linked "")
  _glimmerdoc_usage_properties(${target} LINK_LIBRARIES properties)
  foreach(property ${properties})
    get_target_property(items ${target} ${property})
    if(NOT items)
      continue()
    endif()
    foreach(item ${items})
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
      if(TARGET "${item}")
        list(APPEND linked "${item}")
      endif()
    endforeach()
  endforeach()
  set(${out} ${linked} PARENT_SCOPE)
endfunction()

function(glimmerdoc_check_engine_links_no_tool)
  _glimmerdoc_targets_below("${PROJECT_SOURCE_DIR}/tools" tool_targets)
  _glimmerdoc_targets_below("${PROJECT_SOURCE_DIR}/engine" engine_targets)
  foreach(engine_target ${engine_targets})
    set(seen "")
    set(queue ${engine_target})
    while(queue)
      list(POP_FRONT queue current)
      if(current IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${current})
      get_target_property(aliased ${current} ALIASED_TARGET)
      if(aliased)
        set(current ${aliased})
      endif()
      if(current IN_LIST tool_targets)
        message(FATAL_ERROR "The engine target ${engine_target} links the tool target ${current}: the engine "
                            "runs the tools and never links them; move what both need to external/.")
      endif()
      get_target_property(imported ${current} IMPORTED)
      if(NOT imported)
        _glimmerdoc_linked_targets(${current} next)
        list(APPEND queue ${next})
      endif()
    endwhile()
    _glimmerdoc_usage_properties(${engine_target} INCLUDE_DIRECTORIES properties)
    foreach(property ${properties})
      get_target_property(dirs ${engine_target} ${property})
      foreach(tool_target ${tool_targets})
        if(dirs MATCHES "TARGET_PROPERTY:${tool_target},")
          message(FATAL_ERROR "The engine target ${engine_target} takes the headers of the tool target ${tool_target}.")
        endif()
      endforeach()
      if(dirs MATCHES "${PROJECT_SOURCE_DIR}/tools(/|;|$)")
        message(FATAL_ERROR "The engine target ${engine_target} takes headers from tools/: ${dirs}")
      endif()
    endforeach()
  endforeach()
endfunction()
