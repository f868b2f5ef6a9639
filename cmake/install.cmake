# `cmake --install`: the program, its launcher and its icons, the Linux way.
if(NOT QUIROVANA_BUILD_APP)
  return()
endif()
include(GNUInstallDirs)
install(TARGETS quirovana RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/quirovana.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(icon "32x32.png;32x32" "128x128.png;128x128" "128x128@2x.png;256x256")
  list(GET icon 0 file)
  list(GET icon 1 size)
  install(FILES ${CMAKE_SOURCE_DIR}/icons/${file}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps RENAME quirovana.png)
endforeach()
