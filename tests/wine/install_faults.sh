#!/bin/bash
# The faults that the installation reports or gets past, through the whole wizard.
#
# First run, on a drive T: that is a small tmpfs:
#   - an install directory on a read-only drive R: cannot be created: an error box owned by
#     the wizard, the Destination page again, and nothing of it in the log;
#   - then T:\Faults App: a file in a read-only folder cannot be created: Retry shows the
#     box again, Cancel skips the file (it is not logged);
#   - a file that crosses the end of the disk is written short: Cancel leaves it as it is,
#     and logged, so that the uninstaller removes it;
#   - the next file finds the disk full: Retry with the disk still full shows the box
#     again; once the tmpfs has grown, Retry writes it whole (logged once);
#   - a registry key that can be neither opened nor created (under HKEY_DYN_DATA) gets no
#     value, neither there nor through the key of the record before it; its C record stays.
# Second run, a package whose longest "<SetupPath>" value leaves 242 bytes for the install
# directory: path box texts of 300, 255 and 243 characters leave Next disabled; one of 242
# installs every value (the longest name and data of exactly 259 bytes), the shortcut and
# "UninstallString", all logged.
set -eu
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/install_lib.bash"

in_begin
proj=$QV_RUN/proj
mkdir -p "$proj"
printf 'small\n' >"$proj/small.txt"
printf 'locked\n' >"$proj/locked.txt"
head -c 307200 /dev/urandom >"$proj/cut.bin"
head -c 409600 /dev/urandom >"$proj/big.bin"
printf 'after\n' >"$proj/after.txt"
cat >"$proj/quorvel.toml" <<'EOF'
[product]
name = "Faults Test"
add_remove_programs = false
[install]
folder = "C:\\Faults"
[[files]]
source = "small.txt"
[[files]]
source = "locked.txt"
to = "ro"
[[files]]
source = "cut.bin"
[[files]]
source = "big.bin"
[[files]]
source = "after.txt"
[[registry]]
root = "HKCU"
key = "Software\\Quorvel Faults"
name = "Stale"
string = "first"
[[registry]]
root = "HKDD"
key = "Software\\Quorvel Faults"
name = "Stale"
string = "second"
[[registry]]
root = "HKCU"
key = "Software\\Quorvel Faults"
name = "After"
string = "<SetupPath>"
EOF
in_build "$proj" "$QV_RUN/faults.exe"

qv_prefix
mnt=$QV_RUN/mnt
in_mount "$mnt/ro" size=64k,ro
in_mount "$mnt/small" size=256k
mkdir -p "$mnt/small/Faults App/ro"
in_mount "$mnt/small/Faults App/ro" size=64k,ro
in_drive R "$mnt/ro"
in_drive T "$mnt/small"

title="Faults Test Setup"
bad='R:\Cannot\App'
dir='T:\Faults App'
write_box() { printf '%s' "$IN_CANNOT_WRITE_1$dir\\$1$IN_CANNOT_WRITE_2"; }

qv_start faults "$QV_RUN/faults.exe"
in_wizard_to_ready to-ready "$title" "$bad"
qv_driver no-folder wait '#32770' "$title" \; pclick 16 \
    \; msgbox \; expect owner . "$title" 0 \; answer OK \; wait '#32770' "$title" \; expect text 2 "$IN_DEST_TITLE" \
    \; expect visible 21 1 0 \; expect text 21 "$bad" 0 ||
    qv_die "no folder box, or no Destination page after it"
line=$(qv_out no-folder msgbox)
qv_expect_eq "folder box: caption" "$title" "$(qv_field caption "$line")"
qv_expect_eq "folder box: text" "$IN_CANNOT_CREATE$bad" "$(qv_field text "$line")"
qv_expect_eq "folder box: buttons" OK "$(qv_field buttons "$line")"
qv_expect_eq "folder box: icon" error "$(qv_field icon "$line")"
# Neither kind of box names a default button (MB_DEFBUTTONn): Enter presses the first.
qv_expect_eq "folder box: default button" OK "$(qv_field default "$line")"
[ -z "$(ls -A "$mnt/ro")" ] || qv_die "something was written on the read-only drive"

qv_driver to-ready-2 wait '#32770' "$title" \; settext 21 "$dir" \; expect enabled 16 1 0 \; click 16 \
    \; expect text 16 Install \; pclick 16 \
    \; msgbox \; expect owner . "$title" 0 \; answer Retry \; msgbox \; answer Cancel \
    \; msgbox \; answer Cancel \; msgbox \; answer Retry \; msgbox || qv_die "the file boxes did not come as expected"
