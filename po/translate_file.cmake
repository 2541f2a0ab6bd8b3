# Writes OUTPUT, the desktop entry or the metainfo TEMPLATE with the
# translations of every catalogue of po/ that LINGUAS names and that exists,
# through msgfmt (MODE desktop or xml); a file that comes out the same is left
# untouched.
#   cmake -DMODE=desktop|xml -DTEMPLATE=FILE -DOUTPUT=FILE -DPO_DIR=DIR
#         -DWORK_DIR=DIR -DMSGFMT=PROGRAM -P translate_file.cmake
file(STRINGS ${PO_DIR}/LINGUAS linguas REGEX "^[^#]")
string(REPLACE " " ";" linguas "${linguas}")
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(present)
foreach(lang IN LISTS linguas)
  if(EXISTS ${PO_DIR}/${lang}.po)
    file(COPY ${PO_DIR}/${lang}.po DESTINATION ${WORK_DIR})
    string(APPEND present "${lang}\n")
  endif()
endforeach()
file(WRITE ${WORK_DIR}/LINGUAS "${present}")
if(present STREQUAL "")
  configure_file(${TEMPLATE} ${OUTPUT} COPYONLY)
  return()
endif()
execute_process(
  COMMAND ${MSGFMT} --${MODE} --template=${TEMPLATE} -d ${WORK_DIR} -o ${WORK_DIR}/translated
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "msgfmt --${MODE} could not translate ${TEMPLATE}")
endif()
file(COPY_FILE ${WORK_DIR}/translated ${OUTPUT} ONLY_IF_DIFFERENT)
