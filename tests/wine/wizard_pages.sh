#!/bin/bash
# The wizard's pages and navigation, driven through real packages built by the tool:
#   run 1  licence, centred banner, restart flag 1: every page checked control by control
#          against the page table below, the transitions with a licence, the licence box
#          undoing what is typed, Escape and Enter, "Exit Setup" answered No (close box,
#          Alt+F4, Cancel) keeping the page and the typed folder, the banner painting, the
#          installation into the typed folder, Finish with the restart question (answered
#          Yes; the restart is made harmless, see below)
#   run 2  the same package, "Exit Setup" answered Yes (by Enter, its default button): no
#          restart question, nothing installed
#   run 3  licence, no banner, restart flag 2: every page again (screenshots without the
#          banner), no restart question at the end
#   run 4  no licence, no banner, empty welcome text, restart flag 0xFF: the transitions
#          without a licence and the Next button after Back from an invalid folder
# Every page is saved as a PNG under <build>/screenshots/ (with and without the banner).
set -eu
. "$(dirname "$0")/wizard_common.bash"

qv_begin
wz_init
qv_prefix

# ---- packages ---------------------------------------------------------------------------
LICENCE=""
for i in $(seq 1 40); do
    LICENCE+="$i. The licence line number $i of the agreement."$'\r\n'
done
LICENCE+="End of the agreement."
WELCOME=$'This is the welcome text.\r\nIt has two lines.'
FINISH=$'Everything is in place.\r\nEnjoy.'

# A 301 x 60 banner in one colour, centred: x offset 246 - 150 = 96.
BANNER_RGB="48,96,192"
wz_bmp "$WZ_PKG/banner.bmp" 301 60 "rgb($BANNER_RGB)"

wz_package one "Wizard Test" "Wizard Test Setup" 'C:\Wizard Test' "$LICENCE" banner "$WELCOME" "$FINISH" true
wz_package three "Plain Test" "Plain Test Setup" 'C:\Plain Test' "$LICENCE" "" "$WELCOME" "$FINISH" false
wz_restart_flag "$WZ_PKG/three/setup.exe" 2
wz_package four "Bare Test" "Bare Test Setup" 'C:\Bare Test' "" "" "" "" false
wz_restart_flag "$WZ_PKG/four/setup.exe" 255

# ---- run 1 ------------------------------------------------------------------------------
wz_use one "Wizard Test" "Wizard Test Setup" "$WELCOME" "$LICENCE" "$FINISH" 'C:\Wizard Test'
# The restart that Yes asks for must do nothing to the test machine: with wineboot
# disabled for setup alone, ExitWindowsEx fails and nothing is ended (the server is warm).
WINEDLLOVERRIDES="$QV_DLLOVERRIDES;wineboot.exe=d" qv_start setup_one "$WZ_PKG/one/setup.exe"
SETUP_PID=$QV_PID

# The "Exit Setup" question, the same however it is asked; Yes is its default button.
EXIT_BOX=(msgbox \; expect text . "Exit Setup" 0 \; expect text 0xffff "$EXIT_TEXT" 0 \; expect buttons . "Yes,No" 0
    \; expect icon . warning 0 \; expect default . Yes 0)

wz_check welcome_1 welcome
wz_shot welcome banner
wz_banner_check welcome "$BANNER_RGB" 301
# Escape on the Welcome page, whatever has the focus, and the close box answered No.
wz_drive keys_1 key escape \; sleep 300 \; expect text 2 "Welcome to the Wizard Test Setup program" 0
wz_no_msgbox after_escape_1
wz_drive close_no_1 close \; "${EXIT_BOX[@]}" \; expect owner . "$WZ_TITLE" 0 \
    \; answer No
wz_check welcome_after_no welcome

