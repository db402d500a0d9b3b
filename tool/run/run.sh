#!/bin/bash
# quorvel run SETUP.EXE: installs a setup program in a throwaway 32-bit Wine prefix, walks
# its wizard with the default answers, reports what it installed, runs the registered
# uninstall command, answers Yes, and reports what went and what stayed.
#
# The tool (tool/run.cc) starts it with the setup program's path and these settings:
#   QV_RUN_TOOL      the quorvel program (to read the package's title)
#   QV_RUN_WINDOWS   Wine's name of the Windows version to report (win98, win7, ...), or ""
#   QV_RUN_DIR       a destination to type into the path box, or ""
#   QV_RUN_SHOTS     a folder for one PNG per page, or ""
#   QV_RUN_KEEP      1: keep the prefix and say where it is
#   QV_RUN_UNINSTALL 0: stop after the installation
#   QV_RUN_JSON      1: the report as JSON
#   QV_RUN_SHOW      1: the wizard opens on $DISPLAY for the user to click through; the run
#                    watches and reports (the uninstallation is still answered by the run)
# Exit 0 when the installation finished and, unless skipped, the uninstallation removed all
# of it; 1 with the reason otherwise.
#
# Nothing of the run touches the user's home: the prefix has its own HOME, Desktop,
# Documents and TEMP inside, the menu builder is off, and the windows open on a private
# Xvfb. Two runs at once each have their own prefix, server and display.
set -eEu

QV_DRIVER_EXE=$(cd "$(dirname "$0")" && pwd)/driver.exe
QV_LNKREAD_EXE=${QV_DRIVER_EXE%/*}/lnkread.exe
# shellcheck source=harness.sh
. "${QV_DRIVER_EXE%/*}/harness.sh"

SETUP=$(realpath "$1")
KEEP=${QV_RUN_KEEP:-0}
SHOW=${QV_RUN_SHOW:-0}
JSON=${QV_RUN_JSON:-0}
# How long a step may take before the run gives up: the first page (after a splash and
# the package check), a page change, the installation, each message box of the uninstaller.
FIRST_PAGE_S=60
PAGE_S=300

QV_WINE_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-run.XXXXXX")
R=$QV_WINE_ROOT
QV_LOG=$R/log
QV_SHOTS=${QV_RUN_SHOTS:-$R/shots}
mkdir -p "$QV_LOG" "$QV_SHOTS" "$R/report"
: >"$R/report/pages"
: >"$R/report/messages"
REASON=""
LOG_PROBLEM=""
FOLDER=""
uninstalled=0
STAGE="start"

# On a terminal, one line per step on stderr; always in the log.
step() {
    printf '%s\n' "$*" >>"$QV_LOG/progress"
    if [ -t 2 ]; then printf 'quorvel run: %s\n' "$*" >&2; fi
}

# fail <reason>: ends the run with exit 1; the report says how far it came. The harness's
# own failures (qv_die) and any command that fails unchecked end it the same way.
fail() {
    REASON=$*
    exit 1
}
qv_die() { fail "$*"; }
LAST_ERROR=""
trap 'LAST_ERROR="$BASH_COMMAND (line $LINENO of ${BASH_SOURCE[0]##*/})"' ERR

finish() {
    local rc=$1
    trap - EXIT
    set +e
    [ "$rc" != 0 ] && [ -z "$REASON" ] &&
        REASON="the run stopped at the $STAGE step: ${LAST_ERROR:-exit code $rc} (--keep keeps its logs)"
    [ -n "${WINEPREFIX:-}" ] && qv_server_stop
    qv_display_end
    report "$rc"
    if [ "$KEEP" = 1 ]; then
        printf 'quorvel run: the prefix is kept in %s (WINEPREFIX=%s HOME=%s TMPDIR=%s wine ...)\n' \
            "$R" "$R/pfx" "$R/home" "$R/tmp" >&2
    else
        rm -rf "$R"
    fi
    if [ "$rc" != 0 ]; then
        printf 'quorvel run: FAILED: %s\n' "$REASON" >&2
        exit 1
    fi
    exit 0
}
trap 'finish $?' EXIT

# shellcheck source=report.sh
. "${QV_DRIVER_EXE%/*}/report.sh"

# ---- the prefix and its display -------------------------------------------------------------

step "making a fresh 32-bit prefix in $R"
STAGE="prefix"
export HOME=$R/home TMPDIR=$R/tmp
# Wine and the libraries below it keep per-user files under these: inside the run too.
export XDG_CONFIG_HOME=$R/home/.config XDG_DATA_HOME=$R/home/.local/share XDG_CACHE_HOME=$R/home/.cache
qv_prefix_build "$R/pfx" "$R/home" "$R/tmp" "$QV_LOG/prefix.log" ||
    fail "Wine could not make a prefix: $(tail -n 3 "$QV_LOG/prefix.log" | tr '\n' ' ')"
