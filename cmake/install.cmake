# cmake --install: the program and its sound library in LIBDIR/kestrelmoor,
# the data folder in DATADIR/kestrelmoor/datlib (its voxlet.so a relative link
# to the library), the launcher in BINDIR, and the desktop entry, icons,
# AppStream metainfo, manual page, copyright and changelog. Every path inside
# the installed tree is relative, so the tree may be moved or unpacked
# anywhere (a DESTDIR, a package unpacked with dpkg-deb -x).
include(GNUInstallDirs)

set(KM_APP_ID org.kestrelmoor.Kestrelmoor)
set(KM_DIST ${CMAKE_SOURCE_DIR}/dist)
set(KM_PROGRAM_DIR ${CMAKE_INSTALL_LIBDIR}/kestrelmoor)
set(KM_DATA_DIR ${CMAKE_INSTALL_DATADIR}/kestrelmoor/datlib)
set(KM_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/kestrelmoor)

install(TARGETS kestrelmoor RUNTIME DESTINATION ${KM_PROGRAM_DIR})
install(TARGETS voxlet LIBRARY DESTINATION ${KM_PROGRAM_DIR} NAMELINK_SKIP)
install(DIRECTORY ${KM_RUN_DIR}/datlib/ DESTINATION ${KM_DATA_DIR}
        PATTERN voxlet.so EXCLUDE)

# The icons, drawn by the generator; the manual page and the changelog compressed
# as Debian wants them (no time stamp or name in the gzip header, so the bytes never vary).
set(KM_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(KM_ICON_STAMP ${CMAKE_BINARY_DIR}/icons.stamp)
add_custom_command(
  OUTPUT ${KM_ICON_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${KM_ICON_DIR}
  COMMAND $<TARGET_FILE:kestrelmoor-datagen> --icons ${KM_ICON_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${KM_ICON_STAMP}
  DEPENDS kestrelmoor-datagen
  COMMENT "Drawing the icons in ${KM_ICON_DIR}"
  VERBATIM)
find_program(GZIP_PROGRAM gzip REQUIRED)
set(KM_MAN_GZ ${CMAKE_BINARY_DIR}/kestrelmoor.6.gz)
set(KM_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(
  OUTPUT ${KM_MAN_GZ} ${KM_CHANGELOG_GZ}
  COMMAND ${GZIP_PROGRAM} -9n -c ${KM_DIST}/kestrelmoor.6 > ${KM_MAN_GZ}
  COMMAND ${GZIP_PROGRAM} -9n -c ${KM_DIST}/changelog > ${KM_CHANGELOG_GZ}
  DEPENDS ${KM_DIST}/kestrelmoor.6 ${KM_DIST}/changelog
  VERBATIM)
add_custom_target(km_install_files ALL DEPENDS ${KM_ICON_STAMP} ${KM_MAN_GZ} ${KM_CHANGELOG_GZ})

install(DIRECTORY ${KM_ICON_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${KM_DIST}/${KM_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${KM_DIST}/${KM_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${KM_MAN_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${KM_DIST}/copyright ${KM_CHANGELOG_GZ} DESTINATION ${KM_DOC_DIR})

# The launcher and the data folder's link to the library are made at install
# time, from the prefix the install is made to (cmake --install --prefix may
# change it), with paths relative to where each one lies.
install(CODE "
  set(km_root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  function(km_full out dir)
    if(IS_ABSOLUTE \"\${dir}\")
      set(\${out} \"\${dir}\" PARENT_SCOPE)
    else()
      set(\${out} \"\${CMAKE_INSTALL_PREFIX}/\${dir}\" PARENT_SCOPE)
    endif()
  endfunction()
  km_full(km_bin \"${CMAKE_INSTALL_BINDIR}\")
  km_full(km_program \"${KM_PROGRAM_DIR}\")
  km_full(km_data \"${KM_DATA_DIR}\")
  file(RELATIVE_PATH km_bin_to_program \"\${km_bin}\" \"\${km_program}/kestrelmoor\")
  file(RELATIVE_PATH km_bin_to_data \"\${km_bin}\" \"\${km_data}\")
  file(RELATIVE_PATH km_data_to_library \"\${km_data}\" \"\${km_program}/voxlet.so\")
  file(READ \"${KM_DIST}/kestrelmoor.in\" km_launcher)
  string(REPLACE \"@KM_BIN_TO_PROGRAM@\" \"\${km_bin_to_program}\" km_launcher \"\${km_launcher}\")
  string(REPLACE \"@KM_BIN_TO_DATA@\" \"\${km_bin_to_data}\" km_launcher \"\${km_launcher}\")
  message(STATUS \"Installing: \$ENV{DESTDIR}\${km_bin}/kestrelmoor\")
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${km_bin}\")
  file(WRITE \"\$ENV{DESTDIR}\${km_bin}/kestrelmoor\" \"\${km_launcher}\")
  file(CHMOD \"\$ENV{DESTDIR}\${km_bin}/kestrelmoor\"
       PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  message(STATUS \"Installing: \$ENV{DESTDIR}\${km_data}/voxlet.so -> \${km_data_to_library}\")
  file(REMOVE \"\$ENV{DESTDIR}\${km_data}/voxlet.so\")
  file(CREATE_LINK \"\${km_data_to_library}\" \"\$ENV{DESTDIR}\${km_data}/voxlet.so\" SYMBOLIC)
")
