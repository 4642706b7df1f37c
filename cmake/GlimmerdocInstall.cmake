# Install layout, included at the end of the top-level list so that every
# subdirectory has registered its executables by then.
#
#   <prefix>/lib/glimmerdoc/            the application folder, laid out as build/app/:
#       glimmerdoc, glimmerdoc-cli        the two programs
#       b2x/ fb2/ SWFTools/ chm/          the converter tools they look for beside them
#       modules/                          the engine's route modules (engine/RouteModule.h)
#   <prefix>/bin/glimmerdoc[-cli]       relative links into the application folder; the
#                                       programs resolve /proc/self/exe, so the tools are
#                                       found through a link too
#   <prefix>/share/...                  desktop entry, file-manager actions and bash
#                                       completion (made at build time from
#                                       glimmerdoc-cli), icon, AppStream metainfo,
#                                       MIME package, manual pages, copyright
#
# The application folder is plain lib/, not the multiarch library folder: it holds
# programs, and the same relative links must work under any prefix.
set(GLIMMERDOC_INSTALL_APP_DIR "lib/glimmerdoc")
set(glimmerdoc_packaging_dir "${PROJECT_SOURCE_DIR}/packaging")
set(glimmerdoc_staging_dir "${PROJECT_BINARY_DIR}/packaging")
file(MAKE_DIRECTORY "${glimmerdoc_staging_dir}/bin")

get_property(glimmerdoc_app_entries GLOBAL PROPERTY GLIMMERDOC_APP_EXECUTABLES)
foreach(entry IN LISTS glimmerdoc_app_entries)
  string(REPLACE "|" ";" entry_parts "${entry}")
  list(GET entry_parts 0 app_target)
  list(GET entry_parts 1 app_subfolder)
  if(app_subfolder STREQUAL ".")
    install(TARGETS ${app_target} RUNTIME DESTINATION "${GLIMMERDOC_INSTALL_APP_DIR}")
    # The programs of the folder itself are the ones people start: each gets a
    # link in bin/. The links are made here and installed as links, so that the
    # install manifest (and so an uninstall) knows them.
    get_target_property(app_name ${app_target} OUTPUT_NAME)
    file(CREATE_LINK "../${GLIMMERDOC_INSTALL_APP_DIR}/${app_name}"
      "${glimmerdoc_staging_dir}/bin/${app_name}" SYMBOLIC)
    install(FILES "${glimmerdoc_staging_dir}/bin/${app_name}" DESTINATION "${CMAKE_INSTALL_BINDIR}")
  else()
    install(TARGETS ${app_target} RUNTIME DESTINATION "${GLIMMERDOC_INSTALL_APP_DIR}/${app_subfolder}")
  endif()
endforeach()
# The engine's route modules, which the programs load from modules/ beside them.
get_property(glimmerdoc_app_modules GLOBAL PROPERTY GLIMMERDOC_APP_MODULES)
foreach(app_module IN LISTS glimmerdoc_app_modules)
  install(TARGETS ${app_module} LIBRARY DESTINATION "${GLIMMERDOC_INSTALL_APP_DIR}/modules")
endforeach()

# Made at build time from the built glimmerdoc-cli, wherever it is built (also
# without the wizard, so that the tests check them in every build):
#   - the file managers' "Extract Pictures with Glimmerdoc" (a KDE service menu,
#     a Nemo action), listing the media types and suffixes of the table of
#     kinds, so that a new kind is offered from its table row alone; they are
#     installed only with the wizard they start;
#   - the bash completion of glimmerdoc-cli, from its --help and --list-kinds,
#     so that a new option or kind is completed without an edit;
#   - the manual page of glimmerdoc-cli, whose list of kinds is the table's.
function(glimmerdoc_generate output template script)
  add_custom_command(OUTPUT "${glimmerdoc_staging_dir}/${output}"
    COMMAND "${CMAKE_COMMAND}" -D "CLI=$<TARGET_FILE:glimmerdoc_cli>"
      -D "TEMPLATE=${glimmerdoc_packaging_dir}/${template}"
      -D "OUTPUT=${glimmerdoc_staging_dir}/${output}"
      -P "${glimmerdoc_packaging_dir}/${script}"
    DEPENDS glimmerdoc_cli "${glimmerdoc_packaging_dir}/${template}" "${glimmerdoc_packaging_dir}/${script}"
      "${glimmerdoc_packaging_dir}/read-kinds.cmake"
    COMMENT "Making ${output} from glimmerdoc-cli"
    VERBATIM)
