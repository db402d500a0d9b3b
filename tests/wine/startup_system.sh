#!/bin/bash
# The system check under Wine's version emulation, one Windows version after the other in
# one prefix: for each, the package that allows only its row passes, the one that allows
# every row but its own fails, a row byte of 2 fails, and the all-systems flag passes with
# no row allowed. A package that passes the system check stops at the next one: its .NET
# requirement of 6 can never be met, so "passes" shows as the .NET message and "fails" as
# the unsupported-system message, without a wizard to drive.
set -eu
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/startup_lib.bash"

qv_begin
st_need_tools
qv_prefix

# winecfg name, the row (1 to 10) that the system selects, what it is
versions=(
    "win95 10 Windows 95 (4.0, 9x)"
    "win98 9 Windows 98 (4.10)"
    "winme 8 Windows Me (4.90)"
    "nt351 7 Windows NT 3.51"
    "nt40 6 Windows NT 4.0"
    "win2k 5 Windows 2000 (5.0)"
    "winxp 4 Windows XP (5.1)"
    "win2003 3 Windows Server 2003 (5.2)"
    "vista 2 Windows Vista (6.0 workstation)"
    "win2008 1 Windows Server 2008 (6.0 server)"
    "win7 2 Windows 7 (6.1 workstation)"
    "win2008r2 1 Windows Server 2008 R2 (6.1 server)"
    "win10 2 Windows 10 (6.2 without a compatibility manifest)"
)

passes=$(st_no_dotnet 'newer than 3.5')
for row in 1 2 3 4 5 6 7 8 9 10; do
    st_pkg "only-$row" all=0 dotnet=6 "flag$row=1" >/dev/null
    st_pkg "all-but-$row" all=0 dotnet=6 flags=1,1,1,1,1,1,1,1,1,1 "flag$row=0" >/dev/null
    st_pkg "two-$row" all=0 dotnet=6 "flag$row=2" >/dev/null
done
st_pkg all-systems all=1 dotnet=6 >/dev/null
# Only exactly 1 means every system; 2 lets the row bytes decide.
st_pkg all-systems-2 all=2 dotnet=6 >/dev/null

pass() { st_box "$1" "$QV_RUN/pkg/$2/setup.exe" "$ST_TITLE" "$passes" OK warning OK; }
fail() { st_box "$1" "$QV_RUN/pkg/$2/setup.exe" ERROR "$ST_UNSUPPORTED" OK error OK; }

for v in "${versions[@]}"; do
    read -r name row what <<<"$v"
    st_version "$name"
    qv_log "--- $what: row $row"
    pass "$name-only-its-row" "only-$row"
    fail "$name-all-but-its-row" "all-but-$row"
    fail "$name-its-row-2" "two-$row"
    pass "$name-all-systems" all-systems
    # A neighbouring row alone does not let it in.
    other=$((row % 10 + 1))
    fail "$name-only-row-$other" "only-$other"
done
fail all-systems-flag-2 all-systems-2
