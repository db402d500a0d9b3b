#!/bin/bash
# setup reading its own package: a file without one, a damaged one (the question, and what
# No and Yes lead to), streams that break the grammar, images and scripts and bitmaps that
# do not hold together, a package too large for memory, and a setup signed after packing.
set -eu
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/startup_lib.bash"

qv_begin
st_need_tools
qv_prefix

# ---- no package -----------------------------------------------------------------------------
mkdir -p "$QV_RUN/pkg/bare" "$QV_RUN/pkg/short"
cp "$QV_SETUP_EXE" "$QV_RUN/pkg/bare/setup.exe"
st_box bare "$QV_RUN/pkg/bare/setup.exe" ERROR "$ST_DAMAGED" OK error OK
head -c $((QV_STUB_SIZE - 1)) "$QV_SETUP_EXE" >"$QV_RUN/pkg/short/setup.exe"
st_box shorter-than-the-stub "$QV_RUN/pkg/short/setup.exe" ERROR "$ST_DAMAGED" OK error OK
# Fewer bytes than the CRC-32 and size fields take: damaged, without the question.
exe=$(st_pkg head-only)
head -c $((QV_STUB_SIZE + 5)) "$exe" >"$exe.tmp" && mv "$exe.tmp" "$exe"
st_box five-byte-package "$exe" ERROR "$ST_DAMAGED" OK error OK

# ---- one altered byte -----------------------------------------------------------------------
good=$(st_pkg good)
st_wizard good "$good" "$ST_TITLE" \; expect text 4 "$ST_WELCOME" 0
# The literal-only stream carries the welcome text's first letters as they are: W -> V.
flip() {  # file: the W of the welcome text in the package becomes V (one bit)
    local at
    at=$(tail -c +$((QV_STUB_SIZE + 1)) "$1" | grep -obUa 'Welc' | head -1 | cut -d: -f1)
    [ -n "$at" ] || qv_die "no welcome text in the package of $1"
    printf 'V' | dd of="$1" bs=1 seek=$((QV_STUB_SIZE + at)) conv=notrunc status=none
}
mkdir -p "$QV_RUN/pkg/flipped"
cp "$good" "$QV_RUN/pkg/flipped/setup.exe"
flip "$QV_RUN/pkg/flipped/setup.exe"
st_box flipped-no "$QV_RUN/pkg/flipped/setup.exe" ERROR "$ST_CORRUPTED" Yes,No error No
# Yes goes on with the unverified data: the wizard shows the altered text. Yes is the
# question's default button, so Enter answers it.
qv_start flipped-yes "$QV_RUN/pkg/flipped/setup.exe"
qv_driver flipped-yes.run msgbox \; expect text . ERROR 0 \; expect text 0xffff "$ST_CORRUPTED" 0 \
    \; expect buttons . Yes,No 0 \; expect icon . error 0 \; expect default . Yes 0 \; key enter \; waitgone \
    \; wait '#32770' "$ST_TITLE" \; expect text 4 "V${ST_WELCOME#W}" 0 \; close \; msgbox \; expect default . Yes 0 \; answer Yes \
    \; exitcode-wait . 20000 >/dev/null || qv_die "flipped-yes: no wizard with the altered welcome text"
st_exit flipped-yes
qv_log "ok: flipped-yes: Enter is Yes, which goes on: the wizard shows the altered text"

# A package cut short: the question, and on Yes the stream runs out before its end marker.
exe=$(st_pkg cut)
head -c $(($(stat -c %s "$exe") - 24)) "$exe" >"$exe.tmp" && mv "$exe.tmp" "$exe"
qv_start cut "$exe"
qv_driver cut.run msgbox \; expect text . ERROR 0 \; expect text 0xffff "$ST_CORRUPTED" 0 \
    \; expect buttons . Yes,No 0 \; expect icon . error 0 \; expect default . Yes 0 \; answer Yes \
    \; msgbox \; expect text . ERROR 0 \; expect text 0xffff "$ST_DAMAGED" 0 \
    \; expect buttons . OK 0 \; expect icon . error 0 \; expect default . OK 0 \; answer OK \
    \; exitcode-wait . 20000 >/dev/null ||
    qv_die "cut: not the question and then the damaged package"
st_exit cut
qv_log "ok: cut: the question, Yes, then \"$ST_DAMAGED\""

# ---- streams that break the grammar (their CRC-32 is right) -------------------------------------
#   41                  input ends before the end marker
#   41 C0 04 00         short match of distance 2 after one byte
#   41 80 00 00         repeat match before any distance was set
#   41 A0 00 00 00      long match of distance 0
for s in 41 41C00400 41800000 41A0000000; do
    st_box "stream-$s" "$(st_pkg "stream-$s" "stream=hex:$s")" ERROR "$ST_DAMAGED" OK error OK
done
# More output than the unpacked size allows.
st_box past-unpacked-size "$(st_pkg past unpacked=40)" ERROR "$ST_DAMAGED" OK error OK

