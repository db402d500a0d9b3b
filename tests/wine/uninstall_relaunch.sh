#!/bin/bash
# The installed copy, started as Windows starts it (the path of Uninstall.exe, no "U"):
# it copies itself into the temporary folder (replacing an older copy there), has that copy
# deleted at the next restart (PendingFileRenameOperations on NT, [Rename] NUL= in
# wininit.ini on 9x), starts it with the command line "U" and exits at once without a
# message; the temporary copy asks. No, and closing the box, change nothing. A temporary
# copy that is still running cannot be replaced: the installed copy then does the work
# itself.
set -eu
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/uninstall_helpers.bash"

un_begin
product="Quorvel Demo"
dir='C:\Program Files\Quorvel Demo'
installed="$dir\\Uninstall.exe"
cat >"$QV_RUN/demo.txt" <<EOD
product $product
dir $dir
file demo.exe
file Sub\\readme.txt
EOD
relayed="kernel32.SetDefaultDllDirectories kernel32.HeapCreate kernel32.GetCommandLineA
 kernel32.CopyFileA kernel32.GetVersionExA kernel32.MoveFileExA kernel32.GetWindowsDirectoryA
 kernel32.WritePrivateProfileStringA kernel32.CreateProcessA kernel32.ExitProcess"

# prepare: the installed copy, its files, an older temporary copy, the relay trace
prepare() {
    un_files "$dir" demo.exe 'Sub\readme.txt'
    un_installed "$QV_RUN/demo.txt" "$installed"
    printf 'an older temporary copy\n' >"$(qv_cpath "$UN_TEMP_COPY")"
    # shellcheck disable=SC2086
    un_relay $relayed
}

# start_installed <name>: starts the installed copy as registered and waits for it to end
# by itself; its relay calls are then in CALLS.
start_installed() {
    local rc=0 tid
    WINEDEBUG=-all,+relay,trace+process qv_start "$1" "$installed"
    qv_wait "$QV_PID" 60 || rc=$?
    qv_expect_eq "exit code of the installed copy" 0 "$rc"
    tid=$(un_thread "$1" SetDefaultDllDirectories)
    [ -n "$tid" ] || qv_die "no relay trace in $QV_LOG/$1.err"
    CALLS=$(un_calls "$1" "$tid")
}

expect_calls() {  # what expected
    [ "$CALLS" = "$2" ] || qv_die "$1: calls were
$CALLS
expected
$2"
    qv_log "ok: $1: $(printf '%s' "$CALLS" | tr '\n' ' ' | cut -c1-160)..."
}

unchanged() {
    un_present "$dir\\demo.exe" "$dir\\Sub\\readme.txt" "$installed"
}

