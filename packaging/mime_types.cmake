# The audio types' MIME types as the desktop entry and the metainfo write them,
# from the list that tools/mime_types.cpp makes of the program's table:
#   sonabar_mime_types(LIST_FILE)
# sets SONABAR_DESKTOP_MIME_TYPES ("audio/x-wav;...;audio/x-midi;") and
# SONABAR_METAINFO_MEDIATYPES (a <mediatype> line for each).
function(sonabar_mime_types list_file)
  file(READ "${list_file}" types)
  string(STRIP "${types}" types)
  if(NOT types)
    message(FATAL_ERROR "${list_file} names no MIME type")
  endif()
  set(lines "")
  foreach(type IN LISTS types)
    list(APPEND lines "    <mediatype>${type}</mediatype>")
  endforeach()
  list(JOIN lines "\n" lines)
  set(SONABAR_DESKTOP_MIME_TYPES "${types};" PARENT_SCOPE)
  set(SONABAR_METAINFO_MEDIATYPES "${lines}" PARENT_SCOPE)
endfunction()
