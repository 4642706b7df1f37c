# cmake -D CLI=<built glimmerdoc-cli> -D TEMPLATE=glimmerdoc-cli.1.in -D OUTPUT=<file>
#       -P generate-man-page.cmake
# Fills the manual page of glimmerdoc-cli with the table of document kinds,
# so that a kind added to the table is in the manual without an edit:
#   @GLIMMERDOC_MAN_KINDS@  one bullet per kind, in the table's order: its
#                           name, its suffixes and what is taken from it
cmake_minimum_required(VERSION 3.25)  # string(JSON)
foreach(variable CLI TEMPLATE OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "generate-man-page.cmake needs -D ${variable}=...")
  endif()
endforeach()
include("${CMAKE_CURRENT_LIST_DIR}/read-kinds.cmake")

# The text as roff reads it: a backslash printed as one, a hyphen as a minus
# sign (so that the suffixes and names can be searched and copied).
function(glimmerdoc_roff_text text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "\n" " " text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(bullets "")
set(indent " 2")
math(EXPR last_kind "${glimmerdoc_kind_count} - 1")
foreach(kind RANGE ${last_kind})
  string(JSON name GET "${glimmerdoc_kinds}" ${kind} name)
  string(JSON taken GET "${glimmerdoc_kinds}" ${kind} what_is_taken)
  string(JSON count LENGTH "${glimmerdoc_kinds}" ${kind} suffixes)
  set(suffixes "")
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    string(JSON suffix GET "${glimmerdoc_kinds}" ${kind} suffixes ${index})
    list(APPEND suffixes "${suffix}")
  endforeach()
  list(JOIN suffixes ", " suffixes)
  foreach(part name taken suffixes)
    glimmerdoc_roff_text("${${part}}" ${part})
  endforeach()
  string(APPEND bullets ".IP \\(bu${indent}\n${name} (${suffixes}): ${taken}.\n")
  set(indent "")
endforeach()

file(READ "${TEMPLATE}" text)
string(FIND "${text}" "@GLIMMERDOC_MAN_KINDS@" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${TEMPLATE} has no @GLIMMERDOC_MAN_KINDS@ to fill in")
endif()
string(REGEX REPLACE "\n$" "" bullets "${bullets}")
string(REPLACE "@GLIMMERDOC_MAN_KINDS@" "${bullets}" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