export WINEPREFIX=$R/pfx
# A private X server, also when DISPLAY is set: the run must not open windows on the
# user's desktop unless asked to (the virtual desktop then opens there as one window).
[ "$SHOW" = 1 ] || unset DISPLAY
qv_display "$R"
qv_server_start
if [ -n "${QV_RUN_WINDOWS:-}" ]; then
    step "Windows version: $QV_RUN_WINDOWS"
    wine winecfg -v "$QV_RUN_WINDOWS" </dev/null >>"$QV_LOG/winecfg.out" 2>&1 9>&- ||
        fail "winecfg -v $QV_RUN_WINDOWS failed: $(tail -n 3 "$QV_LOG/winecfg.out" | tr '\n' ' ')"
fi
qv_snapshot "$R/before.txt"

# ---- the installation -----------------------------------------------------------------------

# The wizard's caption is the package's title; message boxes of the installation take it
# too, so a window is a page only if it is no message box and has the page title control.
TITLE=$("$QV_RUN_TOOL" inspect --json "$SETUP" 2>/dev/null | jq -r '.title // empty' 2>/dev/null) || TITLE=""
[ -n "$TITLE" ] || TITLE='*'

n=0
# drive <steps...>: one driver run; 0 when every step passed.
drive() {
    n=$((n + 1))
    wine "$QV_DRIVER_EXE" "$@" </dev/null >"$QV_LOG/driver$n.out" 2>"$QV_LOG/driver$n.err" 9>&-
}
last() { cat "$QV_LOG/driver$n.out"; }

# The message box on the screen (the last driver run found it) as "caption: text".
box_line() {
    last | jq -r 'select(.cmd == "msgbox") | "\(.caption): \(.text | gsub("\r\n"; " "))"' | head -1
}
# Answers the current message box with the button that changes nothing, as far as it has one.
answer_safely() {
    local buttons b
    buttons=$(last | jq -r 'select(.cmd == "msgbox") | .buttons' | head -1)
    for b in No Cancel OK; do
        case ",$buttons," in *",$b,"*) drive msgbox 0 \; answer "$b" >/dev/null || true; return ;; esac
    done
}

page_name() {
    case $1 in
        'Welcome to the '*) echo welcome ;;
        'License Agreement') echo licence ;;
        'Destination Location') echo destination ;;
        'Start Installation') echo ready ;;
        'Completing setup wizard') echo finished ;;
        *) echo "" ;;
    esac
}

# act <page>: the default answer of a page; the installation runs behind Install.
act() {
    local page=$1
    case $page in
        welcome | licence) drive wait '#32770' "$TITLE" 0 \; click 16 ;;
        destination)
            if [ -n "${QV_RUN_DIR:-}" ]; then
                drive wait '#32770' "$TITLE" 0 \; settext 21 "$QV_RUN_DIR" || fail "could not type the folder"
            fi
            drive wait '#32770' "$TITLE" 0 \; expect enabled 16 1 2000 ||
                fail "setup does not accept the folder '$(folder_text)': Next stays disabled"
            FOLDER=$(folder_text)
            drive wait '#32770' "$TITLE" 0 \; click 16 ;;
        ready) drive wait '#32770' "$TITLE" 0 \; pclick 16 ;;
        finished) drive wait '#32770' "$TITLE" 0 \; pclick 15 ;;
    esac || fail "could not press the button of the $page page: $(qv_failure "driver$n")"
}
# seen_page <page>: the page goes into the report, and its screenshot into --screenshots.
seen_page() {
    if [ -n "${QV_RUN_SHOTS:-}" ] && drive wait '#32770' "$TITLE" 0 \; rect; then
        qv_shot "$(printf '%02d' "$(wc -l <"$R/report/pages")")-$1" "$(jq -r 'select(.cmd == "rect") | .rect' "$QV_LOG/driver$n.out")" >/dev/null ||
            fail "could not take the screenshot of the $1 page"
    fi
    printf '%s\n' "$1" >>"$R/report/pages"
}
folder_text() {
    drive wait '#32770' "$TITLE" 0 \; list >/dev/null &&
        last | jq -r 'select(.cmd == "list") | [.children[] | select(.id == 21)][0].text'
}

