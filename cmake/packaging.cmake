# What `make package` puts into tamvelo_<version>_amd64.deb: the program and its console program
# tamvelo-cli in bin/, its menu entry, its icon in the hicolor theme (drawn from the window's own
# SVG, rendered to PNG at build time), its AppStream data, the two manual pages and its README
# with the screenshots. The Debian dependencies are found from the programs' libraries by
# dpkg-shlibdeps.

include(GNUInstallDirs)

set(TAMVELO_APP_ID org.tamvelo.Tamvelo)
set(TAMVELO_HOME_URL "https://tamvelo.example" CACHE STRING
    "Where the program's home page and its docs/ screenshots are published (AppStream data)")
# The day this version was released, for the AppStream data: changed together with the version in
# project().
set(TAMVELO_RELEASE_DATE 2026-12-13)

install(TARGETS tamvelo tamvelo-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${TAMVELO_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

set(packaging_out ${CMAKE_BINARY_DIR}/packaging)
configure_file(${CMAKE_SOURCE_DIR}/packaging/${TAMVELO_APP_ID}.metainfo.xml.in
               ${packaging_out}/${TAMVELO_APP_ID}.metainfo.xml @ONLY)
install(FILES ${packaging_out}/${TAMVELO_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon: the SVG as it is, and a PNG at each of the theme's usual sizes.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(icon_svg ${CMAKE_SOURCE_DIR}/ui/icons/window.svg)
install(FILES ${icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${TAMVELO_APP_ID}.svg)
set(icon_pngs)
foreach(size 16 24 32 48 64 128 256)
  set(png ${packaging_out}/icons/${size}/${TAMVELO_APP_ID}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_out}/icons/${size}
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${icon_svg}
    DEPENDS ${icon_svg}
    COMMENT "Application icon at ${size}x${size}"
    VERBATIM)
  list(APPEND icon_pngs ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The manual pages, compressed as Debian keeps them.
set(man_gzs)
foreach(page tamvelo tamvelo-cli)
  set(man_gz ${packaging_out}/${page}.1.gz)
  add_custom_command(
    OUTPUT ${man_gz}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/man/${page}.1 ${packaging_out}/${page}.1
    COMMAND gzip -9 -n -f ${packaging_out}/${page}.1
    DEPENDS ${CMAKE_SOURCE_DIR}/man/${page}.1
    COMMENT "Manual page ${page}(1)"
    VERBATIM)
  list(APPEND man_gzs ${man_gz})
  install(FILES ${man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_target(packaging_files ALL DEPENDS ${icon_pngs} ${man_gzs})

# The README with the pictures it shows.
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
file(GLOB doc_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.png ${CMAKE_SOURCE_DIR}/docs/*.md)
install(FILES ${doc_files} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tamvelo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tamvelo developers")
set(CPACK_PACKAGE_CONTACT "The Tamvelo developers <tamvelo@tamvelo.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "household cash book")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
       "A desktop cash book in which a family records every item of income and expense day\n"
       "by day (item, amount in yuan, category, note), reports date ranges, keeps statistics\n"
       "and budgets, imports WeChat Pay and Alipay bills and exports CSV and XLSX.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Chinese texts need a CJK font, and Qt's own texts their Chinese translation. Printed reports
# take a face without the Kangxi radicals, whose glyphs the other shares with the ideographs, so
# that a PDF's text is copied and searched as the characters themselves.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, fonts-wqy-microhei, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TAMVELO_HOME_URL})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_INSTALL_DIRECTORY tamvelo)
include(CPack)