endfunction()
set(glimmerdoc_service_menu "${glimmerdoc_staging_dir}/glimmerdoc-extract.desktop")
set(glimmerdoc_nemo_action "${glimmerdoc_staging_dir}/glimmerdoc.nemo_action")
set(glimmerdoc_bash_completion "${glimmerdoc_staging_dir}/glimmerdoc-cli.bash")
if(TARGET glimmerdoc_cli)
  glimmerdoc_generate(glimmerdoc-extract.desktop glimmerdoc-extract.desktop.in generate-from-kinds.cmake)
  glimmerdoc_generate(glimmerdoc.nemo_action glimmerdoc.nemo_action.in generate-from-kinds.cmake)
  glimmerdoc_generate(glimmerdoc-cli.bash glimmerdoc-cli.bash.in generate-bash-completion.cmake)
  glimmerdoc_generate(glimmerdoc-cli.1 glimmerdoc-cli.1.in generate-man-page.cmake)
  add_custom_target(glimmerdoc_generated_packaging ALL
    DEPENDS "${glimmerdoc_service_menu}" "${glimmerdoc_nemo_action}" "${glimmerdoc_bash_completion}")
  install(FILES "${glimmerdoc_bash_completion}"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions" RENAME glimmerdoc-cli)
endif()

# Desktop integration. The entry and the metainfo serve the wizard; a build
# without it installs the command-line tool alone. The application entry
# claims no media type (see the comment in it); the file managers' actions do
# the offering.
if(TARGET glimmerdoc)
  install(FILES "${glimmerdoc_packaging_dir}/glimmerdoc.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
  install(FILES "${glimmerdoc_service_menu}" DESTINATION "${CMAKE_INSTALL_DATADIR}/kio/servicemenus")
  install(FILES "${glimmerdoc_nemo_action}" DESTINATION "${CMAKE_INSTALL_DATADIR}/nemo/actions")
  install(FILES "${PROJECT_SOURCE_DIR}/wizard/pictures/glimmerdoc.svg"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
  install(FILES "${glimmerdoc_packaging_dir}/org.quillmark.Glimmerdoc.metainfo.xml"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
  # The service menu matches .dwfx documents by this media type.
  install(FILES "${glimmerdoc_packaging_dir}/glimmerdoc-mime.xml"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/mime/packages" RENAME "org.quillmark.Glimmerdoc.xml")
endif()

# The machine-readable copyright file, where Debian keeps it for every package.
install(FILES "${glimmerdoc_packaging_dir}/copyright" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/glimmerdoc")

# Manual pages, compressed as Debian policy asks (man reads them either way).
# glimmerdoc-cli's is made at build time (above).
set(glimmerdoc_man_pages "")
if(TARGET glimmerdoc_cli)
  list(APPEND glimmerdoc_man_pages glimmerdoc-cli.1)
endif()
if(TARGET glimmerdoc)
  list(APPEND glimmerdoc_man_pages glimmerdoc.1)
endif()
find_program(GLIMMERDOC_GZIP gzip)
foreach(page IN LISTS glimmerdoc_man_pages)
  set(page_source "${glimmerdoc_packaging_dir}/${page}")
  if(page STREQUAL "glimmerdoc-cli.1")
    set(page_source "${glimmerdoc_staging_dir}/${page}")
  endif()
  if(GLIMMERDOC_GZIP)
    set(page_file "${glimmerdoc_staging_dir}/${page}.gz")
    # -n leaves out the name and time stamp, so the same page gives the same bytes.
    add_custom_command(OUTPUT "${page_file}"
      COMMAND "${GLIMMERDOC_GZIP}" -9 -n -c "${page_source}" > "${page_file}"
      DEPENDS "${page_source}" VERBATIM)
    list(APPEND glimmerdoc_man_files "${page_file}")
  else()
    list(APPEND glimmerdoc_man_files "${page_source}")
  endif()
endforeach()
if(glimmerdoc_man_files)
  add_custom_target(glimmerdoc_man_pages ALL DEPENDS ${glimmerdoc_man_files})
  install(FILES ${glimmerdoc_man_files} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endif()

# `cmake --build BUILD --target uninstall` removes what the last install of this
# build folder wrote (install_manifest.txt) and the application folder itself.
add_custom_target(uninstall
  COMMAND "${CMAKE_COMMAND}" -D "MANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt"
    -P "${glimmerdoc_packaging_dir}/uninstall.cmake"
  VERBATIM)