# ---- images that do not hold together -------------------------------------------------------
st_box image-ends-in-header "$(st_pkg cut-header image-cut=40)" ERROR "$ST_DAMAGED" OK error OK
st_box empty-file-section "$(st_pkg empty-files script=hex:00)" ERROR "$ST_DAMAGED" OK error OK
st_box file-past-image "$(st_pkg past-image script=hex:6100FF000000414243)" ERROR "$ST_DAMAGED" OK error OK
# A file path setup could never create: 31 bytes of package (CRC-32 right) that unpack to a
# path a million "a\" folders deep. Refused at start-up, before the wizard; no folder made.
mkdir -p "$QV_RUN/pkg/deep-path"
deep=1352f731a5841e0000a60143019411dc0a615c02fdd5757ff47078e11d8000
{ cat "$QV_SETUP_EXE"; printf "$(sed 's/../\\x&/g' <<<"$deep")"; } >"$QV_RUN/pkg/deep-path/setup.exe"
qv_expect_eq "size of the deep-path setup" $((QV_STUB_SIZE + 31)) "$(stat -c %s "$QV_RUN/pkg/deep-path/setup.exe")"
st_box deep-path "$QV_RUN/pkg/deep-path/setup.exe" ERROR "$ST_DAMAGED" OK error OK
[ ! -e "$(qv_cpath 'C:\Program Files\a')" ] || qv_die "deep-path: a folder of the path was made"
for block in splash banner; do
    exe=$(st_pkg "bad-$block" "$block=0:40x20,damaged")
    qv_start "bad-$block" "$exe"
    qv_driver "bad-$block.run" msgbox \; expect text . ERROR 0 \; expect text 0xffff "$ST_DAMAGED" 0 \
    \; expect buttons . OK 0 \; expect icon . error 0 \; expect default . OK 0 \; top \; answer OK \
        \; exitcode-wait . 20000 >/dev/null || qv_die "bad-$block: no damaged-package message"
    ! grep -q '"class":"QVsetup"' "$QV_LOG/bad-$block.run.out" || qv_die "bad-$block: a splash window was shown"
    st_exit "bad-$block"
    qv_log "ok: bad-$block: a bitmap outside its block is a damaged package, nothing shown"
done

# ---- an image too large for memory ----------------------------------------------------------------
st_box no-memory "$(st_pkg huge unpacked=0xFFFFFFF0)" ERROR "$ST_NO_MEMORY" OK error OK

# ---- signed after packing -------------------------------------------------------------------------
command -v osslsigncode >/dev/null || qv_die "osslsigncode is missing (make deps)"
keys=$QV_RUN/keys
mkdir -p "$keys"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$keys/key.pem" -out "$keys/cert.pem" -days 2 \
    -subj "/CN=Quorvel test signer" >"$QV_LOG/openssl.out" 2>&1 || qv_die "openssl could not make a certificate"
security_entry() {  # file: the Security directory entry of the PE optional header
    local pe
    pe=$(od -An -tu4 -j 60 -N 4 "$1" | tr -d ' ')
    od -An -tu4 -j $((pe + 24 + 128)) -N 8 "$1" | awk '{ print $1, $2 }'
}
sign() {  # in out
    osslsigncode sign -certs "$keys/cert.pem" -key "$keys/key.pem" -n "Startup Test" -in "$1" -out "$2" \
        >>"$QV_LOG/osslsigncode.out" 2>&1 || qv_die "osslsigncode could not sign $1"
    read -r offset size <<<"$(security_entry "$2")"
    [ "$offset" = "$(stat -c %s "$1")" ] && [ "$size" -gt 0 ] ||
        qv_die "$2: the certificate table is not where the unsigned file ended ($offset, $size bytes)"
}
mkdir -p "$QV_RUN/pkg/signed" "$QV_RUN/pkg/signed-bare" "$QV_RUN/pkg/signed-flipped"
qv_expect_eq "Security entry of the unsigned setup" "0 0" "$(security_entry "$good")"
sign "$good" "$QV_RUN/pkg/signed/setup.exe"
st_wizard signed "$QV_RUN/pkg/signed/setup.exe" "$ST_TITLE" \; expect text 4 "$ST_WELCOME" 0
sign "$QV_SETUP_EXE" "$QV_RUN/pkg/signed-bare/setup.exe"
st_box signed-without-package "$QV_RUN/pkg/signed-bare/setup.exe" ERROR "$ST_DAMAGED" OK error OK
# The CRC-32 still guards the package of a signed file.
cp "$QV_RUN/pkg/flipped/setup.exe" "$QV_RUN/pkg/signed-flipped/unsigned.exe"
sign "$QV_RUN/pkg/signed-flipped/unsigned.exe" "$QV_RUN/pkg/signed-flipped/setup.exe"
st_box signed-flipped "$QV_RUN/pkg/signed-flipped/setup.exe" ERROR "$ST_CORRUPTED" Yes,No error No
# A package that its builder did not pad to 8 bytes: the signer puts up to 7 zero bytes
# before its table, and setup still takes the package as intact. (Three more bytes of
# welcome text than the padded package make the file's length not a multiple of 8.)
unaligned=$(st_pkg unaligned pad8=0 "welcome=$ST_WELCOME...")
[ $(( $(stat -c %s "$unaligned") % 8 )) != 0 ] || qv_die "unaligned: the package came out 8-byte aligned"
mkdir -p "$QV_RUN/pkg/signed-unaligned"
osslsigncode sign -certs "$keys/cert.pem" -key "$keys/key.pem" -n "Startup Test" -in "$unaligned" \
    -out "$QV_RUN/pkg/signed-unaligned/setup.exe" >>"$QV_LOG/osslsigncode.out" 2>&1 ||
    qv_die "osslsigncode could not sign $unaligned"
read -r offset size <<<"$(security_entry "$QV_RUN/pkg/signed-unaligned/setup.exe")"
[ "$offset" -gt "$(stat -c %s "$unaligned")" ] || qv_die "signed-unaligned: the signer added no padding"
st_wizard signed-unaligned "$QV_RUN/pkg/signed-unaligned/setup.exe" "$ST_TITLE" \; expect text 4 "$ST_WELCOME..." 0
