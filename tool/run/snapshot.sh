# shellcheck shell=bash
# What a prefix holds, for comparisons before and after a program ran: every file and folder
# under drive_c and every registry key and value, one per sorted line. Part of harness.sh.

# Keys that Wine rewrites in every session (the display adapter and monitor of whichever X
# screen the run got, the device enumeration behind them) say nothing about a program.
QV_NOISY_KEYS='System\CurrentControlSet\Control\Class\|System\CurrentControlSet\Enum\|System\CurrentControlSet\Control\DeviceClasses\|System\CurrentControlSet\Control\Video\'

# qv_snapshot <file>: the current prefix as lines of tab-separated fields:
#   file  <path below drive_c>  <size>
#   dir   <path below drive_c>
#   key   HKLM|HKCU  <key>
#   value HKLM|HKCU  <key>  <name>  <type>  <data>
# (registry data as registry.awk gives it, without the times the server writes). The server
# is stopped for it, so that the registry files are current, and started again.
qv_snapshot() {
    qv_server_stop
    {
        (cd "$WINEPREFIX/drive_c" && find . -mindepth 1 \( -type d -printf 'dir\t%P\n' \) -o -printf 'file\t%P\t%s\n')
        qv_reg_dump "$WINEPREFIX/system.reg" HKLM "$QV_NOISY_KEYS"
        qv_reg_dump "$WINEPREFIX/user.reg" HKCU "$QV_NOISY_KEYS"
    } | LC_ALL=C sort >"$1"
    wineserver -p </dev/null >>"$QV_LOG/wineserver.log" 2>&1 9>&- || true
}
