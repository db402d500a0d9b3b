#!/bin/bash
# The file section through the whole wizard: an install directory several levels below the
# drive (none of them exists), files in sub-folders created from the outermost inwards,
# files of size 0 and files that begin or end with zero bytes, a file of half a megabyte;
# every file byte for byte, the uninstall key, and Uninstall.exe = the uninstaller and
# exactly the log of a files-only installation. Then a second package into the same folder,
# typed with a trailing backslash: files replaced, Uninstall.exe and its log replaced by a
# shorter one, the uninstall key's values overwritten.
set -eu
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/install_lib.bash"

in_begin
proj=$QV_RUN/proj
mkdir -p "$proj/p" "$proj/second"
printf 'top level\r\n' >"$proj/p/top.txt"
: >"$proj/p/empty.bin"
printf '\0\0zeros at both ends\0' >"$proj/p/zeros.bin"
printf '\0' >"$proj/p/one-zero.bin"
head -c 5000 /dev/urandom >"$proj/p/deep.bin"
printf 'middle\n' >"$proj/p/mid.txt"
: >"$proj/p/empty-deep.bin"
head -c 524288 "$QV_SRC/../shared/corpus/msvcrt.dll" >"$proj/p/half.dll" 2>/dev/null ||
    head -c 524288 /dev/urandom >"$proj/p/half.dll"
printf 'ends in a zero\0' >"$proj/p/last.bin"

# One table per file, so that the script holds them in exactly this order.
files=(top.txt "" empty.bin "" zeros.bin "" deep.bin 'sub/a/b' mid.txt sub
       empty-deep.bin 'sub/a/b/c' half.dll bin one-zero.bin "" last.bin 'sub/a')
{
    printf '[product]\nname = "Files Test"\ntitle = "Files Test Setup"\nadd_remove_programs = false\n'
    printf '[install]\nfolder = "C:\\\\Default\\\\Files"\n[texts]\nfinish = "All files are in."\n'
    for ((i = 0; i < ${#files[@]}; i += 2)); do
        printf '[[files]]\nsource = "p/%s"\nto = "%s"\n' "${files[i]}" "${files[i + 1]}"
    done
} >"$proj/quorvel.toml"
in_build "$proj" "$QV_RUN/files.exe"

qv_prefix
dir='C:\Lvl1\Lvl2\Lvl3\Files App'
[ ! -e "$(qv_cpath 'C:\Lvl1')" ] || qv_die "C:\\Lvl1 exists before the installation"
IN_FINISH='All files are in.'
in_install first "$QV_RUN/files.exe" "Files Test Setup" "$dir"

log=$QV_RUN/expected.log
in_log_new "$log"
in_log_str "$log" "Files Test" "$dir"
for ((i = 0; i < ${#files[@]}; i += 2)); do
    rel=${files[i + 1]:+${files[i + 1]//\//\\}\\}${files[i]}
    in_same "file $rel" "$proj/p/${files[i]}" "$(qv_cpath "$dir\\$rel")"
    in_log_str "$log" "$rel"
done
# files only: the end of the file list, the empty group slot, the end of the link list and
# the end of the registry undo list
in_log_end "$log"; in_log_end "$log"; in_log_end "$log"; in_log_end "$log"
in_uninstaller "first installation" "$dir" "$log"
key="$IN_UNINSTALL_KEY\\Files Test"
qv_expect_eq "DisplayName" "Files Test" "$(qv_reg_value HKLM "$key" DisplayName)"
qv_expect_eq "UninstallString" "\"$dir\\Uninstall.exe\"" "$(qv_reg_value HKLM "$key" UninstallString)"
qv_expect_eq "values of the uninstall key" 2 "$(qv_reg_list HKLM "$key" | wc -l)"
n=$(find "$(qv_cpath "$dir")" -type f | wc -l)
qv_expect_eq "files in the install directory (Uninstall.exe and the packaged ones)" \
    $((${#files[@]} / 2 + 1)) "$n"

# The second package: top.txt with new bytes and one more file.
printf 'second\n' >"$proj/second/top.txt"
printf 'new\n' >"$proj/second/new.txt"
cat >"$proj/second/quorvel.toml" <<'EOF'
[product]
name = "Files Test"
title = "Files Test Again"
add_remove_programs = false
[install]
folder = "C:\\Default\\Files"
[[files]]
source = "top.txt"
[[files]]
source = "new.txt"
to = "sub"
EOF
in_build "$proj/second" "$QV_RUN/again.exe"
in_server
IN_FINISH=''
in_install second "$QV_RUN/again.exe" "Files Test Again" "$dir\\"
in_same "replaced top.txt" "$proj/second/top.txt" "$(qv_cpath "$dir\\top.txt")"
in_same "sub\\new.txt" "$proj/second/new.txt" "$(qv_cpath "$dir\\sub\\new.txt")"
in_log_new "$log"
in_log_str "$log" "Files Test" "$dir\\" top.txt 'sub\new.txt'
in_log_end "$log"; in_log_end "$log"; in_log_end "$log"; in_log_end "$log"
in_uninstaller "second installation" "$dir" "$log"
qv_expect_eq "DisplayName after the second installation" "Files Test" "$(qv_reg_value HKLM "$key" DisplayName)"
qv_expect_eq "UninstallString after the second installation" "\"$dir\\\\Uninstall.exe\"" \
    "$(qv_reg_value HKLM "$key" UninstallString)"
