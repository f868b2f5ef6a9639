# `cmake --install`: the program, its photo decoder, its launcher and its icons, the Linux way.
if(NOT QUIROVANA_BUILD_APP)
  return()
endif()
include(GNUInstallDirs)
install(TARGETS quirovana RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The photo decoder's module, where the program looks for it (../lib/quirovana from its folder).
install(TARGETS quirovana-imaging LIBRARY DESTINATION ${QUIROVANA_CODEC_MODULE_INSTALL_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/quirovana.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(icon "32x32.png;32x32" "128x128.png;128x128" "128x128@2x.png;256x256")
  list(GET icon 0 file)
  list(GET icon 1 size)
  install(FILES ${CMAKE_SOURCE_DIR}/icons/${file}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps RENAME quirovana.png)
endforeach()
