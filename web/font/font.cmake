# The page's font, cut at build time from Debian's fonts-noto-cjk to the
# characters the program can show (web/font/subset.py), and its licence text.
# Sets PC_FONT_FILES; the target `font` makes them.
find_program(PC_FONT_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED
             DOC "Debian's Python, which has python3-fonttools and python3-brotli")
set(PC_FONT_SOURCE /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc CACHE FILEPATH
    "The Noto Sans CJK collection (Debian's fonts-noto-cjk)")
set(PC_FONT_COPYRIGHT /usr/share/doc/fonts-noto-cjk/copyright CACHE FILEPATH
    "Debian's copyright file of fonts-noto-cjk, which holds the licence text")
foreach(f IN ITEMS PC_FONT_SOURCE PC_FONT_COPYRIGHT)
  if(NOT EXISTS ${${f}})
    message(FATAL_ERROR "${${f}} is missing: install fonts-noto-cjk")
  endif()
endforeach()

set(_pc_font_dir ${CMAKE_BINARY_DIR}/font)
set(PC_FONT_FILES ${_pc_font_dir}/noto-sans-mono-cjk-jp.woff2 ${_pc_font_dir}/noto-sans-mono-cjk-jp.LICENSE.txt)
file(GLOB _pc_font_texts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/texts/*.txt)
set(_pc_font_forms ${CMAKE_SOURCE_DIR}/src/terminal/sjis_utf8.hpp)
add_custom_command(
  OUTPUT ${PC_FONT_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_pc_font_dir}
  COMMAND ${PC_FONT_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/font/subset.py
          --font ${PC_FONT_SOURCE} --face "Noto Sans Mono CJK JP"
          --out ${_pc_font_dir}/noto-sans-mono-cjk-jp.woff2
          --licence-from ${PC_FONT_COPYRIGHT}
          --licence-out ${_pc_font_dir}/noto-sans-mono-cjk-jp.LICENSE.txt
          --fixed-forms ${_pc_font_forms}
          --texts ${_pc_font_texts}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/font/subset.py ${_pc_font_texts} ${_pc_font_forms}
          ${PC_FONT_SOURCE}
  COMMENT "Cutting the page's font to the characters it shows"
  VERBATIM)
add_custom_target(font DEPENDS ${PC_FONT_FILES})
