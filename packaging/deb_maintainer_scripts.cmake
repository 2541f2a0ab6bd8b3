# Run by CPack (CPACK_POST_BUILD_SCRIPTS) on the Debian package it made.
# CPack gives a package with libraries under /usr/lib a postinst and a
# postrm that run ldconfig.  Ours are private modules, loaded by path, which
# need no ldconfig; and a package with a postrm stays behind after
# `apt remove` in the "rc" state, waiting for a purge.  So the package is
# made again without them: it has no maintainer scripts at all.
include(${CMAKE_CURRENT_LIST_DIR}/source_date.cmake)
find_program(DPKG_DEB dpkg-deb REQUIRED)
sonabar_source_date("%s" epoch)
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${deb}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND ${DPKG_DEB} --raw-extract "${deb}" "${tree}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-deb --raw-extract ${deb} failed")
  endif()
  file(REMOVE "${tree}/DEBIAN/postinst" "${tree}/DEBIAN/postrm")
  # SOURCE_DATE_EPOCH dates the archive and caps its files' times; gzip, as
  # CPack compresses, is several times quicker than dpkg-deb's xz.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch}
                          ${DPKG_DEB} --root-owner-group -Zgzip --build "${tree}" "${deb}"
                  RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-deb --build ${deb} failed")
  endif()
  file(REMOVE_RECURSE "${tree}")
endforeach()