mapfile -t boxes < <(jq -c 'select(.cmd == "msgbox" and (has("fail") | not))' "$QV_LOG/to-ready-2.out")
qv_expect_eq "file boxes so far" 5 "${#boxes[@]}"
for i in 0 1 2 3 4; do
    f=ro\\locked.txt
    ((i == 2)) && f=cut.bin
    ((i >= 3)) && f=big.bin
    qv_expect_eq "file box $((i + 1)): caption" "$title" "$(qv_field caption "${boxes[i]}")"
    qv_expect_eq "file box $((i + 1)): text" "$(write_box "$f")" "$(qv_field text "${boxes[i]}")"
    qv_expect_eq "file box $((i + 1)): buttons" "Retry,Cancel" "$(qv_field buttons "${boxes[i]}")"
    qv_expect_eq "file box $((i + 1)): icon" error "$(qv_field icon "${boxes[i]}")"
    qv_expect_eq "file box $((i + 1)): default button" Retry "$(qv_field default "${boxes[i]}")"
done
cut=$(stat -c %s "$mnt/small/Faults App/cut.bin")
((cut > 0 && cut < 307200)) || qv_die "cut.bin holds $cut bytes: not written short"
size=$(stat -c %s "$mnt/small/Faults App/big.bin")
((size < 409600)) || qv_die "big.bin is whole ($size bytes) on the full disk"
qv_log "ok: cut.bin holds $cut bytes and big.bin $size bytes on the full disk"

# Room on the disk, then Retry.
mount -o remount,size=2m "$mnt/small" || qv_die "could not grow the tmpfs"
in_finish faults "$title" msgbox \; expect default . Retry 0 \; answer Retry
rc=0; qv_wait "$QV_PID" || rc=$?
qv_expect_eq "exit code of setup" 0 "$rc"
in_same "small.txt" "$proj/small.txt" "$mnt/small/Faults App/small.txt"
in_same "big.bin, written again" "$proj/big.bin" "$mnt/small/Faults App/big.bin"
in_same "after.txt" "$proj/after.txt" "$mnt/small/Faults App/after.txt"
[ ! -e "$mnt/small/Faults App/ro/locked.txt" ] || qv_die "ro\\locked.txt exists"
qv_expect_eq "cut.bin after Cancel: its size" "$cut" "$(stat -c %s "$mnt/small/Faults App/cut.bin")"

HKCU=0x80000001 HKDD=0x80000006
log=$QV_RUN/expected.log
in_log_new "$log"
in_log_str "$log" "Faults Test" "$dir" small.txt cut.bin big.bin after.txt
in_log_end "$log"; in_log_end "$log"; in_log_end "$log"
in_log_reg "$log" C $HKCU 'Software\Quorvel Faults' Stale
in_log_reg "$log" C $HKDD 'Software\Quorvel Faults' Stale
in_log_reg "$log" O $HKCU 'Software\Quorvel Faults' After
in_log_end "$log"
in_uninstaller "faults" "$dir" "$log"
qv_expect_eq "HKCU value of the record before the key that failed" first \
    "$(qv_reg_value HKCU 'Software\Quorvel Faults' Stale)"
