# The date of the source being built, never of the clock, so that two builds
# of one commit make the same files: SOURCE_DATE_EPOCH when it is set, else
# the time of the commit checked out, else a fixed moment (a source tree
# without git).
#   sonabar_source_date(FORMAT OUT)   FORMAT as for string(TIMESTAMP), in UTC
function(sonabar_source_date format out)
  if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  else()
    execute_process(COMMAND git -C "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/.." log -1 --format=%ct
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE result ERROR_QUIET)
    if(NOT result EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
      set(epoch 1797724800) # 2026-12-20
    endif()
  endif()
  # string(TIMESTAMP) formats SOURCE_DATE_EPOCH when it is set.
  set(saved "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
  string(TIMESTAMP date "${format}" UTC)
  if(saved STREQUAL "")
    unset(ENV{SOURCE_DATE_EPOCH})
  else()
    set(ENV{SOURCE_DATE_EPOCH} "${saved}")
  endif()
  set(${out} "${date}" PARENT_SCOPE)
endfunction()
