#!/bin/bash
# The splash screen and the banner: the splash window centred 10 pixels above the middle of
# the 1024 x 768 screen at the bitmap's size, its timer, painting (core, bottom-up and
# top-down bitmaps the right way up), the 150 ms pause after it; a second setup started
# during the splash ends at once, one started during the wizard runs; the banner's x offset
# for each alignment as the wizard paints it.
set -eu
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/startup_lib.bash"

qv_begin
st_need_tools
qv_prefix

# pixel <png> <x> <y>: the colour there as RRGGBB.
pixel() {
    convert "$1" -format '%[hex:p{'"$2,$3"'}]' info: 2>>"$QV_LOG/convert.err" | cut -c1-6
}
expect_pixel() {  # what png x y RRGGBB
    qv_expect_eq "$1 at $3,$4" "$5" "$(pixel "$2" "$3" "$4")"
}
# shot_painted <name> <WxH+X+Y> <x> <y> <RRGGBB>: a screenshot once the window shows that
# colour at x,y: a window may be visible a moment before it is painted, the more so while
# other tests load the machine. Gives up after about 2 s.
shot_painted() {
    local i
    for ((i = 0; i < 40; i++)); do
        import -display "$DISPLAY" -window root -crop "$2" +repage "$QV_SHOTS/$1.png" 2>>"$QV_LOG/import.err" ||
            qv_die "screenshot $1 failed"
        [ "$(pixel "$QV_SHOTS/$1.png" "$3" "$4")" = "$5" ] && break
        sleep 0.05
    done
    qv_log "screenshot: $QV_SHOTS/$1.png"
}
relay() {  # the calls that a run traces: RelayInclude for the next processes
    wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /d "$1" /f </dev/null >>"$QV_LOG/reg.out" 2>&1 9>&- ||
        qv_die "reg add failed"
}

# ---- the splash, and a second setup during it ----------------------------------------------
# Display-time byte 4: five seconds. The first half of the rows as stored is red: the
# bottom of this bottom-up bitmap.
first=$(st_pkg first splash=4:200x100,color=3366CC,first=CC0000)
second=$(st_pkg second "title=Second Setup")
relay 'user32.RegisterClassExA;user32.CreateWindowExA;user32.SetTimer;user32.KillTimer;user32.DestroyWindow;user32.PostQuitMessage;KERNEL32.Sleep;KERNELBASE.Sleep'
WINEDEBUG=-all,+relay qv_start first "$first"
first_pid=$QV_PID
qv_driver splash wait QVsetup '*' 20000 \; winrect || qv_die "no splash window"
qv_expect_eq "splash window" "x=412 y=324 w=200 h=100 client=200x100" "$(st_winrect splash)"
qv_start second "$second"
st_exit second-during-splash
qv_driver still wait QVsetup '*' 0 >/dev/null || qv_die "the splash was gone before the second setup had ended"
qv_log "ok: a second setup during the splash ended at once with exit code 0, showing nothing"
shot_painted splash 200x100+412+324 100 20 3366CC
expect_pixel "splash: top" "$QV_SHOTS/splash.png" 100 20 3366CC
expect_pixel "splash: bottom" "$QV_SHOTS/splash.png" 100 80 CC0000
# After the splash, the wizard; a second setup now runs normally.
qv_driver wizard wait QVsetup '*' 0 \; waitgone 20000 \; wait '#32770' "$ST_TITLE" 20000 >/dev/null || qv_die "no wizard after the splash"
qv_start second-during-wizard "$second"
qv_driver second-wizard wait '#32770' 'Second Setup' \; close \; msgbox \; expect default . Yes 0 \; answer Yes \
    \; exitcode-wait . 20000 >/dev/null ||
    qv_die "a second setup during the first one's wizard did not run"
st_exit second-during-wizard
qv_log "ok: a second setup during the first one's wizard runs its own wizard"
qv_driver close-first wait '#32770' "$ST_TITLE" \; close \; msgbox \; expect default . Yes 0 \; answer Yes \
    \; exitcode-wait . 20000 >/dev/null ||
    qv_die "could not close the first wizard"
QV_PID=$first_pid
st_exit first
trace=$QV_LOG/first.err
# The class, the invisible owner and the topmost popup at the centre, owned by it.
grep -q 'RegisterClassExA(' "$trace" || qv_die "no window class registered"
grep -Eq 'CreateWindowExA\(00000000,[0-9a-f]+ "QVsetup",00000000,80000000,00000000,00000000,00000000,00000000,00000000,00000000' "$trace" ||
    qv_die "no invisible splash owner window (see $trace)"
grep -Eq 'CreateWindowExA\(00000008,[0-9a-f]+ "QVsetup",00000000,90000000,0000019c,00000144,000000c8,00000064,[0-9a-f]*[1-9a-f][0-9a-f]*,00000000' "$trace" ||
    qv_die "no topmost splash window at 412,324, 200 x 100, owned by the owner window (see $trace)"
