#!/bin/bash
# quorvel run's options on the demo package: Windows 98 as Wine reports it, a folder typed
# into the path box, no uninstallation, and the prefix kept where the report says.
set -eu
. "$(dirname "$0")/lib.sh"

qv_tool_test
rc=0
HOME=$T/home TMPDIR=$T/tmp "$QUORVEL" run "$DEMO" --json --windows 98 --dir 'C:\Other Place' --no-uninstall --keep \
    >"$T/report.json" 2>"$T/stderr" || rc=$?
qv_expect_eq "exit code of quorvel run" 0 "$rc"
r() { jq -r "$@" "$T/report.json"; }
qv_expect_eq "result" ok "$(r .result)"
qv_expect_eq "windows" win98 "$(r .windows)"
qv_expect_eq "folder" 'C:\Other Place' "$(r .folder)"
qv_expect_eq "InstallDir" 'C:\Other Place' \
    "$(r '.registry.values[] | select(.root == "HKLM" and .key == "Software\\Quorvel Demo" and .name == "InstallDir") | .data')"
qv_expect_eq "files in the typed folder" 8 "$(r '[.files[] | select(.path | startswith("C:\\Other Place\\"))] | length')"
qv_expect_eq "no uninstallation" null "$(r .uninstall)"
kept=$(r .prefix)
case $kept in "$T/tmp/"*) ;; *) qv_die "the kept prefix '$kept' is not in the caller's TMPDIR" ;; esac
grep -qF "the prefix is kept in $kept" "$T/stderr" || qv_die "no word of the kept prefix on stderr"
[ -f "$kept/pfx/drive_c/Other Place/Uninstall.exe" ] || qv_die "the kept prefix holds no installation"
qv_expect_eq "the version Wine reports" 4.10.2222 \
    "$(qv_reg_read value "$kept/pfx/system.reg" 'Software\Microsoft\Windows\CurrentVersion' VersionNumber)"
qv_expect_eq "files in HOME" "" "$(find "$T/home" -mindepth 1 | head -5)"
rm -rf "$T"
