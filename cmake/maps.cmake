# maps.cmake -- compiles every level source assets/maps/levelNN.txt into "levelNN.bin" and packs
# them into data/maps.qva (the entry names the level loader asks for); the test course
# assets/maps/test.txt becomes the loose file maps/test.bin of the test mode "-t".
set(ZEBLON_LEGEND ${CMAKE_SOURCE_DIR}/assets/maps/legend.txt)
file(GLOB ZEBLON_LEVEL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/maps/level*.txt)
set(ZEBLON_LEVEL_FILES)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/maps-build)
foreach(source ${ZEBLON_LEVEL_SOURCES})
  get_filename_component(name ${source} NAME_WE)
  set(bin ${CMAKE_BINARY_DIR}/maps-build/${name}.bin)
  add_custom_command(OUTPUT ${bin}
    COMMAND levelc compile ${ZEBLON_LEGEND} ${source} ${bin}
    DEPENDS levelc ${source} ${ZEBLON_LEGEND}
    COMMENT "Compiling level ${name}"
    VERBATIM)
  list(APPEND ZEBLON_LEVEL_FILES ${bin})
endforeach()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/data/maps.qva
  COMMAND qvapack ${CMAKE_BINARY_DIR}/data/maps.qva ${ZEBLON_LEVEL_FILES}
  DEPENDS qvapack ${ZEBLON_LEVEL_FILES}
  COMMENT "Packing data/maps.qva"
  VERBATIM)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/maps/test.bin
  COMMAND levelc compile ${ZEBLON_LEGEND} ${CMAKE_SOURCE_DIR}/assets/maps/test.txt ${CMAKE_BINARY_DIR}/maps/test.bin
  DEPENDS levelc ${CMAKE_SOURCE_DIR}/assets/maps/test.txt ${ZEBLON_LEGEND}
  COMMENT "Compiling the test course maps/test.bin"
  VERBATIM)
add_custom_target(maps_data DEPENDS ${CMAKE_BINARY_DIR}/data/maps.qva ${CMAKE_BINARY_DIR}/maps/test.bin)
list(APPEND ZEBLON_DATA_TARGETS maps_data)
