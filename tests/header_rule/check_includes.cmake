# Fails when program code or the framework includes a header of the toolkit
# or of a sound library (only the platform pieces may), or when another piece
# includes USER's internal headers.  Run as
#   cmake -DROOT=<folder holding app, mainwindow, ...> -P check_includes.cmake
if(NOT ROOT)
  message(FATAL_ERROR "ROOT is not set")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

set(folders app mainwindow dialogs playlist shared resources framework)
# Qt's headers (QWidget, QtCore/...), SDL, FluidSynth, libcdio, libsndfile.
set(forbidden "^[ \t]*#[ \t]*include[ \t]*[<\"](Q[A-Za-z]+|Qt[A-Za-z]*/[^>\"]*|SDL2?/[^>\"]*|SDL[A-Za-z_]*\\.h|fluidsynth[^>\"]*|cdio/[^>\"]*|sndfile[^>\"]*)[>\"]")

set(found "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE files "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.hpp"
       "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.cc")
  foreach(path IN LISTS files)
    file(STRINGS "${path}" lines REGEX "${forbidden}")
    foreach(line IN LISTS lines)
      file(RELATIVE_PATH shown "${ROOT}" "${path}")
      string(STRIP "${line}" line)
      list(APPEND found "${shown}: ${line}")
    endforeach()
  endforeach()
endforeach()

# USER's insides are its own: the other pieces reach it through user.h and,
# for the toolkit side, seam.h.
set(user_private "^[ \t]*#[ \t]*include[ \t]*[<\"]platform/user/(internal|listbox)\\.h[>\"]")
set(seam_found "")
foreach(piece kernel mmsystem shell commdlg help)
  file(GLOB_RECURSE files "${ROOT}/platform/${piece}/*.h" "${ROOT}/platform/${piece}/*.cpp")
  foreach(path IN LISTS files)
    file(STRINGS "${path}" lines REGEX "${user_private}")
    foreach(line IN LISTS lines)
      file(RELATIVE_PATH shown "${ROOT}" "${path}")
      string(STRIP "${line}" line)
      list(APPEND seam_found "${shown}: ${line}")
    endforeach()
  endforeach()
endforeach()

if(found OR seam_found)
  set(report "")
  if(found)
    list(JOIN found "\n  " lines)
    string(APPEND report "Only src/platform may include toolkit or sound library headers:\n  ${lines}\n")
  endif()
  if(seam_found)
    list(JOIN seam_found "\n  " lines)
    string(APPEND report "Only USER includes its own internal headers (others use seam.h):\n  ${lines}\n")
  endif()
  message(FATAL_ERROR "${report}")
endif()
message(STATUS "No toolkit or sound library header outside src/platform, no USER internals outside USER")
