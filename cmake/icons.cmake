# The window's pictures as PNG files rendered from their SVG sources at build time, each at the
# sizes it is drawn at and twice those for screens at double scale ("@2x", which Qt picks for
# style sheet images by itself), compiled into the program as the resource /icons. The program
# then needs no SVG support at run time, on any system.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)

set(icons_out ${CMAKE_BINARY_DIR}/icons)
set(icon_files)
set(qrc_lines)

# tamvelo_icon(NAME WIDTH HEIGHT): NAME.svg as NAME.png and NAME@2x.png.
function(tamvelo_icon name width height)
  set(svg ${CMAKE_SOURCE_DIR}/ui/icons/${name}.svg)
  foreach(scale 1 2)
    math(EXPR w "${width} * ${scale}")
    math(EXPR h "${height} * ${scale}")
    if(scale EQUAL 1)
      set(file ${name}.png)
    else()
      set(file ${name}@2x.png)
    endif()
    add_custom_command(
      OUTPUT ${icons_out}/${file}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${icons_out}
      COMMAND ${RSVG_CONVERT} -w ${w} -h ${h} -o ${icons_out}/${file} ${svg}
      DEPENDS ${svg}
      VERBATIM)
    list(APPEND icon_files ${icons_out}/${file})
    list(APPEND qrc_lines "    <file>${file}</file>")
  endforeach()
  set(icon_files ${icon_files} PARENT_SCOPE)
  set(qrc_lines ${qrc_lines} PARENT_SCOPE)
endfunction()

# The window icon at each size a window manager asks for.
# tamvelo_sized_icon(NAME SIZES...): NAME.svg as NAME-SIZE.png.
function(tamvelo_sized_icon name)
  set(svg ${CMAKE_SOURCE_DIR}/ui/icons/${name}.svg)
  foreach(size ${ARGN})
    set(file ${name}-${size}.png)
    add_custom_command(
      OUTPUT ${icons_out}/${file}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${icons_out}
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${icons_out}/${file} ${svg}
      DEPENDS ${svg}
      VERBATIM)
    list(APPEND icon_files ${icons_out}/${file})
    list(APPEND qrc_lines "    <file>${file}</file>")
  endforeach()
  set(icon_files ${icon_files} PARENT_SCOPE)
  set(qrc_lines ${qrc_lines} PARENT_SCOPE)
endfunction()

foreach(toolbar bust notepad sheet_pencil table_hand monitor_person note_sum chart_pie_bars)
  tamvelo_icon(${toolbar} 32 32)
endforeach()
tamvelo_icon(arrow_down 9 6)
tamvelo_icon(arrow_up 9 6)
tamvelo_icon(arrow_left 6 9)
tamvelo_icon(arrow_right 6 9)
tamvelo_sized_icon(window 16 24 32 40 48 64 96 128)

# The resource list is written at configure time, so that rcc's dependencies on the pictures
# are known; the pictures themselves are made by the commands above.
list(JOIN qrc_lines "\n" qrc_body)
set(icons_qrc ${icons_out}/icons.qrc)
file(WRITE ${icons_qrc}.new "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"/icons\">\n${qrc_body}\n  </qresource>\n</RCC>\n")
file(COPY_FILE ${icons_qrc}.new ${icons_qrc} ONLY_IF_DIFFERENT)
qt6_add_resources(icon_sources ${icons_qrc})
target_sources(ui PRIVATE ${icon_sources})