qv_expect_eq "HKCU value after it" "$dir" "$(qv_reg_value HKCU 'Software\Quorvel Faults' After)"
qv_expect_eq "values in HKCU\\Software\\Quorvel Faults" 2 "$(qv_reg_list HKCU 'Software\Quorvel Faults' | wc -l)"
! grep -a -q '"second"' "$WINEPREFIX"/*.reg || qv_die "the value of the key that failed was written somewhere"

# ---- second run: the longest install directory, and a path box text of 300 characters ----
printf 'long\n' >"$proj/f"
mkdir -p "$proj/long"
cat >"$proj/long/quorvel.toml" <<'EOF'
[product]
name = "Faults Long"
add_remove_programs = false
[install]
folder = "C:\\L"
[[files]]
source = "../f"
[shortcuts]
desktop = ["f"]
[[registry]]
root = "HKCU"
key = "Software\\Quorvel Long"
name = "Fits"
string = "<SetupPath>\\abc"
[[registry]]
root = "HKCU"
key = "Software\\Quorvel Long"
name = "Longest"
string = "<SetupPath>\\abcdefghijklmnop"
[[registry]]
root = "HKCU"
key = "Software\\Quorvel Long"
name = "<SetupPath>\\abcdefghijklmnop"
string = "the longest name"
[[registry]]
root = "HKCU"
key = "Software\\Quorvel Long"
name = "<SetupPath>\\abc"
string = "the name fits"
EOF
in_build "$proj/long" "$QV_RUN/long.exe"
grep -q 'install directories of up to 242 bytes' "$QV_LOG/quorvel-long.exe.out" ||
    qv_die "the summary does not name the limit 242: $(cat "$QV_LOG/quorvel-long.exe.out")"
in_server
typed='C:'
while ((${#typed} < 203)); do typed="$typed\\0123456789abcdefghijklmnopqrstuvwxyzABCD"; done
typed="$typed\\$(head -c 60 /dev/zero | tr '\0' x)\\and\\what\\comes\\after\\the\\cut\\does\\not\\count"
long=${typed:0:242}
((${#typed} > 280)) || qv_die "the typed path is too short: ${#typed}"
qv_expect_eq "the install directory ends in a folder name" x "${long: -1}"
# "<SetupPath>\" and 16 bytes leave 242 bytes for the directory: a longer text leaves Next
# disabled, so the installation never meets a value or path that does not fit.
qv_start long-limit "$QV_RUN/long.exe"
qv_driver long-limit wait '#32770' "Faults Long Setup" \; click 16 \; expect text 2 "$IN_DEST_TITLE" \
    \; settext 21 "$typed" \; expect enabled 16 0 0 \; settext 21 "${typed:0:255}" \; expect enabled 16 0 0 \
    \; settext 21 "${typed:0:243}" \; expect enabled 16 0 0 \; pclick 15 \; msgbox \; expect default . Yes 0 \; answer Yes >/dev/null ||
    qv_die "a path box text longer than 242 bytes does not leave Next disabled (see $QV_LOG/long-limit.out)"
rc=0; qv_wait "$QV_PID" || rc=$?
qv_expect_eq "exit code of setup left on the Destination page" 0 "$rc"
in_install long "$QV_RUN/long.exe" "Faults Long Setup" "$long"
in_same "f in the install directory of 242 bytes" "$proj/f" "$(qv_cpath "$long\\f")"
user=$(ls "$WINEPREFIX/drive_c/users" | grep -v -x -i public | head -1)
desk="C:\\users\\$user\\Desktop"
in_log_new "$log"
in_log_str "$log" "Faults Long" "$long" f
in_log_end "$log"; in_log_end "$log"
in_log_str "$log" "$desk\\f.lnk"
in_log_end "$log"
in_log_reg "$log" C $HKCU 'Software\Quorvel Long' Fits
in_log_reg "$log" O $HKCU 'Software\Quorvel Long' Longest
in_log_reg "$log" O $HKCU 'Software\Quorvel Long' "$long\\abcdefghijklmnop"
in_log_reg "$log" O $HKCU 'Software\Quorvel Long' "$long\\abc"
in_log_end "$log"
in_uninstaller "long install directory" "$long" "$log"
qv_expect_eq "a value of 259 bytes" "$long\\abcdefghijklmnop" "$(qv_reg_value HKCU 'Software\Quorvel Long' Longest)"
qv_expect_eq "a value of 246 bytes" "$long\\abc" "$(qv_reg_value HKCU 'Software\Quorvel Long' Fits)"
qv_expect_eq "a name of 259 bytes" "the longest name" \
    "$(qv_reg_value HKCU 'Software\Quorvel Long' "$long\\abcdefghijklmnop")"
qv_expect_eq "a name of 246 bytes" "the name fits" "$(qv_reg_value HKCU 'Software\Quorvel Long' "$long\\abc")"
qv_expect_eq "values written" 4 "$(qv_reg_list HKCU 'Software\Quorvel Long' | wc -l)"
in_links long-links "$desk\\f.lnk"
in_expect_link long-links 1 "$desk\\f.lnk" "$long\\f"
u="$IN_UNINSTALL_KEY\\Faults Long"
qv_expect_eq "DisplayName" "Faults Long" "$(qv_reg_value HKLM "$u" DisplayName)"
qv_expect_eq "UninstallString" "\"$long\\Uninstall.exe\"" "$(qv_reg_value HKLM "$u" UninstallString)"
