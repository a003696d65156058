# music.cmake -- composes every song text of assets/music/ into a module and packs them all
# into data/music.qva. A song "assets/music/1.meadow.song" becomes the entry "1.meadow.mod",
# the name the game's module loader asks for.
file(GLOB ZEBLON_SONGS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/music/*.song)
set(ZEBLON_MODULES)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/music-build)
foreach(song ${ZEBLON_SONGS})
  get_filename_component(song_file ${song} NAME)
  string(REGEX REPLACE "\\.song$" ".mod" module_file ${song_file})
  set(module ${CMAKE_BINARY_DIR}/music-build/${module_file})
  add_custom_command(OUTPUT ${module}
    COMMAND modbuild ${song} ${module}
    DEPENDS modbuild ${song}
    COMMENT "Composing ${module_file}"
    VERBATIM)
  list(APPEND ZEBLON_MODULES ${module})
endforeach()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/data/music.qva
  COMMAND qvapack ${CMAKE_BINARY_DIR}/data/music.qva ${ZEBLON_MODULES}
  DEPENDS qvapack ${ZEBLON_MODULES}
  COMMENT "Packing data/music.qva"
  VERBATIM)
add_custom_target(music_data DEPENDS ${CMAKE_BINARY_DIR}/data/music.qva)
list(APPEND ZEBLON_DATA_TARGETS music_data)
