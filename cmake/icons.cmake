# The window's pictures as PNG files rendered from their SVG sources at build time, each at the
# sizes it is drawn at, compiled into the program as the resource /icons. The program then needs
# no SVG support at run time, on any system.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)

set(icons_out ${CMAKE_BINARY_DIR}/icons)
set(icon_files)
set(qrc_lines)

# ui/icons/SVG.svg drawn at WIDTH x HEIGHT as FILE in the resource.
function(tamvelo_png svg file width height)
  set(source ${CMAKE_SOURCE_DIR}/ui/icons/${svg}.svg)
  add_custom_command(
    OUTPUT ${icons_out}/${file}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${icons_out}
    COMMAND ${RSVG_CONVERT} -w ${width} -h ${height} -o ${icons_out}/${file} ${source}
    DEPENDS ${source}
    VERBATIM)
  set(icon_files ${icon_files} ${icons_out}/${file} PARENT_SCOPE)
  set(qrc_lines ${qrc_lines} "    <file>${file}</file>" PARENT_SCOPE)
endfunction()

# The toolbar's pictures and the style sheet's arrows at their size and twice it, "@2x", which Qt
# picks by itself on screens at double scale.
foreach(picture bust:32:32 notepad:32:32 sheet_pencil:32:32 table_hand:32:32
        monitor_person:32:32 note_sum:32:32 chart_pie_bars:32:32 arrow_down:9:6 arrow_up:9:6
        arrow_left:6:9 arrow_right:6:9)
  string(REPLACE ":" ";" parts ${picture})
  list(GET parts 0 name)
  list(GET parts 1 width)
  list(GET parts 2 height)
  math(EXPR width2 "${width} * 2")
  math(EXPR height2 "${height} * 2")
  tamvelo_png(${name} ${name}.png ${width} ${height})
  tamvelo_png(${name} ${name}@2x.png ${width2} ${height2})
endforeach()
# The window icon at each size a window manager asks for.
foreach(size 16 24 32 40 48 64 96 128)
  tamvelo_png(window window-${size}.png ${size} ${size})
endforeach()

# The resource list is written at configure time, so that rcc's dependencies on the pictures
# are known; the pictures themselves are made by the commands above.
list(JOIN qrc_lines "\n" qrc_body)
set(icons_qrc ${icons_out}/icons.qrc)
file(WRITE ${icons_qrc}.new "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"/icons\">\n${qrc_body}\n  </qresource>\n</RCC>\n")
file(COPY_FILE ${icons_qrc}.new ${icons_qrc} ONLY_IF_DIFFERENT)
qt6_add_resources(icon_sources ${icons_qrc})
target_sources(ui PRIVATE ${icon_sources})
