# What a Windows program carries besides its code: the icon that Explorer, the taskbar and the
# Start menu show, rendered from app/artwork/icon.svg when the build is configured, and the version
# and publisher in its file properties. The installer (scripts/windows/package) names the same
# publisher.
set(SERVOPROG_PUBLISHER "The servoprog developers")

find_program(SERVOPROG_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(SERVOPROG_IMAGEMAGICK convert REQUIRED)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/windows)
set(SERVOPROG_WINDOWS_ICON ${PROJECT_BINARY_DIR}/windows/servoprog.ico)
set(icon_sizes 16 24 32 48 64 256)
set(icon_pngs "")
foreach(size IN LISTS icon_sizes)
  set(png ${PROJECT_BINARY_DIR}/windows/icon-${size}.png)
  execute_process(COMMAND ${SERVOPROG_RSVG_CONVERT} --width=${size} --height=${size} --format=png --output=${png}
                          ${PROJECT_SOURCE_DIR}/app/artwork/icon.svg
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "rsvg-convert cannot render app/artwork/icon.svg")
  endif()
  list(APPEND icon_pngs ${png})
endforeach()
execute_process(COMMAND ${SERVOPROG_IMAGEMAGICK} ${icon_pngs} ${SERVOPROG_WINDOWS_ICON} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "ImageMagick cannot make ${SERVOPROG_WINDOWS_ICON}")
endif()
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/app/artwork/icon.svg)

# Gives a program its icon and file properties; description is what Explorer shows for it.
function(servoprog_windows_resources target description)
  set(SERVOPROG_RC_TARGET ${target})
  set(SERVOPROG_RC_DESCRIPTION ${description})
  set(rc ${PROJECT_BINARY_DIR}/windows/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

# The installer's script, with the version, the publisher and the icon (scripts/windows/package).
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/servoprog.nsi.in ${PROJECT_BINARY_DIR}/windows/servoprog.nsi @ONLY)
