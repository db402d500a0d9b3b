# Helpers of the installation's Wine tests (install_*.sh), sourced after lib.sh. Not a test
# itself (ctest registers *.sh only).
#
# Each test writes a project, builds its setup.exe with the authoring tool, runs it through
# the wizard with the GUI driver and then looks at the prefix from Linux: the files, the
# shortcut files (read back with lnkread.exe), the registry files and Uninstall.exe, whose
# log is compared byte for byte with one that the test writes itself.

QV_QUORVEL=${QV_QUORVEL:-${QV_WIN_DIR%/*}/quorvel}
QV_LNKREAD_EXE=${QV_LNKREAD_EXE:-${QV_WIN_DIR%/*}/run/lnkread.exe}
QV_UNINSTALLER_SIZE=$(sed -n 's/^#define UNINSTALLER_SIZE \([0-9]*\).*/\1/p' "$QV_SRC/common/package.h")

IN_UNINSTALL_KEY='Software\Microsoft\Windows\CurrentVersion\Uninstall'
IN_CANNOT_WRITE_1=$'Setup cannot write the file:\r\n'
IN_CANNOT_WRITE_2=$'\r\n\r\nClose any program that uses it or free some disk space, then click Retry, or click Cancel to skip this file.'
IN_CANNOT_CREATE=$'Setup cannot create the folder:\r\n'
IN_FINISHED_TITLE='Completing setup wizard'
IN_DEST_TITLE='Destination Location'

in_begin() {
    # Mounts that an aborted run left under the test's folder would stop qv_begin's clean-up.
    in__umount_all "$QV_WINE_ROOT/t/${1:-$(basename "$0" .sh)}"
    qv_begin "$@"
    [ -x "$QV_QUORVEL" ] || qv_die "no $QV_QUORVEL: build first (make)"
    [ -f "$QV_LNKREAD_EXE" ] || qv_die "no $QV_LNKREAD_EXE: build first (make)"
    [ -f "$QV_SETUP_EXE" ] || qv_die "no $QV_SETUP_EXE: build first (make)"
    IN_MOUNTS=()
    trap 'in__end $?' EXIT
}

in__umount_all() {  # every mount below a folder, innermost first
    local m
    [ -d "$1" ] || return 0
    awk -v d="$1/" 'index($2, d) == 1 { print $2 }' /proc/mounts | sort -r |
        while read -r m; do umount "$m" 2>/dev/null || umount -l "$m"; done
}

in__end() {
    local rc=$1 m
    # The wine processes must be gone before their files' mounts are.
    qv_server_stop
    for ((m = ${#IN_MOUNTS[@]} - 1; m >= 0; m--)); do
        umount "${IN_MOUNTS[m]}" 2>/dev/null || umount -l "${IN_MOUNTS[m]}" 2>/dev/null || true
    done
    qv__end "$rc"
}

# in_mount <folder> <tmpfs options>: a tmpfs at a folder (made first), unmounted at the end.
in_mount() {
    mkdir -p "$1"
    mount -t tmpfs -o "$2" tmpfs "$1" || qv_die "could not mount a tmpfs ($2) at $1"
    IN_MOUNTS+=("$1")
}

# in_drive <letter> <folder>: maps a Wine drive letter to a Linux folder.
in_drive() {
    local l
    l=$(printf '%s' "$1" | tr 'A-Z' 'a-z')
    rm -f "$WINEPREFIX/dosdevices/$l:"
    ln -s "$2" "$WINEPREFIX/dosdevices/$l:"
}

# in_build <project folder> <setup.exe>: the package of <folder>/quorvel.toml.
in_build() {
    "$QV_QUORVEL" build "$1/quorvel.toml" -o "$2" >"$QV_LOG/quorvel-${2##*/}.out" 2>&1 ||
        qv_die "quorvel refused $1/quorvel.toml: $(cat "$QV_LOG/quorvel-${2##*/}.out")"
}

# in_wizard_to_ready <name> <title> <path> [licence]: from the Welcome page to the Ready page
# with <path> in the path box.
in_wizard_to_ready() {
    local name=$1 title=$2 path=$3 licence=${4:-}
    local steps=(wait '#32770' "$title" \; expect text 16 'Next >' \; click 16)
    [ -n "$licence" ] && steps+=(\; expect text 16 'I Agree' \; click 16)
    steps+=(\; expect text 2 "$IN_DEST_TITLE" \; settext 21 "$path" \; expect enabled 16 1 0 \; click 16
            \; expect text 16 Install)
    qv_driver "$name" "${steps[@]}" || qv_die "$name: could not reach the Ready page"
}

# in_install <name> <setup.exe> <title> <path> [licence]: one whole run of setup: Next,
# [I Agree], the path, Next, Install, then Finish, with no message box on the way. With
# IN_FINISH set, the Finished page must show it as its body text: the installation leaves
# the script cursor on the finish text.
in_install() {
    local name=$1 exe=$2 title=$3 path=$4 licence=${5:-} rc=0
    qv_start "$name" "$exe"
    in_wizard_to_ready "$name-to-ready" "$title" "$path" "$licence"
    in_finish "$name" "$title" pclick 16
    qv_wait "$QV_PID" || rc=$?
    qv_expect_eq "$name: exit code of setup" 0 "$rc"
}

# in_finish <name> <title> [steps...]: runs the steps, then waits for the Finished page
# (checking IN_FINISH when set) and presses Finish.
in_finish() {
    local name=$1 title=$2
    shift 2
    local check=()
    [ -n "${IN_FINISH+set}" ] && check=(\; expect text 4 "$IN_FINISH" 0)
    # Message boxes take the wizard's caption: after the steps, find the wizard again.
    qv_driver "$name-finish" wait '#32770' "$title" \; "$@" \; wait '#32770' "$title" \
        \; expect text 2 "$IN_FINISHED_TITLE" \
        "${check[@]}" \; expect visible 16 0 0 \; expect visible 17 0 0 \; click 15 ||
        qv_die "$name: the installation did not reach the Finished page"
}

# in_server: starts the prefix's persistent server again after a registry check stopped it
# (a server that still runs makes it fail harmlessly).
in_server() {
    wineserver -p </dev/null >>"$QV_LOG/wineserver.log" 2>&1 9>&- || true
}

# in_same <what> <expected file> <actual file>: byte for byte.
in_same() {
    [ -f "$3" ] || qv_die "$1: no file $3"
    cmp -s "$2" "$3" || qv_die "$1: $3 differs from $2 ($(cmp "$2" "$3" 2>&1 | head -1))"
    qv_log "ok: $1 ($(stat -c %s "$3") bytes)"
}

# Expected uninstall logs, written element by element into a file:
#   in_log_new <file>; in_log_str <file> <string>...; in_log_end <file> (a closing 0x00);
#   in_log_reg <file> <O|C> <root u32 as 0x...> <subkey> [<value element>|@]
in_log_new() { : >"$1"; }
in_log_str() {
    local f=$1 s
    shift
    for s; do printf '%s\0' "$s" >>"$f"; done
}
in_log_end() { printf '\0' >>"$1"; }
in_log_reg() {
    local f=$1 disp=$2 root=$3 subkey=$4
    printf '%s' "$disp" >>"$f"
    in__u32 "$root" >>"$f"
    printf '%s\0' "$subkey" >>"$f"
    if [ $# -ge 5 ]; then
        if [ "$5" = @ ]; then printf '\001' >>"$f"; else printf '%s\0' "$5" >>"$f"; fi
    fi
    printf '\0' >>"$f"
}

# in_uninstaller <what> 'C:\Dir' <expected log>: Uninstall.exe in that folder is the built
# uninstaller followed by exactly that log.
in_uninstaller() {
    local what=$1 file expected_log=$3 tmp=$QV_RUN/uninstaller.$$
    file=$(qv_cpath "$2\\Uninstall.exe")
    [ -f "$file" ] || qv_die "$what: no $2\\Uninstall.exe"
    head -c "$QV_UNINSTALLER_SIZE" "$file" >"$tmp.program"
    in_same "$what: the program part of Uninstall.exe" "$QV_UNINSTALL_EXE" "$tmp.program"
    tail -c +"$((QV_UNINSTALLER_SIZE + 1))" "$file" >"$tmp.log"
    if ! cmp -s "$expected_log" "$tmp.log"; then
        qv_log "expected log:"; od -c "$expected_log" | sed 's/^/  /'
        qv_log "log in Uninstall.exe:"; od -c "$tmp.log" | sed 's/^/  /'
        qv_die "$what: the log in Uninstall.exe is not the expected one"
    fi
    qv_log "ok: $what: Uninstall.exe = uninstaller + the expected log ($(stat -c %s "$tmp.log") bytes)"
    rm -f "$tmp.program" "$tmp.log"
}

# in_links <name> 'C:\a.lnk'...: reads shortcut files with lnkread.exe into log/<name>.out.
in_links() {
    local name=$1
    shift
    qv_run "$name" "$QV_LNKREAD_EXE" "$@" || qv_die "$name: lnkread failed: $(cat "$QV_LOG/$name.out")"
}

# in_link_field <name> <n> <field>: a field of the n-th shortcut (from 1) that in_links read.
in_link_field() {
    awk -v n="$2" -v f="$3" '$1 == "link" { i++ } i == n && $1 == f { sub(/^[^ ]* ?/, ""); print; exit }' \
        "$QV_LOG/$1.out"
}

# in_expect_link <name> <n> <what> <target> : the n-th shortcut points at <target>, works in
# its folder, shows its first icon and has nothing else set.
in_expect_link() {
    local name=$1 n=$2 what=$3 target=$4
    qv_expect_eq "$what: target" "$target" "$(in_link_field "$name" "$n" path)"
    qv_expect_eq "$what: working directory" "${target%\\*}" "$(in_link_field "$name" "$n" workdir)"
    qv_expect_eq "$what: icon" "$target" "$(in_link_field "$name" "$n" icon)"
    qv_expect_eq "$what: icon index" 0 "$(in_link_field "$name" "$n" index)"
    qv_expect_eq "$what: arguments" "" "$(in_link_field "$name" "$n" args)"
    qv_expect_eq "$what: description" "" "$(in_link_field "$name" "$n" desc)"
}

# in_repack <setup.exe> <out.exe> <perl substitution>: the same setup with its package image
# changed by the substitution (perl -0777, on the image's bytes), repacked with a fresh
# stream, size and CRC-32. For scripts that the tool rightly refuses to write.
in_repack() {
    local in=$1 out=$2 expr=$3 stub tmp=$QV_RUN/repack.$$
    stub=$(stat -c %s "$QV_SETUP_EXE")
    tail -c +"$((stub + 9))" "$in" >"$tmp.stream"
    "$QV_QUORVEL" stream decompress "$tmp.stream" "$tmp.image" >>"$QV_LOG/repack.out" 2>&1 ||
        qv_die "in_repack: could not decompress the package of $in"
    perl -0777 -pe "$expr" "$tmp.image" >"$tmp.new"
    cmp -s "$tmp.image" "$tmp.new" && qv_die "in_repack: '$expr' changed nothing in $in"
    "$QV_QUORVEL" stream compress "$tmp.new" "$tmp.stream2" >>"$QV_LOG/repack.out" 2>&1 ||
        qv_die "in_repack: could not compress"
    in__u32 "$(stat -c %s "$tmp.new")" >"$tmp.body"
    cat "$tmp.stream2" >>"$tmp.body"
    # gzip's trailer holds the CRC-32 of its input, little-endian: the package's own CRC.
    head -c "$stub" "$in" >"$out"
    gzip -c "$tmp.body" | tail -c 8 | head -c 4 >>"$out"
    cat "$tmp.body" >>"$out"
    rm -f "$tmp".*
}

in__u32() {  # a number as four little-endian bytes
    local v=$1 i
    for ((i = 0; i < 4; i++)); do printf "\\x$(printf '%02x' $(((v >> (8 * i)) & 255)))"; done
}
