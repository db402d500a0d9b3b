#!/bin/sh
# Installs everything Quorvel needs on a fresh Debian 12 machine. Safe to run again: it
# only adds what is missing. Needs root, or sudo.
set -eu

SUDO=
if [ "$(id -u)" != 0 ]; then
    SUDO=sudo
fi

PACKAGES="
    make cmake ninja-build g++ pkg-config
    g++-mingw-w64-i686 binutils-mingw-w64-i686
    wine wine32:i386 fonts-wine
    xvfb xauth imagemagick
    libgtest-dev libtomlplusplus-dev libcli11-dev libdivsufsort-dev libssl-dev
    nlohmann-json3-dev libstb-dev libimagequant-dev
    clang libclang-rt-14-dev jq
    osslsigncode openssl
    xz-utils gzip
"

missing=
for p in $PACKAGES; do
    # dpkg-query knows "name:arch" for the foreign wine32 package too
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    echo "deps: everything is installed"
    exit 0
fi

# wine32 is an i386 package: the architecture must be known before the package lists.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
fi
echo "deps: installing$missing"
$SUDO apt-get update -qq
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
