# The installed layout. The programs and their translations share
# <prefix>/lib/varnelo-utility/ (the program finds "language" beside its own
# executable); <prefix>/bin holds only a link to the program, so it runs from
# the user's PATH; the desktop entry and the icon go under <prefix>/share.
set(desktop_sources ${PROJECT_SOURCE_DIR}/resources/desktop)

# Relative, so a staged (DESTDIR) or moved tree still points at its program.
set(link ${CMAKE_CURRENT_BINARY_DIR}/bin/varnelo-utility)
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/bin)
file(CREATE_LINK ../${VARNELO_PROGRAM_DIR}/varnelo-utility ${link} SYMBOLIC)
install(FILES ${link} DESTINATION bin)

foreach(size 48 128)
  install(FILES ${desktop_sources}/varnelo-utility-${size}.png
    DESTINATION share/icons/hicolor/${size}x${size}/apps
    RENAME varnelo-utility.png)
endforeach()

# The entry names the program by the prefix given at install time, which
# may differ from the one configured.
install(CODE "set(VARNELO_DESKTOP_TEMPLATE \"${desktop_sources}/varnelo-utility.desktop.in\")")
install(SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/install_desktop_entry.cmake)
