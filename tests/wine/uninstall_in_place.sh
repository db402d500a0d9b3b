#!/bin/bash
# Started with a command line that ends in "U" (the path, a blank and U), Uninstall does the
# work in the running copy: no copy, no relaunch, nothing scheduled. It removes what the log
# lists but cannot delete its own file, so "Uninstall.exe" and the install directory stay.
# A lower-case "u" is not the marker. When the install directory cannot be made the
# current directory, the relative file entries (and "Uninstall.exe") are not looked for
# anywhere else; the other steps go on.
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
reg C HKCU Software\\Quorvel Demo|Path
EOD
registered() {  # the uninstall key and the logged value, as setup leaves them
    un_reg_import <<EOR
[HKEY_LOCAL_MACHINE\\${UN_UNINSTALL_KEY//\\/\\\\}\\$1]
"DisplayName"="$1"
"UninstallString"="${2//\\/\\\\}"
[HKEY_CURRENT_USER\\Software\\$1]
"Path"="x"
EOR
}
relayed="kernel32.CopyFileA kernel32.MoveFileExA kernel32.WritePrivateProfileStringA
 kernel32.CreateProcessA kernel32.SetCurrentDirectoryA kernel32.DeleteFileA
 kernel32.RemoveDirectoryA"

# ---- "U" at the end: the running copy works ----
un_prefix main
un_files "$dir" demo.exe 'Sub\readme.txt'
un_installed "$QV_RUN/demo.txt" "$installed"
registered "$product" "$installed"
# shellcheck disable=SC2086
un_relay $relayed
WINEDEBUG=-all,+relay,trace+process qv_start in_place "$installed" U
pid=$QV_PID
un_confirm_box ask "$product"
kill -0 "$pid" 2>/dev/null || qv_die "the program started with U did not stay to ask"
# Enter presses Yes, the question's default button.
un_confirm_box yes "$product" \; key enter \; waitgone
un_final_box done "$product" \; answer OK \; exitcode-wait
qv_expect_eq "exit code of the final box's program" 0 "$(un_exit_code done)"
rc=0; qv_wait "$pid" 60 || rc=$?
qv_expect_eq "exit code of Uninstall.exe U" 0 "$rc"
calls=$(un_calls in_place "$(grep -a -m1 ':Call KERNEL32.SetCurrentDirectoryA(' "$QV_LOG/in_place.err" | cut -d: -f1)")
case $calls in
    *CopyFileA* | *MoveFileExA* | *WritePrivateProfileStringA* | *CreateProcessA*)
        qv_die "the running copy relaunched itself: $calls" ;;
esac
grep -aq 'NtCreateUserProcess .*Uninstall' "$QV_LOG/in_place.err" && qv_die "a process was started"
qv_log "ok: no copy, no deletion scheduled, no process started"
printf '%s\n' "$calls" | grep -qx 'DeleteFileA("Uninstall.exe")' || qv_die "Uninstall.exe was not tried: $calls"
un_gone "$dir\\demo.exe" "$dir\\Sub" "$UN_TEMP_COPY"
un_present "$installed" "$dir"
qv_reg_key HKCU 'Software\Quorvel Demo' && qv_die "the logged key is still there"
qv_reg_key HKLM "$UN_UNINSTALL_KEY\\$product" && qv_die "the uninstall key is still there"
qv_log "ok: the logged key and the uninstall key are gone"

# ---- "u" is not "U": the installed copy relaunches ----
un_prefix lower
un_files "$dir" demo.exe 'Sub\readme.txt'
un_installed "$QV_RUN/demo.txt" "$installed"
WINEDEBUG=-all,trace+process qv_start lower "$installed" u
rc=0; qv_wait "$QV_PID" 60 || rc=$?
qv_expect_eq "exit code of Uninstall.exe u" 0 "$rc"
child=$(un_child_pid lower) || qv_die "Uninstall.exe u did not start the temporary copy"
un_confirm_box lower_box "$product" \; answer No \; exitcode-wait
qv_expect_eq "the box belongs to the temporary copy" "$child" "$UN_BOX_PID"
un_present "$dir\\demo.exe" "$dir\\Sub\\readme.txt" "$installed"

# ---- the install directory cannot be entered ----
un_prefix nodir
gone='C:\Gone\Quorvel'
work='C:\Work'
cat >"$QV_RUN/gone.txt" <<EOD
product Quorvel Gone
dir $gone
file victim.txt
file Sub\\victim.txt
link C:\\Links\\Gone.lnk
reg C HKCU Software\\Quorvel Gone|Path
EOD
# the running copy's own folder holds files of the same names: they must stay
un_files "$work" victim.txt 'Sub\victim.txt'
un_files 'C:\Links' Gone.lnk
un_installed "$QV_RUN/gone.txt" "$work\\Uninstall.exe"
registered "Quorvel Gone" "$gone\\Uninstall.exe"
# shellcheck disable=SC2086
un_relay $relayed
pushd "$(qv_cpath "$work")" >/dev/null
WINEDEBUG=-all,+relay qv_start nodir "$work\\Uninstall.exe" U
pid=$QV_PID
popd >/dev/null
un_confirm_box nodir_ask "Quorvel Gone" \; answer Yes
un_final_box nodir_done "Quorvel Gone" \; answer OK
rc=0; qv_wait "$pid" 60 || rc=$?
qv_expect_eq "exit code" 0 "$rc"
calls=$(un_calls nodir "$(grep -a -m1 ':Call KERNEL32.SetCurrentDirectoryA(' "$QV_LOG/nodir.err" | cut -d: -f1)")
temp_arg=${UN_TEMP//\\/\\\\}
qv_expect_eq "file system calls" "SetCurrentDirectoryA(\"C:\\\\Gone\\\\Quorvel\")
SetCurrentDirectoryA(\"$temp_arg\\\\\")
RemoveDirectoryA(\"C:\\\\Gone\\\\Quorvel\")
DeleteFileA(\"C:\\\\Links\\\\Gone.lnk\")" "$calls"
un_present "$work\\victim.txt" "$work\\Sub\\victim.txt" "$work\\Uninstall.exe"
un_gone 'C:\Links\Gone.lnk'
qv_reg_key HKCU 'Software\Quorvel Gone' && qv_die "the logged key is still there"
qv_reg_key HKLM "$UN_UNINSTALL_KEY\\Quorvel Gone" && qv_die "the uninstall key is still there"
qv_log "ok: the registry steps went on"
