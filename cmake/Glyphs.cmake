# The PC glyph tables (machine/fonts.h) are made at build time from the PC
# screen fonts by tools/glyph_generator (a build-machine tool, see
# HostTools.cmake). Sets TYX_GENERATED_GLYPHS to the path of the generated
# source, which the machine library compiles; it depends on tyx_glyphs.

set(TYX_FONT_CGA "/usr/share/fonts/pc/Px_IBM_CGA.ttf"
    CACHE FILEPATH "The 8x8 CGA screen font (TrueType) the 8x8 glyphs are made from")
set(TYX_FONT_VGA8 "/usr/share/fonts/pc/Px_IBM_VGA8.ttf"
    CACHE FILEPATH "The 8x16 VGA screen font (TrueType) the 8x16 glyphs are made from")

foreach(font_var IN ITEMS TYX_FONT_CGA TYX_FONT_VGA8)
  if(NOT EXISTS "${${font_var}}")
    message(FATAL_ERROR
      "Font not found: ${font_var}=${${font_var}}\n"
      "The glyph tables are made from the PC screen fonts of the Debian/Ubuntu "
      "package 'fonts-pc' (apt-get install fonts-pc), or set ${font_var} to the "
      "font file's path.")
  endif()
endforeach()

set(TYX_GENERATED_GLYPHS "${CMAKE_BINARY_DIR}/generated/glyphs.cpp")

add_custom_command(
  OUTPUT ${TYX_GENERATED_GLYPHS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND glyph_generator ${TYX_GENERATED_GLYPHS} ${TYX_FONT_CGA} ${TYX_FONT_VGA8}
  DEPENDS glyph_generator ${TYX_FONT_CGA} ${TYX_FONT_VGA8}
  COMMENT "Generating the PC glyph tables from the screen fonts"
  VERBATIM)

add_custom_target(tyx_glyphs DEPENDS ${TYX_GENERATED_GLYPHS})
