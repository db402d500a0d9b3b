#!/bin/bash
# The administrator check against our netapi32.dll in system32, which reports the privilege
# level that each case chooses for the account that runs setup, and only for that account
# on the local computer (so a name mangled on its way to the query fails). Wine's own
# reports USER_PRIV_GUEST for everyone. On the NT platform a plain user, a guest, a failed
# query and a missing netapi32 are all refused, with the product name in the message; an
# administrator gets the wizard; the 9x family ignores the requirement.
set -eu
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/startup_lib.bash"

qv_begin
st_need_tools
qv_prefix
export WINEDLLOVERRIDES="$QV_DLLOVERRIDES;netapi32=n"

title='Admin Check Setup'
product='Admin Check Product'
refused=$(st_not_admin "$product")
st_pkg admin-1 admin=1 "title=$title" "product=$product" >/dev/null
st_pkg admin-128 admin=128 "title=$title" "product=$product" >/dev/null
st_pkg admin-0 admin=0 "title=$title" "product=$product" >/dev/null
refuse() { st_box "$1" "$QV_RUN/pkg/$2/setup.exe" "$title" "$refused" OK warning OK; }
admit() { st_wizard "$1" "$QV_RUN/pkg/$2/setup.exe" "$title"; }

# ---- a planted copy is never loaded ------------------------------------------------------------
# system32 still holds Wine's own netapi32, which netapi32=n refuses; the copy beside setup
# (and in the current directory) would admit.
planted=$QV_RUN/pkg/admin-1
cp "$QV_FIXTURE_DIR/netapi32.dll" "$planted/netapi32.dll"
( cd "$planted" && NETAPI32_FIXTURE_PRIV=2 refuse planted-beside-setup admin-1 )
rm "$planted/netapi32.dll"
WINEDLLOVERRIDES="$QV_DLLOVERRIDES;netapi32=" NETAPI32_FIXTURE_PRIV=2 refuse netapi32-disabled admin-1

# ---- NT: the privilege level decides ----------------------------------------------------------
st_install_fixture netapi32
NETAPI32_FIXTURE_PRIV=2 admit administrator admin-1
NETAPI32_FIXTURE_PRIV=1 refuse user admin-1
NETAPI32_FIXTURE_PRIV=0 refuse guest admin-1
NETAPI32_FIXTURE_PRIV=1 refuse user-any-nonzero-requirement admin-128
NETAPI32_FIXTURE_PRIV=2 admit administrator-any-nonzero-requirement admin-128
# The account cannot be queried (user not found): no administrator.
NETAPI32_FIXTURE_PRIV=2 NETAPI32_FIXTURE_STATUS=2221 refuse query-fails admin-1
NETAPI32_FIXTURE_PRIV=1 admit no-requirement admin-0

# A product name too long for the message buffer cuts the message; it never overruns it.
long=$(printf 'Long name %.0s' $(seq 30))
st_pkg long-name admin=1 "title=$title" "product=$long" >/dev/null
NETAPI32_FIXTURE_PRIV=1 st_box long-product-name "$QV_RUN/pkg/long-name/setup.exe" "$title" \
    "$(st_not_admin "$long" | head -c 259)" OK warning OK

for v in winxp nt40; do
    st_version "$v"
    NETAPI32_FIXTURE_PRIV=1 refuse "$v-user" admin-1
    NETAPI32_FIXTURE_PRIV=2 admit "$v-administrator" admin-1
done

# ---- 9x: ignored ----------------------------------------------------------------------------------
for v in win98 win95; do
    st_version "$v"
    NETAPI32_FIXTURE_PRIV=0 admit "$v-guest" admin-1
done
