#!/bin/bash
# The default install directory for each folder code, as the Destination page shows it in
# its path box: the two registry folders, the Windows and system directories, the desktop
# and documents shell folders, codes outside the table (the rest alone), an empty folder
# field, a directory that does not fit into 260 bytes, and registry values that are missing
# or too long.
set -eu
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/startup_lib.bash"

qv_begin
st_need_tools
qv_prefix

user=$(id -un)
# code, rest, expected path box
cases=(
    '1|Tools\Demo|C:\Program Files\Tools\Demo'
    '2|Tools\Demo|C:\Program Files\Common Files\Tools\Demo'
    '3|Demo|C:\windows\Demo'
    '4|Demo|C:\windows\system32\Demo'
    "5|Demo|C:\\users\\$user\\Desktop\\Demo"
    # Wine returns the documents folder with a backslash at its end; the one between folder
    # and rest follows it.
    "6|Demo|C:\\users\\$user\\Documents\\\\Demo"
    '65|C:\Demo|C:\Demo'
    '7|D:\Seven|D:\Seven'
    '255|\\server\share\App|\\server\share\App'
    '1||C:\Program Files\'
)
# The path box on the Destination page (Next from Welcome: there is no licence).
dest() {  # name exe expected
    st_wizard "$1" "$2" "$ST_TITLE" \; click 16 \; expect text 21 "$3" 0
}
n=0
for c in "${cases[@]}"; do
    IFS='|' read -r code rest expected <<<"$c"
    n=$((n + 1))
    dest "code-$code-$n" "$(st_pkg "code-$code-$n" "folder=$code:$rest")" "$expected"
done
# No code byte at all: nothing to join, the box stays empty.
dest empty-folder-field "$(st_pkg empty-folder-field folder=)" ""

# 260 bytes with the NUL: the longest directory; one more is refused, not cut.
rest259=C:\\$(printf 'd%.0s' $(seq 256))
dest longest "$(st_pkg longest "folder=65:$rest259")" "$rest259"
dest one-too-long "$(st_pkg one-too-long "folder=65:${rest259}x")" ""
win_rest=$(printf 'w%.0s' $(seq 248)) # C:\windows + \ + 248 = 259
dest folder-and-rest "$(st_pkg folder-and-rest "folder=3:$win_rest")" "C:\\windows\\$win_rest"
dest folder-and-rest-too-long "$(st_pkg folder-and-rest-too-long "folder=3:${win_rest}w")" ""

# A registry value that cannot be read leaves the folder part empty.
key='HKLM\Software\Microsoft\Windows\CurrentVersion'
reg() { wine reg "$@" </dev/null >>"$QV_LOG/reg.out" 2>&1 9>&- || qv_die "reg $* failed"; }
pf=$(st_pkg program-files "folder=1:Tools\\Demo")
reg delete "$key" /v ProgramFilesDir /f
dest value-missing "$pf" '\Tools\Demo'
reg add "$key" /v ProgramFilesDir /d "C:\\$(printf 'p%.0s' $(seq 300))" /f
dest value-too-long "$pf" '\Tools\Demo'
long_value=C:\\$(printf 'p%.0s' $(seq 245)) # 248 bytes: with \Tools\Demo 259
reg add "$key" /v ProgramFilesDir /d "$long_value" /f
dest value-and-rest "$pf" "$long_value\\Tools\\Demo"
reg add "$key" /v ProgramFilesDir /d "${long_value}p" /f
dest value-and-rest-too-long "$pf" ""
