# shellcheck shell=bash
# The Wine harness: fresh 32-bit prefixes that share nothing with the user's home, an X
# display for them, programs run in them and driven through their GUI by driver.exe, and
# their registry read back from Linux. Source it from bash; the caller sets
#   QV_DRIVER_EXE   the GUI driver (driver.exe)
#   QV_LOG          a folder for the outputs of every program run (<name>.out, <name>.err)
#   QV_SHOTS        a folder for screenshots
# and QV_WINE_ROOT (for the template prefix and the shared Xvfb) where it uses those.
#
#   wine.sh      Wine's settings, logging helpers
#   prefix.sh    building a prefix, the template and copies of it, servers, C:\ paths
#   display.sh   Xvfb servers and screens, screenshots
#   programs.sh  running programs, the driver and its JSON lines
#   registry.sh  the registry files of a stopped prefix (the reader is registry.awk)
#   snapshot.sh  everything a prefix holds, as lines to compare
#
# Nothing here stops a wineserver or an X server that it did not start.

QV_HARNESS_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
for qv__part in wine prefix display programs registry snapshot; do
    # shellcheck source=/dev/null
    . "$QV_HARNESS_DIR/$qv__part.sh"
done
unset qv__part
