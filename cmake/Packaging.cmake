# The Debian package of the installed program: `cpack -G DEB` in the build
# folder (scripts/package.sh) makes nolt2_<version>_<architecture>.deb.

set(NOLT2_PACKAGE_MAINTAINER "Corvalen <nolt2@corvalen.bg>" CACHE STRING "Maintainer named in the package")

# The licence in the machine-readable form and the changelog, where Debian
# looks for them; `cmake --install` puts them there as well.
set(NOLT2_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/nolt2)
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in copyright @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION ${NOLT2_DOC_DIR})
# A native package: its own changelog is changelog.gz.
nolt_install_gzipped(${PROJECT_SOURCE_DIR}/CHANGELOG ${NOLT2_DOC_DIR} changelog)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nolt2)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${NOLT2_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageFolderModes.cmake)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${NOLT2_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "backup archiver for the desktop
Nolt 2 sits in the notification area and, at set times of day, packs chosen
local files and files fetched from one server over SFTP or FTP into a new
numbered ZIP or 7z archive with a run log beside it, keeping the archive
folder within a disk-space allowance.")
# The libraries the program is linked with come from dpkg-shlibdeps; these it
# loads at run time: the 7-Zip library (7z.so), the SVG icon plug-ins, Qt's
# own translations, and libsecret, which the keychain library (itself from
# dpkg-shlibdeps) opens to reach the Secret Service. libcrypto, which the
# command and the start program open at their first encryption or digest,
# is named through the tray program, which is linked with it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "p7zip-full, libqt6svg6, qt6-translations-l10n, libsecret-1-0")
# The second copy away from the machine goes through rclone.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "rclone")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
