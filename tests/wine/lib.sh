# shellcheck shell=bash
# Shared helpers of the Wine tests. Source it from bash:  . "$(dirname "$0")/lib.sh"
#
# Layout under the run root $QV_WINE_ROOT (default build/wine):
#   template/            the prefix every test copies, built once (template.stamp says for what)
#   home/ tmp/           HOME and TMPDIR while the template is built
#   xvfb.*               the X server that the wine_setup test started, if any
#   t/<test>/<group>/    one test group: pfx/ (the prefix), home/, tmp/, and for overlays upper/ work/
#   t/<test>/log/        outputs of every program the test ran (<name>.out, <name>.err)
#   t/<test>/shots/      screenshots
#
# A test script (set -eu) does:
#   qv_begin                          # its folder, the X display, the template, the end trap
#   qv_prefix                         # fresh prefix with its own persistent wineserver
#   qv_start app "$QV_UNINSTALL_EXE"  # program in the background, $QV_PID
#   qv_driver box msgbox \; answer OK # drive it; fails the step list at the first failure
#   rc=0; qv_wait "$QV_PID" || rc=$?   # its exit code
#   qv_expect_eq "exit code" 0 "$rc"
# and from Linux: qv_cpath (C:\ paths), qv_reg_key / qv_reg_value / qv_reg_type / qv_reg_list
# (registry files, after stopping the server), qv_shot (screenshots), qv_out / qv_field
# (what a driver step printed). The trap stops the server at the end; the prefix is removed
# when the test passed and kept when it failed (or with QV_KEEP=1).
#
# Nothing here stops a wineserver or an X server that it did not start.

QV_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
QV_SRC=${QV_SRC:-$(cd "$QV_LIB_DIR/../.." && pwd)}
QV_WIN_DIR=${QV_WIN_DIR:-$QV_SRC/build/win}
QV_WINE_ROOT=${QV_WINE_ROOT:-$QV_SRC/build/wine}
QV_SETUP_EXE=${QV_SETUP_EXE:-$QV_WIN_DIR/setup.exe}
QV_UNINSTALL_EXE=${QV_UNINSTALL_EXE:-$QV_WIN_DIR/Uninstall.exe}
QV_DRIVER_EXE=${QV_DRIVER_EXE:-$QV_WIN_DIR/tests/driver.exe}
QV_TEMPLATE=$QV_WINE_ROOT/template

# mscoree= keeps upstream builds from offering Mono (Debian's never does); the menu builder
# would write .desktop files into $HOME, and winedbg would hang a test on a crash.
QV_DLLOVERRIDES="mscoree=;winemenubuilder.exe=d;winedbg.exe=d"
# What the template is built for; a different key rebuilds it.
QV_TEMPLATE_KEY="quorvel-template 2; C.UTF-8; $(wine --version 2>/dev/null); win32; desktop 1024x768"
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

# ---------------------------------------------------------------------------------------------
# Template prefix

# Builds the template unless a complete one for the same key exists. Safe when several tests
# call it at once: the first builds it under the lock, the others wait and reuse it.
qv_template() {
    mkdir -p "$QV_WINE_ROOT"
    [ "$(cat "$QV_WINE_ROOT/template.stamp" 2>/dev/null)" = "$QV_TEMPLATE_KEY" ] && return 0
    (
        flock 8
        [ "$(cat "$QV_WINE_ROOT/template.stamp" 2>/dev/null)" = "$QV_TEMPLATE_KEY" ] && exit 0
        qv__build_template
    ) 8>"$QV_WINE_ROOT/template.lock" || qv_die "could not build the template prefix (see $QV_WINE_ROOT/template.log)"
}

