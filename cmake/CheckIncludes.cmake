# Fails when a file of FOLDER includes a header by a path that climbs out of a folder
# ("../link/Protocol.h"): a folder sees other folders only through the libraries it links
# (docs/ARCHITECTURE.md), and such a path would go round them. Touches STAMP when none does.
# cmake -DFOLDER=<folder> -DSTAMP=<file> -P CheckIncludes.cmake
file(GLOB sources ${FOLDER}/*.h ${FOLDER}/*.cpp)
set(found "")
foreach(source IN LISTS sources)
  file(STRINGS ${source} climbing REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\.[/\\\\]")
  foreach(line IN LISTS climbing)
    string(STRIP "${line}" line)
    string(APPEND found "\n  ${source}: ${line}")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "An include climbs out of its folder; include \"<folder>/<header>\" of a library this one links:${found}")
endif()
file(TOUCH ${STAMP})
