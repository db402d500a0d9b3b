#!/bin/bash
# Fixture of the Wine tests: builds the template prefix (once; later runs reuse it) and,
# unless DISPLAY is set, starts the run's Xvfb. wine_cleanup stops it again.
set -eu
. "$(dirname "$0")/lib.sh"

t0=$(qv_now)
qv_template
qv_log "template: ready after $(qv_since "$t0") s"
qv_run_xvfb_start
