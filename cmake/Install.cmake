# What `cmake --install` puts where, and the Debian package (`cpack -G DEB`, `make deb`).
include(GNUInstallDirs)

set(KENBY_APP_ID org.kenby.Kenby)
# The date of this version's release, for the AppStream data and the manual pages.
set(KENBY_RELEASE_DATE 2026-12-21)
set(KENBY_PROGRAMS kenby)
if(TARGET kenby-cli)
    list(APPEND KENBY_PROGRAMS kenby-cli)
endif()
install(TARGETS ${KENBY_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(KENBY_SHARED_LIBS)
    install(TARGETS kenby_platform kenby_data kenby_context kenby_widgets kenby_procedures kenby_shell
            LIBRARY DESTINATION lib/kenby)
endif()

# Manual pages, written from each program's --help when it is built.
set(kenby_summary "a contact manager: a card file of people and their companies")
set(kenby-cli_summary "the Kenby card file from the command line")
set(man_pages)
foreach(program ${KENBY_PROGRAMS})
    set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
    add_custom_command(OUTPUT ${page}
        COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DNAME=${program}
                "-DSUMMARY=${${program}_summary}" -DVERSION=${PROJECT_VERSION}
                -DDATE=${KENBY_RELEASE_DATE} -DOUTPUT=${page}
                -P ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
        DEPENDS ${program} ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
        COMMENT "Writing the manual page of ${program}")
    list(APPEND man_pages ${page})
endforeach()
add_custom_target(kenby_man ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES dist/${KENBY_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
set(KENBY_PROVIDES "")
foreach(program ${KENBY_PROGRAMS})
    string(APPEND KENBY_PROVIDES "    <binary>${program}</binary>\n")
endforeach()
configure_file(dist/${KENBY_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/dist/${KENBY_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/dist/${KENBY_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(KENBY_ICON_SIZES 16 24 32 48 64 128 256)
foreach(size ${KENBY_ICON_SIZES})
    install(FILES resources/icons/kenby-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME kenby.png)
endforeach()
install(FILES dist/kenby.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The files an installation holds, for the test that checks an install tree.
set(KENBY_INSTALLED_FILES)
foreach(program ${KENBY_PROGRAMS})
    list(APPEND KENBY_INSTALLED_FILES ${CMAKE_INSTALL_BINDIR}/${program}
         ${CMAKE_INSTALL_MANDIR}/man1/${program}.1)
endforeach()
list(APPEND KENBY_INSTALLED_FILES ${CMAKE_INSTALL_DATADIR}/applications/${KENBY_APP_ID}.desktop
     ${CMAKE_INSTALL_DATADIR}/metainfo/${KENBY_APP_ID}.metainfo.xml
     ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps/kenby.svg)
foreach(size ${KENBY_ICON_SIZES})
    list(APPEND KENBY_INSTALLED_FILES
         ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps/kenby.png)
endforeach()

# The Debian package: the runtime libraries only, never the development packages.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kenby)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kenby")
set(CPACK_PACKAGE_CONTACT "Kenby developers <kenby@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "contact manager: a card file of people and their companies")
set(CPACK_PACKAGE_DESCRIPTION
    "Kenby keeps people and their companies in one card file: addresses, phone numbers, e-mail,\n"
    "birthdays and anniversaries, call logs and call-backs, mailing lists, labels and reports,\n"
    "and import and export of comma-separated files.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6, libstdc++6, libgcc-s1, libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), \
libqt6widgets6 (>= 6.4), libqt6printsupport6 (>= 6.4), libqt6sql6 (>= 6.4), \
libqt6sql6-sqlite (>= 6.4), libsqlite3-0 (>= 3.35), libpq5")
# The fonts the windows are laid out for, and xdg-open for e-mail addresses.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2, fonts-dejavu-core, fonts-wqy-microhei, xdg-utils")
include(CPack)
