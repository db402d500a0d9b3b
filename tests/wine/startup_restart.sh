#!/bin/bash
# The restart question after a finished installation: only a restart flag of 1 asks it; No
# ends setup, Yes on the NT platform enables the shutdown privilege and then asks Windows to
# restart, Yes on the 9x platform asks at once. The calls are observed with Wine's relay
# trace; setup runs with wineboot disabled, so that ExitWindowsEx returns FALSE instead of
# ending the session of the prefix.
set -eu
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/startup_lib.bash"

qv_begin
st_need_tools
qv_prefix
wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /d \
    'user32.ExitWindowsEx;advapi32.OpenProcessToken;KERNELBASE.OpenProcessToken;advapi32.LookupPrivilegeValueA;advapi32.AdjustTokenPrivileges;KERNELBASE.AdjustTokenPrivileges' \
    /f </dev/null >>"$QV_LOG/reg.out" 2>&1 9>&- || qv_die "reg add failed"

# install <name> <exe> <driver steps after the wizard has ended...>: Next, Next, Install,
# Finish; the server is warm, so wineboot can be disabled for setup alone.
install() {
    local name=$1 exe=$2
    shift 2
    WINEDLLOVERRIDES="$QV_DLLOVERRIDES;wineboot.exe=d" WINEDEBUG=-all,+relay qv_start "$name" "$exe"
    qv_driver "$name.run" wait '#32770' "$ST_TITLE" \; click 16 \; click 16 \; pclick 16 \
        \; expect text 15 Finish 30000 \; pclick 15 "$@" >/dev/null ||
        { sed "s/^/  [$name] /" "$QV_LOG/$name.run.out"; qv_die "$name: the installation did not run as expected"; }
    st_exit "$name"
}
# The traced calls that setup itself made (its image starts at 0x400000).
calls() {
    grep -E 'Call [A-Za-z0-9]+\.(ExitWindowsEx|OpenProcessToken|LookupPrivilegeValueA|AdjustTokenPrivileges)\(.* ret=004[0-9a-f]{5}$' \
        "$QV_LOG/$1.err" | grep -Eo '[A-Za-z]+\([^)]*\)' || true
}
no_calls() {
    [ -z "$(calls "$1")" ] || qv_die "$1: $(calls "$1" | head -1) was called"
}

for flag in 0 2; do
    exe=$(st_pkg "flag-$flag" "restart=$flag" "folder=65:C:\\qvtest$flag")
    install "flag-$flag" "$exe" \; waitgone 20000 \; exitcode-wait . 20000
    no_calls "flag-$flag"
    qv_log "ok: restart flag $flag: no question, no restart"
done
# The installation started at the script cursor, and the product name opened the log.
dir=$(qv_cpath 'C:\qvtest0')
qv_expect_eq "installed file" "Quorvel start-up test" "$(tr -d '\r' <"$dir/readme.txt")"
size=$(sed -n 's/^#define UNINSTALLER_SIZE \([0-9]*\).*/\1/p' "$QV_SRC/common/package.h")
qv_expect_eq "first entry of the uninstall log" "$ST_PRODUCT" \
    "$(tail -c +$((size + 1)) "$dir/Uninstall.exe" | head -c ${#ST_PRODUCT})"
qv_expect_eq "its NUL" "0" "$(tail -c +$((size + 1 + ${#ST_PRODUCT})) "$dir/Uninstall.exe" | head -c 1 | od -An -tu1 | tr -d ' ')"

exe=$(st_pkg restart "restart=1" "folder=65:C:\\qvrestart")
install answer-no "$exe" \; msgbox 20000 \; expect text . 'Installer Information' 0 \; expect text 0xffff "$ST_RESTART" 0 \
    \; expect buttons . Yes,No 0 \; expect icon . warning 0 \; expect default . Yes 0 \
    \; expect owner . none 0 \
    \; answer No \; exitcode-wait . 20000
no_calls answer-no
qv_log "ok: restart question, No: no restart"

# Yes is the default button: Enter answers it.
install answer-yes-nt "$exe" \; msgbox 20000 \; expect text . 'Installer Information' 0 \; expect text 0xffff "$ST_RESTART" 0 \
    \; expect buttons . Yes,No 0 \; expect icon . warning 0 \; expect default . Yes 0 \
    \; key enter \; waitgone \; exitcode-wait . 20000
calls answer-yes-nt >"$QV_LOG/answer-yes-nt.calls"
grep -Eq 'OpenProcessToken\(ffffffff,00000020,' "$QV_LOG/answer-yes-nt.calls" ||
    qv_die "no OpenProcessToken of the own process for TOKEN_ADJUST_PRIVILEGES (see $QV_LOG/answer-yes-nt.calls)"
grep -Eq 'LookupPrivilegeValueA\(00000000,[0-9a-f]+ "SeShutdownPrivilege",' "$QV_LOG/answer-yes-nt.calls" ||
    qv_die "no LookupPrivilegeValueA of SeShutdownPrivilege"
grep -Eq 'AdjustTokenPrivileges\([0-9a-f]+,00000000,[0-9a-f]+,00000000,00000000,00000000\)' "$QV_LOG/answer-yes-nt.calls" ||
    qv_die "no AdjustTokenPrivileges"
[ "$(grep -c 'ExitWindowsEx(00000002,00000000)' "$QV_LOG/answer-yes-nt.calls")" = 1 ] ||
    qv_die "not one ExitWindowsEx(EWX_REBOOT, 0)"
# The privilege comes first.
qv_expect_eq "order of the calls" "OpenProcessToken LookupPrivilegeValueA AdjustTokenPrivileges ExitWindowsEx" \
    "$(grep -Eo '[A-Za-z]+\(' "$QV_LOG/answer-yes-nt.calls" | tr -d '(' | uniq | tr '\n' ' ' | sed 's/ $//')"

st_version win98
install answer-yes-9x "$exe" \; msgbox 20000 \; expect text . 'Installer Information' 0 \; expect text 0xffff "$ST_RESTART" 0 \
    \; expect buttons . Yes,No 0 \; expect icon . warning 0 \; expect default . Yes 0 \
    \; answer Yes \; exitcode-wait . 20000
calls answer-yes-9x >"$QV_LOG/answer-yes-9x.calls"
qv_expect_eq "calls on 9x" "ExitWindowsEx(00000002,00000000)" "$(cat "$QV_LOG/answer-yes-9x.calls")"
