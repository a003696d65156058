# sound.cmake -- synthesises every effect source of assets/sound/ into a WAV and packs them all
# into data/sound.qva. "assets/sound/jump.sfx" becomes the entry "jump.wav", the name the
# game's effect loader asks for.
file(GLOB ZEBLON_SFX_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/sound/*.sfx)
set(ZEBLON_SFX_WAVS)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/sound-build)
foreach(sfx ${ZEBLON_SFX_SOURCES})
  get_filename_component(sfx_name ${sfx} NAME_WE)
  set(wav ${CMAKE_BINARY_DIR}/sound-build/${sfx_name}.wav)
  add_custom_command(OUTPUT ${wav}
    COMMAND sfxsynth ${sfx} ${wav}
    DEPENDS sfxsynth ${sfx}
    COMMENT "Synthesising ${sfx_name}.wav"
    VERBATIM)
  list(APPEND ZEBLON_SFX_WAVS ${wav})
endforeach()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/data/sound.qva
  COMMAND qvapack ${CMAKE_BINARY_DIR}/data/sound.qva ${ZEBLON_SFX_WAVS}
  DEPENDS qvapack ${ZEBLON_SFX_WAVS}
  COMMENT "Packing data/sound.qva"
  VERBATIM)
add_custom_target(sound_data DEPENDS ${CMAKE_BINARY_DIR}/data/sound.qva)
list(APPEND ZEBLON_DATA_TARGETS sound_data)
