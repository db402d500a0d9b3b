# Helpers of the wizard's Wine tests (wizard_*.sh), sourced after nothing else: it sources
# lib.sh itself. Not a test of its own (the tests are the *.sh files).
#
#   wz_init                         tool, package and screenshot folders
#   wz_package <name> <product> <title> <folder> <licence text> <banner|""> <welcome> <finish> <restart>
#                                   (empty texts are left out; "banner" packs $WZ_PKG/banner.bmp)
#   wz_restart_flag <setup.exe> <byte>   rewrites the restart flag of a built package
#   wz_use <name> <product> <title> <welcome> <licence> <finish> <folder>
#                                   what the page checks expect of the running package
#   wz_check <run name> <page>      every control of the page against the page table
#   wz_drive <run name> <steps...>  driver steps on the wizard window
#   wz_no_msgbox <run name>         fails if a message box shows up
#   wz_shot <page> <kind>           screenshot of the wizard into <build>/screenshots/
#   wz_banner_check <page> <r,g,b|""> <width>   pixels of the banner area on the screen

. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# The "Exit Setup" question and the restart question that follows a restart flag of 1.
EXIT_TEXT=$'Setup is not complete.\r\nYou may run the setup program at later time to complete the operations.\r\nAre you sure want to quit the setup?'
RESTART_TEXT=$'This system must be restarted to complete the installation.\r\nPress the OK button to restart this computer or No to return to Windows without restarting.'

# ---- the page table -----------------------------------------------------------------
# One row per control: id | visible | enabled | text. "~" leaves the text unchecked (a
# hidden control keeps whatever an earlier page gave it); %s is the product name; @... are
# the package's texts and the folder that the path box must hold.
ACCEPT="If you accept all the terms of the agreement, click 'I Agree' to continue. You must accept the agreement to install %s."
FOLDER=$'Setup will install %s in the following folder.\r\nTo install in a different folder, click \'Browse\' and select another folder.'
# Rows that read the same on every page: the brand label and the texts that only the
# template gives.
COMMON=(
    "1|1|0|Quorvel"
    "6|~|1|Press Page Down to see the rest of the agreement."
    "7|~|1|$ACCEPT"
    "8|~|1|$FOLDER"
    "17|~|1|< Back"
    "18|~|1|Destination Folder"
    "19|~|1|Browse..."
)
PAGE_welcome=(
    "2|1|1|Welcome to the %s Setup program"
    "3|1|1|This program will install %s on your computer."
    "4|1|1|@welcome"
    "5|1|1|To continue installation, click 'Next'. To exit without installing, click 'Cancel'."
    "6|0|1|~" "7|0|1|~" "8|0|1|~"
    "15|1|1|Cancel"
    "16|1|1|Next >"
    "17|0|1|~" "18|0|1|~" "19|0|1|~" "20|0|1|~" "21|0|1|~"
)
PAGE_licence=(
    "2|1|1|License Agreement"
    "3|1|1|Please review the licence terms before installing %s."
    "4|0|1|~" "5|0|1|~"
    "6|1|1|~" "7|1|1|~" "8|0|1|~"
    "15|1|1|Cancel"
    "16|1|1|I Agree"
    "17|1|1|~" "18|0|1|~" "19|0|1|~"
    "20|1|1|@licence"
    "21|0|1|~"
)
PAGE_destination=(
    "2|1|1|Destination Location"
    "3|1|1|Choose the folder in which to install %s."
    "4|0|1|~"
    "5|1|1|Click 'Next' to continue..."
    "6|0|1|~" "7|0|1|~" "8|1|1|~"
    "15|1|1|Cancel"
    "16|1|@next|Next >"
    "17|1|1|~" "18|1|1|~" "19|1|1|~" "20|0|1|~"
    "21|1|1|@path"
)
PAGE_ready=(
    "2|1|1|Start Installation"
    "3|1|1|You are now ready to install %s."
    "4|1|1|Click 'Install' to begin the installation."
    "5|1|1|Click 'Back' to reenter the installation information or 'Cancel' to exit the wizard"
    "6|0|1|~" "7|0|1|~" "8|0|1|~"
    "15|1|1|Cancel"
    "16|1|1|Install"
    "17|1|1|~" "18|0|1|~" "19|0|1|~" "20|0|1|~" "21|0|1|~"
)
PAGE_finished=(
    "2|1|1|Completing setup wizard"
    "3|1|1|%s has been successfully installed on your computer."
    "4|1|1|@finish"
    "5|1|1|Click 'Finish' to exit this installation."
    "6|0|1|~" "7|0|1|~" "8|0|1|~"
    "15|1|1|Finish"
    "16|0|1|~" "17|0|1|~" "18|0|1|~" "19|0|1|~" "20|0|1|~" "21|0|1|~"
)

