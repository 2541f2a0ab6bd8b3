# The header rule: which side may include what.  Fails when
# - program code or the framework includes a header of the toolkit or of a
#   sound library (only the platform pieces may);
# - a platform piece or the help viewer includes a program header;
# - program code includes a piece's private headers (internal.h, testing.h,
#   seam.h, signals.h);
# - another piece, or a test outside USER's tests, includes USER's internal
#   headers;
# - anything outside the sound layer includes one of its headers but
#   mmsystem.h;
# - program code or the help viewer includes KERNEL's module loader;
# - the sound layer's core includes a header of its device modules;
# - what the executable is built of reaches the window side otherwise than
#   through its entry header (platform/window_side/window_side.h) and USER's
#   public calls.
# Run as
#   cmake -DROOT=<folder holding app, mainwindow, platform, ...> [-DTESTS=<tests folder>]
#         -P check_includes.cmake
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

# The tests of other pieces reach USER through its seams (testing.h, seam.h),
# as its siblings do.  The rule's own breaches (header_rule) are left out.
set(test_folders "")
if(TESTS)
  get_filename_component(TESTS "${TESTS}" ABSOLUTE)
  file(GLOB test_dirs LIST_DIRECTORIES true "${TESTS}/*")
  foreach(dir IN LISTS test_dirs)
    get_filename_component(name "${dir}" NAME)
    if(IS_DIRECTORY "${dir}" AND NOT name MATCHES "^(user|header_rule)$")
      file(RELATIVE_PATH folder "${ROOT}" "${dir}")
      list(APPEND test_folders "${folder}")
    endif()
  endforeach()
endif()
find_includes(test_seam_found "${include}platform/user/(internal|listbox)\\.h[>\"]" ${test_folders})

# The sound layer's insides (the device modules' contract, MCI's devices)
# are its own: everyone else reaches it through mmsystem.h.
file(GLOB not_sound RELATIVE "${ROOT}" "${ROOT}/platform/*")
list(REMOVE_ITEM not_sound platform/mmsystem)
find_includes(reach_found "${include}platform/mmsystem/" ${program_folders} helpviewer ${not_sound})
list(FILTER reach_found EXCLUDE REGEX ": #include \"platform/mmsystem/mmsystem\\.h\"")

# Only the layer loads modules.
find_includes(loader_found "${include}platform/kernel/module_loader\\.h[>\"]" ${program_folders}
  helpviewer)

# The core knows the device modules only through their contract
# (backends.h): a header of modules/ is for the files a module is built of,
# as sonabar_add_module names them in the sound layer's CMakeLists.txt.
set(module_sources "")
if(EXISTS "${ROOT}/platform/mmsystem/CMakeLists.txt")
  file(READ "${ROOT}/platform/mmsystem/CMakeLists.txt" sound_lists)
  string(REGEX MATCHALL "sonabar_add_module\\([^)]*\\)" module_calls "${sound_lists}")
  foreach(call IN LISTS module_calls)
    string(REGEX REPLACE ".*SOURCES([^)]*)\\)" "\\1" sources "${call}")
    string(REGEX REPLACE "LIBS.*" "" sources "${sources}")
    string(REGEX MATCHALL "[^ \t\r\n]+" sources "${sources}")
    foreach(source IN LISTS sources)
      list(APPEND module_sources "platform/mmsystem/${source}")
    endforeach()
  endforeach()
endif()
find_includes(core_hits "${include}platform/mmsystem/modules/" platform/mmsystem)
set(core_found "")
foreach(hit IN LISTS core_hits)
  string(REGEX REPLACE ":.*" "" shown "${hit}")
  list(FIND module_sources "${shown}" at)
  if(at EQUAL -1)
    list(APPEND core_found "${hit}")
  endif()
endforeach()

# The executable runs what needs no window, and reaches the window side only
# through its entry header: nothing of the framework, the dialogs, the Play
# List editor, the resources, the main window (but the player engine's free
# operations), the application object, USER's insides or the pieces that have
# windows, and no toolkit header.  Its files are the WINDOWLESS_SOURCES that a
# folder's CMakeLists.txt names, each with its header of the same name.
file(GLOB_RECURSE build_lists "${ROOT}/CMakeLists.txt")
set(executable_files "")
foreach(build_list IN LISTS build_lists)
  file(READ "${build_list}" build_text)
  string(REGEX MATCH "set\\(WINDOWLESS_SOURCES[^)]*\\)" sources_call "${build_text}")
  if(NOT sources_call)
    continue()
  endif()
  get_filename_component(build_dir "${build_list}" DIRECTORY)
  string(REGEX REPLACE "^set\\(WINDOWLESS_SOURCES([^)]*)\\)$" "\\1" sources "${sources_call}")
  string(REGEX MATCHALL "[^ \t\r\n]+" sources "${sources}")
  foreach(source IN LISTS sources)
    set(path "${build_dir}/${source}")
    string(REGEX REPLACE "\\.cpp$" ".h" header "${path}")
    foreach(file IN ITEMS "${path}" "${header}")
      if(EXISTS "${file}")
        list(APPEND executable_files "${file}")
      endif()
    endforeach()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES executable_files)
set(executable_found "")
foreach(path IN LISTS executable_files)
  file(STRINGS "${path}" lines REGEX
    "${include}(framework/|dialogs/|playlist/|resources/|mainwindow/|app/player_app\\.h|platform/(user|commdlg|shell|help|mpris)/|Q[A-Za-z]+[>\"]|Qt[A-Za-z]*/)")
  foreach(line IN LISTS lines)
    if(line MATCHES "[<\"](mainwindow/player|platform/user/user)\\.h[>\"]")
      continue()
    endif()
    file(RELATIVE_PATH shown "${ROOT}" "${path}")
    string(STRIP "${line}" line)
    list(APPEND executable_found "${shown}: ${line}")
  endforeach()
endforeach()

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
report_hits(test_seam_found
  "Only USER's tests include its internal headers (others use testing.h, seam.h)")
report_hits(reach_found "Outside the sound layer only mmsystem.h of it is included")
report_hits(loader_found "Only the layer loads modules (platform/kernel/module_loader.h)")
report_hits(core_found
  "The sound layer's core includes no header of its modules (only their sources do)")
report_hits(executable_found
  "The executable reaches the window side only through platform/window_side/window_side.h")
if(report)
  message(FATAL_ERROR "${report}")
endif()
message(STATUS "Each side includes only what the header rule lets it")
