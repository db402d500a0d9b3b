#!/bin/bash
# quorvel run on a broken package: the demo with one byte of its package changed, which
# setup's check of the package finds. The run must fail with exit 1 and say why: setup's
# message instead of the wizard. And on a folder that cannot be made: setup's message after
# the Ready page. The three runs go at once, as runs may.
set -eu
. "$(dirname "$0")/lib.sh"

qv_tool_test
STUB_SIZE=$(sed -n 's/^#define STUB_SIZE \([0-9]*\).*/\1/p' "$QV_SRC/common/package.h")

cp "$DEMO" "$T/broken.exe"
at=$((STUB_SIZE + 100))
byte=$(od -An -tu1 -j "$at" -N1 "$T/broken.exe" | tr -d ' ')
printf "\\$(printf '%03o' $((byte ^ 0x01)))" | dd of="$T/broken.exe" bs=1 seek="$at" conv=notrunc status=none
cmp -s "$DEMO" "$T/broken.exe" && qv_die "the byte did not change"

run() {  # name args...: a run in the background; its exit code goes to <name>.rc
    local name=$1
    shift
    (
        rc=0
        HOME=$T/home TMPDIR=$T/tmp "$QUORVEL" run "$@" >"$T/$name.out" 2>"$T/$name.err" || rc=$?
        echo "$rc" >"$T/$name.rc"
    ) &
}
run text "$T/broken.exe"
run json "$T/broken.exe" --json
run folder "$DEMO" --dir 'C:\windows\win.ini\sub'
wait
for form in text json; do
    qv_expect_eq "$form: exit code" 1 "$(cat "$T/$form.rc")"
    grep -qx 'quorvel run: FAILED: setup showed a message instead of the wizard: ERROR: Installer corrupted or incomplete. .*' \
        "$T/$form.err" || { cat "$T/$form.err"; qv_die "$form: not the reason on stderr"; }
    qv_log "ok: $form: $(tail -1 "$T/$form.err")"
done
qv_expect_eq "json: result" failed "$(jq -r .result "$T/json.out")"
jq -r .reason "$T/json.out" | grep -q '^setup showed a message instead of the wizard: ERROR: Installer corrupted' ||
    qv_die "json: no reason"
qv_expect_eq "json: no page reached" 0 "$(jq '.pages | length' "$T/json.out")"
qv_expect_eq "json: the message" 1 "$(jq '[.messages[] | select(startswith("ERROR: Installer corrupted"))] | length' "$T/json.out")"
grep -qx 'result: FAILED: setup showed a message instead of the wizard: .*' "$T/text.out" || qv_die "text: no result line"
qv_expect_eq "folder: exit code" 1 "$(cat "$T/folder.rc")"
qv_expect_eq "folder: the reason" \
    'quorvel run: FAILED: setup showed a message after the ready page: Quorvel Demo Setup: Setup cannot create the folder: C:\windows\win.ini\sub' \
    "$(tail -1 "$T/folder.err")"
qv_expect_eq "folder: the pages" "pages: welcome licence destination ready" "$(grep '^pages: ' "$T/folder.out")"

# What the command line and the machine must give: a known --windows, a setup file, Wine.
for c in "2|--windows 12 $DEMO|not a version of --windows" "1|$T/none.exe|none.exe: no such file" \
         "1|$DEMO|run needs wine, which is not installed. On Debian: sudo apt-get install wine"; do
    IFS='|' read -r want args words <<<"$c"
    rc=0
    # shellcheck disable=SC2086  # the arguments are words
    PATH=/nonexistent HOME=$T/home TMPDIR=$T/tmp "$QUORVEL" run $args >"$T/cli.out" 2>"$T/cli.err" || rc=$?
    qv_expect_eq "quorvel run $args: exit code" "$want" "$rc"
    grep -qF "$words" "$T/cli.err" || { cat "$T/cli.err"; qv_die "quorvel run $args: not the message"; }
done
qv_expect_eq "files in HOME" "" "$(find "$T/home" -mindepth 1 | head -5)"
qv_expect_eq "files left in TMPDIR" "" "$(find "$T/tmp" -mindepth 1 | head -5)"
rm -rf "$T"