wz_init() {
    QV_BUILD=$(cd "$QV_WINE_ROOT/.." && pwd)
    QV_QUORVEL=${QV_QUORVEL:-$QV_BUILD/quorvel}
    [ -x "$QV_QUORVEL" ] || qv_die "no $QV_QUORVEL: build first (make)"
    WZ_PKG=$QV_RUN/packages
    WZ_SHOTS=$QV_BUILD/screenshots
    mkdir -p "$WZ_PKG" "$WZ_SHOTS"
    WZ_STUB_SIZE=$(sed -n 's/^#define STUB_SIZE \([0-9]*\).*/\1/p' "$QV_SRC/common/package.h")
    [ -n "$WZ_STUB_SIZE" ] || qv_die "no STUB_SIZE in common/package.h"
}

# wz_bmp <file> <width> <height> <colour>: a 24-bit BMP of one colour.
wz_bmp() {
    convert -size "$2x$3" "xc:$4" -type TrueColor "BMP3:$1" || qv_die "could not write $1"
}

# Texts go through files, so the tool's own conversion (UTF-8, CR LF) applies.
wz_package() {
    local name=$1 product=$2 title=$3 folder=$4 licence=$5 banner=$6 welcome=$7 finish=$8 restart=$9
    local dir=$WZ_PKG/$name
    mkdir -p "$dir"
    printf 'hello from %s\n' "$product" >"$dir/hello.txt"
    {
        printf '[product]\nname = "%s"\ntitle = "%s"\n\n' "$product" "$title"
        printf '[texts]\n'
        if [ -n "$welcome" ]; then
            printf '%s' "${welcome//$'\r'/}" >"$dir/welcome.txt"
            printf 'welcome_file = "welcome.txt"\n'
        fi
        if [ -n "$licence" ]; then
            printf '%s' "${licence//$'\r'/}" >"$dir/licence.txt"
            printf 'licence_file = "licence.txt"\n'
        fi
        if [ -n "$finish" ]; then
            printf '%s' "${finish//$'\r'/}" >"$dir/finish.txt"
            printf 'finish_file = "finish.txt"\n'
        fi
        printf "\n[install]\nfolder = '%s'\nrestart = %s\n\n" "$folder" "$restart"
        if [ -n "$banner" ]; then
            cp "$WZ_PKG/banner.bmp" "$dir/banner.bmp"
            printf '[banner]\nfile = "banner.bmp"\nalign = "center"\n\n'
        fi
        printf '[[files]]\nsource = "hello.txt"\n'
    } >"$dir/quorvel.toml"
    "$QV_QUORVEL" build "$dir/quorvel.toml" -o "$dir/setup.exe" >"$QV_LOG/build_$name.out" 2>&1 ||
        qv_die "quorvel build $name failed: $(cat "$QV_LOG/build_$name.out")"
}

wz__le32() {
    printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))"
    printf "\\x$(printf %02x $((($1 >> 16) & 255)))\\x$(printf %02x $((($1 >> 24) & 255)))"
}

# The tool writes only 0 and 1, so other values are put into a built package by hand: the
# package image is decoded, its last byte (the restart flag) replaced, and the image packed
# again behind the same stub with a new CRC-32 (gzip's trailer carries the same CRC-32).
wz_restart_flag() {
    local exe=$1 flag=$2 work=$1.flag size
    mkdir -p "$work"
    tail -c +$((WZ_STUB_SIZE + 1)) "$exe" >"$work/package"
    size=$(od -An -tu4 -j4 -N4 "$work/package" | tr -d ' ')
    tail -c +9 "$work/package" >"$work/stream"
    "$QV_QUORVEL" stream decompress "$work/stream" "$work/image" --size "$size" >"$work/log" 2>&1 ||
        qv_die "could not decode the package of $exe: $(cat "$work/log")"
    printf "\\x$(printf %02x "$flag")" | dd of="$work/image" bs=1 seek=$((size - 1)) conv=notrunc 2>/dev/null
    "$QV_QUORVEL" stream compress "$work/image" "$work/stream2" >>"$work/log" 2>&1 ||
        qv_die "could not pack the image again: $(cat "$work/log")"
    { wz__le32 "$size"; cat "$work/stream2"; } >"$work/body"
    { head -c "$WZ_STUB_SIZE" "$exe"; gzip -c "$work/body" | tail -c 8 | head -c 4; cat "$work/body"; } >"$work/setup.exe"
    mv "$work/setup.exe" "$exe"
    "$QV_QUORVEL" verify "$exe" >>"$work/log" 2>&1 || qv_die "the repacked $exe does not verify: $(cat "$work/log")"
    [ "$(tail -c 1 "$work/image" | od -An -tu1 | tr -d ' ')" = "$flag" ] || qv_die "restart flag not written"
}

wz_use() {
    WZ_PRODUCT=$2 WZ_TITLE=$3 WZ_WELCOME=$4 WZ_LICENCE=$5 WZ_FINISH=$6 WZ_PATH=$7 WZ_NEXT=1
}

# The expected text of a table cell: %s is the product name, @... the package's texts.
wz__cell() {
    case $1 in
        @welcome) printf '%s' "$WZ_WELCOME" ;;
        @licence) printf '%s' "$WZ_LICENCE" ;;
        @finish) printf '%s' "$WZ_FINISH" ;;
        @path) printf '%s' "$WZ_PATH" ;;
        *) printf '%s' "${1//%s/$WZ_PRODUCT}" ;;
    esac
}

