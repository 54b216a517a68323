# The artwork: the SVG files of app/artwork, in a program's resources as :/artwork/<name>.svg.
# Where Qt SVG is missing, rsvg-convert renders each to a PNG at SERVOPROG_ARTWORK_SCALE times its size when the build is
# configured, and the resources hold the PNG under the SVG's name, so that whatever names a picture
# is the same on every build; widgets/ArtworkRaster.cpp draws them at their natural size.
set(SERVOPROG_ARTWORK_DIR ${PROJECT_SOURCE_DIR}/app/artwork)
if(TARGET Qt6::Svg)
  set(SERVOPROG_ARTWORK_QRC ${SERVOPROG_ARTWORK_DIR}/artwork.qrc)
else()
  # How many pixels a rendering has per pixel of the SVG's own size: sharp on screens up to 200 %.
  set(SERVOPROG_ARTWORK_SCALE 2)
  find_program(SERVOPROG_RSVG_CONVERT rsvg-convert REQUIRED)
  set(rendered ${PROJECT_BINARY_DIR}/artwork)
  file(MAKE_DIRECTORY ${rendered})
  file(STRINGS ${SERVOPROG_ARTWORK_DIR}/artwork.qrc lines REGEX "<file>")
  set(entries "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE ".*<file>(.*)</file>.*" "\\1" name "${line}")
    get_filename_component(stem ${name} NAME_WE)
    execute_process(
      COMMAND ${SERVOPROG_RSVG_CONVERT} --zoom=${SERVOPROG_ARTWORK_SCALE} --format=png --output=${rendered}/${stem}.png
              ${SERVOPROG_ARTWORK_DIR}/${name}
      RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "rsvg-convert cannot render ${SERVOPROG_ARTWORK_DIR}/${name}")
    endif()
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${SERVOPROG_ARTWORK_DIR}/${name})
    string(APPEND entries "    <file alias=\"${name}\">${rendered}/${stem}.png</file>\n")
  endforeach()
  set(SERVOPROG_ARTWORK_QRC ${rendered}/artwork.qrc)
  file(CONFIGURE OUTPUT ${SERVOPROG_ARTWORK_QRC} CONTENT
       "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"/artwork\">\n${entries}  </qresource>\n</RCC>\n")
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${SERVOPROG_ARTWORK_DIR}/artwork.qrc)
endif()
