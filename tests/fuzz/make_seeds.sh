#!/bin/sh
# Seed corpora for the fuzz targets, made from real packages and logs: the demo product as
# the tool builds it, packages written field by field (bitmaps of each kind, every record
# kind, the requirements) and uninstall logs written with setup's log writer.
#
#   make_seeds.sh <out dir> <quorvel> <startup_pkg> <mklog> <setup.exe> <Uninstall.exe> <source dir>
set -eu
out=$1 quorvel=$2 startup_pkg=$3 mklog=$4 setup=$5 uninstaller=$6 src=$7
stub_size=$(sed -n 's/^#define STUB_SIZE \([0-9]*\).*/\1/p' "$src/common/package.h")
log_at=$(sed -n 's/^#define UNINSTALLER_SIZE \([0-9]*\).*/\1/p' "$src/common/package.h")
tmp=$out/.work
rm -rf "$out"
mkdir -p "$tmp" "$out/decoder" "$out/setup" "$out/uninstall" "$out/tool"

package() {  # name setup-file: the package into the setup and tool seeds, its stream into the decoder's
    tail -c +$((stub_size + 1)) "$2" >"$out/setup/$1"
    cp "$out/setup/$1" "$out/tool/$1"
    tail -c +5 "$out/setup/$1" >"$out/decoder/$1"  # the unpacked size, then the stream
}

"$quorvel" build "$src/examples/demo/quorvel.toml" -o "$tmp/demo.exe" >/dev/null
package demo "$tmp/demo.exe"

# The worked example of the script format with each shortcut code, a group, and registry
# records of every kind (string with <SetupPath>, dword, default value, key only).
script=612E747874000300000061626362696E5C782E657865000100000078
script=${script}00476772700050612E747874004462696E5C782E657865004D612E74787400536100516100
script=${script}000200008000534F4654574152455C510056003C5365747570506174683E5C7800
script=${script}0100008001534F4654574152455C510001070000000200008000534F4654574152455C520000
script=${script}4F4B0001
n=0
for args in "splash=0:40x20 banner=1:60x10,bpp=8" "splash=1:16x16,core banner=2:30x8,topdown" \
    "banner=0:8x8 dotnet=3 admin=1 restart=1" "all=0 flag4=1 licence=Licence. folder=1:QuorvelTest" \
    "folder=5:Desk" "folder=" "splash=0:4x4,core,bpp=8"; do
    n=$((n + 1))
    # shellcheck disable=SC2086
    "$startup_pkg" -o "$tmp/p$n.exe" --stub "$setup" $args "script=hex:$script"
    package "pkg$n" "$tmp/p$n.exe"
done

cat >"$tmp/log.txt" <<'LOG'
product Quorvel Demo
dir C:\Program Files\Quorvel Demo
file readme.txt
file docs\guide\first-steps.txt
file Help\Demo.HLP
group C:\Users\fuzz\Start Menu\Programs\Quorvel Demo
link C:\Users\fuzz\Start Menu\Programs\Quorvel Demo\demo.lnk
link C:\Users\fuzz\Desktop\readme.lnk
reg C HKCU Software\Quorvel Demo|Name
reg O HKLM Software\Classes\.qvd|@
reg C HKCR .qvd
LOG
"$mklog" "$uninstaller" "$tmp/log.txt" "$tmp/log.exe"
printf 'product P\ndir C:\\P\n' >"$tmp/bare.txt"
"$mklog" "$uninstaller" "$tmp/bare.txt" "$tmp/bare.exe"
for l in log bare; do
    tail -c +$((log_at + 1)) "$tmp/$l.exe" >"$out/uninstall/$l"
    cp "$out/uninstall/$l" "$out/tool/log-$l"
done
rm -rf "$tmp"
