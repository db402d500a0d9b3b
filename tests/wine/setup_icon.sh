#!/bin/bash
# setup.exe wears the product's icon: the demo names its own .ico as setup_icon, and the
# shell (ExtractIconEx, what Explorer shows for a program) draws from the demo's setup.exe
# exactly the images that `quorvel extract --icon` gives back, and no longer Quorvel's.
set -eu
. "$(dirname "$0")/lib.sh"

qv_begin
QUORVEL=${QV_WIN_DIR%/*}/quorvel
DEMO=${QV_WIN_DIR%/*}/demo/demo-setup.exe
ICONSHOW=$QV_WIN_DIR/tests/iconshow.exe
for f in "$QUORVEL" "$DEMO" "$ICONSHOW"; do [ -f "$f" ] || qv_die "no $f: build first (make)"; done
"$QUORVEL" verify "$DEMO" >/dev/null || qv_die "the demo does not verify"
"$QUORVEL" inspect "$DEMO" | grep -qx "  icon          the product's" || qv_die "inspect does not call it the product's icon"
"$QUORVEL" extract "$DEMO" --icon "$QV_RUN/setup.ico" >/dev/null
qv_prefix

dir=$(qv_cpath 'C:\icons')
mkdir -p "$dir"
cp "$DEMO" "$dir/demo-setup.exe"
cp "$QV_RUN/setup.ico" "$dir/setup.ico"
cp "$QV_SETUP_EXE" "$dir/setup.exe"
qv_run icons "$ICONSHOW" 'C:\icons\demo-setup.exe' 'C:\icons\setup.ico' 'C:\icons\setup.exe' ||
    { cat "$QV_LOG/icons.out"; qv_die "iconshow failed"; }
pixels() {  # pixels FILE SIZE: what the shell drew for C:\icons\FILE
    awk -v f="C:\\icons\\$1" -v s="$2" '$1 == f && $2 == s { print $3 }' "$QV_LOG/icons.out" | tr -d '\r'
}
for size in 32 16; do
    demo=$(pixels demo-setup.exe $size)
    [ -n "$demo" ] || qv_die "no $size-pixel icon of the demo's setup.exe"
    [ "$demo" = "$(pixels setup.ico $size)" ] || qv_die "the shell draws the demo's $size-pixel icon unlike its .ico"
    [ "$demo" != "$(pixels setup.exe $size)" ] || qv_die "the demo still wears Quorvel's $size-pixel icon"
    # the demo's picture is a blue ring on a transparent ground: blue pixels, and white
    # (the ground the icon was drawn on) in the corner
    qv_expect_eq "$size-pixel corner" FFFFFF "${demo%%,*}"
    blue=0
    for p in ${demo//,/ }; do
        [ $((16#${p:4:2})) -gt $((16#${p:0:2} + 60)) ] && blue=$((blue + 1))
    done
    [ "$blue" -gt $((size * size / 8)) ] || qv_die "only $blue blue pixels in the $size-pixel icon"
    qv_log "ok: $size-pixel icon drawn as extracted and unlike Quorvel's, $blue blue pixels"
done

# The picture for the docs: Quorvel's icon and the demo's, as the shell draws them, saved
# as <build>/screenshots/setup-icon.png (docs/screenshots/setup-icon.png is a copy).
cp "$QV_SETUP_EXE" "$dir/quorvel-setup.exe"
qv_start window "$ICONSHOW" --window 'C:\icons\quorvel-setup.exe' 'C:\icons\demo-setup.exe'
qv_driver icon_window wait iconshow Icons 10000 \; rect || qv_die "iconshow's window did not come"
qv_shot setup-icon "$(qv_out icon_window rect rect)"
mkdir -p "${QV_WIN_DIR%/*}/screenshots"
cp "$QV_SHOTS/setup-icon.png" "${QV_WIN_DIR%/*}/screenshots/setup-icon.png"
qv_driver close_window wait iconshow Icons 0 \; close || true
