#!/bin/bash
# Start-up with setups that the authoring tool built (a real compressed stream, not the
# literal-only one of the other start-up tests): the splash and the wizard, each folder
# token's default directory, the requirement messages, one altered byte, and the same
# setup signed after packing.
set -eu
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/startup_lib.bash"

QV_TOOL=${QV_TOOL:-$QV_BUILD_DIR/quorvel}
qv_begin
st_need_tools
[ -x "$QV_TOOL" ] || qv_die "no $QV_TOOL: build first (make)"
qv_prefix

src=$QV_RUN/src
mkdir -p "$src/payload"
# Enough repeated text that the stream is mostly matches.
for i in $(seq 2000); do echo "line $i of the start-up test payload, the same words again and again"; done \
    >"$src/payload/readme.txt"
convert -size 200x100 xc:'#3366cc' BMP3:"$src/splash.bmp" 2>>"$QV_LOG/convert.err" || qv_die "convert failed"

# project <name> <install folder> [extra TOML]: a project file; the tool builds it into
# $QV_RUN/pkg/<name>/setup.exe, whose path it prints.
project() {
    local name=$1 folder=$2 extra=${3:-}
    mkdir -p "$QV_RUN/pkg/$name"
    cat >"$src/$name.toml" <<EOF
[product]
name = "Tool Startup"
title = "Tool Startup Setup"

[texts]
welcome = "Built by the authoring tool."

[install]
folder = "$folder"

[[files]]
source = "payload"
$extra
EOF
    "$QV_TOOL" build "$src/$name.toml" -o "$QV_RUN/pkg/$name/setup.exe" >"$QV_LOG/build-$name.out" 2>&1 ||
        { cat "$QV_LOG/build-$name.out"; qv_die "quorvel could not build $name"; }
    printf '%s\n' "$QV_RUN/pkg/$name/setup.exe"
}
title='Tool Startup Setup'

# ---- splash, wizard, the default directory of each token -----------------------------------
exe=$(project splash '{ProgramFiles}\\Tool Startup' $'[splash]\nfile = "splash.bmp"\nseconds = 1')
qv_start splash "$exe"
qv_driver splash.run wait QVsetup '*' 20000 \; winrect \; waitgone 20000 \; wait '#32770' "$title" 20000 \
    \; expect text 4 'Built by the authoring tool.' 0 \; click 16 \; expect text 21 'C:\Program Files\Tool Startup' 0 \
    \; close \; msgbox \; expect default . Yes 0 \; answer Yes \
    \; exitcode-wait . 20000 >/dev/null ||
    { sed 's/^/  [splash] /' "$QV_LOG/splash.run.out"; qv_die "splash: not the splash and then the wizard"; }
qv_expect_eq "splash window" "x=412 y=324 w=200 h=100 client=200x100" "$(st_winrect splash.run)"
st_exit splash

user=$(id -un)
tokens=(
    '{CommonFiles}|C:\Program Files\Common Files\Tool'
    '{Windows}|C:\windows\Tool'
    '{System}|C:\windows\system32\Tool'
    "{Desktop}|C:\\users\\$user\\Desktop\\Tool"
    "{Documents}|C:\\users\\$user\\Documents\\\\Tool"
    'C:\Tool Startup|C:\Tool Startup'
)
n=0
for t in "${tokens[@]}"; do
    IFS='|' read -r token expected <<<"$t"
    n=$((n + 1))
    if [ "${token:0:1}" = '{' ]; then folder="$token\\\\Tool"; else folder=${token//\\/\\\\}; fi
    st_wizard "token-$n" "$(project "token-$n" "$folder")" "$title" \; click 16 \; expect text 21 "$expected" 0
done

# ---- requirements ---------------------------------------------------------------------------------
st_box dotnet-2.0 "$(project dotnet '{ProgramFiles}\\Tool' $'[requirements]\ndotnet = "2.0"')" "$title" \
    "$(st_no_dotnet 2.0)" OK warning OK
st_box only-xp "$(project only-xp '{ProgramFiles}\\Tool' $'[requirements]\nsystems = ["xp"]')" ERROR \
    "$ST_UNSUPPORTED" OK error OK
st_install_fixture netapi32
WINEDLLOVERRIDES="$QV_DLLOVERRIDES;netapi32=n" NETAPI32_FIXTURE_PRIV=1 st_box admin \
    "$(project admin '{ProgramFiles}\\Tool' $'[requirements]\nadmin = true')" "$title" "$(st_not_admin 'Tool Startup')" \
    OK warning OK

# ---- one altered byte, and signed after packing ----------------------------------------------------
exe=$(project plain '{ProgramFiles}\\Tool')
mkdir -p "$QV_RUN/pkg/altered" "$QV_RUN/pkg/signed"
cp "$exe" "$QV_RUN/pkg/altered/setup.exe"
size=$(stat -c %s "$exe")
at=$((QV_STUB_SIZE + (size - QV_STUB_SIZE) / 2))
byte=$(od -An -tu1 -j "$at" -N 1 "$exe" | tr -d ' ')
printf "\\$(printf '%03o' $((byte ^ 0x10)))" | dd of="$QV_RUN/pkg/altered/setup.exe" bs=1 seek="$at" conv=notrunc status=none
st_box altered "$QV_RUN/pkg/altered/setup.exe" ERROR "$ST_CORRUPTED" Yes,No error No

keys=$QV_RUN/keys
mkdir -p "$keys"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$keys/key.pem" -out "$keys/cert.pem" -days 2 \
    -subj "/CN=Quorvel test signer" >"$QV_LOG/openssl.out" 2>&1 || qv_die "openssl could not make a certificate"
osslsigncode sign -certs "$keys/cert.pem" -key "$keys/key.pem" -in "$exe" -out "$QV_RUN/pkg/signed/setup.exe" \
    >"$QV_LOG/osslsigncode.out" 2>&1 || qv_die "osslsigncode could not sign the setup"
[ "$(stat -c %s "$QV_RUN/pkg/signed/setup.exe")" -gt "$size" ] || qv_die "signing added nothing"
st_wizard signed "$QV_RUN/pkg/signed/setup.exe" "$title" \; expect text 4 'Built by the authoring tool.' 0
