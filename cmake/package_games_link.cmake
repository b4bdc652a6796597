# Run by cpack in the staging tree before the package is made: usr/games/kestrelmoor,
# a relative link to the launcher, where Debian keeps the games' commands.
file(GLOB_RECURSE km_launchers "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/kestrelmoor")
message(STATUS "staging ${CPACK_TEMPORARY_INSTALL_DIRECTORY}: ${km_launchers}")
foreach(km_launcher ${km_launchers})
  get_filename_component(km_bin "${km_launcher}" DIRECTORY)
  get_filename_component(km_usr "${km_bin}" DIRECTORY)
  file(MAKE_DIRECTORY "${km_usr}/games")
  file(CREATE_LINK ../bin/kestrelmoor "${km_usr}/games/kestrelmoor" SYMBOLIC)
endforeach()