wz_drive to_licence click 16 \; expect focus . 20 0
wz_check licence_1 licence
wz_shot licence banner
wz_banner_check licence "$BANNER_RGB" 301
# Typed and deleted text is put back at once; Page Down only scrolls.
wz_drive type_licence type 20 "typed over" \; expect text 20 "$LICENCE" 0 \
    \; key delete \; key backspace \; key 0x22 \; sleep 300 \; expect text 20 "$LICENCE" 0
# No button has the focus here, and none is a default push button: Enter does nothing.
# Escape in a multi-line edit inside a dialog is the edit control's own: it posts WM_CLOSE
# to the dialog (Windows does so since 2.0, and Wine with it), so it asks "Exit Setup" like
# the close box.
wz_drive keys_licence expect focus . 20 0 \; expect default . none 0 \; key enter \; sleep 300 \
    \; expect text 2 "License Agreement" 0 \; expect text 20 "$LICENCE" 0
wz_no_msgbox after_enter_licence
wz_drive escape_licence key escape \; "${EXIT_BOX[@]}" \; answer No
wz_drive altf4_no key alt+f4 \; "${EXIT_BOX[@]}" \; answer No
wz_check licence_after_no licence

wz_drive back_to_welcome click 17
wz_check welcome_2 welcome
# Enter with the focus on a button presses it (here Next, twice): the focus makes it the
# default.
wz_drive to_licence_2 setfocus 16 \; expect focus . 16 0 \; expect default . "Next >" 0 \; key enter \
    \; expect text 2 "License Agreement" \; expect focus . 20 0 \; setfocus 16 \; expect default . "I Agree" 0 \
    \; key enter \; expect text 2 "Destination Location"
wz_check destination_1 destination
wz_shot destination banner
wz_banner_check destination "$BANNER_RGB" 301

# The typed folder survives "Exit Setup" No; Escape and Enter with the focus in the path box
# do nothing.
WZ_PATH='C:\Other Place'
wz_drive type_folder settext 21 "$WZ_PATH" \; setfocus 21 \; expect focus . 21 0 \; expect default . none 0 \; key escape \
    \; key enter \; sleep 300 \; expect text 2 "Destination Location" 0 \; expect text 21 "$WZ_PATH" 0
wz_no_msgbox after_keys_destination
wz_drive cancel_no pclick 15 \; "${EXIT_BOX[@]}" \; answer No
wz_check destination_after_no destination

# An invalid folder disables Next; Back re-enables it on the Licence page ("I Agree", focus
# on the licence box) and the return to Destination checks the folder again.
wz_drive invalid_folder settext 21 'Q:\nowhere' \; expect enabled 16 0 0 \; click 17 \; expect focus . 20 0
wz_check licence_after_invalid licence
wz_drive back_to_invalid click 16
WZ_PATH='Q:\nowhere' WZ_NEXT=0 wz_check destination_invalid destination
wz_drive valid_again settext 21 'C:\Other Place' \; expect enabled 16 1 0 \; click 16
wz_check ready_1 ready
wz_shot ready banner
wz_banner_check ready "$BANNER_RGB" 301
wz_drive ready_back click 17
wz_check destination_from_ready destination
wz_drive ready_again click 16 \; pclick 15 \; "${EXIT_BOX[@]}" \
    \; answer No \; wait '#32770' "$WZ_TITLE" \; expect text 2 "Start Installation" 0 \; click 16
wz_check finished_1 finished
wz_shot finished banner
wz_banner_check finished "$BANNER_RGB" 301
[ -f "$(qv_cpath 'C:\Other Place\hello.txt')" ] || qv_die "the installation did not use the typed folder"
[ ! -e "$(qv_cpath 'C:\Wizard Test')" ] || qv_die "the default folder was created although another was typed"

# Finish through the close box: no question, then the restart question of flag 1.
wz_drive finish_1 close \; msgbox \; expect text . "Installer Information" 0 \; expect text 0xffff "$RESTART_TEXT" 0 \
    \; expect buttons . "Yes,No" 0 \; expect icon . warning 0 \; expect default . Yes 0 \
    \; answer Yes \; exitcode-wait
