# launcher.cmake -- writes one launcher at install time, when the final prefix is known.
# Included by install-launchers.cmake with ZEBLON_LAUNCHER_TEMPLATE, ZEBLON_LAUNCHER_OUT (a file
# in the build tree), ZEBLON_PROGRAM, ZEBLON_GAME and ZEBLON_SHARE (absolute, without DESTDIR).
#
# The paths go between single quotes in the script: a quote inside them is written as '\''.
string(REPLACE "'" "'\\''" ZEBLON_GAME "${ZEBLON_GAME}")
string(REPLACE "'" "'\\''" ZEBLON_SHARE "${ZEBLON_SHARE}")
configure_file("${ZEBLON_LAUNCHER_TEMPLATE}" "${ZEBLON_LAUNCHER_OUT}" @ONLY)
