# cmake -D CLI=<built glimmerdoc-cli> -D TEMPLATE=<file>.in -D OUTPUT=<file>
#       -P generate-from-kinds.cmake
# Fills a template with the table of document kinds, so that a new kind reaches
# the file managers' menus without an edit here:
#   @GLIMMERDOC_MIME_TYPES@  every media type of every kind, in the table's
#                            order, each once, each followed by ';'
#   @GLIMMERDOC_SUFFIXES@    every suffix likewise, without the dot
cmake_minimum_required(VERSION 3.25)  # string(JSON), IN_LIST
foreach(variable CLI TEMPLATE OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "generate-from-kinds.cmake needs -D ${variable}=...")
  endif()
endforeach()
include("${CMAKE_CURRENT_LIST_DIR}/read-kinds.cmake")

glimmerdoc_kinds_column(media_types "^[a-z]+/[A-Za-z0-9][A-Za-z0-9.+_-]*$" ";" GLIMMERDOC_MIME_TYPES)
glimmerdoc_kinds_column(suffixes "^[a-z0-9]+$" ";" GLIMMERDOC_SUFFIXES)

file(READ "${TEMPLATE}" text)
if(NOT text MATCHES "@GLIMMERDOC_(MIME_TYPES|SUFFIXES)@")
  message(FATAL_ERROR "${TEMPLATE} has neither @GLIMMERDOC_MIME_TYPES@ nor @GLIMMERDOC_SUFFIXES@ to fill in")
endif()
string(CONFIGURE "${text}" text @ONLY)
# Written every time (not only when it changed), so that the build sees the
# output newer than the program it was made from.
file(WRITE "${OUTPUT}" "${text}")
