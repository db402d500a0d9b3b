# shellcheck shell=bash
# Prefixes: the recipe that builds one, the template that tests copy, copies and overlays of
# it, the persistent server of a prefix, and Windows paths as Linux paths. Part of harness.sh.

# What the template is built for; a different key rebuilds it.
QV_TEMPLATE_KEY="quorvel-template 2; C.UTF-8; $(wine --version 2>/dev/null); win32; desktop 1024x768"

# qv_prefix_build <dir> <home> <tmp> <log>: a new 32-bit prefix at <dir> (which must not
# exist) whose programs see <home> as HOME and <tmp> as TMPDIR, with nothing linked into
# <home>, the fonts, no menu builder or debugger, and a virtual desktop. Returns 1 with the
# reason at the end of <log>.
qv_prefix_build() {
    local new=$1 home=$2 tmp=$3 log=$4
    mkdir -p "$home" "$tmp"
    # Without a display wineboot still builds the whole prefix, so building does not wait
    # for an X server. A lock descriptor 8 (the template's) must not live on in the server.
    if ! (
        export WINEPREFIX=$new HOME=$home TMPDIR=$tmp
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
    if find "$new/drive_c" -type l -lname "$home*" | grep -q .; then
        echo "links into HOME left in the prefix:" >>"$log"
        find "$new/drive_c" -type l -lname "$home*" >>"$log"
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
    # existing keys at the next start. The overrides are a second net for programs started
    # with their own WINEDLLOVERRIDES. The virtual desktop gives frames and title bars without
    # a window manager and removes a 2 s stall each time a top-level window is hidden.
    printf '%s\n' '' \
        '[Software\\Wine\\DllOverrides]' '"winemenubuilder.exe"=""' '"winedbg.exe"=""' '' \
        '[Software\\Wine\\Explorer]' '"Desktop"="Default"' '' \
        '[Software\\Wine\\Explorer\\Desktops]' "\"Default\"=\"${QV_SCREEN%x*}\"" >>"$new/user.reg"

    # One boot to check that the values took and to let the server rewrite the files, so
    # that copies start from a normalised registry.
    local out
    out=$(
        export WINEPREFIX=$new HOME=$home TMPDIR=$tmp
        unset DISPLAY
        wine reg query 'HKCU\Software\Wine\Explorer\Desktops' /v Default </dev/null 2>>"$log" 8>&-
        wineserver -w </dev/null >>"$log" 2>&1 8>&-
    )
    printf '%s\n' "$out" >>"$log"
    case $out in
        *"Default    REG_SZ    ${QV_SCREEN%x*}"*) ;;
        *) echo "the virtual desktop setting did not take" >>"$log"; return 1 ;;
    esac
}

# qv_template: builds $QV_WINE_ROOT/template unless a complete one for the same key exists.
# Safe when several tests call it at once: the first builds it under the lock, the others
# wait and reuse it.
qv_template() {
    QV_TEMPLATE=$QV_WINE_ROOT/template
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
    : >"$log"
    qv_prefix_build "$new" "$QV_WINE_ROOT/home" "$QV_WINE_ROOT/tmp" "$log" || return 1
    mv "$new" "$QV_TEMPLATE"
    printf '%s\n' "$QV_TEMPLATE_KEY" >"$QV_WINE_ROOT/template.stamp"
    echo "template built in $(qv_since "$t0") s" >>"$log"
    qv_log "template: built in $(qv_since "$t0") s ($QV_TEMPLATE)"
}

# qv_prefix_from_template <dir>: <dir>/pfx as an overlay on the template (or a copy where
# overlays cannot be mounted), with <dir>/home and <dir>/tmp beside it, exported as
# WINEPREFIX, HOME and TMPDIR. QV_PREFIX_KIND says which it is.
qv_prefix_from_template() {
    local dir=$1
    mkdir -p "$dir/home" "$dir/tmp" "$dir/pfx"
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

# qv_server_start: the persistent server of the current prefix (WINEPREFIX, HOME, TMPDIR
# set). Without -p it would quit one second after each last process and the next program
# would pay for a cold start. The first process boots the session (services, explorer with
# the virtual desktop) so the program under test starts warm.
qv_server_start() {
    wineserver -p </dev/null >>"$QV_LOG/wineserver.log" 2>&1 9>&-
    wine cmd /c exit </dev/null >>"$QV_LOG/warmup.out" 2>&1 9>&- ||
        qv_die "wine does not start in $WINEPREFIX (see $QV_LOG/warmup.out)"
}

# Stops the wineserver of the current prefix (and with it every process of that prefix).
# Wine writes the registry files on the way out. Safe to call when it is not running.
qv_server_stop() {
    [ -n "${WINEPREFIX:-}" ] || return 0
    wineserver -k </dev/null >>"$QV_LOG/wineserver.log" 2>&1 9>&- || true
}

# Stops the wineservers of the prefixes below a folder that aborted or failed runs left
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

# Unmounts every overlay below a folder (left over from an aborted run).
qv__umount_under() {
    local m
    [ -d "$1" ] || return 0
    QV_UNDER=$1/ awk '$3 == "overlay" && index($2, ENVIRON["QV_UNDER"]) == 1 { print $2 }' /proc/mounts | sort -r |
        while read -r m; do umount "$m" 2>/dev/null || umount -l "$m"; done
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
