#!/bin/bash
# Uninstall.exe as built, with no uninstall log appended: it reports the damaged log in an
# error box "ERROR" / "Database is destroyed !" with only an OK button, and ends with exit
# code 0 once the box is answered.
set -eu
. "$(dirname "$0")/lib.sh"

qv_begin
[ -f "$QV_UNINSTALL_EXE" ] || qv_die "no $QV_UNINSTALL_EXE: build first (make)"
size=$(sed -n 's/^#define UNINSTALLER_SIZE \([0-9]*\).*/\1/p' "$QV_SRC/common/package.h")
qv_expect_eq "size of Uninstall.exe (nothing appended)" "$size" "$(stat -c %s "$QV_UNINSTALL_EXE")"
qv_prefix

# As the temporary copy runs: command line "U", so the log is read by this very process.
qv_start uninstall_U "$QV_UNINSTALL_EXE" U
qv_driver box_U msgbox \; expect text . ERROR 0 \; expect text 0xffff "Database is destroyed !" 0 \
    \; expect buttons . OK 0 \; expect icon . error 0 \; expect default . OK 0 \; rect ||
    qv_die "Uninstall.exe U showed no damaged-log box as expected"
box=$(qv_out box_U msgbox)
started="Z:${QV_UNINSTALL_EXE//\//\\}"
qv_expect_eq "program that showed the box" "$started" "$(qv_field image "$box")"
box_rect=$(qv_out box_U rect rect)
qv_shot damaged-log-box "$box_rect"
qv_driver answer_U msgbox \; answer OK || qv_die "could not answer the box"
rc=0; qv_wait "$QV_PID" || rc=$?
qv_expect_eq "exit code of Uninstall.exe U" 0 "$rc"

# As Windows starts the installed copy: no "U". Whichever process shows the box (this one,
# or the copy it starts), it and the one we started both end with exit code 0.
qv_start uninstall "$QV_UNINSTALL_EXE"
qv_driver box msgbox \; expect text . ERROR 0 \; expect text 0xffff "Database is destroyed !" 0 \
    \; expect buttons . OK 0 \; expect icon . error 0 \; expect default . OK 0 \; answer OK \; exitcode-wait ||
    qv_die "Uninstall.exe showed no damaged-log box as expected"
box=$(qv_out box msgbox)
qv_log "the box came from $(qv_field image "$box")"
shown_by=$(qv_out box exitcode-wait)
qv_expect_eq "exit code of the process that showed the box" 0 "$(qv_field code "$shown_by")"
rc=0; qv_wait "$QV_PID" || rc=$?
qv_expect_eq "exit code of Uninstall.exe" 0 "$rc"