step "starting $SETUP"
STAGE="wizard"
qv_start setup "$SETUP"
SETUP_PID=$QV_PID
seen=""        # pages already answered
since=$(date +%s)
limit=$FIRST_PAGE_S
while kill -0 "$SETUP_PID" 2>/dev/null; do
    if drive msgbox 0; then
        line=$(box_line)
        if [ "$SHOW" = 1 ]; then
            # the user answers; each message once in the report
            [ "$(tail -n 1 "$R/report/messages")" = "$line" ] || printf '%s\n' "$line" >>"$R/report/messages"
            sleep 0.2
            continue
        fi
        printf '%s\n' "$line" >>"$R/report/messages"
        case "$seen:$(last | jq -r 'select(.cmd == "msgbox") | .caption' | head -1)" in
            *finished*:"Installer Information")
                step "restart question: No"
                drive msgbox 0 \; answer No >/dev/null || fail "could not answer the restart question"
                continue ;;
        esac
        answer_safely
        if [ -z "$seen" ]; then fail "setup showed a message instead of the wizard: $line"; fi
        fail "setup showed a message after the ${seen##* } page: $line"
    fi
    if drive wait '#32770' "$TITLE" 0 \; list; then
        title=$(last | jq -r 'select(.cmd == "list") | [.children[] | select(.id == 2)][0].text // empty')
        page=$(page_name "$title")
        if [ -n "$page" ] && ! last | jq -e 'select(.cmd == "list") | any(.children[]; .id == 21)' >/dev/null; then
            page=""
        fi
        # on the screen, the folder is what the path box holds when the user leaves the page
        [ "$SHOW" = 1 ] && [ "$page" = destination ] &&
            FOLDER=$(last | jq -r 'select(.cmd == "list") | [.children[] | select(.id == 21)][0].text')
        if [ -n "$page" ] && [[ " $seen " != *" $page "* ]]; then
            step "page: $title"
            seen_page "$page"
            [ "$SHOW" = 1 ] || act "$page"
            seen="$seen $page"
            since=$(date +%s)
            limit=$PAGE_S
            continue
        fi
    fi
    if [ "$SHOW" = 0 ] && (($(date +%s) - since > limit)); then
        [ -z "${QV_RUN_SHOTS:-}" ] || qv_shot stuck >/dev/null  # what the screen showed
        if [ -z "$seen" ]; then fail "no wizard page came within $limit s"; fi
        fail "the wizard stayed after the ${seen##* } page for $limit s"
    fi
    sleep 0.2
done
rc=0
qv_wait "$SETUP_PID" 10 || rc=$?
# (A user who clicks fast leaves pages before the run has seen them: on the screen, what
# was installed decides, below.)
[ "$SHOW" = 1 ] || [[ " $seen " == *" finished "* ]] || fail "setup ended (exit code $rc) before the Finished page${seen:+, after the ${seen##* } page}"
[ "$rc" = 0 ] || fail "setup ended with exit code $rc"
step "installed into $FOLDER"

# ---- what it installed ----------------------------------------------------------------------

