#!/bin/bash
# A real installation (setup.exe from the authoring tool, through the wizard) removed again
# by its Uninstall.exe as Windows starts it: afterwards no file, folder, shortcut, group
# folder, registry value or key of the product is left, and everything that existed before
# (a value beside the product's in a shared key, a file of the user in the Start Menu and on
# the desktop) stays. The prefix is compared as a whole, before the installation and after
# the uninstallation: the only differences are the temporary copy of Uninstall.exe and its
# deletion scheduled for the next restart.
set -eu
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/install_lib.bash"
. "$(dirname "$0")/uninstall_helpers.bash"

in_begin
product="Quorvel Full"
proj=$QV_RUN/proj
mkdir -p "$proj/p/bin/lib" "$proj/p/docs"
printf 'app\r\n' >"$proj/p/bin/app.exe"
printf 'core\r\n' >"$proj/p/bin/lib/core.dll"
printf 'help\r\n' >"$proj/p/docs/Guide.HLP"
printf 'read me\r\n' >"$proj/p/docs/readme.txt"
printf 'top\r\n' >"$proj/p/top.txt"
cat >"$proj/quorvel.toml" <<'EOT'
[product]
name = "Quorvel Full"
title = "Quorvel Full Setup"
version = "2.0"
publisher = "Quorvel tests"
[install]
folder = "{ProgramFiles}\\Quorvel Full"
[texts]
finish = "Done."
[[files]]
source = "p"
[shortcuts]
group = "Quorvel Full"
programs = ["bin/app.exe", "docs/readme.txt"]
startmenu = ["top.txt"]
desktop = ["bin/app.exe"]
[[registry]]
root = "HKLM"
key = "Software\\Quorvel Full"
name = "InstallDir"
string = "<SetupPath>"
[[registry]]
root = "HKLM"
key = "Software\\Quorvel Full"
name = "Build"
dword = 7
[[registry]]
root = "HKCU"
key = "Software\\Quorvel Full"
string = "default of <SetupPath>"
[[registry]]
root = "HKCU"
key = "Software\\Quorvel Full Settings"
[[registry]]
root = "HKCU"
key = "Software\\Quorvel Shared"
name = "Full"
string = "added by the product"
[[registry]]
root = "HKCR"
key = ".qvfull"
string = "QuorvelFull.File"
EOT
in_build "$proj" "$QV_RUN/full.exe"

un_prefix
profile=${UN_TEMP%\\*}
programs="$profile\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"
# what was there before: a shared key with a value of its own, files of the user
un_reg_import <<'EOR'
[HKEY_CURRENT_USER\Software\Quorvel Shared]
"Mine"="the user's"
EOR
un_files "$programs" 'Mine.lnk'
un_files "$profile\\Desktop" 'Mine.lnk'

qv_snapshot "$QV_RUN/before.txt"

dir='C:\Program Files\Quorvel Full'
in_install install "$QV_RUN/full.exe" "Quorvel Full Setup" "$dir"
# the installation is there
un_present "$dir\\bin\\lib\\core.dll" "$dir\\docs\\Guide.HLP" "$dir\\top.txt" "$programs\\Quorvel Full\\app.lnk" \
    "$programs\\Quorvel Full\\readme.lnk" "$programs\\..\\top.lnk" "$profile\\Desktop\\app.lnk"
for key in "HKLM Software\\Quorvel Full" "HKCU Software\\Quorvel Full" "HKCU Software\\Quorvel Full Settings" \
    "HKCR .qvfull" "HKLM $UN_UNINSTALL_KEY\\$product"; do
    qv_reg_key ${key%% *} "${key#* }" || qv_die "the installation did not create $key"
done
# A missing value would end the script through set -e without a word: each says what is missing.
shared=$(qv_reg_value HKCU 'Software\Quorvel Shared' Full) ||
    qv_die "the installation wrote no value Full into the shared key HKCU\\Software\\Quorvel Shared"
qv_expect_eq "the value added to the shared key" "added by the product" "$shared"
uninstall_string=$(qv_reg_value HKLM "$UN_UNINSTALL_KEY\\$product" UninstallString) ||
    qv_die "the installation registered no UninstallString under HKLM\\$UN_UNINSTALL_KEY\\$product"
qv_expect_eq "the registered command" "\"$dir\\Uninstall.exe\"" "$uninstall_string"
in_server
# Windows Help leaves an index beside a help file once it has been opened
docs=$(qv_cpath "$dir\\docs")
[ -d "$docs" ] || qv_die "the installation left no folder $dir\\docs"
printf 'index\r\n' >"$docs/GUIDE.GID"
un_remove_all "$product" "$dir" "$QV_RUN/before.txt"
qv_log "ok: $(wc -l <"$QV_RUN/before.txt") files, folders, keys and values as before; only the temporary copy and its deletion at the next restart were added"
