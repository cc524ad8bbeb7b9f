# A program's window icon as PNG pictures rendered from its SVG at build time: Qt draws PNG itself,
# while an SVG icon needs Qt's SVG plugins, which a system may lack (the window then has no icon).
# qzv_window_icon(TARGET NAME SVG) adds to TARGET the resource file NAME_icons.qrc (registered with
# Q_INIT_RESOURCE(NAME_icons)) with the pictures under ":/NAME/icons/NAME-<size>.png", which
# WindowIconReader (platform/WindowIcon.h) reads. The SVG stays what the desktop's icon theme installs.
find_program(QZV_RSVG_CONVERT rsvg-convert REQUIRED)

set(QZV_WINDOW_ICON_SIZES 16 32 48 64 128)

function(qzv_window_icon target name svg)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${name}-icons)
  set(entries "")
  set(pictures "")
  foreach(size ${QZV_WINDOW_ICON_SIZES})
    set(png ${dir}/${name}-${size}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${QZV_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${svg}
      DEPENDS ${svg}
      COMMENT "Rendering the ${size} px window icon of ${name}"
      VERBATIM)
    string(APPEND entries "    <file alias=\"${name}-${size}.png\">${png}</file>\n")
    list(APPEND pictures ${png})
  endforeach()
  set(qrc ${CMAKE_CURRENT_BINARY_DIR}/${name}_icons.qrc)
  file(WRITE ${qrc}.in "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"/${name}/icons\">\n${entries}  </qresource>\n</RCC>\n")
  configure_file(${qrc}.in ${qrc} COPYONLY)
  target_sources(${target} PRIVATE ${pictures} ${qrc})
endfunction()
