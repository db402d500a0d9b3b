# Helpers of the uninstaller's Wine tests (uninstall_*.sh), sourced after lib.sh. Not a test
# itself (ctest registers *.sh only).
#
# The installed copies are made by the native helper mklog: Uninstall.exe as built, followed
# by an uninstall log written from a plain description, as setup leaves it behind.

QV_MKLOG=${QV_MKLOG:-${QV_WIN_DIR%/*}/tests/tools/mklog}

UN_CONFIRM_TEXT=$'This program will remove %s and all of its components from your computer.\r\nDo you wish to proceed?'
UN_FINAL_TEXT='%s has been successfully removed from your computer.'
UN_UNINSTALL_KEY='Software\Microsoft\Windows\CurrentVersion\Uninstall'
UN_SESSION_KEY='System\CurrentControlSet\Control\Session Manager'

un_begin() {
    qv_begin "$@"
    [ -f "$QV_UNINSTALL_EXE" ] || qv_die "no $QV_UNINSTALL_EXE: build first (make)"
    [ -x "$QV_MKLOG" ] || qv_die "no $QV_MKLOG: build first (make)"
}

# un_prefix [group]: a fresh prefix; UN_TEMP is the temporary folder that Wine gives its
# programs (GetTempPathA without the trailing backslash).
un_prefix() {
    qv_prefix "$@"
    UN_TEMP=$(wine cmd /c echo %TMP% </dev/null 2>>"$QV_LOG/cmd.err" 9>&- | tr -d '\r')
    case $UN_TEMP in
        [A-Z]:\\*) ;;
        *) qv_die "no temporary folder from wine cmd: '$UN_TEMP'" ;;
    esac
    UN_TEMP_COPY="$UN_TEMP\\Uninstall.exe"
}

# un_installed <description> 'C:\Dir\Uninstall.exe': the installed copy with its log.
un_installed() {
    local out
    out=$(qv_cpath "$2")
    mkdir -p "$(dirname "$out")"
    "$QV_MKLOG" "$QV_UNINSTALL_EXE" "$1" "$out" 2>>"$QV_LOG/mklog.err" ||
        qv_die "mklog refused $1 (see $QV_LOG/mklog.err)"
}

# un_files 'C:\Dir' <relative path>...: files (and their folders), each holding its name.
un_files() {
    local dir=$1 f p
    shift
    for f; do
        p=$(qv_cpath "$dir\\$f")
        mkdir -p "$(dirname "$p")"
        printf '%s\n' "$f" >"$p"
    done
}

# un_present / un_gone 'C:\path'...: files or folders that must (not) exist. Names are
# matched without regard to case, as Windows does.
un_present() {
    local w
    for w; do
        [ -e "$(qv_cpath "$w")" ] || qv_die "gone, but should still be there: $w"
        qv_log "ok: still there: $w"
    done
}
un_gone() {
    local w
    for w; do
        [ ! -e "$(qv_cpath "$w")" ] || qv_die "still there, but should be gone: $w"
        qv_log "ok: gone: $w"
    done
}

# un_reg_import: imports .reg text (REGEDIT4) from stdin into the running prefix.
un_reg_import() {
    local f=$WINEPREFIX/drive_c/qv-import.reg
    { printf 'REGEDIT4\r\n\r\n'; sed 's/$/\r/'; } >"$f"
    wine reg import 'C:\qv-import.reg' </dev/null >>"$QV_LOG/reg-import.out" 2>&1 9>&- ||
        qv_die "reg import failed (see $QV_LOG/reg-import.out)"
    rm -f "$f"
}

# un_relay <dll.function>...: Wine's relay trace for exactly these functions, for the
# programs that are then started with WINEDEBUG=-all,+relay (set while the server runs).
un_relay() {
    local IFS=';'
    wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /d "$*" /f </dev/null \
        >>"$QV_LOG/reg-add.out" 2>&1 9>&- || qv_die "could not set RelayInclude"
}

# un_calls <log name> <thread id>: the relay calls that the program's own code made in one
# thread (the return address lies in its image at 0x400000; DLLs make calls of their own), one
# per line, as "Function(args)" with the pointers in front of strings left out.
un_calls() {
    grep -a "^$2:Call [A-Za-z0-9_]*\.[A-Za-z0-9_]*(.* ret=0040[0-9a-f]\{4\}\$" "$QV_LOG/$1.err" |
        sed -e 's/^[0-9a-f]*:Call [A-Za-z0-9_]*\.//' -e 's/ ret=[0-9a-f]*$//' -e 's/[0-9a-f]\{8\} "/"/g'
}

# un_thread <log name> <function>: the thread id of the first relay call of that function.
un_thread() {
    grep -a -m1 ":Call [A-Za-z0-9_]*\.$2(" "$QV_LOG/$1.err" | cut -d: -f1
}

# un_child_pid <log name>: the process id (decimal) of the temporary copy, from the trace of
# the process that started it.
un_child_pid() {
    local hex
    hex=$(grep -a -m1 'NtCreateUserProcess .*Temp\\\\Uninstall\.exe" pid ' "$QV_LOG/$1.err" |
        sed 's/.* pid \([0-9a-f]*\) .*/\1/')
    [ -n "$hex" ] || return 1
    printf '%d\n' "0x$hex"
}

# un_box <name> <caption> <text> <buttons> <icon> <default> [';' further driver steps...]:
# waits for a message box and checks it (qv_field undoes the driver's escapes: a line break
# is CR LF), its default button (the one Enter presses), and that it has no owner window.
# UN_BOX_PID is the Windows process id of its program.
un_box() {
    local name=$1 caption=$2 text=$3 buttons=$4 icon=$5 default=$6 line
    shift 6
    qv_driver "$name" msgbox \; expect owner . none 0 "$@" || qv_die "$name: the driver failed (see $QV_LOG/$name.out)"
    line=$(qv_out "$name" msgbox)
    qv_expect_eq "$name: caption" "$caption" "$(qv_field caption "$line")"
    qv_expect_eq "$name: text" "$text" "$(qv_field text "$line")"
    qv_expect_eq "$name: buttons" "$buttons" "$(qv_field buttons "$line")"
    qv_expect_eq "$name: icon" "$icon" "$(qv_field icon "$line")"
    qv_expect_eq "$name: default button" "$default" "$(qv_field default "$line")"
    UN_BOX_PID=$(qv_field pid "$line")
}

# un_confirm_box <name> <product> [';' steps...] and un_final_box: the two boxes of a run.
# None names a default button (MB_DEFBUTTONn): it is the first.
un_confirm_box() {
    local name=$1 product=$2
    shift 2
    un_box "$name" "Uninstall $product" "${UN_CONFIRM_TEXT//%s/$product}" "Yes,No" warning Yes "$@"
}
un_final_box() {
    local name=$1 product=$2
    shift 2
    un_box "$name" "Uninstall Complete" "${UN_FINAL_TEXT//%s/$product}" OK information OK "$@"
}
un_error_box() {
    local name=$1
    shift
    un_box "$name" ERROR "Database is destroyed !" OK error OK "$@"
}

# un_exit_code <driver run name>: the exit code that the run's exitcode-wait step printed.
un_exit_code() {
    qv_field code "$(qv_out "$1" exitcode-wait)"
}

# un_pending: the delayed moves while the server runs (PendingFileRenameOperations), as
# `reg query` prints them; empty when there are none. Never call it on a stopped prefix:
# a new server session carries the moves out first.
un_pending() {
    wine reg query "HKLM\\$UN_SESSION_KEY" /v PendingFileRenameOperations </dev/null 2>/dev/null 9>&- |
        tr -d '\r' | sed -n 's/^ *PendingFileRenameOperations *REG_MULTI_SZ *//p'
}

# un_remove_all <product> 'C:\Dir' <snapshot before> [snapshot line...]: removes an installation
# with its Uninstall.exe as Windows starts it (Yes, then OK), then compares the prefix with
# the snapshot taken before the installation: only the temporary copy of Uninstall.exe, its
# deletion scheduled for the next restart and the lines given may have been added.
un_remove_all() {
    local product=$1 dir=$2 before=$3 size temp_file line rc=0
    shift 3
    size=$(stat -c %s "$(qv_cpath "$dir\\Uninstall.exe")") || qv_die "the installation left no $dir\\Uninstall.exe"
    WINEDEBUG=-all,trace+process qv_start uninstall "$dir\\Uninstall.exe"
    qv_wait "$QV_PID" 60 || rc=$?
    qv_expect_eq "exit code of the installed copy" 0 "$rc"
    un_child_pid uninstall >/dev/null || qv_die "no temporary copy was started"
    un_confirm_box ask "$product" \; answer Yes
    un_final_box done "$product" \; answer OK \; exitcode-wait
    qv_expect_eq "exit code of the temporary copy" 0 "$(un_exit_code done)"

    qv_snapshot "$QV_RUN/after.txt"
    temp_file=$(qv_cpath "$UN_TEMP_COPY")
    {
        cat "$before"
        printf 'file\t%s\t%s\n' "${temp_file#"$WINEPREFIX/drive_c/"}" "$size"
        printf 'value\tHKLM\t%s\tPendingFileRenameOperations\tREG_MULTI_SZ\t\\??\\%s\\0\n' "$UN_SESSION_KEY" "$UN_TEMP_COPY"
        for line; do printf '%s\n' "$line"; done
    } | LC_ALL=C sort >"$QV_RUN/expected.txt"
    if ! diff "$QV_RUN/expected.txt" "$QV_RUN/after.txt" >"$QV_RUN/changes.txt"; then
        sed 's/^/  /' "$QV_RUN/changes.txt"
        qv_die "the prefix after the uninstallation differs from the prefix before the installation by more than the temporary copy and its scheduled deletion${1:+ and the lines given} (< expected, > found)"
    fi
}
