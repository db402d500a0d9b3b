#!/bin/bash
# The longest install directory that a package takes, as the tool's build summary names it:
# a destination of exactly that length installs, registers its uninstall command and is
# removed again completely; one byte more leaves Next disabled, also when the default
# directory is that long; and a "<SetupPath>" value that would not fit lowers the limit.
set -eu
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/install_lib.bash"
. "$(dirname "$0")/uninstall_helpers.bash"

in_begin
x() { printf "%$1s" "" | tr ' ' "${2:-x}"; }

# the limit that the summary of `quorvel build` names for a package
summary_limit() {
    sed -n 's/.*install directories of up to \([0-9]*\) bytes.*/\1/p' "$QV_LOG/quorvel-$1.out"
}

# install_at_limit <name> <setup.exe> <title> <default> <Next with it> <dir>: on the
# Destination page the default directory and Next's state with it; one byte more than <dir>
# (a letter, or a backslash) disables Next, one byte less and <dir> enable it; then the
# installation into <dir>.
install_at_limit() {
    local name=$1 exe=$2 title=$3 default=$4 next=$5 dir=$6 rc=0
    qv_start "$name" "$exe"
    qv_driver "$name-destination" wait '#32770' "$title" \; click 16 \; expect text 2 "$IN_DEST_TITLE" \
        \; expect text 21 "$default" 0 \; expect enabled 16 "$next" 0 \
        \; settext 21 "${dir}d" \; expect enabled 16 0 0 \; settext 21 "${dir%?}" \; expect enabled 16 1 0 \
        \; settext 21 "${dir}\\" \; expect enabled 16 0 0 \; settext 21 "$dir" \; expect enabled 16 1 0 \
        \; click 16 \; expect text 16 Install >/dev/null ||
        qv_die "$name: the Destination page does not hold the directory to ${#dir} bytes (see $QV_LOG/$name-destination.out)"
    qv_log "ok: $name: the default with Next $next, $((${#dir} + 1)) bytes disable Next, ${#dir} and $((${#dir} - 1)) enable it"
    in_finish "$name" "$title" pclick 16
    qv_wait "$QV_PID" || rc=$?
    qv_expect_eq "$name: exit code of setup" 0 "$rc"
}

# The uninstall command "\"<dir>\\Uninstall.exe\"" in 259 bytes sets the limit, 243; the
# folder bin\ of the file allows the same (Windows creates folders of up to 247 bytes).
plain=$QV_RUN/plain
mkdir -p "$plain/p/bin"
printf 'app\r\n' >"$plain/p/bin/app.exe"
cat >"$plain/quorvel.toml" <<'EOT'
[product]
name = "Limit Plain"
title = "Limit Plain Setup"
[install]
folder = "{ProgramFiles}\\Limit Plain"
[[files]]
source = "p"
[shortcuts]
desktop = ["bin/app.exe"]
[[registry]]
root = "HKLM"
key = "Software\\Limit Plain"
name = "Dir"
string = "<SetupPath>"
EOT
in_build "$plain" "$QV_RUN/plain.exe"
qv_expect_eq "the summary's limit of the plain package" 243 "$(summary_limit plain.exe)"

# A value "<SetupPath>\<58 bytes>" of 70 bytes leaves 259 - 59 = 200 for the directory.
tail58=$(x 58 v)
valued=$QV_RUN/valued
mkdir -p "$valued"
printf 'a\r\n' >"$valued/a.txt"
cat >"$valued/quorvel.toml" <<EOT
[product]
name = "Limit Value"
title = "Limit Value Setup"
[install]
folder = 'C:\\Limit Value'
[[files]]
source = "a.txt"
[[registry]]
root = "HKCU"
key = "Software\\\\Limit Value"
name = "Path"
string = "<SetupPath>\\\\$tail58"
EOT
in_build "$valued" "$QV_RUN/valued.exe"
qv_expect_eq "the summary's limit of the package with a long value" 200 "$(summary_limit valued.exe)"

un_prefix
profile=${UN_TEMP%\\*}
# A Program Files folder of 232 bytes makes the default directory 244 bytes: one too many.
program_files="C:\\$(x 229 p)"
wine reg add 'HKLM\Software\Microsoft\Windows\CurrentVersion' /v ProgramFilesDir /d "$program_files" /f \
    </dev/null >>"$QV_LOG/reg.out" 2>&1 9>&- || qv_die "reg add ProgramFilesDir failed"
qv_snapshot "$QV_RUN/before.txt"

# "C:\Limit\" and a folder of 234 bytes: 243 in all.
dir="C:\\Limit\\$(x 234 d)"
qv_expect_eq "length of the directory" 243 "${#dir}"
# The default directory, 244 bytes, leaves Next disabled.
install_at_limit plain "$QV_RUN/plain.exe" "Limit Plain Setup" "$program_files\\Limit Plain" 0 "$dir"
un_present "$dir\\bin\\app.exe" "$dir\\Uninstall.exe" "$profile\\Desktop\\app.lnk"
uninstall_string=$(qv_reg_value HKLM "$UN_UNINSTALL_KEY\\Limit Plain" UninstallString) ||
    qv_die "the installation registered no UninstallString under HKLM\\$UN_UNINSTALL_KEY\\Limit Plain"
qv_expect_eq "the registered command (259 bytes)" "\"$dir\\Uninstall.exe\"" "$uninstall_string"
qv_expect_eq "length of the registered command" 259 "${#uninstall_string}"
installed_dir=$(qv_reg_value HKLM 'Software\Limit Plain' Dir) ||
    qv_die "the installation wrote no value Dir under HKLM\\Software\\Limit Plain"
qv_expect_eq "the value for <SetupPath>" "$dir" "$installed_dir"
in_server
# "C:\Limit" stays: setup made it, but only the install directory is logged.
un_remove_all "Limit Plain" "$dir" "$QV_RUN/before.txt" $'dir\tLimit'
qv_log "ok: installed into 243 bytes and removed completely"

# The value's limit: 201 bytes leave Next disabled, 200 install the value whole (259 bytes).
# "C:\Limit Value\" and a folder of 185 bytes: 200 in all.
dir="C:\\Limit Value\\$(x 185 d)"
install_at_limit valued "$QV_RUN/valued.exe" "Limit Value Setup" 'C:\Limit Value' 1 "$dir"
path_value=$(qv_reg_value HKCU 'Software\Limit Value' Path) ||
    qv_die "the installation wrote no value Path under HKCU\\Software\\Limit Value"
qv_expect_eq "length of the directory" 200 "${#dir}"
qv_expect_eq "the value with <SetupPath> replaced" "$dir\\$tail58" "$path_value"
qv_expect_eq "length of the value" 259 "${#path_value}"
uninstall_string=$(qv_reg_value HKLM "$UN_UNINSTALL_KEY\\Limit Value" UninstallString) ||
    qv_die "the installation registered no UninstallString under HKLM\\$UN_UNINSTALL_KEY\\Limit Value"
qv_expect_eq "the registered command" "\"$dir\\Uninstall.exe\"" "$uninstall_string"
