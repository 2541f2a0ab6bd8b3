# The header rule: which side may include what.  Fails when
# - program code or the framework includes a header of the toolkit or of a
#   sound library (only the platform pieces may);
# - a platform piece or the help viewer includes a program header;
# - program code includes a piece's private headers (internal.h, testing.h,
#   seam.h, signals.h);
# - another piece includes USER's internal headers.
# Run as
#   cmake -DROOT=<folder holding app, mainwindow, platform, ...> -P check_includes.cmake
if(NOT ROOT)
  message(FATAL_ERROR "ROOT is not set")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

set(program_folders app mainwindow dialogs playlist shared resources framework)
# The layer's pieces, and the help viewer, a program of its own over the toolkit.
set(layer_folders platform helpviewer)

# Sets out_var to "file: line" for every line under the folders that matches regex.
function(find_includes out_var regex)
  set(hits "")
  foreach(folder IN LISTS ARGN)
    file(GLOB_RECURSE files "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.hpp"
         "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.cc")
    foreach(path IN LISTS files)
      file(STRINGS "${path}" lines REGEX "${regex}")
      foreach(line IN LISTS lines)
        file(RELATIVE_PATH shown "${ROOT}" "${path}")
        string(STRIP "${line}" line)
        list(APPEND hits "${shown}: ${line}")
      endforeach()
    endforeach()
  endforeach()
  set(${out_var} "${hits}" PARENT_SCOPE)
endfunction()

set(include "^[ \t]*#[ \t]*include[ \t]*[<\"]")

# Qt's headers (QWidget, QtCore/...), SDL, FluidSynth, libcdio, libsndfile.
find_includes(toolkit_found
  "${include}(Q[A-Za-z]+|Qt[A-Za-z]*/[^>\"]*|SDL2?/[^>\"]*|SDL[A-Za-z_]*\\.h|fluidsynth[^>\"]*|cdio/[^>\"]*|sndfile[^>\"]*)[>\"]"
  ${program_folders})

list(JOIN program_folders "|" program_alternatives)
find_includes(program_found "${include}(${program_alternatives})/" ${layer_folders})

find_includes(private_found
  "${include}platform/[a-z]+/([a-z_]*internal|testing|seam|signals)\\.h[>\"]" ${program_folders})

# USER's insides are its own: the other pieces reach it through user.h and,
# for the toolkit side, seam.h.
file(GLOB pieces RELATIVE "${ROOT}" "${ROOT}/platform/*")
list(REMOVE_ITEM pieces platform/user)
find_includes(seam_found "${include}platform/user/(internal|listbox)\\.h[>\"]" ${pieces} helpviewer)

set(report "")
macro(report_hits hits heading)
  if(${hits})
    list(JOIN ${hits} "\n  " lines)
    string(APPEND report "${heading}:\n  ${lines}\n")
  endif()
endmacro()
report_hits(toolkit_found "Only src/platform may include toolkit or sound library headers")
report_hits(program_found "The layer and the help viewer never include a program header")
report_hits(private_found
  "Program code includes only a piece's public headers (no internal.h, testing.h, seam.h, signals.h)")
report_hits(seam_found "Only USER includes its own internal headers (others use seam.h)")
if(report)
  message(FATAL_ERROR "${report}")
endif()
message(STATUS "Each side includes only what the header rule lets it")
