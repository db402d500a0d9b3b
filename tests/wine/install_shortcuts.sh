#!/bin/bash
# The shortcut section through the whole wizard. First package: a group and every other
# shortcut code, a target name with several dots and one without a dot, two desktop
# shortcuts that give the same link path (the second file replaces the first, the log holds
# the path twice); each .lnk read back through IShellLinkA (target, working directory, icon
# location, nothing else set) and the log byte for byte. Second package: no group, so the
# Programs shortcut lands in the Programs folder itself and the group slot stays empty; a
# Quick Launch shortcut whose folder does not exist is not written but still logged. Third
# package: a group and no other shortcut, so the link list is empty.
set -eu
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/install_lib.bash"

in_begin
proj=$QV_RUN/proj
mkdir -p "$proj/p/bin" "$proj/p/other" "$proj/two" "$proj/three"
for f in bin/app.exe other/app.exe README tool.x86.exe; do printf '%s\n' "$f" >"$proj/p/$f"; done
cat >"$proj/quorvel.toml" <<'EOF'
[product]
name = "Short Test"
title = "Short Test Setup"
add_remove_programs = false
[install]
folder = "C:\\Default\\Short"
[[files]]
source = "p/bin/app.exe"
to = "bin"
[[files]]
source = "p/other/app.exe"
to = "other"
[[files]]
source = "p/README"
[[files]]
source = "p/tool.x86.exe"
[shortcuts]
group = "Short Group"
programs = ["bin/app.exe", "README"]
startmenu = ["tool.x86.exe"]
startup = ["bin/app.exe"]
desktop = ["bin/app.exe", "README"]
quicklaunch = ["README"]
EOF
in_build "$proj" "$QV_RUN/built.exe"
# The tool refuses two shortcuts with the same file name in one folder; the second desktop
# record is pointed at other\app.exe in the package itself.
in_repack "$QV_RUN/built.exe" "$QV_RUN/short.exe" 's/\x44README\x00/\x44other\\app.exe\x00/'

qv_prefix
user=$(ls "$WINEPREFIX/drive_c/users" | grep -v -x -i public | head -1)
roaming="C:\\users\\$user\\AppData\\Roaming"
start="$roaming\\Microsoft\\Windows\\Start Menu"
programs="$start\\Programs"
desktop="C:\\users\\$user\\Desktop"
quick="$roaming\\Microsoft\\Internet Explorer\\Quick Launch"
# The installation creates no shell folder but the group; Wine's prefix has no Quick Launch.
mkdir -p "$(qv_cpath "$roaming")/Microsoft/Internet Explorer/Quick Launch"

dir='C:\Short Cuts\App'
in_install first "$QV_RUN/short.exe" "Short Test Setup" "$dir"

group="$programs\\Short Group"
links=("$group\\app.lnk" "$group\\README.lnk" "$start\\tool.x86.lnk" "$programs\\StartUp\\app.lnk"
       "$desktop\\app.lnk" "$desktop\\app.lnk" "$quick\\README.lnk")
targets=("$dir\\bin\\app.exe" "$dir\\README" "$dir\\tool.x86.exe" "$dir\\bin\\app.exe"
         "$dir\\other\\app.exe" "$dir\\other\\app.exe" "$dir\\README")
log=$QV_RUN/expected.log
in_log_new "$log"
in_log_str "$log" "Short Test" "$dir" 'bin\app.exe' 'other\app.exe' README tool.x86.exe
in_log_end "$log"
in_log_str "$log" "$group" "${links[@]}"
in_log_end "$log"
in_log_end "$log"
in_uninstaller "shortcuts with a group" "$dir" "$log"

# Every link; the desktop one twice: the second record's file replaced the first's.
in_links first-links "${links[@]}"
for i in "${!links[@]}"; do
    in_expect_link first-links $((i + 1)) "${links[i]}" "${targets[i]}"
done
n=$(find "$(qv_cpath "$desktop")" -name '*.lnk' | wc -l)
qv_expect_eq "shortcut files on the desktop" 1 "$n"
n=$(find "$(qv_cpath "$group")" -type f | wc -l)
qv_expect_eq "files in the group folder" 2 "$n"

# Second package: no group, and no Quick Launch folder any more.
rm -rf "$(qv_cpath "$quick")"
printf 'two\n' >"$proj/two/two.exe"
cat >"$proj/two/quorvel.toml" <<'EOF'
[product]
name = "Short Two"
add_remove_programs = false
[install]
folder = "C:\\Default\\Two"
[[files]]
source = "two.exe"
[shortcuts]
programs = ["two.exe"]
quicklaunch = ["two.exe"]
EOF
in_build "$proj/two" "$QV_RUN/two.exe"
in_server
dir2='C:\Short Two'
in_install second "$QV_RUN/two.exe" "Short Two Setup" "$dir2"
in_log_new "$log"
in_log_str "$log" "Short Two" "$dir2" two.exe
in_log_end "$log"
in_log_end "$log"   # the empty group slot
in_log_str "$log" "$programs\\two.lnk" "$quick\\two.lnk"
in_log_end "$log"
in_log_end "$log"
in_uninstaller "shortcuts without a group" "$dir2" "$log"
in_links second-links "$programs\\two.lnk"
in_expect_link second-links 1 "Programs\\two.lnk" "$dir2\\two.exe"
[ ! -e "$(qv_cpath "$quick")" ] || qv_die "the installation created the Quick Launch folder"

# Third package: only a group.
printf 'three\n' >"$proj/three/three.txt"
cat >"$proj/three/quorvel.toml" <<'EOF'
[product]
name = "Short Three"
add_remove_programs = false
[install]
folder = "C:\\Default\\Three"
[[files]]
source = "three.txt"
[shortcuts]
group = "Lonely Group"
EOF
in_build "$proj/three" "$QV_RUN/three.exe"
in_server
dir3='C:\Short Three'
in_install third "$QV_RUN/three.exe" "Short Three Setup" "$dir3"
in_log_new "$log"
in_log_str "$log" "Short Three" "$dir3" three.txt
in_log_end "$log"
in_log_str "$log" "$programs\\Lonely Group"
in_log_end "$log"
in_log_end "$log"
in_uninstaller "a group and no shortcut" "$dir3" "$log"
[ -d "$(qv_cpath "$programs\\Lonely Group")" ] || qv_die "no group folder $programs\\Lonely Group"
qv_log "ok: group folder $programs\\Lonely Group"
