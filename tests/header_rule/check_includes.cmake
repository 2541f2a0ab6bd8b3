# Fails when program code or the framework includes a header of the toolkit
# or of a sound library: only the platform pieces may.  Run as
#   cmake -DROOT=<folder holding app, playback, ...> -P check_includes.cmake
if(NOT ROOT)
  message(FATAL_ERROR "ROOT is not set")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

set(folders app playback playlist dialogs resources framework)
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

if(found)
  list(JOIN found "\n  " report)
  message(FATAL_ERROR "Only src/platform may include toolkit or sound library headers:\n  ${report}")
endif()
message(STATUS "No toolkit or sound library header outside src/platform")