STAGE="report"
qv_snapshot "$R/installed.txt"
LC_ALL=C comm -13 "$R/before.txt" "$R/installed.txt" >"$R/report/added"
# Windows paths of the drive_c lines: C:\ and backslashes.
winpath() { sed 's|/|\\|g; s|^|C:\\|'; }
awk -F'\t' '$1 == "file" { print $2 "\t" $3 }' "$R/report/added" | awk -F'\t' '{ gsub("/", "\\", $1); print "C:\\" $1 "\t" $2 }' >"$R/report/files"
awk -F'\t' '$1 == "dir" { print $2 }' "$R/report/added" | winpath >"$R/report/folders"
awk -F'\t' '$1 == "value" { print $2 "\t" $3 "\t" $4 "\t" $5 "\t" $6 }' "$R/report/added" >"$R/report/values"
awk -F'\t' '$1 == "key" { print $2 "\t" $3 }' "$R/report/added" >"$R/report/keys"
: >"$R/report/shortcuts"
mapfile -t links < <(awk -F'\t' 'tolower($1) ~ /\.lnk$/ { print $1 }' "$R/report/files")
if ((${#links[@]})); then
    qv_run lnkread "$QV_LNKREAD_EXE" "${links[@]}" || fail "could not read the shortcuts: $(cat "$QV_LOG/lnkread.out")"
    awk '$1 == "link" { sub(/^link /, ""); l = $0 } $1 == "path" { sub(/^path ?/, ""); print l "\t" $0 }' \
        "$QV_LOG/lnkread.out" >"$R/report/shortcuts"
fi
UNINSTALL_KEY='Software\Microsoft\Windows\CurrentVersion\Uninstall\'
awk -F'\t' -v k="$UNINSTALL_KEY" '$1 == "HKLM" && index($2, k) == 1' "$R/report/values" >"$R/report/uninstall"
[ -s "$R/report/added" ] || fail "setup ended (exit code 0) and installed nothing"
[ -n "$FOLDER" ] || FOLDER=$(awk -F'\t' '$3 == "InstallLocation" { print $5; exit }' "$R/report/uninstall")
UNINSTALL_CMD=$(awk -F'\t' '$3 == "UninstallString" { print $5; exit }' "$R/report/uninstall")
UNINSTALLER=${UNINSTALL_CMD#\"}
UNINSTALLER=${UNINSTALLER%\"}

# The uninstaller's log, as quorvel log reads it: the files and shortcuts it will delete,
# and those of them that the installation did not make (a shortcut into a folder that this
# system does not have).
: >"$R/report/logged"
: >"$R/report/not_installed"
if [ -n "$UNINSTALLER" ] &&
    "$QV_RUN_TOOL" log --json "$(qv_cpath "$UNINSTALLER")" >"$R/report/log.json" 2>"$QV_LOG/log.err"; then
    jq -r '.install_dir as $d | (.files[] | $d + "\\" + .path), .links[]' "$R/report/log.json" >"$R/report/logged"
    while IFS= read -r w; do
        [ -e "$(qv_cpath "$w")" ] || printf '%s\n' "$w" >>"$R/report/not_installed"
    done <"$R/report/logged"
else
    LOG_PROBLEM="its log cannot be read: $(cat "$QV_LOG/log.err" 2>/dev/null)"
fi

# ---- the uninstallation ---------------------------------------------------------------------

if [ "${QV_RUN_UNINSTALL:-1}" = 1 ]; then
    STAGE="uninstall"
    [ -n "$UNINSTALL_CMD" ] || fail "the installation registered no UninstallString under HKLM\\$UNINSTALL_KEY"
    cmd=${UNINSTALL_CMD#\"}
    cmd=${cmd%\"}
    step "uninstalling: $UNINSTALL_CMD"
    qv_start uninstall "$cmd"
    UN_PID=$QV_PID
    drive msgbox $((PAGE_S * 1000)) || fail "the uninstaller showed no question: $(qv_failure "driver$n")"
    line=$(box_line)
    printf '%s\n' "$line" >>"$R/report/messages"
    case $(last | jq -r 'select(.cmd == "msgbox") | .buttons' | head -1) in
        Yes,No) drive msgbox 0 \; answer Yes >/dev/null || fail "could not answer the uninstaller's question" ;;
        *) answer_safely; fail "the uninstaller showed a message instead of its question: $line" ;;
    esac
    drive msgbox $((PAGE_S * 1000)) || fail "the uninstaller did not say it was done: $(qv_failure "driver$n")"
    line=$(box_line)
    printf '%s\n' "$line" >>"$R/report/messages"
    case $line in
        'Uninstall Complete: '*) drive msgbox 0 \; answer OK \; exitcode-wait . $((PAGE_S * 1000)) >/dev/null ||
            fail "the uninstaller did not end after its last message" ;;
        *) answer_safely; fail "the uninstaller showed: $line" ;;
    esac
    code=$(jq -r 'select(.cmd == "exitcode-wait") | .code' "$QV_LOG/driver$n.out")
    [ "$code" = 0 ] || fail "the uninstaller ended with exit code $code"
    rc=0
    qv_wait "$UN_PID" 60 || rc=$?
    [ "$rc" = 0 ] || fail "the uninstall command ended with exit code $rc"
    qv_snapshot "$R/after.txt"
    # What the installation added and is gone again, what of it stayed, and what the
    # uninstallation added: its temporary copy, deleted at the next restart. (Key lines alone
    # say nothing: the registry files name a key without values only while it has no
    # subkeys, so an emptied parent key shows up anew.)
    LC_ALL=C comm -23 "$R/report/added" "$R/after.txt" >"$R/report/removed"
    LC_ALL=C comm -12 "$R/report/added" "$R/after.txt" >"$R/report/stayed"
    LC_ALL=C comm -13 "$R/before.txt" "$R/after.txt" | grep -v '^key'$'\t' >"$R/report/later" || true
    uninstalled=1
    : >"$R/report/logged_stayed"
    while IFS= read -r w; do
        [ ! -e "$(qv_cpath "$w")" ] || printf '%s\n' "$w" >>"$R/report/logged_stayed"
    done <"$R/report/logged"
    [ -s "$R/report/logged_stayed" ] &&
        fail "$(wc -l <"$R/report/logged_stayed") files or shortcuts that the uninstaller's log lists stayed"
    stayed=$(wc -l <"$R/report/stayed")
    [ "$stayed" = 0 ] || fail "$stayed of $(wc -l <"$R/report/added") things the installation added stayed after the uninstallation"
fi
STAGE="done"
exit 0
