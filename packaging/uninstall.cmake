# cmake -D MANIFEST=<build>/install_manifest.txt -P uninstall.cmake
# (DESTDIR as for the install)
# Removes every file the last `cmake --install` wrote, then the folders of our
# own that are left empty (the application folder and its tool folders).
# Shared folders such as bin/ or share/applications/ stay.
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} does not exist (install first).")
endif()
file(STRINGS "${MANIFEST}" listed_files)
# The manifest leaves out DESTDIR; an install into a staging root is removed
# with the same DESTDIR set.
set(installed_files "")
foreach(listed IN LISTS listed_files)
  list(APPEND installed_files "$ENV{DESTDIR}${listed}")
endforeach()
set(own_folders "")
foreach(installed IN LISTS installed_files)
  if(EXISTS "${installed}" OR IS_SYMLINK "${installed}")
    message(STATUS "Removing ${installed}")
    file(REMOVE "${installed}")
  endif()
  # The application folder <prefix>/lib/glimmerdoc and the folders below it.
  string(FIND "${installed}" "/lib/glimmerdoc/" at REVERSE)
  if(at GREATER_EQUAL 0)
    math(EXPR root_length "${at} + 15")
    string(SUBSTRING "${installed}" 0 ${root_length} app_root)
    get_filename_component(folder "${installed}" DIRECTORY)
    while(NOT folder STREQUAL app_root)
      list(APPEND own_folders "${folder}")
      get_filename_component(folder "${folder}" DIRECTORY)
    endwhile()
    list(APPEND own_folders "${app_root}")
  endif()
endforeach()
# Deepest first, so that a tool folder goes before the application folder.
list(REMOVE_DUPLICATES own_folders)
list(SORT own_folders ORDER DESCENDING)
foreach(folder IN LISTS own_folders)
  file(GLOB left "${folder}/*" "${folder}/.*")
  if(IS_DIRECTORY "${folder}" AND NOT left)
    message(STATUS "Removing ${folder}/")
    file(REMOVE_RECURSE "${folder}")
  endif()
endforeach()
