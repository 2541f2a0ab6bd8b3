# Makes OUTPUT_DIR/sonabar.desktop from its template beside this script, with
# the audio types' MIME types and the translations of the catalogues in
# PO_DIR; a file that comes out the same is left untouched.
#   cmake -DOUTPUT_DIR=DIR -DMIME_TYPES_FILE=FILE -DPO_DIR=DIR -DMSGFMT=PROGRAM
#         -P desktop_entry.cmake
include(${CMAKE_CURRENT_LIST_DIR}/mime_types.cmake)
sonabar_mime_types("${MIME_TYPES_FILE}")
set(untranslated ${OUTPUT_DIR}/untranslated/sonabar.desktop)
configure_file(${CMAKE_CURRENT_LIST_DIR}/sonabar.desktop.in ${untranslated} @ONLY)
set(MODE desktop)
set(TEMPLATE ${untranslated})
set(OUTPUT ${OUTPUT_DIR}/sonabar.desktop)
set(WORK_DIR ${OUTPUT_DIR}/untranslated/desktop-po)
include(${PO_DIR}/translate_file.cmake)
