# Makes the manual pages and the metainfo from their templates beside this
# script (NAME.in gives OUTPUT_DIR/NAME), with the version and the source's
# date, and the metainfo with the audio types' MIME types from
# MIME_TYPES_FILE.  Run at every build, so a new commit gets its date; a file
# that comes out the same is left untouched.  Without MIME_TYPES_FILE (a look
# at the dates alone) the metainfo names no media type.
#   cmake -DOUTPUT_DIR=DIR -DPROJECT_VERSION=VERSION [-DMIME_TYPES_FILE=FILE] -P dated_files.cmake
include(${CMAKE_CURRENT_LIST_DIR}/source_date.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/mime_types.cmake)
sonabar_source_date("%Y-%m-%d" SONABAR_SOURCE_DATE)
if(MIME_TYPES_FILE)
  sonabar_mime_types("${MIME_TYPES_FILE}")
endif()
foreach(name sonabar.1 sonabar-help.1 org.sonabar.sonabar.metainfo.xml)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${name}.in ${OUTPUT_DIR}/${name} @ONLY)
endforeach()
