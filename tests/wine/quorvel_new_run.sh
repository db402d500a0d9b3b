#!/bin/bash
# The first five minutes: quorvel new, then build and run the starter as it stands. The
# starter builds without a warning and installs and uninstalls completely.
set -eu
. "$(dirname "$0")/lib.sh"

qv_tool_test
"$QUORVEL" new "$T/hello" >"$T/new.out" || qv_die "quorvel new failed: $(cat "$T/new.out")"
"$QUORVEL" build "$T/hello/quorvel.toml" -o "$T/hello/build/setup.exe" >"$T/build.out" 2>"$T/build.err" ||
    qv_die "the starter does not build: $(cat "$T/build.err")"
qv_expect_eq "build warnings" "" "$(cat "$T/build.err")"

rc=0
HOME=$T/home TMPDIR=$T/tmp "$QUORVEL" run "$T/hello/build/setup.exe" --json >"$T/run.json" 2>"$T/run.err" || rc=$?
qv_expect_eq "exit code of quorvel run" 0 "$rc"
r() { jq -r "$@" "$T/run.json"; }
qv_expect_eq "pages" "welcome licence destination ready finished" "$(r '.pages | join(" ")')"
qv_expect_eq "folder" 'C:\Program Files\hello' "$(r .folder)"
qv_expect_eq "readme" 111 "$(r '.files[] | select(.path == "C:\\Program Files\\hello\\readme.txt") | .size')"
qv_expect_eq "shortcut" 'C:\Program Files\hello\readme.txt' "$(r '.shortcuts[0].target')"
qv_expect_eq "DisplayName" hello "$(r .uninstall_key.values.DisplayName)"
qv_expect_eq "stayed" 0 "$(r '.uninstall.stayed | length')"
qv_expect_eq "files in HOME" "" "$(find "$T/home" -mindepth 1 | head -5)"
rm -rf "$T"
