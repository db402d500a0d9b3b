#!/bin/bash
# Uninstall.exe without a log (exactly its program's size) and with logs cut short at
# every kind of place: each shows "Database is destroyed !" / "ERROR" with the error icon,
# ends with exit code 0 and changes nothing, also when started as registered (the
# temporary copy then reports it).
set -eu
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/uninstall_helpers.bash"

un_begin
product="Quorvel Demo"
dir='C:\App'
installed="$dir\\Uninstall.exe"
cat >"$QV_RUN/demo.txt" <<EOD
product $product
dir $dir
file a.txt
file Sub\\b.txt
group C:\\Group
link C:\\Group\\x.lnk
reg C HKCU Software\\Quorvel Demo|Path
reg O HKCU Software\\Quorvel Demo|@
EOD
size=$(sed -n 's/^#define UNINSTALLER_SIZE \([0-9]*\).*/\1/p' "$QV_SRC/common/package.h")

un_prefix
un_files "$dir" a.txt 'Sub\b.txt'
un_files 'C:\Group' x.lnk
un_reg_import <<EOR
[HKEY_LOCAL_MACHINE\\${UN_UNINSTALL_KEY//\\/\\\\}\\$product]
"DisplayName"="$product"
"UninstallString"="C:\\\\App\\\\Uninstall.exe"
[HKEY_CURRENT_USER\\Software\\Quorvel Demo]
@="default"
"Path"="x"
EOR
un_installed "$QV_RUN/demo.txt" "$installed"
full=$QV_RUN/full.exe
cp "$(qv_cpath "$installed")" "$full"
log_length=$(($(stat -c %s "$full") - size))
# product 13, directory 7, files 6 + 10, end 1, group 9, link 15, end 1, two records of 33
# and 29 bytes, end 1
qv_expect_eq "log length" 125 "$log_length"

# cut <log bytes kept>: the installed copy with only that much of its log
cut() {
    head -c $((size + $1)) "$full" >"$(qv_cpath "$installed")"
}

for keep in 0 1 13 30 37 55 62 80 94 124; do
    cut "$keep"
    qv_start "cut$keep" "$installed" U
    pid=$QV_PID
    un_error_box "box$keep" \; answer OK \; exitcode-wait
    qv_expect_eq "log cut to $keep bytes: exit code" 0 "$(un_exit_code "box$keep")"
    rc=0; qv_wait "$pid" 60 || rc=$?
    qv_expect_eq "log cut to $keep bytes: exit code of the process started" 0 "$rc"
done

# as registered: the temporary copy reads the cut log and reports it
cut 124
WINEDEBUG=-all,trace+process qv_start registered "$installed"
rc=0; qv_wait "$QV_PID" 60 || rc=$?
qv_expect_eq "exit code of the installed copy" 0 "$rc"
child=$(un_child_pid registered) || qv_die "no temporary copy was started"
un_error_box registered_box \; answer OK \; exitcode-wait
qv_expect_eq "the box belongs to the temporary copy" "$child" "$UN_BOX_PID"
qv_expect_eq "exit code of the temporary copy" 0 "$(un_exit_code registered_box)"

# the same file with its whole log is taken: the cuts were what the boxes reported
cut "$log_length"
qv_start whole "$installed" U
pid=$QV_PID
un_confirm_box whole_box "$product" \; answer No
rc=0; qv_wait "$pid" 60 || rc=$?
qv_expect_eq "exit code after No" 0 "$rc"

un_present "$dir\\a.txt" "$dir\\Sub\\b.txt" "$installed" 'C:\Group\x.lnk'
qv_expect_eq "logged value" x "$(qv_reg_value HKCU 'Software\Quorvel Demo' Path)"
qv_expect_eq "logged default value" default "$(qv_reg_value HKCU 'Software\Quorvel Demo' @)"
qv_expect_eq "uninstall key" "$product" "$(qv_reg_value HKLM "$UN_UNINSTALL_KEY\\$product" DisplayName)"
