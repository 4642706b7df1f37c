# Included by the generators of packaging/: reads the table of document kinds
# from `${CLI} --list-kinds --json` and gives one column of it as text.
# The JSON listing is read rather than the tab-separated one, because CMake
# lists would split the ';' of its media types and stumble over any '[' in
# its texts.
execute_process(COMMAND "${CLI}" --list-kinds --json
  OUTPUT_VARIABLE glimmerdoc_kinds ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${CLI} --list-kinds --json failed (${status}): ${errors}")
endif()
string(JSON glimmerdoc_kind_count ERROR_VARIABLE json_error LENGTH "${glimmerdoc_kinds}")
if(json_error OR glimmerdoc_kind_count EQUAL 0)
  message(FATAL_ERROR "${CLI} --list-kinds --json listed no kinds: ${json_error}")
endif()

# Sets OUT_TEXT to every value of the kinds' array FIELD, in the table's order,
# each once, each followed by SEPARATOR. A value that does not match PATTERN
# stops the build: a ';', a blank or a line break would break the line it goes
# into.
function(glimmerdoc_kinds_column field pattern separator out_text)
  set(text "")
  set(seen "")
  math(EXPR last_kind "${glimmerdoc_kind_count} - 1")
  foreach(kind RANGE ${last_kind})
    string(JSON name GET "${glimmerdoc_kinds}" ${kind} name)
    string(JSON count LENGTH "${glimmerdoc_kinds}" ${kind} ${field})
    if(count EQUAL 0)
      continue()
    endif()
    math(EXPR last "${count} - 1")
    foreach(index RANGE ${last})
      string(JSON value GET "${glimmerdoc_kinds}" ${kind} ${field} ${index})
      if(NOT value MATCHES "${pattern}")
        message(FATAL_ERROR "the kind \"${name}\" has a malformed entry in ${field}: \"${value}\"")
      endif()
      # Kinds may share a media type; the list names it once.
      if(NOT value IN_LIST seen)
        list(APPEND seen "${value}")
        string(APPEND text "${value}${separator}")
      endif()
    endforeach()
  endforeach()
  if(text STREQUAL "")
    message(FATAL_ERROR "${CLI} --list-kinds --json lists no ${field}")
  endif()
  set(${out_text} "${text}" PARENT_SCOPE)
endfunction()
