#!/bin/bash
# quorvel run on the demo package, as a user runs it: a fresh prefix of its own, the wizard
# walked with the default answers, the report of what was installed, the uninstallation,
# and nothing left in the caller's HOME or TMPDIR.
set -eu
. "$(dirname "$0")/lib.sh"

qv_tool_test
mkdir -p "$T/shots"

rc=0
HOME=$T/home TMPDIR=$T/tmp DISPLAY= "$QUORVEL" run "$DEMO" --json --screenshots "$T/shots" \
    >"$T/report.json" 2>"$T/stderr" || rc=$?
qv_expect_eq "exit code of quorvel run" 0 "$rc"
r() { jq -r "$@" "$T/report.json"; }
dir='C:\Program Files\Quorvel Demo'
qv_expect_eq "result" ok "$(r .result)"
qv_expect_eq "pages" "welcome licence destination ready finished" "$(r '.pages | join(" ")')"
qv_expect_eq "folder" "$dir" "$(r .folder)"

# every packaged file, with its size, and the uninstaller with its log beside them
"$QUORVEL" inspect --json "$DEMO" | jq -r --arg d "$dir" '.files[] | "\($d)\\\(.path)\t\(.size)"' >"$T/want.files"
r --arg u "$dir\\Uninstall.exe" \
    '.files[] | select((.path | startswith("C:\\Program Files\\")) and .path != $u) | "\(.path)\t\(.size)"' >"$T/got.files"
diff <(sort "$T/want.files") <(sort "$T/got.files") || qv_die "the files under $dir are not the package's"
qv_log "ok: $(wc -l <"$T/got.files") files under $dir, as the package has them"
[ "$(r --arg d "$dir\\Uninstall.exe" '.files[] | select(.path == $d) | .size')" -gt 8704 ] ||
    qv_die "Uninstall.exe carries no log"

# the shortcuts and their targets (the desktop one among them), and the registry
qv_expect_eq "shortcuts" 6 "$(r '.shortcuts | length')"
# the group's Uninstall shortcut, written before Uninstall.exe, resolves to it once it is there
qv_expect_eq "Uninstall shortcut" "$dir\\Uninstall.exe" \
    "$(r '.shortcuts[] | select(.path | endswith("\\Quorvel Demo\\Uninstall.lnk")) | .target')"
qv_expect_eq "desktop shortcut" "$dir\\bin\\demo.cmd" \
    "$(r '.shortcuts[] | select(.path | endswith("\\Desktop\\demo.lnk")) | .target')"
qv_expect_eq "every shortcut points into the folder" 0 \
    "$(r --arg d "$dir\\" '[.shortcuts[] | select(.target | startswith($d) | not)] | length')"
qv_expect_eq "InstallDir" "$dir" \
    "$(r '.registry.values[] | select(.root == "HKLM" and .key == "Software\\Quorvel Demo" and .name == "InstallDir") | .data')"
qv_expect_eq "uninstall key" 'Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvel Demo' "$(r .uninstall_key.key)"
qv_expect_eq "UninstallString" "\"$dir\\Uninstall.exe\"" "$(r .uninstall_key.values.UninstallString)"
qv_expect_eq "DisplayName" "Quorvel Demo" "$(r .uninstall_key.values.DisplayName)"

# the uninstallation: its two boxes, all of it gone, only the temporary copy left for later
qv_expect_eq "uninstaller's last message" "Uninstall Complete: Quorvel Demo has been successfully removed from your computer." \
    "$(r '.messages[-1]')"
qv_expect_eq "stayed" 0 "$(r '.uninstall.stayed | length')"
# the log: the 7 files and 7 shortcuts (Uninstall among them), of which Wine's prefix has no
# folder for Quick Launch
qv_expect_eq "files and shortcuts in the log" 14 "$(r '.uninstall_log.listed | length')"
qv_expect_eq "listed, not installed" 'Quick Launch\demo.lnk' "$(r '.uninstall_log.not_installed[]' | sed 's/.*\\Quick Launch/Quick Launch/')"
qv_expect_eq "listed and stayed" 0 "$(r '.uninstall.logged_stayed | length')"
r '.uninstall.removed[]' | grep -qxF "$dir\\" || qv_die "the folder is not among the removed"
r '.uninstall.removed[]' | grep -qxF 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvel Demo' ||
    qv_die "the uninstall key is not among the removed"
qv_expect_eq "left until the next restart" 'C:\users\root\Temp\Uninstall.exe' \
    "$(r '.uninstall.left_for_restart[] | select(startswith("C:"))' | sed 's/users\\[^\\]*/users\\root/')"

# one screenshot per page; nothing in the caller's home, and the run's folder is gone
qv_expect_eq "screenshots" "00-welcome.png 01-licence.png 02-destination.png 03-ready.png 04-finished.png" \
    "$(cd "$T/shots" && echo *.png)"
qv_expect_eq "files in HOME" "" "$(find "$T/home" -mindepth 1 | head -5)"
qv_expect_eq "files left in TMPDIR" "" "$(find "$T/tmp" -mindepth 1 | head -5)"
rm -rf "$T"
