# Makes the manual pages and the metainfo from their templates beside this
# script (NAME.in gives OUTPUT_DIR/NAME), with the version and the source's
# date.  Run at every build, so a new commit gets its date; a file that
# comes out the same is left untouched.
#   cmake -DOUTPUT_DIR=DIR -DPROJECT_VERSION=VERSION -P dated_files.cmake
include(${CMAKE_CURRENT_LIST_DIR}/source_date.cmake)
sonabar_source_date("%Y-%m-%d" SONABAR_SOURCE_DATE)
foreach(name sonabar.1 sonabar-help.1 org.sonabar.sonabar.metainfo.xml)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${name}.in ${OUTPUT_DIR}/${name} @ONLY)
endforeach()
