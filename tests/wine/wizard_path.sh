#!/bin/bash
# The Destination page of a package built by the tool: the path check on texts typed into
# the path box (Next enabled only while it passes), the folder browser (its placement,
# choosing a folder replaces the text, Cancel changes nothing), and the return to the page
# when the installation cannot create the folder. Wine's classic browser has
# no Edit child; the browse callback must place the others all the same.
set -eu
. "$(dirname "$0")/wizard_common.bash"

qv_begin
wz_init
qv_prefix

wz_package path "Path Test" "Path Test Setup" 'C:\Path Test' "" "" "" "" false
wz_use path "Path Test" "Path Test Setup" "" "" "" 'C:\Path Test'
# Q: is a letter with no drive behind it in the prefix. D: is a CD-ROM drive and A: a floppy
# drive (Wine's drive types, read when its mount manager starts: the server is started again).
[ ! -e "$WINEPREFIX/dosdevices/q:" ] || qv_die "the prefix has a drive Q:"
mkdir -p "$QV_RUN/cdrom" "$QV_RUN/floppy"
ln -sfn "$QV_RUN/cdrom" "$WINEPREFIX/dosdevices/d:"
ln -sfn "$QV_RUN/floppy" "$WINEPREFIX/dosdevices/a:"
wine reg add 'HKLM\Software\Wine\Drives' /v d: /d cdrom /f </dev/null >>"$QV_LOG/reg.out" 2>&1 9>&- &&
    wine reg add 'HKLM\Software\Wine\Drives' /v a: /d floppy /f </dev/null >>"$QV_LOG/reg.out" 2>&1 9>&- ||
    qv_die "reg add failed"
qv_server_stop

qv_start setup_path "$WZ_PKG/path/setup.exe"
SETUP_PID=$QV_PID
wz_drive to_destination click 16 \; expect text 2 "Destination Location" 0 \; expect text 21 'C:\Path Test' 0 \
    \; expect enabled 16 1 0

# text | Next enabled (1: the check passes)
LONG=$(printf 'a%.0s' $(seq 1 255))
PATH_CASES=(
    'C:\|1'
    'c:\windows|1'
    'C:\Program Files\Path Test|1'
    'Z:\tmp|1'
    'D:\on a CD|1'
    'A:\on a floppy|1'
    'C:\ trailing dot. |1'
    'C:\a\\b|1'
    'C:|0'
    'C:Path Test|0'
    'C:/Path Test|0'
    '\\server\share\Path Test|0'
    'Q:\Path Test|0'
    'Q:\|0'
    'C:\a:b|0'
    'C:\a"b|0'
    'C:\a*b|0'
    'C:\a/b|0'
    'C:\a<b|0'
    'C:\a>b|0'
    'C:\a?b|0'
    'C:\a|b|0'
    'CC:\x|0'
    '1:\x|0'
    # The package's files, shortcuts and values fit a directory of up to 243 bytes (its
    # uninstall command "\"<dir>\\Uninstall.exe\"" is the longest): one byte more fails,
    # and so does every longer text, whatever characters lie beyond the 259 that are read.
    "C:\\${LONG::240}|1"
    "C:\\${LONG::241}|0"
    "C:\\${LONG::239}?|0"
    "C:\\$LONG|0"
    "C:\\${LONG}?|0"
    "C:\\${LONG}a?|0"
    "C:\\${LONG}a?:*|0"
    "C:\\${LONG::254}?a|0"
)
args=()
for c in "${PATH_CASES[@]}"; do
    text=${c%|*}
    args+=(';' settext 21 "$text" ';' expect enabled 16 "${c##*|}" 0)
done
qv_driver path_table wait '#32770' "$WZ_TITLE" "${args[@]}" >/dev/null || {
    qv_failure path_table >&2
    qv_die "the path check disagrees with the table (see $QV_LOG/path_table.out)"
}
qv_log "ok: ${#PATH_CASES[@]} path texts checked"

# ---- the folder browser -------------------------------------------------------------
# Its frame goes to the wizard's client point 85, 9, 324 x 318; its children as the layout
# table says, found in the browser's own order. Wine's browser has no Edit: the first free
# Static (the status line) becomes "Folder:".
wz_drive browse_open settext 21 'C:\typed' \; expect enabled 16 1 0 \; rect 2 \; child-rect Static 3 \
    \; pclick 19 \; wait '#32770' 'Browse for Folder' \; rect \; list