# ---- NT: MoveFileEx(..., MOVEFILE_DELAY_UNTIL_REBOOT) ----
un_prefix nt
prepare
qv_expect_eq "delayed moves before" "" "$(un_pending)"
start_installed installed_nt
temp_arg=${UN_TEMP_COPY//\\/\\\\}
inst_arg=${installed//\\/\\\\}
expect_calls "installed copy on NT" "SetDefaultDllDirectories(00000800)
HeapCreate(00000000,00000000,00000000)
GetCommandLineA()
CopyFileA(\"$inst_arg\",\"$temp_arg\",00000000)
GetVersionExA($(printf '%s\n' "$CALLS" | sed -n 's/^GetVersionExA(\(.*\))$/\1/p'))
MoveFileExA(\"$temp_arg\",00000000,00000004)
CreateProcessA(\"$temp_arg\",\"U\",00000000,00000000,00000000,00000020,00000000,00000000,$(
    printf '%s\n' "$CALLS" | sed -n 's/^CreateProcessA(.*,00000000,00000000,\([0-9a-f]*,[0-9a-f]*\))$/\1/p'))
ExitProcess(00000000)"
grep -aq 'Ret  KERNEL32.CreateProcessA() retval=00000001' "$QV_LOG/installed_nt.err" ||
    qv_die "CreateProcessA did not succeed"
child=$(un_child_pid installed_nt) || qv_die "no temporary copy was started"
cmp -s "$(qv_cpath "$UN_TEMP_COPY")" "$(qv_cpath "$installed")" ||
    qv_die "the temporary copy is not a copy of the installed one (the older one was not replaced)"
qv_log "ok: $UN_TEMP_COPY replaced by a copy of the installed Uninstall.exe, log included"
# read while the server runs: a new server session would carry the deletion out
qv_expect_eq "delayed moves" "\\??\\$UN_TEMP_COPY\\0" "$(un_pending)"
un_gone 'C:\windows\wininit.ini'

un_confirm_box ask_nt "$product" \; answer No \; exitcode-wait
qv_expect_eq "the box belongs to the temporary copy" "$child" "$UN_BOX_PID"
qv_expect_eq "exit code after No" 0 "$(un_exit_code ask_nt)"
unchanged
qv_expect_eq "delayed moves after No, in system.reg" "\\??\\$UN_TEMP_COPY\\0" \
    "$(qv_reg_value HKLM "$UN_SESSION_KEY" PendingFileRenameOperations)"

# ---- 9x: the [Rename] section of wininit.ini; the box closed instead of answered ----
un_prefix win98
wine reg add 'HKCU\Software\Wine\AppDefaults\Uninstall.exe' /v Version /d win98 /f \
    </dev/null >>"$QV_LOG/reg-add.out" 2>&1 9>&-
prepare
start_installed installed_98
expect_calls "installed copy on 9x" "SetDefaultDllDirectories(00000800)
HeapCreate(00000000,00000000,00000000)
GetCommandLineA()
CopyFileA(\"$inst_arg\",\"$temp_arg\",00000000)
GetVersionExA($(printf '%s\n' "$CALLS" | sed -n 's/^GetVersionExA(\(.*\))$/\1/p'))
GetWindowsDirectoryA($(printf '%s\n' "$CALLS" | sed -n 's/^GetWindowsDirectoryA(\(.*\))$/\1/p'))
WritePrivateProfileStringA(\"Rename\",\"NUL\",\"$temp_arg\",\"C:\\\\windows\\\\wininit.ini\")
CreateProcessA(\"$temp_arg\",\"U\",00000000,00000000,00000000,00000020,00000000,00000000,$(
    printf '%s\n' "$CALLS" | sed -n 's/^CreateProcessA(.*,00000000,00000000,\([0-9a-f]*,[0-9a-f]*\))$/\1/p'))
ExitProcess(00000000)"
child=$(un_child_pid installed_98) || qv_die "no temporary copy was started"
qv_expect_eq "wininit.ini" "[Rename]|NUL=$UN_TEMP_COPY|" \
    "$(tr '\r\n' '|\n' <"$(qv_cpath 'C:\windows\wininit.ini')" | tr -d '\n')"
qv_expect_eq "delayed moves on 9x" "" "$(un_pending)"
cmp -s "$(qv_cpath "$UN_TEMP_COPY")" "$(qv_cpath "$installed")" || qv_die "no copy in the temporary folder"

un_confirm_box ask_98 "$product" \; close \; waitgone \; exitcode-wait
qv_expect_eq "the box belongs to the temporary copy" "$child" "$UN_BOX_PID"
qv_expect_eq "exit code after closing the box" 0 "$(un_exit_code ask_98)"
unchanged

# ---- a temporary copy still running: the installed copy works in place ----
un_prefix busy
prepare
start_installed first
child=$(un_child_pid first) || qv_die "no temporary copy was started"
un_confirm_box first_box "$product"
WINEDEBUG=-all,+relay,trace+process qv_start second "$installed"
second=$QV_PID
for ((i = 0; i < 600; i++)); do
    grep -aq 'Ret  KERNEL32.CopyFileA() retval=' "$QV_LOG/second.err" 2>/dev/null && break
    kill -0 "$second" 2>/dev/null || break
    sleep 0.05
done
grep -aq 'Ret  KERNEL32.CopyFileA() retval=00000000' "$QV_LOG/second.err" ||
    qv_die "the running temporary copy was replaced"
qv_log "ok: the running temporary copy could not be replaced"
# two boxes now: the temporary copy's and the installed copy's own
qv_driver boxes top >/dev/null
[ "$(qv_out boxes top | jq '[.windows[] | select(.caption == "Uninstall Quorvel Demo")] | length')" = 2 ] ||
    qv_die "expected two confirmation boxes (see $QV_LOG/boxes.out)"
qv_out boxes top | jq -e --argjson pid "$child" \
    '.windows[] | select(.pid == $pid and .class == "#32770" and .caption == "Uninstall Quorvel Demo")' >/dev/null ||
    qv_die "no box of the temporary copy"
kill -0 "$second" 2>/dev/null || qv_die "the installed copy did not stay to do the work"
un_confirm_box answer_1 "$product" \; answer No \; msgbox \; expect default . Yes 0 \; answer No
rc=0; qv_wait "$second" 60 || rc=$?
qv_expect_eq "exit code of the installed copy that worked in place" 0 "$rc"
CALLS=$(un_calls second "$(un_thread second SetDefaultDllDirectories)")
case $CALLS in
    *CreateProcessA* | *MoveFileExA* | *WritePrivateProfileStringA*) qv_die "the in-place copy relaunched: $CALLS" ;;
esac
qv_log "ok: no deletion scheduled and nothing started by the copy that could not be made"
unchanged
