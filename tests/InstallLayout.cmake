# Installs the build into a fresh prefix and checks that every file a desktop and the
# package need is where it belongs.
#   cmake -DBUILD=<build folder> -DPREFIX=<empty folder> -DDESKTOP=ON|OFF -DMAN=ON|OFF -P InstallLayout.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
set(expected
  bin/tessarion-cli
  share/tessarion/zoom
  share/bash-completion/completions/tessarion-cli
  share/applications/tessarion.desktop
  share/mime/packages/tessarion.xml
  share/icons/hicolor/16x16/apps/tessarion.png
  share/icons/hicolor/48x48/apps/tessarion.png
  share/icons/hicolor/256x256/apps/tessarion.png
  share/icons/hicolor/scalable/apps/tessarion.svg
  share/doc/tessarion/copyright
  share/doc/tessarion/changelog.Debian.gz)
if(DESKTOP)
  list(APPEND expected bin/tessarion)
endif()
if(MAN)
  list(APPEND expected share/man/man1/tessarion-cli.1.gz)
  if(DESKTOP)
    list(APPEND expected share/man/man1/tessarion.1.gz)
  endif()
endif()
foreach(f ${expected})
  if(NOT EXISTS ${PREFIX}/${f})
    message(FATAL_ERROR "missing after install: ${f}")
  endif()
endforeach()
# The completion script is not shipped twice.
if(EXISTS ${PREFIX}/share/tessarion/completion)
  message(FATAL_ERROR "share/tessarion/completion should not be installed")
endif()
file(REMOVE_RECURSE ${PREFIX})
