# cmake -D CLI=<built glimmerdoc-cli> -D TEMPLATE=glimmerdoc-cli.bash.in -D OUTPUT=<file>
#       -P generate-bash-completion.cmake
# Fills the bash completion of glimmerdoc-cli from the program itself, so that
# an option or a kind of document added to it is completed without an edit:
#   @GLIMMERDOC_OPTIONS@          every option name `--help` lists
#   @GLIMMERDOC_FOLDER_OPTIONS@   those whose value is a DIR
#   @GLIMMERDOC_FILE_OPTIONS@     those whose value is a FILE or a PATH
#   @GLIMMERDOC_VALUE_OPTIONS@    those whose value is anything else (a number,
#                                 a size, a word): nothing is offered for it
#   @GLIMMERDOC_SUFFIXES@         the documents' suffixes, "doc|docx|..."
# The lists are separated by blanks.
#
# `--help` lists an option as "  -o,--output DIR   Save...": two blanks, its
# names joined by commas, then one blank and the value's name when it takes
# one (N:INT, SIZE:SIZE: the name before the colon counts), and at least two
# blanks before the description. Wrapped description lines start further in,
# so only lines with "  -" at the start are options.
cmake_minimum_required(VERSION 3.25)
foreach(variable CLI TEMPLATE OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "generate-bash-completion.cmake needs -D ${variable}=...")
  endif()
endforeach()
include("${CMAKE_CURRENT_LIST_DIR}/read-kinds.cmake")
glimmerdoc_kinds_column(suffixes "^[a-z0-9]+$" "|" GLIMMERDOC_SUFFIXES)
string(REGEX REPLACE "\\|$" "" GLIMMERDOC_SUFFIXES "${GLIMMERDOC_SUFFIXES}")

execute_process(COMMAND "${CLI}" --help
  OUTPUT_VARIABLE help ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${CLI} --help failed (${status}): ${errors}")
endif()
# Nothing of the help may act as CMake list syntax below.
string(REPLACE ";" "," help "${help}")
string(REPLACE "[" "(" help "${help}")
string(REPLACE "]" ")" help "${help}")
string(REGEX MATCHALL "\n  -[^\n]*" lines "\n${help}")

set(options "")
set(folder_options "")
set(file_options "")
set(value_options "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^\n  " "" line "${line}")
  string(REGEX MATCH "^[^ ]+" names "${line}")
  string(LENGTH "${names}" names_length)
  string(SUBSTRING "${line}" ${names_length} -1 rest)
  string(REGEX MATCHALL "--?[A-Za-z0-9][A-Za-z0-9_-]*" names "${names}")
  if(names STREQUAL "")
    continue()
  endif()
  string(REPLACE ";" " " spaced_names "${names}")
  string(APPEND options " ${spaced_names}")
  if(rest MATCHES "^ ([^ :]+)")
    set(value "${CMAKE_MATCH_1}")
    if(value STREQUAL "DIR")
      string(APPEND folder_options " ${spaced_names}")
    elseif(value STREQUAL "FILE" OR value STREQUAL "PATH")
      string(APPEND file_options " ${spaced_names}")
    else()
      string(APPEND value_options " ${spaced_names}")
    endif()
  endif()
endforeach()
if(NOT options MATCHES " --help( |$)")
  message(FATAL_ERROR "no options found in the output of ${CLI} --help")
endif()
foreach(list options folder_options file_options value_options)
  string(STRIP "${${list}}" GLIMMERDOC_${list})
  string(TOUPPER "GLIMMERDOC_${list}" upper)
  set(${upper} "${GLIMMERDOC_${list}}")
endforeach()

file(READ "${TEMPLATE}" text)
string(CONFIGURE "${text}" text @ONLY)
file(WRITE "${OUTPUT}" "${text}")
