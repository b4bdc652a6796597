# The Debian package (cpack --preset release): what cmake --install lays out,
# below /usr, stripped, with the dependencies shlibdeps finds in the program
# and its library, and those it cannot see because they are opened at run
# time: the GL driver, the Japanese face, the X core fonts of SDL's message
# boxes and OpenAL Soft's library.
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
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libgl1, libglx-mesa0, libgl1-mesa-dri, fonts-ipafont-gothic, xfonts-base, libopenal1")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