qv_expect_eq "exit code after the restart question" 0 "$(qv_field code "$(qv_out finish_1 exitcode-wait)")"
qv_wait "$SETUP_PID"

# ---- run 2 ------------------------------------------------------------------------------
rm -rf "$(qv_cpath 'C:\Wizard Test')"
qv_start setup_one_yes "$WZ_PKG/one/setup.exe"
SETUP_PID=$QV_PID
wz_drive yes_1 wait '#32770' "$WZ_TITLE" \; click 16 \; click 16 \; expect text 2 "Destination Location" 0 \
    \; pclick 15 \; "${EXIT_BOX[@]}" \; key enter \; waitgone \; exitcode-wait
qv_expect_eq "exit code after Exit Setup Yes" 0 "$(qv_field code "$(qv_out yes_1 exitcode-wait)")"
wz_no_msgbox after_yes
rc=0; qv_wait "$SETUP_PID" || rc=$?
qv_expect_eq "exit code of setup" 0 "$rc"
[ ! -e "$(qv_cpath 'C:\Wizard Test')" ] || qv_die "Exit Setup Yes installed something"

# ---- run 3 ------------------------------------------------------------------------------
wz_use three "Plain Test" "Plain Test Setup" "$WELCOME" "$LICENCE" "$FINISH" 'C:\Plain Test'
qv_start setup_three "$WZ_PKG/three/setup.exe"
SETUP_PID=$QV_PID
wz_check welcome_3 welcome
wz_shot welcome plain
wz_banner_check welcome "" 0
wz_drive next_3 click 16
wz_check licence_3 licence
wz_shot licence plain
wz_drive next_3b click 16
wz_check destination_3 destination
wz_shot destination plain
wz_banner_check destination "" 0
wz_drive next_3c click 16
wz_check ready_3 ready
wz_shot ready plain
wz_drive next_3d click 16
wz_check finished_3 finished
wz_shot finished plain
wz_banner_check finished "" 0
# Restart flag 2 asks for nothing.
wz_drive finish_3 click 15 \; exitcode-wait
qv_expect_eq "exit code (restart flag 2)" 0 "$(qv_field code "$(qv_out finish_3 exitcode-wait)")"
wz_no_msgbox after_finish_3
qv_wait "$SETUP_PID"

# ---- run 4 ------------------------------------------------------------------------------
wz_use four "Bare Test" "Bare Test Setup" "" "" "" 'C:\Bare Test'
qv_start setup_four "$WZ_PKG/four/setup.exe"
SETUP_PID=$QV_PID
wz_check welcome_4 welcome
# Without a licence Next goes straight to Destination, and Back straight to Welcome.
wz_drive next_4 click 16
wz_check destination_4 destination
wz_drive back_4 click 17
wz_check welcome_4b welcome
# Leaving Destination by Back with an invalid folder enables Next again on Welcome; the
# return disables it again.
wz_drive invalid_4 click 16 \; settext 21 'C:\a|b' \; expect enabled 16 0 0 \; click 17 \; expect enabled 16 1 0
wz_check welcome_4c welcome
wz_drive again_4 click 16
WZ_PATH='C:\a|b' WZ_NEXT=0 wz_check destination_4b destination
wz_drive ready_4 settext 21 'C:\Bare Test' \; click 16 \; click 17 \; expect text 2 "Destination Location" 0 \
    \; click 17 \; expect text 2 "Welcome to the Bare Test Setup program" 0 \; click 16 \; click 16
wz_check ready_4 ready
wz_drive install_4 click 16
wz_check finished_4 finished
# Restart flag 0xFF asks for nothing either.
wz_drive finish_4 close \; exitcode-wait
qv_expect_eq "exit code (restart flag 0xFF)" 0 "$(qv_field code "$(qv_out finish_4 exitcode-wait)")"
wz_no_msgbox after_finish_4
qv_wait "$SETUP_PID"
[ -f "$(qv_cpath 'C:\Bare Test\hello.txt')" ] || qv_die "run 4 installed nothing"
