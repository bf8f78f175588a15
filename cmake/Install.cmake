# The program installed as a desktop program, and its Debian package.
# bin/ and share/kvr4/ are fixed: the program finds its read-only files in
# <prefix>/share/kvr4 when it runs from <prefix>/bin.
set(KVR4_DESKTOP_DIR ${CMAKE_SOURCE_DIR}/resources/desktop)
set(KVR4_DOC_DIR share/doc/kvr4)

install(TARGETS kvr4 kvr4-tool kvr4-sim kvr4-hexwrite kvr4-dbc RUNTIME DESTINATION bin)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/Styles DESTINATION share/kvr4)
# The demonstration database of the simulated car's frames, for the commands editor's import;
# UTF-8, as Debian wants its text files (the reader takes Windows-1252 databases too).
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/Database DESTINATION share/kvr4)
# The language files beside the built-in English (users may add their own). The firmware
# folder holds the demonstration files for the simulated device (sim/).
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/Language DESTINATION share/kvr4)
install(FILES ${KVR4_DEMO_HEX_FILES} DESTINATION share/kvr4/Hex)

install(FILES ${KVR4_DESKTOP_DIR}/${KVR4_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${KVR4_DESKTOP_DIR}/${KVR4_APP_ID}.svg
  DESTINATION share/icons/hicolor/scalable/apps)
foreach(png ${KVR4_ICON_PNGS})
  get_filename_component(size_dir ${png} DIRECTORY)
  get_filename_component(size ${size_dir} NAME)
  install(FILES ${png} DESTINATION share/icons/hicolor/${size}/apps)
endforeach()

string(REPLACE "." "-" KVR4_RELEASE_ISO_DATE ${KVR4_RELEASE_DATE})
# The screenshot's size as the picture has it (a PNG's width and height, big-endian, at
# byte 16), so that the AppStream file stays true when the picture is made again.
set(KVR4_SCREENSHOT ${CMAKE_SOURCE_DIR}/docs/main-window.png)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KVR4_SCREENSHOT})
file(READ ${KVR4_SCREENSHOT} png_size OFFSET 16 LIMIT 8 HEX)
string(SUBSTRING ${png_size} 0 8 png_width)
string(SUBSTRING ${png_size} 8 8 png_height)
math(EXPR KVR4_SCREENSHOT_WIDTH "0x${png_width}")
math(EXPR KVR4_SCREENSHOT_HEIGHT "0x${png_height}")
configure_file(${KVR4_DESKTOP_DIR}/${KVR4_APP_ID}.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/${KVR4_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${KVR4_APP_ID}.metainfo.xml DESTINATION share/metainfo)

# Manual pages from the programs' own --help, so they never fall behind, with what --help
# does not say (files, examples, related pages) from resources/man; named after the
# program (kvr4 --version says "KV-R4"). Dated by the release, or by SOURCE_DATE_EPOCH when
# the build is given one, never by the day of the build, so that a rebuild is the same.
find_program(HELP2MAN help2man REQUIRED)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(KVR4_MAN_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND date -u -d ${KVR4_RELEASE_ISO_DATE} +%s
    OUTPUT_VARIABLE KVR4_MAN_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endif()
set(KVR4_MAN_PAGES)
foreach(program kvr4 kvr4-tool kvr4-sim kvr4-hexwrite kvr4-dbc)
  set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
  if(program STREQUAL kvr4)
    set(what "set up and check the KV-R4 CAN controller")
  elseif(program STREQUAL kvr4-tool)
    set(what "set up, check and update KV-R4 controllers from a terminal and from scripts")
  elseif(program STREQUAL kvr4-sim)
    set(what "serve a simulated KV-R4 controller on a pseudo-terminal")
  elseif(program STREQUAL kvr4-dbc)
    set(what "import CAN database signals into KV-R4 command files and export them")
  else()
    set(what "write a KV-R4 firmware file")
  endif()
  set(include ${CMAKE_SOURCE_DIR}/resources/man/${program}.h2m)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    # A sanitizer build's leak report at exit would fail the call.
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            SOURCE_DATE_EPOCH=${KVR4_MAN_EPOCH}
            ${HELP2MAN} --no-info --no-discard-stderr --name ${what} --include ${include}
            --version-string ${PROJECT_VERSION} --output ${page}
            $<TARGET_FILE:${program}>
    COMMAND gzip -9nf ${page}
    DEPENDS ${program} ${include}
    COMMENT "Writing the manual page of ${program}"
    VERBATIM)
  list(APPEND KVR4_MAN_PAGES ${page}.gz)
endforeach()
add_custom_target(kvr4_man ALL DEPENDS ${KVR4_MAN_PAGES})
install(FILES ${KVR4_MAN_PAGES} DESTINATION share/man/man1)

# The licence as Debian reads it (machine-readable copyright file, with the text of
# LICENSE), and the project's changelog in Debian's format.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE KVR4_LICENSE)
string(REGEX MATCH "Copyright [^\n]*" KVR4_COPYRIGHT_LINE "${KVR4_LICENSE}")
string(REGEX REPLACE "^Copyright (\\(c\\) )?" "" KVR4_COPYRIGHT "${KVR4_COPYRIGHT_LINE}")
string(REGEX REPLACE "^MIT License\n\n[^\n]*\n\n" "" KVR4_LICENSE_TEXT "${KVR4_LICENSE}")
string(STRIP "${KVR4_LICENSE_TEXT}" KVR4_LICENSE_TEXT)
string(REGEX REPLACE "\n\n" "\n.\n" KVR4_LICENSE_TEXT "${KVR4_LICENSE_TEXT}")
string(REGEX REPLACE "\n" "\n " KVR4_LICENSE_TEXT " ${KVR4_LICENSE_TEXT}")
set(KVR4_MAINTAINER "KV-R4 configurator developers <kvr4@example.org>")
file(WRITE ${CMAKE_BINARY_DIR}/doc/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: kvr4
Upstream-Contact: ${KVR4_MAINTAINER}
Source: ${PROJECT_HOMEPAGE_URL}

Files: *
Copyright: ${KVR4_COPYRIGHT}
License: Expat

License: Expat
${KVR4_LICENSE_TEXT}
")
install(FILES ${CMAKE_BINARY_DIR}/doc/copyright DESTINATION ${KVR4_DOC_DIR})

set(KVR4_CHANGELOG ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${KVR4_CHANGELOG}
  COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/debian-changelog.sh ${CMAKE_SOURCE_DIR}/CHANGELOG.md
          kvr4 ${KVR4_MAINTAINER} ${KVR4_CHANGELOG}
  DEPENDS ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${CMAKE_SOURCE_DIR}/cmake/debian-changelog.sh
  COMMENT "Writing the package's changelog"
  VERBATIM)
add_custom_target(kvr4_changelog ALL DEPENDS ${KVR4_CHANGELOG})
install(FILES ${KVR4_CHANGELOG} DESTINATION ${KVR4_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kvr4)
set(CPACK_PACKAGE_VENDOR "KV-R4 configurator developers")
set(CPACK_PACKAGE_CONTACT ${KVR4_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Set up and check the KV-R4 CAN controller")
set(CPACK_PACKAGE_DESCRIPTION
  "The desktop program with which installers set up and check the KV-R4
controller, a device on a vehicle's CAN bus reached over a serial port. It
ships kvr4-tool, which sets up, checks and updates devices from a terminal
and from scripts, a simulated KV-R4 (kvr4-sim) for trying them without
hardware, and kvr4-dbc, which moves signals between CAN databases (.dbc) and
command files.
.
A serial adapter belongs to the group dialout: join it with
sudo usermod -aG dialout $USER and log in again.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Stripped as Debian strips its own programs: no symbols, no .comment (compiler versions).
set(CPACK_KVR4_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/Strip.cmake)
include(CPack)
