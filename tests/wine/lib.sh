# shellcheck shell=bash
# The Wine tests' own layer over quorvel run's harness (tool/run/harness.sh): where a test's files go,
# its prefixes, and what happens at its end. Source it from bash:  . "$(dirname "$0")/lib.sh"
#
# Layout under the run root $QV_WINE_ROOT (default build/wine):
#   template/            the prefix every test copies, built once (template.stamp says for what)
#   home/ tmp/           HOME and TMPDIR while the template is built
#   xvfb.*               the X server that the wine_setup test started, if any
#   t/<test>/<group>/    one test group: pfx/ (the prefix), home/, tmp/, and for overlays upper/ work/
#   t/<test>/log/        outputs of every program the test ran (<name>.out, <name>.err)
#   t/<test>/shots/      screenshots
#
# A test script (set -eu) does:
#   qv_begin                          # its folder, the X display, the template, the end trap
#   qv_prefix                         # fresh prefix with its own persistent wineserver
#   qv_start app "$QV_UNINSTALL_EXE"  # program in the background, $QV_PID
#   qv_driver box msgbox \; answer OK # drive it; fails the step list at the first failure
#   rc=0; qv_wait "$QV_PID" || rc=$?   # its exit code
#   qv_expect_eq "exit code" 0 "$rc"
# and from Linux: qv_cpath (C:\ paths), qv_reg_key / qv_reg_value / qv_reg_type / qv_reg_list
# (registry files, after stopping the server), qv_shot (screenshots), qv_out / qv_field
# (what a driver step printed). The trap stops the server at the end; the prefix is removed
# when the test passed and kept when it failed (or with QV_KEEP=1).

QV_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
QV_SRC=${QV_SRC:-$(cd "$QV_LIB_DIR/../.." && pwd)}
QV_WIN_DIR=${QV_WIN_DIR:-$QV_SRC/build/win}
QV_WINE_ROOT=${QV_WINE_ROOT:-$QV_SRC/build/wine}
QV_SETUP_EXE=${QV_SETUP_EXE:-$QV_WIN_DIR/setup.exe}
QV_UNINSTALL_EXE=${QV_UNINSTALL_EXE:-$QV_WIN_DIR/Uninstall.exe}
QV_DRIVER_EXE=${QV_DRIVER_EXE:-${QV_WIN_DIR%/*}/run/driver.exe}
QV_TEMPLATE=$QV_WINE_ROOT/template

# The harness is quorvel run's (tool/run), the same files the tool ships.
# shellcheck source=../../tool/run/harness.sh
. "$QV_SRC/tool/run/harness.sh"

# qv_begin [name]: the test's folder t/<name> (name defaults to the script's), the display,
# the template, and the trap that cleans up at the end.
qv_begin() {
    QV_TEST=${1:-$(basename "$0" .sh)}
    QV_RUN=$QV_WINE_ROOT/t/$QV_TEST
    QV_LOG=$QV_RUN/log
    QV_SHOTS=$QV_RUN/shots
    QV_GROUP_DIR=""
    QV_OWN_XVFB=""
    QV_T0=$(qv_now)
    [ -f "$QV_DRIVER_EXE" ] || qv_die "no $QV_DRIVER_EXE: build first (make)"
    command -v jq >/dev/null || qv_die "no jq, which reads the driver's lines (make deps installs it)"
    qv__stop_servers_under "$QV_RUN"
    qv__umount_under "$QV_RUN"
    rm -rf "$QV_RUN"
    mkdir -p "$QV_LOG" "$QV_SHOTS"
    trap 'qv__end $?' EXIT
    qv_template
    qv_display "$QV_RUN"
    qv_log "test $QV_TEST: display $DISPLAY ($QV_DISPLAY_FROM), logs in $QV_LOG"
}

# qv_prefix [group]: a fresh prefix from the template in t/<test>/<group> with its own
# HOME, TMPDIR and persistent wineserver, ready for the first program. A second call ends
# the previous group first.
qv_prefix() {
    local group=${1:-main} t0
    t0=$(qv_now)
    [ -n "$QV_GROUP_DIR" ] && qv__group_end 0
    QV_GROUP_DIR=$QV_RUN/$group
    qv_prefix_from_template "$QV_GROUP_DIR"
    qv_server_start
    qv_log "prefix $group: $QV_PREFIX_KIND of the template, server up, in $(qv_since "$t0") s"
}

# Ends a group: its server, its overlay mount (a mount left behind would make `rm -rf build`
# fail half-way), and its files unless the test failed or QV_KEEP=1 asks to keep them.
qv__group_end() {  # status
    local dir=$QV_GROUP_DIR
    qv_server_stop
    qv__umount_under "$dir"
    if [ "$1" = 0 ] && [ "${QV_KEEP:-0}" = 0 ]; then
        rm -rf "$dir"
    elif [ "$QV_PREFIX_KIND" = overlay ]; then
        qv_log "prefix kept as overlay layers in $dir (upper/ holds the changes); mount it with:"
        qv_log "  mount -t overlay overlay -o lowerdir=$QV_TEMPLATE,upperdir=$dir/upper,workdir=$dir/work $dir/pfx"
    else
        qv_log "prefix kept: $WINEPREFIX"
    fi
    QV_GROUP_DIR=""
}

qv__end() {
    local rc=$1
    trap - EXIT
    # What the screen showed when the test failed.
    if [ "$rc" != 0 ] && [ -n "$QV_GROUP_DIR" ] && [ -n "${DISPLAY:-}" ]; then
        import -display "$DISPLAY" -window root "$QV_SHOTS/failure.png" 2>/dev/null &&
            qv_log "screenshot at failure: $QV_SHOTS/failure.png"
    fi
    [ -n "$QV_GROUP_DIR" ] && qv__group_end "$rc"
    qv_display_end
    if [ "$rc" = 0 ]; then
        qv_log "test $QV_TEST: passed in $(qv_since "$QV_T0") s"
    else
        qv_log "test $QV_TEST: FAILED (exit $rc) after $(qv_since "$QV_T0") s; logs in $QV_LOG"
    fi
    exit "$rc"
}

# qv_tool_test: for the tests of quorvel run, which makes its prefixes itself: QUORVEL, the
# DEMO package, and T, a fresh folder t/<test> with home/ and tmp/ to give the tool as HOME
# and TMPDIR (both must stay empty).
qv_tool_test() {
    local build
    build=$(cd "$QV_WINE_ROOT/.." && pwd)
    QUORVEL=$build/quorvel
    DEMO=$build/demo/demo-setup.exe
    T=$QV_WINE_ROOT/t/$(basename "$0" .sh)
    rm -rf "$T"
    mkdir -p "$T/home" "$T/tmp"
    [ -f "$DEMO" ] || qv_die "no $DEMO: build it with make demo"
}

qv_expect_eq() {  # what expected actual
    [ "$2" = "$3" ] || qv_die "$1: expected '$2', got '$3'"
    qv_log "ok: $1 = '$3'"
}
