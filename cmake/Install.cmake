# The program installed as a desktop program, and its Debian package.
# bin/ and share/kvr4/ are fixed: the program finds its read-only files in
# <prefix>/share/kvr4 when it runs from <prefix>/bin.
set(KVR4_APP_ID org.example.kvr4)
set(KVR4_DESKTOP_DIR ${CMAKE_SOURCE_DIR}/resources/desktop)

install(TARGETS kvr4 kvr4-sim kvr4-hexwrite RUNTIME DESTINATION bin)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/Styles DESTINATION share/kvr4)
# Language files are added by the user; the folder is there to put them in. The firmware
# folder holds the demonstration files for the simulated device (sim/).
install(DIRECTORY DESTINATION share/kvr4/Language)
install(FILES ${KVR4_DEMO_HEX_FILES} DESTINATION share/kvr4/Hex)

install(FILES ${KVR4_DESKTOP_DIR}/${KVR4_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${KVR4_DESKTOP_DIR}/${KVR4_APP_ID}.svg
  DESTINATION share/icons/hicolor/scalable/apps)

# The bitmap icon is drawn from the SVG, so only the drawing is kept in the sources.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(KVR4_ICON_PNG ${CMAKE_BINARY_DIR}/icons/256x256/${KVR4_APP_ID}.png)
add_custom_command(OUTPUT ${KVR4_ICON_PNG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/256x256
  COMMAND ${RSVG_CONVERT} -w 256 -h 256 -o ${KVR4_ICON_PNG} ${KVR4_DESKTOP_DIR}/${KVR4_APP_ID}.svg
  DEPENDS ${KVR4_DESKTOP_DIR}/${KVR4_APP_ID}.svg
  COMMENT "Drawing the 256 px icon"
  VERBATIM)
add_custom_target(kvr4_icon ALL DEPENDS ${KVR4_ICON_PNG})
install(FILES ${KVR4_ICON_PNG} DESTINATION share/icons/hicolor/256x256/apps)

string(REPLACE "." "-" KVR4_RELEASE_ISO_DATE ${KVR4_RELEASE_DATE})
configure_file(${KVR4_DESKTOP_DIR}/${KVR4_APP_ID}.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/${KVR4_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${KVR4_APP_ID}.metainfo.xml DESTINATION share/metainfo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kvr4)
set(CPACK_PACKAGE_VENDOR "KV-R4 configurator developers")
set(CPACK_PACKAGE_CONTACT "KV-R4 configurator developers <kvr4@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Set up and check the KV-R4 CAN controller")
set(CPACK_PACKAGE_DESCRIPTION
  "The desktop program with which installers set up and check the KV-R4
controller, a device on a vehicle's CAN bus reached over a serial port. It
ships a simulated KV-R4 (kvr4-sim) for trying it without hardware.
.
A serial adapter belongs to the group dialout: join it with
sudo usermod -aG dialout $USER and log in again.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
