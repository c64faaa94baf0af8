# What `cmake --install` (make install) puts where: the two programs, the
# desktop entry with its icons, the AppStream metainfo and the manual pages;
# and the Debian package CPack makes of it (make package).
include(GNUInstallDirs)

set(TIDORA_APP_ID org.example.tidora)
set(TIDORA_ICON_SIZES 16 22 24 32 48 64 128 256)
set(data_src ${CMAKE_SOURCE_DIR}/data)
set(data_out ${CMAKE_BINARY_DIR}/data)
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/tidora)
file(MAKE_DIRECTORY ${data_out})

install(TARGETS tidora-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# tidora-cli's manual page, made from its --help text.
add_custom_command(OUTPUT ${data_out}/tidora-cli.1.gz
    COMMAND ${CMAKE_COMMAND} -DCLI=$<TARGET_FILE:tidora-cli> -DOUT=${data_out}/tidora-cli.1.gz
            -P ${CMAKE_SOURCE_DIR}/cmake/GzipText.cmake
    DEPENDS tidora-cli ${CMAKE_SOURCE_DIR}/cmake/GzipText.cmake VERBATIM)
set(data_files ${data_out}/tidora-cli.1.gz)
install(FILES ${data_out}/tidora-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The package's copyright and change log.
configure_file(${data_src}/changelog.in ${data_out}/changelog @ONLY)
add_custom_command(OUTPUT ${data_out}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${data_out}/changelog -DOUT=${data_out}/changelog.gz
            -P ${CMAKE_SOURCE_DIR}/cmake/GzipText.cmake
    DEPENDS ${data_out}/changelog VERBATIM)
list(APPEND data_files ${data_out}/changelog.gz)
install(FILES ${data_src}/copyright ${data_out}/changelog.gz DESTINATION ${doc_dir})

if(TIDORA_BUILD_UI)
    install(TARGETS tidora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${data_src}/${TIDORA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    configure_file(${data_src}/${TIDORA_APP_ID}.metainfo.xml.in ${data_out}/${TIDORA_APP_ID}.metainfo.xml @ONLY)
    install(FILES ${data_out}/${TIDORA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

    add_custom_command(OUTPUT ${data_out}/tidora.1.gz
        COMMAND ${CMAKE_COMMAND} -DSOURCE=${data_src}/tidora.1 -DOUT=${data_out}/tidora.1.gz
                -P ${CMAKE_SOURCE_DIR}/cmake/GzipText.cmake
        DEPENDS ${data_src}/tidora.1 ${CMAKE_SOURCE_DIR}/cmake/GzipText.cmake VERBATIM)
    list(APPEND data_files ${data_out}/tidora.1.gz)
    install(FILES ${data_out}/tidora.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

    # The icon: drawn once as SVG, rendered at the theme's usual sizes.
    set(icon ${data_src}/icons/${TIDORA_APP_ID}.svg)
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    find_program(RSVG_CONVERT rsvg-convert)
    if(RSVG_CONVERT)
        foreach(size IN LISTS TIDORA_ICON_SIZES)
            set(png ${data_out}/icons/${size}x${size}/${TIDORA_APP_ID}.png)
            add_custom_command(OUTPUT ${png}
                COMMAND ${CMAKE_COMMAND} -E make_directory ${data_out}/icons/${size}x${size}
                COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${icon}
                DEPENDS ${icon} VERBATIM)
            list(APPEND data_files ${png})
            install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
        endforeach()
    else()
        message(WARNING "rsvg-convert not found (librsvg2-bin): only the scalable icon is installed")
    endif()
endif()
add_custom_target(tidora_data ALL DEPENDS ${data_files})

# ---- The Debian package: `make package` (cpack) in the build directory.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tidora)
set(CPACK_PACKAGE_VERSION ${TIDORA_VERSION})
set(CPACK_PACKAGE_VENDOR "The Halbrek Tidora developers")
set(CPACK_PACKAGE_CONTACT "Halbrek Tidora developers <tidora@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop Usenet newsreader")
# CPack puts the summary first and indents these lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Halbrek Tidora keeps several server accounts, reads text groups as
threaded conversations and binary groups as joined multi-part series
that decode into a downloads folder, and writes, replies to and posts
articles. Everything fetched lives in local stores. tidora-cli does the
same from a shell.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION news)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tidora.example.org/")
# The libraries the programs link decide the dependencies.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded, not linked: the SVG icon engine draws every icon of the program.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hunspell-en-us, xdg-utils, par2")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