qv__build_template() {
    local new=$QV_WINE_ROOT/template.new log=$QV_WINE_ROOT/template.log t0
    t0=$(qv_now)
    rm -f "$QV_WINE_ROOT/template.stamp"
    rm -rf "$new" "$QV_TEMPLATE" "${QV_WINE_ROOT:?}/home" "${QV_WINE_ROOT:?}/tmp"
    mkdir -p "$QV_WINE_ROOT/home" "$QV_WINE_ROOT/tmp"
    : >"$log"
    # Without a display wineboot still builds the whole prefix, so the template does not wait
    # for an X server. The lock descriptor must not live on in the wineserver.
    if ! (
        export WINEPREFIX=$new HOME=$QV_WINE_ROOT/home TMPDIR=$QV_WINE_ROOT/tmp
        unset DISPLAY
        wineboot -i && wineserver -w
    ) </dev/null >>"$log" 2>&1 8>&-; then
        echo "wineboot -i failed" >>"$log"
        return 1
    fi

    # wineboot links the user's shell folders to $HOME: shortcuts "on the desktop" would land
    # there and every copy of the prefix would share them. Make them real folders.
    local user_dir link
    for user_dir in "$new"/drive_c/users/*; do
        for link in Desktop Documents Downloads Music Pictures Videos \
                    AppData/Roaming/Microsoft/Windows/Templates; do
            if [ -L "$user_dir/$link" ]; then
                rm "$user_dir/$link"
                mkdir -p "$user_dir/$link"
            fi
        done
    done
    if find "$new/drive_c" -type l -lname "$QV_WINE_ROOT/home*" | grep -q .; then
        echo "links into HOME left in the prefix:" >>"$log"
        find "$new/drive_c" -type l -lname "$QV_WINE_ROOT/home*" >>"$log"
        return 1
    fi

    # Debian's wine does not copy its fonts into the prefix; without Tahoma and Marlett the
    # dialogs get other metrics and the caption buttons show letters.
    if ! ls /usr/share/wine/fonts/*.tt? >/dev/null 2>&1; then
        echo "no fonts in /usr/share/wine/fonts (Debian package fonts-wine)" >>"$log"
        return 1
    fi
    cp /usr/share/wine/fonts/* "$new/drive_c/windows/Fonts/"

    # Offline registry edits (no server is running): Wine merges appended sections into the
    # existing keys at the next start. The overrides are a second net for tests that pass
    # their own WINEDLLOVERRIDES. The virtual desktop gives frames and title bars without a
    # window manager and removes a 2 s stall each time a top-level window is hidden.
    printf '%s\n' '' \
        '[Software\\Wine\\DllOverrides]' '"winemenubuilder.exe"=""' '"winedbg.exe"=""' '' \
        '[Software\\Wine\\Explorer]' '"Desktop"="Default"' '' \
        '[Software\\Wine\\Explorer\\Desktops]' "\"Default\"=\"${QV_SCREEN%x*}\"" >>"$new/user.reg"

    # One boot to check that the values took and to let the server rewrite the files, so
    # that copies start from a normalised registry.
    local out
    out=$(
        export WINEPREFIX=$new HOME=$QV_WINE_ROOT/home TMPDIR=$QV_WINE_ROOT/tmp
        unset DISPLAY
        wine reg query 'HKCU\Software\Wine\Explorer\Desktops' /v Default </dev/null 2>>"$log" 8>&-
        wineserver -w </dev/null >>"$log" 2>&1 8>&-
    )
    printf '%s\n' "$out" >>"$log"
    case $out in
        *"Default    REG_SZ    ${QV_SCREEN%x*}"*) ;;
        *) echo "the virtual desktop setting did not take" >>"$log"; return 1 ;;
    esac

    mv "$new" "$QV_TEMPLATE"
    printf '%s\n' "$QV_TEMPLATE_KEY" >"$QV_WINE_ROOT/template.stamp"
    echo "template built in $(qv_since "$t0") s" >>"$log"
    qv_log "template: built in $(qv_since "$t0") s ($QV_TEMPLATE)"
}

# ---------------------------------------------------------------------------------------------
# X display
#
# With DISPLAY set the tests use it and start nothing. Otherwise they use the Xvfb that the
# wine_setup test started for the run: it has several screens, and each test takes one of
# them under a lock, so that parallel tests never draw over each other (screenshots and the
# driver's look at the screen stay exact). A test run by hand without that Xvfb starts a
# private one and stops it at its end.

qv__xvfb_running() {  # pid display-number
    [ -n "$1" ] && [ -r "/proc/$1/cmdline" ] || return 1
    tr '\0' ' ' <"/proc/$1/cmdline" | grep -q '^Xvfb ' || return 1
    [ -S "/tmp/.X11-unix/X$2" ]
}

# Starts Xvfb on the first free display with $1 screens; writes "<pid> <display> <screens>"
# to the file $2.
qv__xvfb_start() {
    local screens=$1 info=$2 i args="" fdfile=$2.fd pid disp=""
    for ((i = 0; i < screens; i++)); do args="$args -screen $i $QV_SCREEN"; done
    rm -f "$fdfile"
    # -displayfd picks a free display number and reports it once the server accepts clients.
    # -noreset: the server would otherwise reset itself whenever its last client leaves.
    # shellcheck disable=SC2086
    Xvfb -displayfd 3 -nolisten tcp -noreset $args 3>"$fdfile" </dev/null >"$info.log" 2>&1 &
    pid=$!
    for ((i = 0; i < 200; i++)); do
        disp=$(cat "$fdfile" 2>/dev/null)
        [ -n "$disp" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    rm -f "$fdfile"
    if [ -z "$disp" ]; then
        kill "$pid" 2>/dev/null
        qv_die "Xvfb did not start (see $info.log)"
    fi
    echo "$pid $disp $screens" >"$info"
}

qv__xvfb_stop() {  # info-file: stops that server if it is still the one we started
    local pid disp rest
    [ -f "$1" ] || return 0
    read -r pid disp rest <"$1"
    if qv__xvfb_running "$pid" "$disp"; then
        kill "$pid"
        for ((i = 0; i < 100; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    fi
    rm -f "$1"
}

# Sets DISPLAY for this test.
qv__display() {
    if [ -n "${DISPLAY:-}" ]; then
        QV_DISPLAY_FROM="the caller's DISPLAY"
        return 0
    fi
    local pid disp screens i
    if [ -f "$QV_WINE_ROOT/xvfb.info" ]; then
        read -r pid disp screens <"$QV_WINE_ROOT/xvfb.info"
        if qv__xvfb_running "$pid" "$disp"; then
            # Take the first free screen; the lock goes with this shell (fd 9) when it exits.
            for ((i = 0; i < screens; i++)); do
                exec 9>"$QV_WINE_ROOT/xvfb.screen$i"
                if flock -n 9; then break; fi
                exec 9>&-
            done
            if ((i == screens)); then
                i=$(($$ % screens))
                exec 9>"$QV_WINE_ROOT/xvfb.screen$i"
                flock 9
            fi
            export DISPLAY=:$disp.$i
            QV_DISPLAY_FROM="screen $i of the run's Xvfb"
            return 0
        fi
    fi
    qv__xvfb_start 1 "$QV_RUN/xvfb.info"
    QV_OWN_XVFB=$QV_RUN/xvfb.info
    read -r pid disp screens <"$QV_OWN_XVFB"
    export DISPLAY=:$disp
    QV_DISPLAY_FROM="a private Xvfb (pid $pid)"
}

# For the wine_setup test: one Xvfb for the whole run, unless DISPLAY is set.
qv_run_xvfb_start() {
    if [ -n "${DISPLAY:-}" ]; then
        qv_log "xvfb: DISPLAY=$DISPLAY is set, starting none"
        return 0
    fi
    local pid disp screens n
    if [ -f "$QV_WINE_ROOT/xvfb.info" ]; then
        read -r pid disp screens <"$QV_WINE_ROOT/xvfb.info"
        if qv__xvfb_running "$pid" "$disp"; then
            qv_log "xvfb: reusing :$disp (pid $pid, $screens screens)"
            return 0
        fi
    fi
    # One screen per test that can run at once; 16 is the X server's limit.
    n=${QV_XVFB_SCREENS:-$(nproc)}
    ((n < 4)) && n=4
    ((n > 16)) && n=16
    qv__xvfb_start "$n" "$QV_WINE_ROOT/xvfb.info"
    read -r pid disp screens <"$QV_WINE_ROOT/xvfb.info"
    qv_log "xvfb: started :$disp (pid $pid, $screens screens of $QV_SCREEN)"
}

qv_run_xvfb_stop() {
    [ -f "$QV_WINE_ROOT/xvfb.info" ] || return 0
    local pid disp rest
    read -r pid disp rest <"$QV_WINE_ROOT/xvfb.info"
    qv__xvfb_stop "$QV_WINE_ROOT/xvfb.info"
    rm -f "$QV_WINE_ROOT"/xvfb.screen*
    qv_log "xvfb: stopped :$disp (pid $pid)"
}

# ---------------------------------------------------------------------------------------------
# Test run, prefixes, servers

# qv_begin [name]: the test's folder t/<name> (name defaults to the script's), the display,
# the template, and the trap that cleans up at the end.
qv_begin() {
    QV_TEST=${1:-$(basename "$0" .sh)}
    QV_RUN=$QV_WINE_ROOT/t/$QV_TEST
    QV_LOG=$QV_RUN/log
    QV_SHOTS=$QV_RUN/shots
    QV_GROUP_DIR=""
    QV_OWN_XVFB=""
    QV_T0=$(qv_now)
    [ -f "$QV_DRIVER_EXE" ] || qv_die "no $QV_DRIVER_EXE: build first (make)"
    qv__stop_servers_under "$QV_RUN"
    qv__umount_under "$QV_RUN"
    rm -rf "$QV_RUN"
    mkdir -p "$QV_LOG" "$QV_SHOTS"
    trap 'qv__end $?' EXIT
    qv_template
    qv__display
    qv_log "test $QV_TEST: display $DISPLAY ($QV_DISPLAY_FROM), logs in $QV_LOG"
}

# Stops the wineservers of the prefixes below a folder that aborted or failed tests left
# running. Each server runs under its group's TMPDIR, which holds its socket: with no socket
# there, no server is up.
qv__stop_servers_under() {
    local pfx group
    [ -d "$1" ] || return 0
    find "$1" -maxdepth 3 -type d -name pfx -prune 2>/dev/null | while read -r pfx; do
        group=${pfx%/pfx}
        if compgen -G "$group/tmp/wine-*" >/dev/null; then
            WINEPREFIX=$pfx TMPDIR=$group/tmp HOME=$group/home wineserver -k </dev/null >/dev/null 2>&1 || true
        fi
    done
}

# Unmounts every overlay below a folder (left over from an aborted test).
qv__umount_under() {
    local m
    [ -d "$1" ] || return 0
    QV_UNDER=$1/ awk '$3 == "overlay" && index($2, ENVIRON["QV_UNDER"]) == 1 { print $2 }' /proc/mounts | sort -r |
        while read -r m; do umount "$m" 2>/dev/null || umount -l "$m"; done
}

# qv_prefix [group]: a fresh prefix from the template in t/<test>/<group> with its own
# HOME, TMPDIR and persistent wineserver, ready for the first program. A second call ends
# the previous group first.
qv_prefix() {
    local group=${1:-main} t0 dir
    t0=$(qv_now)
    [ -n "$QV_GROUP_DIR" ] && qv__group_end 0
    dir=$QV_RUN/$group
    mkdir -p "$dir/home" "$dir/tmp" "$dir/pfx"
    QV_GROUP_DIR=$dir
    export WINEPREFIX=$dir/pfx HOME=$dir/home TMPDIR=$dir/tmp
    if qv__overlay_ok && mkdir -p "$dir/upper" "$dir/work" &&
        mount -t overlay overlay -o "lowerdir=$QV_TEMPLATE,upperdir=$dir/upper,workdir=$dir/work" \
            "$WINEPREFIX" 2>>"$QV_LOG/mount.err"; then
        QV_PREFIX_KIND=overlay
    else
        rm -rf "$dir/upper" "$dir/work"
        cp -a "$QV_TEMPLATE/." "$WINEPREFIX/" || qv_die "could not copy the template"
        QV_PREFIX_KIND=copy
    fi
    # A persistent server: without -p it would quit one second after each last process and
    # the next program would pay for a cold start. The first process boots the session
    # (services, explorer with the virtual desktop) so the program under test starts warm.
    wineserver -p </dev/null >>"$QV_LOG/wineserver.log" 2>&1 9>&-
    wine cmd /c exit </dev/null >>"$QV_LOG/warmup.out" 2>&1 9>&- ||
        qv_die "wine does not start in $WINEPREFIX (see $QV_LOG/warmup.out)"
    qv_log "prefix $group: $QV_PREFIX_KIND of the template, server up, in $(qv_since "$t0") s"
}

# Overlayfs spares the 590 MB copy; it needs root and a kernel that allows it. Tried once per
# run, the answer is kept. QV_OVERLAY=0 forces copies.
qv__overlay_ok() {
    [ "${QV_OVERLAY:-1}" = 0 ] && return 1
    [ -f "$QV_WINE_ROOT/overlay.no" ] && return 1
    [ -f "$QV_WINE_ROOT/overlay.yes" ] && return 0
    # one probe folder per process: tests that start together probe at the same time
    local p=$QV_WINE_ROOT/overlay.probe.$$
    mkdir -p "$p/l" "$p/u" "$p/w" "$p/m"
    if mount -t overlay overlay -o "lowerdir=$p/l,upperdir=$p/u,workdir=$p/w" "$p/m" 2>/dev/null; then
        umount "$p/m"
        touch "$QV_WINE_ROOT/overlay.yes"
        rm -rf "$p"
        return 0
    fi
    touch "$QV_WINE_ROOT/overlay.no"
    rm -rf "$p"
    return 1
}

# Stops the wineserver of the current prefix (and with it every process of that prefix).
# Wine writes the registry files on the way out. Safe to call when it is not running.
qv_server_stop() {
    [ -n "${WINEPREFIX:-}" ] || return 0
    wineserver -k </dev/null >>"$QV_LOG/wineserver.log" 2>&1 9>&- || true
}

# Ends a group: its server, its overlay mount (a mount left behind would make `rm -rf build`
# fail half-way), and its files unless the test failed or QV_KEEP=1 asks to keep them.
qv__group_end() {  # status
    local dir=$QV_GROUP_DIR
    qv_server_stop
    qv__umount_under "$dir"
    if [ "$1" = 0 ] && [ "${QV_KEEP:-0}" = 0 ]; then
        rm -rf "$dir"
    elif [ "$QV_PREFIX_KIND" = overlay ]; then
        qv_log "prefix kept as overlay layers in $dir (upper/ holds the changes); mount it with:"
        qv_log "  mount -t overlay overlay -o lowerdir=$QV_TEMPLATE,upperdir=$dir/upper,workdir=$dir/work $dir/pfx"
    else
        qv_log "prefix kept: $WINEPREFIX"
    fi
    QV_GROUP_DIR=""
}

qv__end() {
    local rc=$1
    trap - EXIT
    # What the screen showed when the test failed.
    if [ "$rc" != 0 ] && [ -n "$QV_GROUP_DIR" ] && [ -n "${DISPLAY:-}" ]; then
        import -display "$DISPLAY" -window root "$QV_SHOTS/failure.png" 2>/dev/null &&
            qv_log "screenshot at failure: $QV_SHOTS/failure.png"
    fi
    [ -n "$QV_GROUP_DIR" ] && qv__group_end "$rc"
    [ -n "$QV_OWN_XVFB" ] && qv__xvfb_stop "$QV_OWN_XVFB"
    if [ "$rc" = 0 ]; then
        qv_log "test $QV_TEST: passed in $(qv_since "$QV_T0") s"
    else
        qv_log "test $QV_TEST: FAILED (exit $rc) after $(qv_since "$QV_T0") s; logs in $QV_LOG"
    fi
    exit "$rc"
}

# ---------------------------------------------------------------------------------------------
# Running programs

# qv_run <name> <exe> [args...]: runs a program under the current prefix and waits for it;
# stdin is /dev/null, output goes to log/<name>.out and .err. Returns its exit code.
qv_run() {
    local name=$1; shift
    wine "$@" </dev/null >"$QV_LOG/$name.out" 2>"$QV_LOG/$name.err" 9>&-
}

# qv_start <name> <exe> [args...]: the same in the background; QV_PID is its process id
# (the wine process is the Windows process, so its exit status is the program's exit code).
qv_start() {
    local name=$1; shift
    wine "$@" </dev/null >"$QV_LOG/$name.out" 2>"$QV_LOG/$name.err" 9>&- &
    # shellcheck disable=SC2034  # for the caller
    QV_PID=$!
}

# qv_wait <pid> [seconds]: waits for a background program and returns its exit code;
# after the timeout (default 60 s) it fails the test rather than hang it.
qv_wait() {
    local pid=$1 secs=${2:-60} i
    for ((i = 0; i < secs * 20; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null
        qv_die "process $pid did not end within $secs s"
    fi
    local rc=0
    wait "$pid" || rc=$?
    return $rc
}

# qv_driver <name> <command>...: runs the GUI driver; its lines go to log/<name>.out and
# to our output. Returns the driver's exit code (1 at the first failing step).
qv_driver() {
    local name=$1 rc=0; shift
    wine "$QV_DRIVER_EXE" "$@" </dev/null >"$QV_LOG/$name.out" 2>"$QV_LOG/$name.err" 9>&- || rc=$?
    sed "s/^/  [$name] /" "$QV_LOG/$name.out"
    return $rc
}

# qv_out <name> <command>: what the first "<command>: ..." line of driver run <name> says.
qv_out() {
    local line
    line=$(grep -m1 "^$2: " "$QV_LOG/$1.out") || qv_die "driver run $1 printed no $2 line"
    printf "%s\n" "${line#"$2: "}"
}

# qv_field <key> <line>: the value of key="..." or key=word in a driver line, with the
# driver's escapes (\\ \" \r \n \t \xNN) undone.
qv_field() {
    printf '%s\n' "$2" | QV_KEY=$1 LC_ALL=C awk '
    function unquote(s,   out, c, d) {
        out = ""
        while (length(s) > 0) {
            c = substr(s, 1, 1)
            if (c == "\"") { REST = substr(s, 2); return out }
            if (c != "\\") { out = out c; s = substr(s, 2); continue }
            d = substr(s, 2, 1)
            if (d == "x") {
                out = out sprintf("%c", index("0123456789abcdef", substr(s, 3, 1)) * 16 + index("0123456789abcdef", substr(s, 4, 1)) - 17)
                s = substr(s, 5)
                continue
            }
            out = out (d == "r" ? "\r" : d == "n" ? "\n" : d == "t" ? "\t" : d)
            s = substr(s, 3)
        }
        REST = ""
        return out
    }
    {
        s = $0
        while (length(s) > 0) {
            c = substr(s, 1, 1)
            if (c == " ") { s = substr(s, 2); continue }
            if (c == "\"") { unquote(substr(s, 2)); s = REST; continue }
            match(s, /^[^ ="]*/)
            w = substr(s, 1, RLENGTH); s = substr(s, RLENGTH + 1)
            if (substr(s, 1, 1) != "=") continue
            s = substr(s, 2)
            if (substr(s, 1, 1) == "\"") { v = unquote(substr(s, 2)); s = REST }
            else { match(s, /^[^ ]*/); v = substr(s, 1, RLENGTH); s = substr(s, RLENGTH + 1) }
            if (w == ENVIRON["QV_KEY"]) { print v; found = 1; exit }
        }
    }
    END { exit found ? 0 : 1 }'
}

