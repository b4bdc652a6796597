# The Debian package (cpack --preset release): what cmake --install lays out,
# below /usr, stripped, with the dependencies shlibdeps finds in the program
# and its library, and those it cannot see because they are opened at run
# time: the GL driver, the Japanese face, OpenAL Soft's library and the X
# core fonts of SDL's message boxes.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrelmoor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The kestrelmoor developers <developers@kestrelmoor.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time action in a crowded night-time town")
set(CPACK_PACKAGE_DESCRIPTION
    "A small real-time 3D action game: a night-time town crowded with up to 500\n"
    "cut-out people, and a player with a machine gun, bombs and presents. People\n"
    "bleed, fall and die, and every death is counted. The window can be resized\n"
    "and made fullscreen; screenshots, a pause and settings that last.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://kestrelmoor.org/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# The library is the game's own, loaded by path: its folder is a private one.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/_CPack_Packages)
# SDL opens libEGL and libudev itself; the GL dispatch library loads Mesa's GLX
# and its driver. The X core fonts are the X server's, not opened by the game:
# lintian holds a dependency on an X font package to be an error, so they are
# recommended.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libgl1, libglx-mesa0, libgl1-mesa-dri, libegl1, libudev1, fonts-ipafont-gothic, libopenal1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xfonts-base")
# Debian's games live in /usr/games: a link there to the launcher.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_games_link.cmake)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