client=$(qv_out browse_open child-rect)
origin_x=$(($(qv_out browse_open rect x) - $(qv_field x "$client")))
origin_y=$(($(qv_out browse_open rect y) - $(qv_field y "$client")))
browser=$(jq -rs '[.[] | select(.cmd == "rect")][1].rect' "$QV_LOG/browse_open.out")
qv_expect_eq "browser window on the screen" "324x318+$((origin_x + 85))+$((origin_y + 9))" "$browser"
qv_out browse_open list | jq -e '.children[] | select(.class == "Edit")' >/dev/null &&
    qv_log "note: this browser has an Edit child"
# rect of the first child of the browser's list that the jq condition takes, in its client area.
child_rect() {
    qv_out browse_open list | jq -r "[.children[] | select($1)][0].rect // empty"
}
qv_expect_eq "tree view" "293x157+13+50" "$(child_rect '.class == "SysTreeView32"')"
qv_expect_eq "browser title" "310x20+14+17" "$(child_rect '.text == "Select Destination Directory"')"
qv_expect_eq "Folder: label" "40x22+14+222" "$(child_rect '.class == "Static" and .text == "Folder:"')"
qv_expect_eq "first push button (OK)" "75x24+145+253" "$(child_rect '.id == 1 and .class == "Button"')"
qv_expect_eq "second push button (Cancel)" "75x24+231+253" "$(child_rect '.id == 2 and .class == "Button"')"
qv_driver browse_rect wait '#32770' 'Browse for Folder' \; rect >/dev/null || qv_die "no browser"
qv_shot browse "$(qv_out browse_rect rect rect)"
cp "$QV_SHOTS/browse.png" "$WZ_SHOTS/browse.png"

# Choosing a folder replaces the whole text and runs the check.
# (The text is set after the browser has closed, behind the driver's back: wait for it.)
qv_driver browse_choose wait '#32770' 'Browse for Folder' \; bffsel 'C:\windows' \; click 1 \
    \; wait '#32770' "$WZ_TITLE" \; expect text 21 'C:\windows' \; expect enabled 16 1 >/dev/null ||
    qv_die "choosing C:\\windows in the browser did not replace the path box"
qv_log "ok: the chosen folder replaced the typed text"
# Cancel changes nothing, not even a disabled Next.
wz_drive browse_cancel settext 21 'C:\bad|name' \; expect enabled 16 0 0 \; pclick 19 \
    \; wait '#32770' 'Browse for Folder' \; click 2 \; wait '#32770' "$WZ_TITLE" \
    \; expect text 21 'C:\bad|name' 0 \; expect enabled 16 0 0
# A folder chosen from an invalid text enables Next again.
wz_drive browse_again pclick 19 \; wait '#32770' 'Browse for Folder' \; bffsel 'C:\users' \; click 1 \
    \; wait '#32770' "$WZ_TITLE" \; expect text 21 'C:\users' \; expect enabled 16 1

# A folder that cannot be created (a file is in the way): the installation says so and the
# Destination page comes back, as the page table has it, with the folder still typed.
printf 'in the way\n' >"$(qv_cpath 'C:\')/blocker"
wz_drive blocked settext 21 'C:\blocker\sub' \; expect enabled 16 1 0 \; click 16 \; expect text 2 "Start Installation" 0 \
    \; pclick 16 \; msgbox \; expect default . OK 0 \; answer OK \; wait '#32770' "$WZ_TITLE" \; expect text 2 "Destination Location"
WZ_PATH='C:\blocker\sub' wz_check destination_again destination
[ -f "$(qv_cpath 'C:\blocker')" ] || qv_die "the file in the way is gone"

wz_drive leave pclick 15 \; msgbox \; expect text . "Exit Setup" 0 \; expect default . Yes 0 \; answer Yes \; exitcode-wait
rc=0; qv_wait "$SETUP_PID" || rc=$?
qv_expect_eq "exit code of setup" 0 "$rc"
