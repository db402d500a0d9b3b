#!/usr/bin/env bash
# The installed tool works from where `make install` and the Debian package put it: a
# staged install and the unpacked .deb each build and verify the demo product, and carry
# the harness of quorvel run.
# Usage: staged_install.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 src=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

check_tool() {  # check_tool ROOT: the tool under ROOT/usr works on its own
    local root=$1 q=$1/usr/bin/quorvel
    [ -x "$q" ] || { echo "FAIL: no $q"; exit 1; }
    "$q" --version
    "$q" build "$src/examples/demo/quorvel.toml" -o "$root/out/demo-setup.exe" >/dev/null
    "$q" verify "$root/out/demo-setup.exe"
    "$q" run --help | grep -q -- '--windows' || { echo "FAIL: quorvel run --help under $root"; exit 1; }
    for f in run.sh harness.sh driver.exe lnkread.exe; do
        [ -f "$root/usr/share/quorvel/run/$f" ] || { echo "FAIL: the harness's $f is not installed under $root"; exit 1; }
    done
    for f in README.md project-file.md tool.md package-format.md examples/demo/quorvel.toml; do
        [ -f "$root/usr/share/doc/quorvel/$f" ] || { echo "FAIL: $f is not installed under $root"; exit 1; }
    done
}

cmake --install "$build" --prefix "$stage/install/usr" >/dev/null
check_tool "$stage/install"

(cd "$build" && cpack -G DEB -B "$stage/pkg" >/dev/null)
deb=$(ls "$stage"/pkg/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for p in wine xvfb jq libssl3; do
    case ", $depends," in *", $p"[\ ,]*) ;; *) echo "FAIL: the package does not depend on $p"; exit 1 ;; esac
done
dpkg-deb -x "$deb" "$stage/deb"
check_tool "$stage/deb"
echo "staged install and package: ok"
