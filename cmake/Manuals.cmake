# Manual pages: every docs/man/<name>.<section>.scd becomes ${CMAKE_BINARY_DIR}/man/<name>.<section>
# (to read with `man -l`) and <name>.<section>.gz (what is installed: Debian wants manual pages
# compressed, and neither `cmake --install` nor CPack compresses them).
find_program(SCDOC_EXECUTABLE scdoc REQUIRED)
find_program(GZIP_EXECUTABLE gzip REQUIRED)
find_program(SH_EXECUTABLE sh REQUIRED)

# The pages carry the date of the release, not of the build, so a rebuild gives the same bytes.
# Release builds that set SOURCE_DATE_EPOCH themselves keep theirs.
set(_qzv_changelog ${CMAKE_SOURCE_DIR}/packaging/changelog)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_qzv_changelog})
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(QZV_MANUAL_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  file(STRINGS ${_qzv_changelog} _qzv_trailer REGEX "^ -- .*>  " LIMIT_COUNT 1)
  string(REGEX REPLACE "^ -- .*>  " "" _qzv_release_date "${_qzv_trailer}")
  execute_process(COMMAND date -u -d "${_qzv_release_date}" +%s
    OUTPUT_VARIABLE QZV_MANUAL_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _qzv_date_failed)
  if(_qzv_date_failed OR NOT QZV_MANUAL_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "No release date in the first entry of ${_qzv_changelog}")
  endif()
endif()

# CONFIGURE_DEPENDS: a page added later is picked up by the next build without a manual re-run.
file(GLOB _qzv_manual_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/*.[1-8].scd)
set(_qzv_manuals)
foreach(source IN LISTS _qzv_manual_sources)
  get_filename_component(page ${source} NAME_WLE)
  string(REGEX REPLACE "^.*\\.([1-8])$" "\\1" section ${page})
  set(roff ${CMAKE_BINARY_DIR}/man/${page})
  add_custom_command(
    OUTPUT ${roff} ${roff}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    # Through a shell for the redirections; written to a temporary name first so that a failed
    # scdoc leaves no half page behind for the next build to take as done.
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${QZV_MANUAL_EPOCH}
            ${SH_EXECUTABLE} -c "\"$1\" < \"$2\" > \"$3.tmp\" && mv \"$3.tmp\" \"$3\" && \"$4\" -9nc \"$3\" > \"$3.gz\""
            scdoc ${SCDOC_EXECUTABLE} ${source} ${roff} ${GZIP_EXECUTABLE}
    DEPENDS ${source} ${_qzv_changelog}
    COMMENT "Manual page ${page}"
    VERBATIM)
  list(APPEND _qzv_manuals ${roff}.gz)
  install(FILES ${roff}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(manuals ALL DEPENDS ${_qzv_manuals})
