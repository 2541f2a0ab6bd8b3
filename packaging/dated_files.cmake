# Makes the manual pages and the metainfo from their templates beside this
# script (NAME.in gives OUTPUT_DIR/NAME), with the version and the source's
# date, and the metainfo with the audio types' MIME types from
# MIME_TYPES_FILE.  Run at every build, so a new commit gets its date; a file
# that comes out the same is left untouched.  Without MIME_TYPES_FILE (a look
# at the dates alone) the metainfo names no media type.
# With PO_DIR (and MSGFMT) the metainfo carries the catalogues' translations.
#   cmake -DOUTPUT_DIR=DIR -DPROJECT_VERSION=VERSION [-DMIME_TYPES_FILE=FILE]
#         [-DPO_DIR=DIR -DMSGFMT=PROGRAM] -P dated_files.cmake
include(${CMAKE_CURRENT_LIST_DIR}/source_date.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/mime_types.cmake)
sonabar_source_date("%Y-%m-%d" SONABAR_SOURCE_DATE)
if(MIME_TYPES_FILE)
  sonabar_mime_types("${MIME_TYPES_FILE}")
endif()
foreach(name sonabar.1 sonabar-help.1)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${name}.in ${OUTPUT_DIR}/${name} @ONLY)
endforeach()
set(metainfo org.sonabar.sonabar.metainfo.xml)
if(PO_DIR)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${metainfo}.in ${OUTPUT_DIR}/untranslated/${metainfo} @ONLY)
  set(MODE xml)
  set(TEMPLATE ${OUTPUT_DIR}/untranslated/${metainfo})
  set(OUTPUT ${OUTPUT_DIR}/${metainfo})
  set(WORK_DIR ${OUTPUT_DIR}/untranslated/metainfo-po)
  include(${PO_DIR}/translate_file.cmake)
else()
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${metainfo}.in ${OUTPUT_DIR}/${metainfo} @ONLY)
endif()
