#!/bin/bash
# The .NET check against our mscoree.dll in system32, which reports the version that each
# case chooses (Wine's own claims v2.0.50727 without any runtime): a table of requirements
# and version texts, a failing query, a missing library and a missing function, and a
# planted mscoree.dll beside setup that must not be used. Every package also requires an
# administrator, and our netapi32.dll reports a plain user: a package that passes the .NET
# check therefore stops at the administrator message, one that fails it at the .NET
# message.
set -eu
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/startup_lib.bash"

qv_begin
st_need_tools
qv_prefix
export WINEDLLOVERRIDES="$QV_DLLOVERRIDES;mscoree=n;netapi32=n"
st_install_fixture netapi32

passes=$(st_not_admin "$ST_PRODUCT")
for req in 0 1 2 3 4 5 6; do
    st_pkg "dotnet-$req" "dotnet=$req" admin=1 >/dev/null
done
pass() { st_box "$1" "$QV_RUN/pkg/dotnet-$2/setup.exe" "$ST_TITLE" "$passes" OK warning OK; }
fail() { st_box "$1" "$QV_RUN/pkg/dotnet-$2/setup.exe" "$ST_TITLE" "$(st_no_dotnet "$3")" OK warning OK; }

# ---- a planted copy is never loaded ------------------------------------------------------------
# system32 still holds Wine's own mscoree, which mscoree=n refuses: the only loadable
# mscoree.dll lies beside setup and in the current directory, and it would pass.
planted=$QV_RUN/pkg/dotnet-2
cp "$QV_FIXTURE_DIR/mscoree.dll" "$planted/mscoree.dll"
wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /d \
    'KERNEL32.SetDefaultDllDirectories;KERNELBASE.SetDefaultDllDirectories;KERNEL32.LoadLibraryA;KERNELBASE.LoadLibraryA' \
    /f </dev/null >>"$QV_LOG/reg.out" 2>&1 9>&- || qv_die "reg add failed"
(
    cd "$planted"
    MSCOREE_FIXTURE_VERSION=v4.0.30319 WINEDEBUG=-all,+relay fail planted-beside-setup 2 1.1
)
rm "$planted/mscoree.dll"
grep -q 'SetDefaultDllDirectories(00000800)' "$QV_LOG/planted-beside-setup.err" ||
    qv_die "setup did not restrict the DLL search to system32 (no SetDefaultDllDirectories(0x800) in $QV_LOG/planted-beside-setup.err)"
grep -qi 'LoadLibraryA([0-9a-f]* "C:\\\\windows\\\\system32\\\\mscoree.dll")' "$QV_LOG/planted-beside-setup.err" ||
    qv_die "mscoree.dll was not loaded by its full system32 path (see $QV_LOG/planted-beside-setup.err)"
qv_log "ok: SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) first, mscoree.dll by its system32 path"
wine reg delete 'HKCU\Software\Wine\Debug' /v RelayInclude /f </dev/null >>"$QV_LOG/reg.out" 2>&1 9>&- || true

# ---- the library or its function is missing ------------------------------------------------------
WINEDLLOVERRIDES="$QV_DLLOVERRIDES;mscoree=;netapi32=n" fail mscoree-disabled 1 1.0
cp "$QV_FIXTURE_DIR/netapi32.dll" "$WINEPREFIX/drive_c/windows/system32/mscoree.dll"
fail no-GetCORVersion 1 1.0
st_install_fixture mscoree
MSCOREE_FIXTURE_VERSION=missing fail mscoree-will-not-load 1 1.0
MSCOREE_FIXTURE_VERSION=fail fail GetCORVersion-fails 3 2.0
# No requirement: no query at all.
MSCOREE_FIXTURE_VERSION=fail pass no-requirement 0

# ---- requirement against version text ---------------------------------------------------------
# requirement, version text, expected (pass, or the version the message names)
cases=(
    "1 v1.0.3705 pass"
    "2 v1.0.3705 1.1"
    "2 v1.1.4322 pass"
    "2 v2.0.50727 pass"
    "3 v1.1.4322 2.0"
    "3 v2.0.50727 pass"
    "4 v2.0.50727 3.0"
    "4 v3.0 pass"
    "5 v2.0.50727 3.5"
    "5 v3.0 3.5"
    "5 v3.5 pass"
    "5 v4.0.30319 pass"
    "1 v4.0.30319 pass"
    "3 v4.0.30319 pass"
    "4 v4.0.30319 pass"
    "6 v4.0.30319 newer than 3.5"
    "6 v9.9 newer than 3.5"
)
for c in "${cases[@]}"; do
    read -r req version expected <<<"$c"
    if [ "$expected" = pass ]; then
        MSCOREE_FIXTURE_VERSION=$version pass "req$req-$version" "$req"
    else
        MSCOREE_FIXTURE_VERSION=$version fail "req$req-$version" "$req" "$expected"
    fi
done