grep -Eq 'SetTimer\([0-9a-f]+,00000001,00001388,00000000\)' "$trace" || qv_die "no timer 1 of 5000 ms (see $trace)"
grep -Eq 'KillTimer\([0-9a-f]+,00000001\)' "$trace" || qv_die "timer 1 was not killed (see $trace)"
grep -Eq 'Sleep\(00000096\)' "$trace" || qv_die "no 150 ms pause after the splash (see $trace)"
grep -q 'PostQuitMessage(00000000)' "$trace" || qv_die "no quit message (see $trace)"
qv_log "ok: owner window, splash window, timer of (4 + 1) s, KillTimer, Sleep(150), PostQuitMessage(0)"
relay 'user32.SetTimer'

# ---- bitmaps the right way up ---------------------------------------------------------------------
# The red first half of the rows is the top of a top-down bitmap. A core bitmap of 8 bits in
# one colour. Display-time byte 2: three seconds.
check_splash() {  # name bmp top-colour bottom-colour
    local exe
    exe=$(st_pkg "$1" "splash=2:$2")
    WINEDEBUG=-all,+relay qv_start "$1" "$exe"
    qv_driver "$1.splash" wait QVsetup '*' 20000 \; winrect >/dev/null || qv_die "$1: no splash window"
    qv_expect_eq "$1: splash window" "x=432 y=334 w=160 h=80 client=160x80" "$(st_winrect "$1.splash")"
    shot_painted "$1" 160x80+432+334 80 10 "$3"
    expect_pixel "$1: top" "$QV_SHOTS/$1.png" 80 10 "$3"
    expect_pixel "$1: bottom" "$QV_SHOTS/$1.png" 80 70 "$4"
    qv_driver "$1.wizard" wait '#32770' "$ST_TITLE" 20000 \; close \; msgbox \; expect default . Yes 0 \; answer Yes \
        \; exitcode-wait . 20000 >/dev/null ||
        qv_die "$1: no wizard after the splash"
    st_exit "$1"
    grep -Eq 'SetTimer\([0-9a-f]+,00000001,00000bb8,00000000\)' "$QV_LOG/$1.err" || qv_die "$1: no timer of 3000 ms"
}
check_splash top-down 160x80,topdown,color=3366CC,first=CC0000 CC0000 3366CC
check_splash core 160x80,core,bpp=8,color=22AA44 22AA44 22AA44
wine reg delete 'HKCU\Software\Wine\Debug' /v RelayInclude /f </dev/null >>"$QV_LOG/reg.out" 2>&1 9>&- || true

# ---- the splash comes before the requirement checks ----------------------------------------
# A package for no system at all still shows its splash (three seconds: room for the driver to
# start on a busy machine), then says so.
exe=$(st_pkg splash-unsupported splash=2:160x80,color=3366CC all=0)
qv_start splash-unsupported "$exe"
# One driver run for both, so that the splash cannot end between two of them.
qv_driver splash-unsupported.box wait QVsetup '*' 20000 \; waitgone 20000 \
    \; msgbox 20000 \; expect text . ERROR 0 \; expect text 0xffff "$ST_UNSUPPORTED" 0 \
    \; expect buttons . OK 0 \; expect icon . error 0 \; expect default . OK 0 \; answer OK \; exitcode-wait . 20000 >/dev/null ||
    qv_die "splash-unsupported: not the splash and then the system message"
st_exit splash-unsupported
qv_log "ok: the splash shows before a failing system check, and its message follows"

# ---- the banner's x offset -----------------------------------------------------------------------
# A 301-pixel banner: left edge 0, centred at 96, right at 191; other values at the left.
for c in "0 0" "1 96" "2 191" "3 0"; do
    read -r align x <<<"$c"
    exe=$(st_pkg "banner-$align" "banner=$align:301x60,color=CC3366")
    qv_start "banner-$align" "$exe"
    qv_driver "banner-$align.wizard" wait '#32770' "$ST_TITLE" \; list \; rect 2 >/dev/null ||
        qv_die "banner-$align: no wizard"
    # The client origin on the screen: the title's screen position less its client position.
    read -r cx cy <<<"$(qv_out "banner-$align.wizard" list | jq -r '[.children[] | select(.id == 2)][0].rect' |
        sed 's/^[0-9]*x[0-9]*+\([0-9]*\)+\([0-9]*\)$/\1 \2/')"
    screen=$(qv_out "banner-$align.wizard" rect rect)
    sx=${screen#*+}; sy=${sx#*+}; sx=${sx%%+*}
    ox=$((sx - cx)); oy=$((sy - cy))
    shot_painted "banner-$align" "492x60+$ox+$oy" "$x" 55 CC3366
    expect_pixel "banner-$align: first column" "$QV_SHOTS/banner-$align.png" "$x" 55 CC3366
    expect_pixel "banner-$align: last column" "$QV_SHOTS/banner-$align.png" $((x + 300)) 55 CC3366
    [ "$x" = 0 ] || expect_pixel "banner-$align: left of it" "$QV_SHOTS/banner-$align.png" $((x - 1)) 55 FFFFFF
    [ $((x + 301)) -ge 492 ] || expect_pixel "banner-$align: right of it" "$QV_SHOTS/banner-$align.png" $((x + 301)) 55 FFFFFF
    qv_driver "banner-$align.close" wait '#32770' "$ST_TITLE" \; close \; msgbox \; expect default . Yes 0 \; answer Yes \
        \; exitcode-wait . 20000 >/dev/null ||
        qv_die "banner-$align: could not close the wizard"
    st_exit "banner-$align"
done