# ---------------------------------------------------------------------------------------------
# Checks from Linux

qv_expect_eq() {  # what expected actual
    [ "$2" = "$3" ] || qv_die "$1: expected '$2', got '$3'"
    qv_log "ok: $1 = '$3'"
}

# qv_cpath 'C:\Some\Path': the Linux path of a Windows path in the current prefix. Parts
# that exist are matched without regard to case, as Windows does.
qv_cpath() {
    local win=$1 drive rest path part entry found
    drive=${win:0:1}
    drive=${drive,,}
    [ "${win:1:1}" = ":" ] || qv_die "qv_cpath: not a drive path: $win"
    path=$(readlink -f "$WINEPREFIX/dosdevices/$drive:") || qv_die "qv_cpath: no drive $drive:"
    rest=${win:2}
    rest=${rest//\\//}
    local IFS=/
    for part in $rest; do
        [ -z "$part" ] && continue
        if [ -e "$path/$part" ]; then
            path=$path/$part
            continue
        fi
        found=""
        for entry in "$path"/* "$path"/.*; do
            entry=${entry##*/}
            if [ "${entry,,}" = "${part,,}" ]; then found=$entry; break; fi
        done
        path=$path/${found:-$part}
    done
    printf '%s\n' "$path"
}

# Registry files: HKLM is system.reg, HKCU is user.reg, HKCR is HKLM\Software\Classes.
qv__reg_file_key() {  # hive key -> "file<TAB>key"
    local key=${2#\\}
    case ${1^^} in
        HKLM | HKEY_LOCAL_MACHINE) printf '%s\t%s\n' "$WINEPREFIX/system.reg" "$key" ;;
        HKCU | HKEY_CURRENT_USER) printf '%s\t%s\n' "$WINEPREFIX/user.reg" "$key" ;;
        HKCR | HKEY_CLASSES_ROOT) printf '%s\t%s\n' "$WINEPREFIX/system.reg" "Software\\Classes\\$key" ;;
        *) qv_die "unknown hive $1" ;;
    esac
}

