#!/bin/bash
# Fixture of the Wine tests: ends what the run left behind under its root, and nothing else:
# the servers of prefixes that failed or aborted tests kept, their overlay mounts (the
# changes stay in each group's upper/), and the Xvfb that wine_setup started.
set -eu
. "$(dirname "$0")/lib.sh"

qv__stop_servers_under "$QV_WINE_ROOT/t"
qv__umount_under "$QV_WINE_ROOT/t"
qv_run_xvfb_stop
