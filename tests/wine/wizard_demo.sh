#!/bin/bash
# Screenshots of the demo package (examples/demo, built by `make demo`): every page of its
# wizard and the folder browser, saved as <build>/screenshots/demo-<page>.png; the README's
# pictures in docs/screenshots/ are copies of these. The walk goes through the pages with
# Next, so it also checks that each page has the title that the page table gives it.
set -eu
. "$(dirname "$0")/wizard_common.bash"

qv_begin
wz_init
DEMO=${QV_DEMO_SETUP:-$QV_BUILD/demo/demo-setup.exe}
[ -f "$DEMO" ] || qv_die "no $DEMO: build it with make demo"
qv_prefix

WINEDLLOVERRIDES="$QV_DLLOVERRIDES;wineboot.exe=d" qv_start demo "$DEMO"
SETUP_PID=$QV_PID
# A splash may come first; the wizard is the dialog with the page title control.
qv_driver find wait '#32770' '*' 60000 \; expect visible 2 1 0 >/dev/null || qv_die "the demo's wizard did not appear"
WZ_TITLE=$(qv_out find wait caption)
WZ_TITLE=${WZ_TITLE//\\\\/\\}

shot() {
    qv_driver "rect_$1" wait '#32770' "$WZ_TITLE" ';' rect >/dev/null || qv_die "no wizard window"
    qv_shot "demo-$1" "$(qv_out "rect_$1" rect rect)"
    cp "$QV_SHOTS/demo-$1.png" "$WZ_SHOTS/demo-$1.png"
}
title() {  # the text of the page title (control 2), on a page that has the licence box (20)
    qv_driver "title_$1" wait '#32770' "$WZ_TITLE" ';' list >/dev/null || qv_die "no page title"
    qv_out "title_$1" list |
        jq -er 'if any(.children[]; .id == 20) then [.children[] | select(.id == 2)][0].text else null end' ||
        qv_die "no page title"
}

case $(title welcome) in
    'Welcome to the '*' Setup program') shot welcome ;;
    *) qv_die "the first page is not Welcome: $(title welcome)" ;;
esac
qv_driver next1 wait '#32770' "$WZ_TITLE" \; click 16 >/dev/null
if [ "$(title licence)" = 'License Agreement' ]; then
    shot licence
    qv_driver next2 wait '#32770' "$WZ_TITLE" \; click 16 >/dev/null
fi
[ "$(title destination)" = 'Destination Location' ] || qv_die "no Destination page: $(title destination)"
shot destination
qv_driver browse wait '#32770' "$WZ_TITLE" \; pclick 19 \; wait '#32770' 'Browse for Folder' \; rect >/dev/null ||
    qv_die "no folder browser"
qv_shot demo-browse "$(qv_out browse rect rect)"
cp "$QV_SHOTS/demo-browse.png" "$WZ_SHOTS/demo-browse.png"
qv_driver browse_cancel wait '#32770' 'Browse for Folder' \; click 2 >/dev/null
qv_driver next3 wait '#32770' "$WZ_TITLE" \; click 16 >/dev/null
[ "$(title ready)" = 'Start Installation' ] || qv_die "no Ready page: $(title ready)"
shot ready
qv_driver install wait '#32770' "$WZ_TITLE" \; click 16 >/dev/null
[ "$(title finished)" = 'Completing setup wizard' ] || qv_die "no Finished page: $(title finished)"
shot finished
qv_driver finish wait '#32770' "$WZ_TITLE" \; click 15 >/dev/null
# The demo may ask for a restart; No leaves the machine alone (and wineboot is disabled).
if qv_driver restart msgbox 1500 >/dev/null; then
    qv_driver restart_no msgbox \; expect default . Yes 0 \; answer No >/dev/null ||
        qv_die "the restart question: not Yes as its default button, or No did not close it"
fi
rc=0; qv_wait "$SETUP_PID" || rc=$?
qv_expect_eq "exit code of the demo setup" 0 "$rc"
qv_log "screenshots of the demo: $WZ_SHOTS/demo-*.png"