# The reader. mode "key": exit 0 if the key exists. mode "value": prints the data of one
# value (name "@" is the default value) and exit 1 if it is missing. mode "type": its type.
# mode "list": every value of the key as name<TAB>type<TAB>data.
# Data: strings decoded (non-ASCII as UTF-8, a NUL as the two characters \0), REG_DWORD as
# 0x%x, binary types as upper-case hex digits, as `reg query` prints them.
qv__reg_awk='
function hexval(s,   i, n, c) {
    n = 0
    for (i = 1; i <= length(s); i++) { c = index("0123456789abcdef", tolower(substr(s, i, 1))); n = n * 16 + c - 1 }
    return n
}
function utf8(n) {
    if (n < 128) return sprintf("%c", n)
    if (n < 2048) return sprintf("%c%c", 192 + int(n / 64), 128 + n % 64)
    return sprintf("%c%c%c", 224 + int(n / 4096), 128 + int(n / 64) % 64, 128 + n % 64)
}
# Undoes the escapes of the registry files (backslash, quote, C escapes, \x hex of up to four
# digits, octal). Stops at the closing quote when q is set; sets REST to what follows it.
function unescape(s, q,   out, c, d, h, k) {
    out = ""
    while (length(s) > 0) {
        c = substr(s, 1, 1)
        if (q && c == "\"") { REST = substr(s, 2); return out }
        if (c != "\\") { out = out c; s = substr(s, 2); continue }
        d = substr(s, 2, 1); s = substr(s, 3)
        if (d == "x") {
            h = ""
            while (length(h) < 4 && index("0123456789abcdefABCDEF", substr(s, 1, 1)) && length(s) > 0) { h = h substr(s, 1, 1); s = substr(s, 2) }
            out = out utf8(hexval(h))
        } else if (d ~ /[0-7]/) {
            k = d
            while (length(k) < 3 && substr(s, 1, 1) ~ /[0-7]/) { k = k substr(s, 1, 1); s = substr(s, 2) }
            h = 0
            while (length(k) > 0) { h = h * 8 + substr(k, 1, 1); k = substr(k, 2) }
            out = out (h == 0 ? "\\0" : utf8(h))
        } else if (d == "n") out = out "\n"
        else if (d == "r") out = out "\r"
        else if (d == "t") out = out "\t"
        else if (d == "a") out = out "\007"
        else if (d == "b") out = out "\010"
        else if (d == "v") out = out "\013"
        else if (d == "f") out = out "\014"
        else if (d == "e") out = out "\033"
        else out = out d
    }
    REST = ""
    return out
}
function hexdata(s) { gsub(/[ ,\\]/, "", s); return toupper(s) }
function emit(name, data,   type, v, t) {
    if (data ~ /^"/) { type = "REG_SZ"; v = unescape(substr(data, 2), 1) }
    else if (data ~ /^str\(2\):"/) { type = "REG_EXPAND_SZ"; v = unescape(substr(data, 9), 1) }
    else if (data ~ /^str\(7\):"/) { type = "REG_MULTI_SZ"; v = unescape(substr(data, 9), 1); sub(/\\0$/, "", v) }
    else if (data ~ /^str\([0-9a-f]+\):"/) { t = substr(data, 5); sub(/\).*/, "", t); type = "REG_" hexval(t); v = data; sub(/^[^"]*"/, "", v); v = unescape(v, 1) }
    else if (data ~ /^dword:/) { type = "REG_DWORD"; v = sprintf("0x%x", hexval(substr(data, 7))) }
    else if (data ~ /^hex:/) { type = "REG_BINARY"; v = hexdata(substr(data, 5)) }
    else if (data ~ /^hex\(b\):/) { type = "REG_QWORD"; v = hexdata(substr(data, 8)) }
    else if (data ~ /^hex\([0-9a-f]+\):/) { t = substr(data, 5); sub(/\).*/, "", t); type = "REG_" hexval(t); v = data; sub(/^[^:]*:/, "", v); v = hexdata(v) }
    else { type = "?"; v = data }
    if (mode == "list") { printf "%s\t%s\t%s\n", name, type, v; return }
    if (tolower(name) != tolower(want)) return
    if (mode == "type") print type; else print v
    found = 1
    exit 0
}
function flush() { if (pending != "") emit(pname, pending); pending = "" }
BEGIN { key = ENVIRON["QV_REG_KEY"]; want = ENVIRON["QV_REG_NAME"]; wkey = tolower(key); found = 0; inkey = 0; pending = "" }
/^\[/ {
    flush()
    s = substr($0, 2); sub(/\][^\]]*$/, "", s)
    s = tolower(unescape(s, 0))
    if (mode == "key" && (s == wkey || index(s, wkey "\\") == 1)) { found = 1; exit 0 }
    inkey = (s == wkey)
    next
}
!inkey { next }
pending != "" { if (pending ~ /\\$/) { pending = substr(pending, 1, length(pending) - 1) $0; next } flush() }
/^#/ { next }
/^@=/ { pname = "@"; pending = substr($0, 3); if (pending !~ /\\$/) flush(); next }
/^"/ {
    n = unescape(substr($0, 2), 1)
    r = REST
    if (substr(r, 1, 1) != "=") next
    pname = n; pending = substr(r, 2)
    if (pending !~ /\\$/) flush()
    next
}
END { if (!found) flush(); if (mode != "list") exit found ? 0 : 1 }
'

