# What `cmake --install` puts on an engineer's laptop, and the Debian package made from it.
include(GNUInstallDirs)

install(TARGETS velkor dimsal qzv-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES
  ${CMAKE_SOURCE_DIR}/resources/desktop/velkor.desktop
  ${CMAKE_SOURCE_DIR}/resources/desktop/dimsal.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/velkor/velkor.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/resources/dimsal/dimsal.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_PACKAGE_NAME qzv-service)
set(CPACK_PACKAGE_VENDOR "QZV service programs")
set(CPACK_PACKAGE_CONTACT "QZV service programs <qzv-service@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Configuration tool (velkor), monitor (dimsal) and simulator (qzv-sim) for QZV transducers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "hicolor-icon-theme")
include(CPack)
