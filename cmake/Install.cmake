# Installation. Included at the end of the top-level CMakeLists.txt, once the targets exist.
#
#   cmake --install build            bin/shardfield, share/shardfield/images/, the desktop
#                                    entry, the AppStream metadata, the icons, the man
#                                    page and the example settings file under the prefix
#   -DSHARDFIELD_GAMES_LAYOUT=ON     games/shardfield and share/games/shardfield/images/,
#                                    as Debian's games are laid out
#   -DSHARDFIELD_INSTALL_DATA=ON     the game reads its pictures from where they are
#                                    installed (unless SHARDFIELD_DATA_DIR is given)
#
# The Debian package is built from debian/ with these options (see scripts/package).

include(GNUInstallDirs)

option(SHARDFIELD_GAMES_LAYOUT "Install into games/ and share/games/ as Debian's games do" OFF)
option(SHARDFIELD_INSTALL_DATA
       "Read the pictures from the installed share directory instead of SHARDFIELD_DATA_DIR" OFF)

if(SHARDFIELD_GAMES_LAYOUT)
  set(SHARDFIELD_INSTALL_BINDIR games)
  set(SHARDFIELD_INSTALL_SHAREDIR ${CMAKE_INSTALL_DATAROOTDIR}/games/shardfield)
else()
  set(SHARDFIELD_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
  set(SHARDFIELD_INSTALL_SHAREDIR ${CMAKE_INSTALL_DATAROOTDIR}/shardfield)
endif()

# The data directory compiled into the game. An explicit SHARDFIELD_DATA_DIR always wins;
# the built-in default is replaced by the installed share directory when asked to.
set(SHARDFIELD_BUILTIN_DATA_DIR "/mnt/hd/user/shardfield/")
if(SHARDFIELD_INSTALL_DATA AND SHARDFIELD_DATA_DIR STREQUAL SHARDFIELD_BUILTIN_DATA_DIR)
  set(SHARDFIELD_INSTALLED_DATA_DIR "${CMAKE_INSTALL_PREFIX}/${SHARDFIELD_INSTALL_SHAREDIR}/")
  # The target was defined with the cache value; only the game's own copy of data_dir.cpp
  # changes (the tests' fixture games keep theirs).
  set_property(TARGET shardfield_data_dir PROPERTY COMPILE_DEFINITIONS
               "SHARDFIELD_DATA_DIR=\"${SHARDFIELD_INSTALLED_DATA_DIR}\"")
  message(STATUS "Shardfield reads its pictures from ${SHARDFIELD_INSTALLED_DATA_DIR}")
elseif(SHARDFIELD_INSTALL_DATA)
  message(STATUS "Shardfield reads its pictures from ${SHARDFIELD_DATA_DIR} (given explicitly)")
endif()

# The data directory the installed game really reads, for the man page.
if(DEFINED SHARDFIELD_INSTALLED_DATA_DIR)
  set(SHARDFIELD_MAN_DATA_DIR "${SHARDFIELD_INSTALLED_DATA_DIR}")
else()
  set(SHARDFIELD_MAN_DATA_DIR "${SHARDFIELD_DATA_DIR}")
endif()
# Where the example settings file is installed, for the man page.
set(SHARDFIELD_DOC_DIR "${CMAKE_INSTALL_FULL_DOCDIR}")
configure_file(${CMAKE_SOURCE_DIR}/packaging/shardfield.6.in
               ${CMAKE_BINARY_DIR}/packaging/shardfield.6 @ONLY)

# The application's id names the desktop entry and the AppStream metadata alike.
set(SHARDFIELD_APP_ID io.github.shardfield.shardfield)
set(SHARDFIELD_INSTALLED_EXE "${CMAKE_INSTALL_PREFIX}/${SHARDFIELD_INSTALL_BINDIR}/shardfield")
configure_file(${CMAKE_SOURCE_DIR}/packaging/${SHARDFIELD_APP_ID}.desktop.in
               ${CMAKE_BINARY_DIR}/packaging/${SHARDFIELD_APP_ID}.desktop @ONLY)

install(TARGETS shardfield RUNTIME DESTINATION ${SHARDFIELD_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/data/images/icon.png ${CMAKE_SOURCE_DIR}/data/images/redspot.jpg
        DESTINATION ${SHARDFIELD_INSTALL_SHAREDIR}/images)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${SHARDFIELD_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${SHARDFIELD_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
foreach(size 32 64 128)
  if(size EQUAL 32)
    set(icon ${CMAKE_SOURCE_DIR}/data/images/icon.png)  # the window icon the game loads
  else()
    set(icon ${CMAKE_SOURCE_DIR}/data/images/icon-${size}.png)
  endif()
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps
          RENAME shardfield.png)
endforeach()
install(FILES ${CMAKE_BINARY_DIR}/packaging/shardfield.6
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Every setting at its default, with a line about each: to copy to ~/.config/shardfield/.
install(FILES ${CMAKE_SOURCE_DIR}/docs/settings.ini DESTINATION ${CMAKE_INSTALL_DOCDIR})
