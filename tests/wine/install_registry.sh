#!/bin/bash
# The registry section and the uninstaller registration through the whole wizard, into an
# install directory with spaces: string values, default values, DWORDs whose bytes hold
# zeros, key-only records under new and existing keys, "<SetupPath>" in names and data
# (alone, at the start, in the middle, twice, at the end, in other letter case, empty data,
# on a DWORD's name), the O and C dispositions (also several records for one new key: the
# Add/Remove Programs values the tool adds), every value read back from the registry
# files, the uninstall key, and the log byte for byte.
set -eu
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/install_lib.bash"

in_begin
proj=$QV_RUN/proj
mkdir -p "$proj"
printf 'registry\n' >"$proj/reg.txt"
cat >"$proj/quorvel.toml" <<'EOF'
[product]
name = "Reg Test"
[install]
folder = "{ProgramFiles}\\Reg Default"
[[files]]
source = "reg.txt"

[[registry]]
root = "HKCU"
key = "Software\\Quorvel Reg\\Strings"
name = "Plain"
string = "plain data"
[[registry]]
root = "HKCU"
key = "Software\\Quorvel Reg\\Strings"
name = "Path"
string = "<SetupPath>"
[[registry]]
root = "HKCU"
key = "Software\\Quorvel Reg\\Strings"
name = "Bin"
string = "<SetupPath>\\bin\\tool.exe"
[[registry]]
root = "HKCU"
key = "Software\\Quorvel Reg\\Strings"
name = "Middle"
string = "before <SetupPath> after"
[[registry]]
root = "HKCU"
key = "Software\\Quorvel Reg\\Strings"
name = "Twice"
string = "<SetupPath>|<SetupPath>"
[[registry]]
root = "HKCU"
key = "Software\\Quorvel Reg\\Strings"
name = "End"
string = "at the end <SetupPath>"
[[registry]]
root = "HKCU"
key = "Software\\Quorvel Reg\\Strings"
name = "Case"
string = "<setuppath>\\x <SETUPPATH>"
[[registry]]
root = "HKCU"
key = "Software\\Quorvel Reg\\Strings"
name = "<SetupPath>"
string = "named like the folder"
[[registry]]
root = "HKCU"
key = "Software\\Quorvel Reg\\Strings"
name = "Dir: <SetupPath>"
string = ""
[[registry]]
root = "HKCU"
key = "Software\\Quorvel Reg\\Default"
string = "default in <SetupPath>"
[[registry]]
root = "HKCU"
key = "Software\\Quorvel Reg\\Strings"
name = "Zero"
dword = 0
[[registry]]
root = "HKCU"
key = "Software\\Quorvel Reg\\Strings"
name = "<SetupPath>"
dword = 16711680
[[registry]]
root = "HKCU"
key = "Software\\Quorvel Reg\\DwordDefault"
dword = 16777216
[[registry]]
root = "HKCU"
key = "Software\\Quorvel Reg\\Empty Key"
[[registry]]
root = "HKCU"
key = "Software"
[[registry]]
root = "HKLM"
key = "Software\\Microsoft"
[[registry]]
root = "HKLM"
key = "Software\\Quorvel Reg"
name = "HKLM value"
string = "<SetupPath>"
[[registry]]
root = "HKCR"
key = ".qvreg"
string = "QuorvelReg.File"
EOF
in_build "$proj" "$QV_RUN/reg.exe"

qv_prefix
dir='C:\Program Files\Reg Test'
in_install reg "$QV_RUN/reg.exe" "Reg Test Setup" "$dir"

s='Software\Quorvel Reg\Strings'
check() {  # hive key name type data
    qv_expect_eq "$1\\$2 [$3] type" "$4" "$(qv_reg_type "$1" "$2" "$3")"
    qv_expect_eq "$1\\$2 [$3]" "$5" "$(qv_reg_value "$1" "$2" "$3")"
}
check HKCU "$s" Plain REG_SZ "plain data"
check HKCU "$s" Path REG_SZ "$dir"
check HKCU "$s" Bin REG_SZ "$dir\\bin\\tool.exe"
check HKCU "$s" Middle REG_SZ "before $dir after"
check HKCU "$s" Twice REG_SZ "$dir|<SetupPath>"
check HKCU "$s" End REG_SZ "at the end $dir"
check HKCU "$s" Case REG_SZ "<setuppath>\\x <SETUPPATH>"
check HKCU "$s" "$dir" REG_SZ "named like the folder"
check HKCU "$s" "Dir: $dir" REG_SZ ""
check HKCU "$s" Zero REG_DWORD 0x0
check HKCU "$s" "<SetupPath>" REG_DWORD 0xff0000
qv_expect_eq "values in $s" 11 "$(qv_reg_list HKCU "$s" | wc -l)"
check HKCU 'Software\Quorvel Reg\Default' @ REG_SZ "default in $dir"
check HKCU 'Software\Quorvel Reg\DwordDefault' @ REG_DWORD 0x1000000
qv_reg_key HKCU 'Software\Quorvel Reg\Empty Key' || qv_die "no key HKCU\\Software\\Quorvel Reg\\Empty Key"
qv_expect_eq "values in the key-only key" 0 "$(qv_reg_list HKCU 'Software\Quorvel Reg\Empty Key' | wc -l)"
check HKLM 'Software\Quorvel Reg' "HKLM value" REG_SZ "$dir"
check HKCR .qvreg @ REG_SZ QuorvelReg.File
u="$IN_UNINSTALL_KEY\\Reg Test"
check HKLM "$u" DisplayName REG_SZ "Reg Test"
check HKLM "$u" UninstallString REG_SZ "\"$dir\\Uninstall.exe\""
check HKLM "$u" InstallLocation REG_SZ "$dir"
check HKLM "$u" NoModify REG_DWORD 0x1
check HKLM "$u" NoRepair REG_DWORD 0x1
check HKLM "$u" EstimatedSize REG_DWORD 0x1
qv_expect_eq "values in the uninstall key" 6 "$(qv_reg_list HKLM "$u" | wc -l)"

HKCR=0x80000000 HKCU=0x80000001 HKLM=0x80000002
log=$QV_RUN/expected.log
in_log_new "$log"
in_log_str "$log" "Reg Test" "$dir" reg.txt
in_log_end "$log"; in_log_end "$log"; in_log_end "$log"
in_log_reg "$log" C $HKCU "$s" Plain   # a new key; the records after it only open it
for name in Path Bin Middle Twice End Case "$dir" "Dir: $dir"; do
    in_log_reg "$log" O $HKCU "$s" "$name"
done
in_log_reg "$log" C $HKCU 'Software\Quorvel Reg\Default' @
in_log_reg "$log" O $HKCU "$s"     # DWORDs: no value element
in_log_reg "$log" O $HKCU "$s"
in_log_reg "$log" C $HKCU 'Software\Quorvel Reg\DwordDefault'
in_log_reg "$log" C $HKCU 'Software\Quorvel Reg\Empty Key'
in_log_reg "$log" O $HKCU Software
in_log_reg "$log" O $HKLM 'Software\Microsoft'
in_log_reg "$log" C $HKLM 'Software\Quorvel Reg' "HKLM value"
in_log_reg "$log" C $HKCR .qvreg @
in_log_reg "$log" C $HKLM "$u" InstallLocation
in_log_reg "$log" O $HKLM "$u"
in_log_reg "$log" O $HKLM "$u"
in_log_reg "$log" O $HKLM "$u"
in_log_end "$log"
in_uninstaller "registry" "$dir" "$log"
