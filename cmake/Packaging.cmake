# Installing like a desktop program, and the Debian package (scripts/package).
include(GNUInstallDirs)

# HAOMA_APP_ID (the desktop entry's name) and HAOMA_ICON_SIZES come from app/.
# Debian's folder for this machine's libraries (lib/x86_64-linux-gnu) whatever the install prefix:
# GNUInstallDirs gives it only for /usr, and the package is made from any tree (the test packs the
# default one, whose prefix is /usr/local).
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(HAOMA_PRIVATE_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/haoma)
else()
  set(HAOMA_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/haoma)
endif()

# The update library lives in a private folder; the program finds it through its RUNPATH.
set_target_properties(haoma PROPERTIES INSTALL_RPATH "$ORIGIN/../${HAOMA_PRIVATE_LIBDIR}")
install(TARGETS haoma haoma-rank RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS Update LIBRARY DESTINATION ${HAOMA_PRIVATE_LIBDIR} NAMELINK_SKIP)

install(FILES ${PROJECT_SOURCE_DIR}/app/linux/${HAOMA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The metainfo names the maker's site, a build-time setting.
configure_file(${PROJECT_SOURCE_DIR}/app/linux/${HAOMA_APP_ID}.metainfo.xml.in
               ${CMAKE_CURRENT_BINARY_DIR}/packaging/${HAOMA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/${HAOMA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size IN LISTS HAOMA_ICON_SIZES)
  install(FILES ${PROJECT_SOURCE_DIR}/app/linux/icons/${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${HAOMA_APP_ID}.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/app/linux/icons/scalable.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${HAOMA_APP_ID}.svg)
# haoma-rank's completion, where bash-completion looks for a command's own.
install(FILES ${PROJECT_SOURCE_DIR}/app/linux/haoma-rank.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME haoma-rank)

# Debian wants the copyright, a compressed changelog and a compressed manual page.
set(doc ${CMAKE_CURRENT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${doc})
set(linux ${PROJECT_SOURCE_DIR}/app/linux)
# The program's page names the maker's site too.
configure_file(${linux}/haoma.6.in ${doc}/haoma.6 @ONLY)
add_custom_command(OUTPUT ${doc}/changelog.gz ${doc}/haoma.6.gz ${doc}/haoma-rank.1.gz
  COMMAND gzip -9n -c ${linux}/changelog > ${doc}/changelog.gz
  COMMAND gzip -9n -c ${doc}/haoma.6 > ${doc}/haoma.6.gz
  COMMAND gzip -9n -c ${linux}/haoma-rank.1 > ${doc}/haoma-rank.1.gz
  DEPENDS ${linux}/changelog ${doc}/haoma.6 ${linux}/haoma-rank.1)
add_custom_target(packaging_docs ALL DEPENDS ${doc}/changelog.gz ${doc}/haoma.6.gz ${doc}/haoma-rank.1.gz)
install(FILES ${linux}/copyright ${doc}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${doc}/haoma.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${doc}/haoma-rank.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME haoma)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Haoma developers <haoma-dev@haoma.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "entertainment luck reading of a Chinese mobile number")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "手机号码吉凶测试: type an 11-digit Chinese mobile number and the last four
digits, modulo 80, pick one of 81 verses; the window shows the verse, its
nature and a star rating. For entertainment only. The companion tool
haoma-rank ranks a whole list of candidate numbers.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/platform/update)
# What shlibdeps cannot see: the Song-style face for "宋体", the engine's helper process and the
# toolkit's Chinese translations.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-arphic-uming, libqt6webenginecore6-bin, qt6-translations-l10n")
# Chinese is typed through an input method: the toolkit carries the ibus module itself, fcitx5's
# module for Qt 6 is a package of its own. On a Wayland desktop the toolkit's Wayland module lets
# the window be a Wayland window, known to the shell by the desktop entry's name.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fcitx5-frontend-qt6, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
