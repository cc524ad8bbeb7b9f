# The English interface: translations/<program>_en.ts are kept in the repository (source language
# Russian) and compiled into .qm files here; `update_translations` runs lupdate over the sources
# and forms. The build itself never rewrites the .ts files.
if(NOT QZV_BUILD_APPS)
  return()
endif()

include(GNUInstallDirs)
find_package(Qt6 REQUIRED COMPONENTS LinguistTools)

set(QZV_TRANSLATIONS_BUILD_DIR ${CMAKE_BINARY_DIR}/translations)
set(QZV_TRANSLATIONS_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/qzv/translations)

# What both programs show: the platform's texts, the port tooltips, the traffic view.
set(qzv_shared_text_sources
  ${CMAKE_SOURCE_DIR}/platform/AboutBox.cpp
  ${CMAKE_SOURCE_DIR}/platform/Translations.cpp
  ${CMAKE_SOURCE_DIR}/views/FrameText.cpp
  ${CMAKE_SOURCE_DIR}/views/TrafficModel.cpp
  ${CMAKE_SOURCE_DIR}/views/TrafficWindow.cpp)

set(velkor_text_sources
  ${qzv_shared_text_sources}
  ${CMAKE_SOURCE_DIR}/velkor/CompareDialog.cpp
  ${CMAKE_SOURCE_DIR}/velkor/ConfigDialog.cpp
  ${CMAKE_SOURCE_DIR}/velkor/ConfigViews.cpp
  ${CMAKE_SOURCE_DIR}/velkor/RegisterDialog.cpp
  ${CMAKE_SOURCE_DIR}/velkor/core/ConfigBackup.cpp
  ${CMAKE_SOURCE_DIR}/velkor/core/ConfigSession.cpp
  ${CMAKE_SOURCE_DIR}/resources/velkor/ConfigDialog.ui
  ${CMAKE_SOURCE_DIR}/resources/velkor/RegisterDialog.ui)

set(dimsal_text_sources
  ${qzv_shared_text_sources}
  ${CMAKE_SOURCE_DIR}/dimsal/MonitorDialog.cpp
  ${CMAKE_SOURCE_DIR}/dimsal/MonitorViews.cpp
  ${CMAKE_SOURCE_DIR}/dimsal/LineWindow.cpp
  ${CMAKE_SOURCE_DIR}/dimsal/ScanWindow.cpp
  ${CMAKE_SOURCE_DIR}/dimsal/trend/TrendWindow.cpp
  ${CMAKE_SOURCE_DIR}/dimsal/SettingsPanels.cpp
  ${CMAKE_SOURCE_DIR}/dimsal/ValueBoxes.cpp
  ${CMAKE_SOURCE_DIR}/dimsal/core/ModbusMaster.cpp
  ${CMAKE_SOURCE_DIR}/resources/dimsal/MonitorDialog.ui
  ${CMAKE_SOURCE_DIR}/resources/dimsal/FilePanel.ui
  ${CMAKE_SOURCE_DIR}/resources/dimsal/PortPanel.ui
  ${CMAKE_SOURCE_DIR}/resources/dimsal/ModbusPanel.ui
  ${CMAKE_SOURCE_DIR}/resources/dimsal/NominalPanel.ui)

foreach(program IN ITEMS velkor dimsal)
  set(ts ${CMAKE_SOURCE_DIR}/translations/${program}_en.ts)
  set_source_files_properties(${ts} PROPERTIES OUTPUT_LOCATION ${QZV_TRANSLATIONS_BUILD_DIR})
  # Only on request: lupdate rewrites the .ts in the source tree.
  qt_add_lupdate(${program} TS_FILES ${ts} SOURCES ${${program}_text_sources} OPTIONS -locations none)
  qt_add_lrelease(${program} TS_FILES ${ts} QM_FILES_OUTPUT_VARIABLE ${program}_qm)
  install(FILES ${${program}_qm} DESTINATION ${QZV_TRANSLATIONS_INSTALL_DIR})
  # The screenshot helpers show the windows in the person's language too.
  add_dependencies(${program}-screenshot ${program}_lrelease)
endforeach()

# A program run from the build tree (and the tests) finds the .qm files the build made.
target_compile_definitions(platform PRIVATE QZV_BUILD_TRANSLATIONS_DIR="${QZV_TRANSLATIONS_BUILD_DIR}")
