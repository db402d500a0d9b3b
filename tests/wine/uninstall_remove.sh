#!/bin/bash
# Whole uninstallations as Windows starts them (installed copy, temporary copy, Yes), from
# logs that mklog writes, checked call by call (Wine's relay trace of the program's own
# calls) and on disk and in the registry:
#  - files in sub-folders; the parent folders tried deepest first; Sub\Docs\Guide.HLP also
#    removes sub\docs\guide.gid; an entry of three characters is no help file;
#  - "Uninstall.exe", the install directory, the links and the group folder;
#  - registry records: a created key with its values; a named value and the default value
#    of an existing key, whose other value stays; a created key that still has a subkey
#    stays; DWORD and key-only records delete no value; a created key that cannot be
#    opened is still deleted (and nothing closed); the uninstall key goes;
#  - a product without registry records, without group and links, whose folder shares a
#    sub-folder with a file of the user: that file, its folder and the install directory
#    stay; nothing in the Start Menu changes; the uninstall key still goes.
set -eu
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/uninstall_helpers.bash"

un_begin
un_prefix
profile=${UN_TEMP%\\*}
programs="$profile\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"
temp_arg=${UN_TEMP//\\/\\\\}
esc() { printf '%s' "${1//\\/\\\\}"; }  # a path as the relay trace prints it

un_relay kernel32.SetCurrentDirectoryA kernel32.DeleteFileA kernel32.RemoveDirectoryA \
    advapi32.RegOpenKeyExA advapi32.RegDeleteValueA advapi32.RegDeleteKeyA advapi32.RegCloseKey

# uninstall <name> <product> <'C:\...\Uninstall.exe'>: as registered, answered Yes; the
# temporary copy's calls are then in CALLS, handles and pointers written as "key".
uninstall() {
    local name=$1 product=$2 rc=0 tid
    WINEDEBUG=-all,+relay,trace+process qv_start "$name" "$3"
    qv_wait "$QV_PID" 60 || rc=$?
    qv_expect_eq "$name: exit code of the installed copy" 0 "$rc"
    un_child_pid "$name" >/dev/null || qv_die "$name: no temporary copy was started"
    un_confirm_box "${name}_ask" "$product" \; answer Yes
    un_final_box "${name}_done" "$product" \; answer OK \; exitcode-wait
    qv_expect_eq "$name: exit code of the temporary copy" 0 "$(un_exit_code "${name}_done")"
    tid=$(grep -a -m1 ':Call KERNEL32.SetCurrentDirectoryA(' "$QV_LOG/$name.err" | cut -d: -f1)
    CALLS=$(un_calls "$name" "$tid" | sed -e 's/^\(RegDeleteValueA\|RegCloseKey\)([0-9a-f]*/\1(key/' \
        -e 's/^\(RegOpenKeyExA(.*\),[0-9a-f]*)$/\1,key)/')
}

expect_calls() {  # what expected
    [ "$CALLS" = "$2" ] || qv_die "$1: calls were
$CALLS
expected
$2"
    qv_log "ok: $1: $(printf '%s\n' "$CALLS" | wc -l) calls in the expected order"
}

# ---- Quorvel Demo: everything there is ----
dir='C:\Program Files\Quorvel Demo'
group="$programs\\Quorvel Demo"
links=("$group\\Quorvel Demo.lnk" "$group\\Read me.lnk" "$profile\\Desktop\\Quorvel Demo.lnk")
cat >"$QV_RUN/demo.txt" <<EOD
product Quorvel Demo
dir $dir
file demo.exe
file Sub\\Docs\\Guide.HLP
file Sub\\readme.txt
file data\\x.bin
file hlp
group $group
link ${links[0]}
link ${links[1]}
link ${links[2]}
reg C HKCU Software\\Quorvel Demo|Path
reg O HKCU Software\\Quorvel Shared|Name
reg O HKCU Software\\Quorvel Shared|@
reg C HKCU Software\\Quorvel Tree
reg C HKLM Software\\Quorvel Dword
reg O HKLM Software\\Quorvel Keep
reg C HKCR .qvdemo|@
reg C HKCU Software\\Quorvel Missing|Path
EOD
un_files "$dir" demo.exe 'Sub\Docs\Guide.HLP' 'Sub\Docs\GUIDE.GID' 'Sub\readme.txt' 'data\x.bin' hlp
un_files "$group" 'Quorvel Demo.lnk' 'Read me.lnk'
un_files "$profile\\Desktop" 'Quorvel Demo.lnk' 'Other.lnk'
un_installed "$QV_RUN/demo.txt" "$dir\\Uninstall.exe"
un_reg_import <<EOR
[HKEY_LOCAL_MACHINE\\${UN_UNINSTALL_KEY//\\/\\\\}\\Quorvel Demo]
"DisplayName"="Quorvel Demo"
"UninstallString"="$(esc "$dir")\\\\Uninstall.exe"
[HKEY_CURRENT_USER\\Software\\Quorvel Demo]
"Path"="$(esc "$dir")"
"Count"=dword:00000002
[HKEY_CURRENT_USER\\Software\\Quorvel Shared]
@="shared default"
"Name"="x"
"Other"="stays"
[HKEY_CURRENT_USER\\Software\\Quorvel Tree\\Child]
"Leaf"="stays"
[HKEY_LOCAL_MACHINE\\Software\\Quorvel Dword]
"Number"=dword:00000007
[HKEY_LOCAL_MACHINE\\Software\\Quorvel Keep]
"Number"=dword:00000009
[HKEY_CLASSES_ROOT\\.qvdemo]
@="QuorvelDemo.File"
EOR

uninstall demo "Quorvel Demo" "$dir\\Uninstall.exe"
expect_calls "Quorvel Demo" "SetCurrentDirectoryA(\"$(esc "$dir")\")
DeleteFileA(\"demo.exe\")
DeleteFileA(\"Sub\\\\Docs\\\\Guide.HLP\")
DeleteFileA(\"sub\\\\docs\\\\guide.gid\")
RemoveDirectoryA(\"sub\\\\docs\")
RemoveDirectoryA(\"sub\")
DeleteFileA(\"Sub\\\\readme.txt\")
RemoveDirectoryA(\"sub\")
DeleteFileA(\"data\\\\x.bin\")
RemoveDirectoryA(\"data\")
DeleteFileA(\"hlp\")
DeleteFileA(\"Uninstall.exe\")
SetCurrentDirectoryA(\"$temp_arg\\\\\")
RemoveDirectoryA(\"$(esc "$dir")\")
DeleteFileA(\"$(esc "${links[0]}")\")
DeleteFileA(\"$(esc "${links[1]}")\")
DeleteFileA(\"$(esc "${links[2]}")\")
RemoveDirectoryA(\"$(esc "$group")\")
RegOpenKeyExA(80000001,\"Software\\\\Quorvel Demo\",00000000,000f003f,key)
RegDeleteValueA(key,\"Path\")
RegDeleteKeyA(80000001,\"Software\\\\Quorvel Demo\")
RegCloseKey(key)
RegOpenKeyExA(80000001,\"Software\\\\Quorvel Shared\",00000000,000f003f,key)
RegDeleteValueA(key,\"Name\")
RegCloseKey(key)
RegOpenKeyExA(80000001,\"Software\\\\Quorvel Shared\",00000000,000f003f,key)
RegDeleteValueA(key,00000000)
RegCloseKey(key)
RegOpenKeyExA(80000001,\"Software\\\\Quorvel Tree\",00000000,000f003f,key)
RegDeleteKeyA(80000001,\"Software\\\\Quorvel Tree\")
RegCloseKey(key)
RegOpenKeyExA(80000002,\"Software\\\\Quorvel Dword\",00000000,000f003f,key)
RegDeleteKeyA(80000002,\"Software\\\\Quorvel Dword\")
RegCloseKey(key)
RegOpenKeyExA(80000002,\"Software\\\\Quorvel Keep\",00000000,000f003f,key)
RegCloseKey(key)
RegOpenKeyExA(80000000,\".qvdemo\",00000000,000f003f,key)
RegDeleteValueA(key,00000000)
RegDeleteKeyA(80000000,\".qvdemo\")
RegCloseKey(key)
RegOpenKeyExA(80000001,\"Software\\\\Quorvel Missing\",00000000,000f003f,key)
RegDeleteKeyA(80000001,\"Software\\\\Quorvel Missing\")
RegDeleteKeyA(80000002,\"Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Quorvel Demo\")"

# ---- Quorvel Lite: no registry records, no group, no links, a shared folder ----
lite='C:\Apps\Lite'
cat >"$QV_RUN/lite.txt" <<EOD
product Quorvel Lite
dir $lite
file lite.exe
file Shared\\lib.dll
EOD
un_files "$lite" lite.exe 'Shared\lib.dll' 'Shared\notes.txt'
un_installed "$QV_RUN/lite.txt" "$lite\\Uninstall.exe"
un_reg_import <<EOR
[HKEY_LOCAL_MACHINE\\${UN_UNINSTALL_KEY//\\/\\\\}\\Quorvel Lite]
"DisplayName"="Quorvel Lite"
"UninstallString"="C:\\\\Apps\\\\Lite\\\\Uninstall.exe"
EOR
start_menu=$(qv_cpath "$programs")
before=$(cd "$start_menu/.." && find . -printf '%p %s\n' | sort)

uninstall lite "Quorvel Lite" "$lite\\Uninstall.exe"
expect_calls "Quorvel Lite" "SetCurrentDirectoryA(\"C:\\\\Apps\\\\Lite\")
DeleteFileA(\"lite.exe\")
DeleteFileA(\"Shared\\\\lib.dll\")
RemoveDirectoryA(\"shared\")
DeleteFileA(\"Uninstall.exe\")
SetCurrentDirectoryA(\"$temp_arg\\\\\")
RemoveDirectoryA(\"C:\\\\Apps\\\\Lite\")
RegDeleteKeyA(80000002,\"Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Quorvel Lite\")"
qv_expect_eq "the Start Menu" "$before" "$(cd "$start_menu/.." && find . -printf '%p %s\n' | sort)"

# the temporary copy stays until the next restart, which is asked for
qv_expect_eq "delayed moves" "\\??\\$UN_TEMP_COPY\\0\\0\\??\\$UN_TEMP_COPY\\0" "$(un_pending)"

# ---- what is left: on disk ----
un_gone "$dir" "${links[@]}" "$group"
un_present 'C:\Program Files' "$programs" "$profile\\Desktop\\Other.lnk"
un_gone "$lite\\lite.exe" "$lite\\Shared\\lib.dll" "$lite\\Uninstall.exe"
un_present "$lite\\Shared\\notes.txt"

# ---- in the registry (read from the files once the server is down) ----
gone_key() { ! qv_reg_key "$1" "$2" || qv_die "key still there: $1\\$2"; qv_log "ok: key gone: $1\\$2"; }
gone_key HKCU 'Software\Quorvel Demo'
gone_key HKLM 'Software\Quorvel Dword'
gone_key HKCR '.qvdemo'
gone_key HKLM "$UN_UNINSTALL_KEY\\Quorvel Demo"
gone_key HKLM "$UN_UNINSTALL_KEY\\Quorvel Lite"
qv_expect_eq "values left in the shared key" "Other	REG_SZ	stays" "$(qv_reg_list HKCU 'Software\Quorvel Shared')"
qv_expect_eq "the created key that has a subkey" stays "$(qv_reg_value HKCU 'Software\Quorvel Tree\Child' Leaf)"
qv_expect_eq "the existing key of a DWORD record" 0x9 "$(qv_reg_value HKLM 'Software\Quorvel Keep' Number)"
qv_reg_key HKLM "$UN_UNINSTALL_KEY" || qv_die "the Uninstall key itself is gone"
qv_log "ok: the Uninstall key itself stays"
