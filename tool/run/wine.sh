# shellcheck shell=bash
# The Wine settings every program of the harness runs under, and the small helpers that the
# other harness files share. Sourced by harness.sh.

# mscoree= keeps upstream builds from offering Mono (Debian's never does); the menu builder
# would write .desktop files into $HOME, and winedbg would hang a run on a crash.
QV_DLLOVERRIDES="mscoree=;winemenubuilder.exe=d;winedbg.exe=d"
QV_SCREEN=1024x768x24

export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=$QV_DLLOVERRIDES
# Wine takes the Windows locale and the code page for arguments and file names from the Unix
# locale: C.UTF-8 gives en-US (English button texts, code page 1252) and passes non-ASCII
# arguments through intact, whatever the caller's locale is.
export LC_ALL=C.UTF-8

qv_log() { printf '%s\n' "$*"; }
qv_die() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }
qv_now() { date +%s.%N; }
qv_since() { awk -v a="$1" -v b="$(qv_now)" 'BEGIN { printf "%.2f", b - a }'; }
