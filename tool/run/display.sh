# shellcheck shell=bash
# X displays: Xvfb servers, the screens of a shared one, screenshots. Part of harness.sh.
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
        disp=$(cat "$fdfile" 2>/dev/null) || disp=""  # the file comes with the server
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

# qv_display <folder>: sets DISPLAY for this test; a private server keeps its info in
# <folder>/xvfb.info, and qv_display_end stops it.
qv_display() {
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
    qv__xvfb_start 1 "$1/xvfb.info"
    QV_OWN_XVFB=$1/xvfb.info
    read -r pid disp screens <"$QV_OWN_XVFB"
    export DISPLAY=:$disp
    QV_DISPLAY_FROM="a private Xvfb (pid $pid)"
}

qv_display_end() {
    [ -n "${QV_OWN_XVFB:-}" ] && qv__xvfb_stop "$QV_OWN_XVFB"
    QV_OWN_XVFB=""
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