# wz_check <run name> <page>: one driver run that compares every control of the page:
# text, visibility and enabled state, as the rows of COMMON and PAGE_<page> say.
wz_check() {
    local name=$1 rows row id vis en text
    local -n page=PAGE_$2
    local args=(wait '#32770' "$WZ_TITLE" ';' expect text . "$WZ_TITLE" 0)
    for row in "${COMMON[@]}" "${page[@]}"; do
        IFS='|' read -r id vis en text <<<"$row"
        text=${row#*|*|*|}
        [ "$vis" = "~" ] || args+=(';' expect visible "$id" "$vis" 0)
        [ "$en" = "@next" ] && en=$WZ_NEXT
        [ "$en" = "~" ] || args+=(';' expect enabled "$id" "$en" 0)
        [ "$text" = "~" ] || args+=(';' expect text "$id" "$(wz__cell "$text")" 0)
    done
    qv_driver "$name" "${args[@]}" >/dev/null || {
        qv_failure "$name" >&2
        qv_die "$2 page ($name) does not match the page table"
    }
    qv_log "ok: $2 page of $WZ_PRODUCT matches the page table ($name)"
}

wz_drive() {
    local name=$1
    shift
    qv_driver "$name" wait '#32770' "$WZ_TITLE" ';' "$@" || qv_die "driver run $name failed"
}

wz_no_msgbox() {
    if qv_driver "$1" msgbox 700 >/dev/null; then
        qv_die "an unexpected message box: $(qv_out "$1" msgbox)"
    fi
    qv_log "ok: no message box ($1)"
}

# wz_shot <page> <kind>: the wizard window as <page>-<kind>.png in <build>/screenshots/.
wz_shot() {
    local shot=$1-$2
    qv_driver "rect_$shot" wait '#32770' "$WZ_TITLE" ';' rect >/dev/null || qv_die "no wizard window"
    qv_shot "$shot" "$(qv_out "rect_$shot" rect rect)"
    cp "$QV_SHOTS/$shot.png" "$WZ_SHOTS/$shot.png"
}

# The colour of one screen pixel of a screenshot, as RRGGBB.
wz__pixel() {
    convert "$1" -crop "1x1+$2+$3" +repage -depth 8 txt:- | grep -o '#[0-9A-Fa-f]\{6\}' | head -1 | tr -d '#' |
        tr 'a-f' 'A-F'
}

# wz_banner_check <page> <r,g,b or ""> <width>: the banner area of the window on the screen.
# With a banner of that colour and width, centred at x offset 246 - width/2, it lies on the
# white fill exactly there and 60 rows high; the page title and subtitle paint no
# background over it. Without one the area is plain white under the texts.
wz_banner_check() {
    local page=$1 rgb=$2 width=$3 r g b colour screen_x screen_y client ox oy left right x y want got shot
    qv_driver "org_$page" wait '#32770' "$WZ_TITLE" ';' rect 2 ';' child-rect Static 3 >/dev/null ||
        qv_die "no page title to measure"
    screen_x=$(qv_out "org_$page" rect x)
    screen_y=$(qv_out "org_$page" rect y)
    client=$(qv_out "org_$page" child-rect)
    ox=$((screen_x - $(qv_field x "$client")))
    oy=$((screen_y - $(qv_field y "$client")))
    shot=$QV_SHOTS/pixels-$page-${rgb:+banner}${rgb:-plain}.png
    import -display "$DISPLAY" -window root "$shot" || qv_die "screenshot failed"
    # Points clear of the page title (client 18..471 x 7..27) and subtitle (30..471 x
    # 26..52) texts, except 392,9 and 465,45: inside their rectangles but past their texts,
    # where only what lies beneath shows.
    local checks=("5 5 FFFFFF" "5 30 FFFFFF" "491 30 FFFFFF" "465 45 FFFFFF" "200 63 !FFFFFF")
    if [ -n "$rgb" ]; then
        IFS=, read -r r g b <<<"$rgb"
        colour=$(printf '%02X%02X%02X' "$r" "$g" "$b")
        left=$((246 - width / 2))
        right=$((left + width - 1))
        checks+=("$((left - 1)) 56 FFFFFF" "$left 56 $colour" "$right 56 $colour" "$((right + 1)) 56 FFFFFF"
            "200 0 $colour" "200 59 $colour" "200 63 !$colour" "392 9 $colour")
    else
        checks+=("200 3 FFFFFF" "200 57 FFFFFF" "200 59 FFFFFF" "392 9 FFFFFF")
    fi
    local c
    for c in "${checks[@]}"; do
        read -r x y want <<<"$c"
        got=$(wz__pixel "$shot" $((ox + x)) $((oy + y)))
        if [ "${want:0:1}" = "!" ]; then
            [ "$got" != "${want:1}" ] || qv_die "$page: pixel $x,$y of the client area is $got, it must not be ${want:1}"
        else
            [ "$got" = "$want" ] || qv_die "$page: pixel $x,$y of the client area is $got, expected $want"
        fi
    done
    qv_log "ok: banner area of the $page page (${rgb:-no banner}) is painted as expected"
}
