# Installing Tessarion (cmake --install) in the usual places below the prefix, and the Debian
# package CPack builds from that (scripts/package.sh).
include(GNUInstallDirs)
set(TESS_PACKAGING ${CMAKE_CURRENT_LIST_DIR})

install(TARGETS tessarion-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET tessarion)
  install(TARGETS tessarion RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# What the programs read at run time (base/DataFolder.h finds it); the completion script
# goes where bash-completion looks.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tessarion
        PATTERN completion EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/data/completion/tessarion-cli.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tessarion-cli)

# The desktop: the application menu entry, the ".mos" and ".mot" types (the same texts the
# options window writes for one user), the icon.
install(FILES ${TESS_PACKAGING}/tessarion.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TESS_PACKAGING}/tessarion-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME tessarion.xml)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${TESS_PACKAGING}/icons/${size}/tessarion.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${TESS_PACKAGING}/icons/tessarion.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Manual pages from the programs' --help, when help2man is there (scripts/setup.sh installs it).
find_program(HELP2MAN help2man)
if(HELP2MAN)
  set(man ${CMAKE_BINARY_DIR}/man)
  add_custom_command(OUTPUT ${man}/tessarion-cli.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${man}
    COMMAND ${TESS_PACKAGING}/make_man.sh $<TARGET_FILE:tessarion-cli> ${man}/tessarion-cli.1.gz
            "build mosaic pictures without a window" with-commands
    DEPENDS tessarion-cli ${TESS_PACKAGING}/make_man.sh VERBATIM)
  set(pages ${man}/tessarion-cli.1.gz)
  if(TARGET tessarion)
    add_custom_command(OUTPUT ${man}/tessarion.1.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${man}
      COMMAND ${TESS_PACKAGING}/make_man.sh $<TARGET_FILE:tessarion> ${man}/tessarion.1.gz "build mosaic pictures"
      DEPENDS tessarion ${TESS_PACKAGING}/make_man.sh VERBATIM)
    list(APPEND pages ${man}/tessarion.1.gz)
  endif()
  add_custom_target(man_pages ALL DEPENDS ${pages})
  install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man not found: no manual pages")
endif()

# Debian's copyright and changelog files.
set(changelog ${CMAKE_BINARY_DIR}/changelog.Debian.gz)
add_custom_command(OUTPUT ${changelog}
  COMMAND gzip -9n -c ${TESS_PACKAGING}/changelog.Debian > ${changelog}
  DEPENDS ${TESS_PACKAGING}/changelog.Debian)
add_custom_target(debian_changelog ALL DEPENDS ${changelog})
install(FILES ${TESS_PACKAGING}/copyright ${changelog} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tessarion)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessarion)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tessarion maintainers <maintainers@users.noreply.c-seed-915a663d.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "mosaic pictures from photos, tiles or letters")
set(CPACK_PACKAGE_DESCRIPTION
  "Tessarion divides a source picture into cells and fills every cell with
the small picture that matches it best: photo mosaics, tile mosaics in
rectangular grids or patterns, gradient, text and ASCII art mosaics, web
galleries, movie frames and zoomable web pictures. The package holds the
desktop program and tessarion-cli, which renders without a window.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Fonts the text mosaics and ASCII art draw with (found through fontconfig, not linked).
# The tool bar's and menus' icons come from the desktop's icon theme; a bare window manager
# gets Adwaita's (or Breeze's).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-liberation, adwaita-icon-theme | breeze-icon-theme")
# The zoom viewer pages use Debian's Leaflet; results and pages are opened with xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libjs-leaflet, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
