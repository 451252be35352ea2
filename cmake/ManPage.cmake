# Man pages are installed compressed, as Debian's tools expect them; gzip -n
# leaves out the time and name, so the same page always makes the same file.
# Windows has no man pages; its package says the same in its own README.
if(NOT WIN32)
  find_program(GZIP_PROGRAM gzip REQUIRED)
endif()

# Compresses `page` (a file in the calling folder, such as titlelist.1) and
# installs it in section 1.
function(titlelist_install_man_page page)
  if(WIN32)
    return()
  endif()
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/${page})
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/${page}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${GZIP_PROGRAM} -9nc ${source} > ${compressed}
    DEPENDS ${source}
    VERBATIM)
  add_custom_target(man_${page} ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
