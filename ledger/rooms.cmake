# The ledger's rooms: each folder under ledger/ is one static library, ledger_<folder>.
#
#   tamvelo_ledger_room(<room> [ROOMS <room>...] [LIBRARIES <library>...])
#
# builds the .cpp files of the calling folder and links the store, the rooms named in ROOMS and
# the LIBRARIES. A room may link only rooms made before it, so no two rooms ever need each
# other and the arrows between them point one way. The build then reads the room's own files:
# an #include "ledger/<other>/..." of a room it does not link, or a linked room it includes
# nothing from, stops the build.

get_filename_component(TAMVELO_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(TAMVELO_ROOM_CHECK ${CMAKE_CURRENT_LIST_DIR}/check_room_includes.cmake)

function(tamvelo_ledger_room room)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ROOMS;LIBRARIES")
  set(target ledger_${room})
  set(linked)
  foreach(other IN LISTS arg_ROOMS)
    if(NOT TARGET ledger_${other})
      message(FATAL_ERROR "ledger/${room} links ledger/${other}, which is not made before it: "
                          "a room links only the rooms above it in ledger/CMakeLists.txt")
    endif()
    list(APPEND linked ledger_${other})
  endforeach()

  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  tamvelo_system_sources(sources)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${target} STATIC ${sources} ${headers})
  target_include_directories(${target} PUBLIC ${TAMVELO_ROOT})
  target_link_libraries(${target} PUBLIC store ${linked} ${arg_LIBRARIES})

  string(REPLACE ";" "," rooms "${arg_ROOMS}")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_includes.checked)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOM=${room} -DROOMS=${rooms} -DFOLDER=${CMAKE_CURRENT_SOURCE_DIR}
            -DSTAMP=${stamp} -P ${TAMVELO_ROOM_CHECK}
    DEPENDS ${sources} ${headers} ${TAMVELO_ROOM_CHECK}
    COMMENT "Checking which rooms ledger/${room} includes from"
    VERBATIM)
  add_custom_target(${target}_includes DEPENDS ${stamp})
  add_dependencies(${target} ${target}_includes)
endfunction()
