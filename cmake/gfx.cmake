# gfx.cmake -- every picture of the game, drawn by tools/imgbuild from assets/gfx/, packed
# into data/gfx.qva with one entry per picture ("font.bmp", "blocks.bmp", ...).
set(ZEBLON_GFX_NAMES
  font fontbig title storya storyb storyc poop time2go boss
  back back2 back3 back4 ok no blocks qv-zorm qv-logo)

set(ZEBLON_GFX_SRC ${CMAKE_SOURCE_DIR}/assets/gfx)
set(ZEBLON_GFX_OUT ${CMAKE_BINARY_DIR}/gfx)
file(MAKE_DIRECTORY ${ZEBLON_GFX_OUT})
# A picture may use any cell, glyph or sprite source, so each one depends on all of them.
file(GLOB_RECURSE ZEBLON_GFX_SOURCES CONFIGURE_DEPENDS ${ZEBLON_GFX_SRC}/*.txt ${ZEBLON_GFX_SRC}/*.pic)

set(ZEBLON_GFX_BMPS)
foreach(name ${ZEBLON_GFX_NAMES})
  set(out ${ZEBLON_GFX_OUT}/${name}.bmp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND imgbuild ${ZEBLON_GFX_SRC}/palette.txt ${ZEBLON_GFX_SRC}/${name}.pic ${out}
    DEPENDS imgbuild ${ZEBLON_GFX_SRC}/${name}.pic ${ZEBLON_GFX_SOURCES}
    COMMENT "Drawing ${name}.bmp"
    VERBATIM)
  list(APPEND ZEBLON_GFX_BMPS ${out})
endforeach()

add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/data/gfx.qva
  COMMAND qvapack ${CMAKE_BINARY_DIR}/data/gfx.qva ${ZEBLON_GFX_BMPS}
  DEPENDS qvapack ${ZEBLON_GFX_BMPS}
  COMMENT "Packing data/gfx.qva"
  VERBATIM)
add_custom_target(gfx_data DEPENDS ${CMAKE_BINARY_DIR}/data/gfx.qva)
list(APPEND ZEBLON_DATA_TARGETS gfx_data)
