# The Debian package, made by `cpack -G DEB` in the build folder.  Its
# library dependencies are read off the binary by dpkg-shlibdeps (dpkg-dev);
# the SoundFont is loaded at run time, so it is named by hand.
set(CPACK_PACKAGE_NAME sonabar)
set(CPACK_PACKAGE_VENDOR "Sonabar")
set(CPACK_PACKAGE_CONTACT "Sonabar maintainers <maintainers@sonabar.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small desktop sound player for Wave, MIDI and audio CD")
set(CPACK_PACKAGE_DESCRIPTION
    "Sonabar lists the Wave or MIDI files of a folder, or the tracks of an audio\n\
CD, and plays them: one at a time, or the whole list in order or shuffled, once\n\
or looping.  It keeps play lists, plays files dropped on its window or named on\n\
its command line, and answers the desktop's media keys.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The toolkit's own texts (the file dialog's, the boxes' buttons) in the
# user's language come from Debian's Qt translations.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "timgm6mb-soundfont | fluid-soundfont-gm, qt6-translations-l10n")
# Debian's copyright file and changelog, the manual pages compressed, and no
# maintainer scripts.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb_contents.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb_maintainer_scripts.cmake)
set(CPACK_SONABAR_STRIP ${CMAKE_STRIP})

include(CPack)
