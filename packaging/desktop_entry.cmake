# Makes OUTPUT_DIR/sonabar.desktop from its template beside this script, with
# the audio types' MIME types; a file that comes out the same is left untouched.
#   cmake -DOUTPUT_DIR=DIR -DMIME_TYPES_FILE=FILE -P desktop_entry.cmake
include(${CMAKE_CURRENT_LIST_DIR}/mime_types.cmake)
sonabar_mime_types("${MIME_TYPES_FILE}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/sonabar.desktop.in ${OUTPUT_DIR}/sonabar.desktop @ONLY)
