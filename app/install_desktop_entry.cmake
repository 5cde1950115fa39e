# Runs at install time: writes the desktop entry straight into the prefix,
# with Exec naming the installed link, and records it in the install
# manifest like any other installed file.
set(entry_dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications")
set(entry "${entry_dir}/varnelo-utility.desktop")

# Exec takes a quoted path: ", `, $ and \ are escaped inside the quotes, and
# each backslash is then doubled once more by the entry's string escaping.
set(exec "${CMAKE_INSTALL_PREFIX}/bin/varnelo-utility")
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "\"" "\\\"" exec "${exec}")
string(REPLACE "`" "\\`" exec "${exec}")
string(REPLACE "$" "\\$" exec "${exec}")
string(REPLACE "\\" "\\\\" exec "${exec}")
set(VARNELO_EXEC "\"${exec}\"")

message(STATUS "Installing: ${entry}")
file(MAKE_DIRECTORY "${entry_dir}")
configure_file("${VARNELO_DESKTOP_TEMPLATE}" "${entry}" @ONLY)
# The manifest lists files without the staging folder, as CMake does.
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/share/applications/varnelo-utility.desktop")
