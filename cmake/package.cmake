# `make package`: a Debian package of the shipped program (not the test build), its photo decoder
# module, its launcher entry and icons. dpkg-shlibdeps reads the binaries' library needs, so that
# installing the package with apt brings WebKitGTK, libvips and the rest along.
if(NOT QUIROVANA_BUILD_APP)
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quirovana)
set(CPACK_PACKAGE_VENDOR "Quirovana")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Gestão offline de barbearia")
set(CPACK_PACKAGE_DESCRIPTION
    "Clientes, agenda, caixa, equipe, serviços e backups de uma barbearia, num único programa que funciona sem internet.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quirovana <suporte@quirovana.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The launcher's icon lookup needs the theme's index, and the page's texts carry emoji that need a
# colour emoji font; the backups' connectivity probe opens libcurl.so.4 and the zip reader
# libzip.so.4 when they run, which no binary links; the rest comes from the libraries' packages.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "hicolor-icon-theme, fonts-noto-color-emoji, libcurl4, libzip4")
include(CPack)

if(QUIROVANA_BUILD_E2E)
  # Builds the package, unpacks it into a temporary root and starts the unpacked program.
  add_test(NAME package.InstalledProgramStarts
           COMMAND ${CMAKE_SOURCE_DIR}/tests/package/installed_program_starts.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(package.InstalledProgramStarts PROPERTIES TIMEOUT 300 LABELS package)
endif()
