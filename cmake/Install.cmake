# What `cmake --install` puts on an engineer's laptop, and the Debian package made from it.
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/Manuals.cmake)

# Debian wants 0755 directories whatever the umask of whoever builds the package.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS velkor dimsal qzv-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The monitor's trend module, a private library: not executable, as Debian wants shared objects.
install(TARGETS qzv-trend LIBRARY DESTINATION ${QZV_TREND_MODULE_DIR}
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES
  ${CMAKE_SOURCE_DIR}/resources/desktop/velkor.desktop
  ${CMAKE_SOURCE_DIR}/resources/desktop/dimsal.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/velkor/velkor.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/resources/dimsal/dimsal.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# AppStream: software centres look a component up by <id>.metainfo.xml, so each file is installed
# under the id it declares.
foreach(program IN ITEMS velkor dimsal)
  set(metainfo ${CMAKE_SOURCE_DIR}/resources/desktop/${program}.metainfo.xml)
  file(STRINGS ${metainfo} id_line REGEX "<id>[^<]+</id>" LIMIT_COUNT 1)
  string(REGEX REPLACE ".*<id>([^<]+)</id>.*" "\\1" component_id "${id_line}")
  if(NOT component_id)
    message(FATAL_ERROR "${metainfo} declares no component id")
  endif()
  install(FILES ${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
    RENAME ${component_id}.metainfo.xml)
endforeach()

# Copyright and changelog where Debian looks for them; the changelog compressed as policy asks
# (-n: no name or time stamp inside, so the same changelog gives the same bytes).
set(QZV_PACKAGE_NAME qzv-service)
set(changelog ${CMAKE_SOURCE_DIR}/packaging/changelog)
file(STRINGS ${changelog} changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^${QZV_PACKAGE_NAME} \\(${PROJECT_VERSION}\\) ")
  message(WARNING "The first entry of ${changelog} is not version ${PROJECT_VERSION}: ${changelog_head}")
endif()
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND ${SH_EXECUTABLE} -c "\"$1\" -9nc \"$2\" > \"$3\"" gzip ${GZIP_EXECUTABLE} ${changelog}
          ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${changelog}
  COMMENT "Compressing the package changelog"
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
# A package versioned without a Debian revision is native: its changelog is changelog.gz.
set(QZV_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${QZV_PACKAGE_NAME})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DESTINATION ${QZV_DOC_DIR})

set(CPACK_PACKAGE_NAME ${QZV_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "QZV service programs")
set(CPACK_PACKAGE_CONTACT "QZV service programs <qzv-service@qzv.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://qzv.example/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration tool, monitor and simulator for QZV transducers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "hicolor-icon-theme")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The command-line poller comes from its own folder, which may be added after this file is
# included: it is looked for once the whole tree is read, and the package (whose settings are
# written when CPack is included) is made then too.
function(qzv_finish_package)
  # Debian shows the description as it is written: lines of at most 80 characters, and a line
  # that starts with a blank (the list) kept verbatim. CPack strips the last line, so the text
  # ends in a newline.
  set(programs [=[
 - velkor, the configuration tool: finds out which transducer is on the
   line, reads its register map and line settings, lets you change them,
   writes them back and keeps them in .dat configuration files;
 - dimsal, the monitor: loads a configuration file, polls the measurements
   (Modbus Read Input Registers, ASCII or RTU) at the period you choose,
   shows them as codes or in physical units and logs them to text files;
]=])
  if(TARGET qzv-poll)
    install(TARGETS qzv-poll RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    # The unit starts /usr/bin/qzv-poll, where the package puts it.
    install(FILES ${CMAKE_SOURCE_DIR}/packaging/qzv-poll@.service DESTINATION lib/systemd/system)
    string(APPEND programs [=[
 - qzv-poll, the command-line poller: polls the measurements as the
   monitor does, without a window, for a terminal or a script;
]=])
  endif()
  string(APPEND programs [=[
 - qzv-sim, a simulated transducer on a pseudo-terminal, so the programs
   can be tried without hardware.
]=])
  set(CPACK_PACKAGE_DESCRIPTION "Service programs for the QZV family of three-phase electrical
measuring transducers on an RS-485 line:
${programs}")
  include(CPack)
endfunction()
cmake_language(DEFER CALL qzv_finish_package)
