# Installation layout and the Debian packages (scripts/package runs cpack).
#
# The program, its library, veskctl and the runtime files stay together in
# one folder, because the program takes the folder of its executable as its
# start directory; /usr/bin only holds links. The device simulator is a
# package of its own, for training and support.
include(GNUInstallDirs)

set(VESK_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/veskoperator)
set(VESK_APP_ID io.github.vesk.VeskOperator)

# The library lies beside the programs in the installed folder too.
set_target_properties(VeskOperator veskctl PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS VeskOperator veskctl VeskControls
  RUNTIME DESTINATION ${VESK_INSTALL_DIR} COMPONENT console
  LIBRARY DESTINATION ${VESK_INSTALL_DIR} COMPONENT console)
install(TARGETS vesk_increment single_fusion
  RUNTIME DESTINATION ${VESK_INSTALL_DIR}/projection COMPONENT console)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/vesk_scan/runtime/files/
  DESTINATION ${VESK_INSTALL_DIR} COMPONENT console
  PATTERN README.txt EXCLUDE)
install(DIRECTORY ${VESK_RUNTIME_DIR}/ico DESTINATION ${VESK_INSTALL_DIR} COMPONENT console)
# The English catalogue (the Chinese texts are built in).
install(DIRECTORY ${VESK_QM_DIR} DESTINATION ${VESK_INSTALL_DIR} COMPONENT console)

foreach(link veskoperator:VeskOperator veskctl:veskctl)
  string(REPLACE ":" ";" pair ${link})
  list(GET pair 0 name)
  list(GET pair 1 target)
  install(CODE "
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    execute_process(COMMAND ${CMAKE_COMMAND} -E create_symlink
      ../${VESK_INSTALL_DIR}/${target}
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${name}\")"
    COMPONENT console)
endforeach()

install(FILES ${CMAKE_SOURCE_DIR}/packaging/${VESK_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT console)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${VESK_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT console)
install(FILES ${VESK_RUNTIME_DIR}/ico/res_128.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/96x96/apps
  RENAME ${VESK_APP_ID}.png COMPONENT console)

install(TARGETS vesk-devsim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT devsim)
install(FILES ${CMAKE_SOURCE_DIR}/docs/devsim.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/../vesk-devsim COMPONENT devsim)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veskoperator)
set(CPACK_PACKAGE_VENDOR "VeskOperator developers")
set(CPACK_PACKAGE_CONTACT "VeskOperator developers <support@vesk.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Operator console of a tripod-mounted 3D panoramic scanner")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL console devsim)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_CONSOLE_PACKAGE_NAME veskoperator)
set(CPACK_DEBIAN_CONSOLE_PACKAGE_DEPENDS
  "putty-tools, p7zip-full, enfuse, rsync, openssh-client, coreutils, fonts-noto-cjk, gdb")
set(CPACK_DEBIAN_CONSOLE_DESCRIPTION
  "Operator console of a tripod-mounted 3D panoramic scanner\n The operator creates a project, places scan nodes on a floor plan, starts each\n scan on the device over the LAN, downloads and verifies its images over SFTP,\n fuses and packs them, and uploads the project.")
set(CPACK_DEBIAN_DEVSIM_PACKAGE_NAME vesk-devsim)
set(CPACK_DEBIAN_DEVSIM_PACKAGE_DEPENDS "p7zip-full")
set(CPACK_DEBIAN_DEVSIM_DESCRIPTION
  "Stand-in for the VeskOperator scanner, for training and support\n JSON command services, an SFTP service and scans that render real images.")
include(CPack)