qv__reg() {  # mode hive key [name]
    local fk file key
    qv_server_stop
    fk=$(qv__reg_file_key "$2" "$3")
    file=${fk%%$'\t'*}
    key=${fk#*$'\t'}
    [ -f "$file" ] || qv_die "no registry file $file"
    # Through the environment: awk -v would take the backslashes of the key for escapes.
    QV_REG_KEY=$key QV_REG_NAME=${4:-} LC_ALL=C awk -v mode="$1" "$qv__reg_awk" "$file"
}

# qv_reg_key HIVE 'Key\Path'            exit 0 if the key exists
# qv_reg_value HIVE 'Key\Path' Name     prints the data; exit 1 if missing ("@" = default value)
# qv_reg_type HIVE 'Key\Path' Name      prints REG_SZ, REG_DWORD, ...
# qv_reg_list HIVE 'Key\Path'           name<TAB>type<TAB>data per value
# They stop the prefix's server first, so that the files on disk are current. Never use
# `wine reg` for checks after a test: a new server session first runs pending renames and
# RunOnce entries and wipes the evidence.
qv_reg_key() { qv__reg key "$1" "$2"; }
qv_reg_value() { qv__reg value "$1" "$2" "$3"; }
qv_reg_type() { qv__reg type "$1" "$2" "$3"; }
qv_reg_list() { qv__reg list "$1" "$2"; }

# qv_shot <name> [WxH+X+Y]: a screenshot of this test's screen (or a part of it, e.g. what
# the driver's "rect" printed) into shots/<name>.png.
qv_shot() {
    local out=$QV_SHOTS/$1.png
    if [ -n "${2:-}" ]; then
        import -display "$DISPLAY" -window root -crop "$2" +repage "$out"
    else
        import -display "$DISPLAY" -window root "$out"
    fi || qv_die "screenshot $1 failed"
    qv_log "screenshot: $out"
}
