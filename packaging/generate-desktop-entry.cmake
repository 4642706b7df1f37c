# cmake -D CLI=<built glimmerdoc-cli> -D TEMPLATE=glimmerdoc.desktop.in -D OUTPUT=<file>
#       -P generate-desktop-entry.cmake
# Writes the desktop entry with its MimeType line made from the table of
# document kinds, so that a new kind is offered in "Open with" without an edit
# here: every media type of every kind, in the table's order, each once. The
# table is read from `glimmerdoc-cli --list-kinds --json` rather than from the
# tab-separated listing, because CMake lists would split the ';' of its media
# types and stumble over any '[' in its texts.
cmake_minimum_required(VERSION 3.25)  # string(JSON), IN_LIST
foreach(variable CLI TEMPLATE OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "generate-desktop-entry.cmake needs -D ${variable}=...")
  endif()
endforeach()

execute_process(COMMAND "${CLI}" --list-kinds --json
  OUTPUT_VARIABLE kinds ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${CLI} --list-kinds --json failed (${status}): ${errors}")
endif()

string(JSON kind_count ERROR_VARIABLE json_error LENGTH "${kinds}")
if(json_error OR kind_count EQUAL 0)
  message(FATAL_ERROR "${CLI} --list-kinds --json listed no kinds: ${json_error}")
endif()

set(mime_types "")
set(seen "")
math(EXPR last_kind "${kind_count} - 1")
foreach(kind RANGE ${last_kind})
  string(JSON name GET "${kinds}" ${kind} name)
  string(JSON type_count LENGTH "${kinds}" ${kind} media_types)
  if(type_count EQUAL 0)
    continue()
  endif()
  math(EXPR last_type "${type_count} - 1")
  foreach(index RANGE ${last_type})
    string(JSON type GET "${kinds}" ${kind} media_types ${index})
    # A ';', a blank or a line break in a type would break the entry's line.
    if(NOT type MATCHES "^[a-z]+/[A-Za-z0-9][A-Za-z0-9.+_-]*$")
      message(FATAL_ERROR "the kind \"${name}\" has a malformed media type: \"${type}\"")
    endif()
    # Kinds may share a media type; the entry names it once.
    if(NOT type IN_LIST seen)
      list(APPEND seen "${type}")
      string(APPEND mime_types "${type};")
    endif()
  endforeach()
endforeach()

set(GLIMMERDOC_MIME_TYPES "${mime_types}")
file(READ "${TEMPLATE}" entry)
if(NOT entry MATCHES "\nMimeType=@GLIMMERDOC_MIME_TYPES@\n")
  message(FATAL_ERROR "${TEMPLATE} has no line MimeType=@GLIMMERDOC_MIME_TYPES@ to fill in")
endif()
string(CONFIGURE "${entry}" entry @ONLY)
# Written every time (not only when it changed), so that the build sees the
# output newer than the program it was made from.
file(WRITE "${OUTPUT}" "${entry}")
