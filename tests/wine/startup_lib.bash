# Shared by the start-up tests (startup_*.sh): packages written field by field, setup's
# start-up messages word for word, and the two ways a run of setup can go (a message box
# that ends it, or the wizard). Source it after lib.sh.

QV_BUILD_DIR=${QV_BUILD_DIR:-$(dirname "$QV_WIN_DIR")}
QV_STARTUP_PKG=${QV_STARTUP_PKG:-$QV_BUILD_DIR/tests/tools/startup_pkg}
QV_FIXTURE_DIR=${QV_FIXTURE_DIR:-$QV_WIN_DIR/tests/fixtures}
QV_STUB_SIZE=$(sed -n 's/^#define STUB_SIZE \([0-9]*\).*/\1/p' "$QV_SRC/common/package.h")

# The start-up messages.
ST_DAMAGED='Database is destroyed !'
ST_NO_MEMORY=$'Memory Allocation failed !\r\nPlease check your system settings for Virtual Memory and restart the program.'
ST_UNSUPPORTED=$'This program does not support your operating system.\r\n\r\nPlease refer to the system requirements in the program\'s documentation.'
ST_CORRUPTED=$'Installer corrupted or incomplete.\r\n\r\nThis could be the result of a failed download or corruption from a virus.\r\nYou may want to contact the author of this installer to obtain a new copy.\r\n\r\nAre you sure that you want to continue installation?'
ST_RESTART=$'This system must be restarted to complete the installation.\r\nPress the OK button to restart this computer or No to return to Windows without restarting.'
st_no_dotnet() { printf 'This installation requires the .NET Framework version %s and above.\r\n\r\nPlease install the .NET Framework and run this setup again.' "$1"; }
st_not_admin() { printf 'You must be a user with administrative rights to install %s.\r\nPlease log in as an Administrator.' "$1"; }

# What startup_pkg writes unless told otherwise.
ST_TITLE='Startup Test Setup'
ST_PRODUCT='Startup Test'
ST_WELCOME='Welcome to the start-up test.'

st_need_tools() {
    [ -x "$QV_STARTUP_PKG" ] || qv_die "no $QV_STARTUP_PKG: build first (make)"
    [ -f "$QV_SETUP_EXE" ] || qv_die "no $QV_SETUP_EXE: build first (make)"
    qv_expect_eq "size of setup.exe as built" "$QV_STUB_SIZE" "$(stat -c %s "$QV_SETUP_EXE")"
}

# st_pkg <name> key=value...: the stub with a package behind it, as $QV_RUN/pkg/<name>/setup.exe
# (each in a folder of its own, so that nothing else lies beside it); prints the path.
st_pkg() {
    local name=$1 dir; shift
    dir=$QV_RUN/pkg/$name
    mkdir -p "$dir"
    "$QV_STARTUP_PKG" -o "$dir/setup.exe" --stub "$QV_SETUP_EXE" "$@" || qv_die "startup_pkg $name failed"
    printf '%s\n' "$dir/setup.exe"
}

# st_exit <name>: waits for the setup started last and checks its exit code 0.
st_exit() {
    local rc=0
    qv_wait "$QV_PID" 60 || rc=$?
    [ "$rc" = 0 ] || qv_die "$1: setup ended with exit code $rc (see $QV_LOG/$1.err)"
}

# st_box <name> <exe> <caption> <text> <buttons> <icon> <answer>: the run shows exactly this
# message box first, with no owner window; after the answer the process ends with code 0 and nothing else shown
# (a further window would keep it from ending). No box of setup names a default button
# (MB_DEFBUTTONn), so Enter presses its first one.
st_box() {
    local name=$1 exe=$2 caption=$3 text=$4 buttons=$5 icon=$6 answer=$7
    qv_start "$name" "$exe"
    qv_driver "$name.box" msgbox \; expect text . "$caption" 0 \; expect text 0xffff "$text" 0 \
    \; expect buttons . "$buttons" 0 \; expect icon . "$icon" 0 \; expect owner . none 0 \
        \; expect default . "${buttons%%,*}" 0 \
        \; answer "$answer" \
        \; exitcode-wait . 20000 >/dev/null ||
        { sed "s/^/  [$name] /" "$QV_LOG/$name.box.out"; qv_die "$name: not the expected message box, or setup did not end after it"; }
    [ "$(qv_field code "$(qv_out "$name.box" exitcode-wait)")" = 0 ] || qv_die "$name: exit code is not 0"
    st_exit "$name"
    qv_log "ok: $name: \"$caption\": \"${text%%$'\r'*}\", $answer, exit 0"
}

# st_wizard <name> <exe> <title> [driver steps...]: the run reaches the wizard (the dialog
# with this window title); the steps run on it, then it is closed with the close box and
# Yes ("Exit Setup", Yes its default button), and setup ends with exit code 0.
st_wizard() {
    local name=$1 exe=$2 title=$3
    shift 3
    qv_start "$name" "$exe"
    qv_driver "$name.wizard" wait '#32770' "$title" "$@" \; close \; msgbox \; expect text . "Exit Setup" 0 \
        \; expect default . Yes 0 \; answer Yes \
        \; exitcode-wait . 20000 >/dev/null ||
        { sed "s/^/  [$name] /" "$QV_LOG/$name.wizard.out"; qv_die "$name: no wizard \"$title\", or it did not end"; }
    st_exit "$name"
    qv_log "ok: $name: wizard \"$title\""
}

# st_winrect <driver run>: what its winrect step measured, as "x=.. y=.. w=.. h=.. client=WxH".
st_winrect() {
    qv_out "$1" winrect | jq -r '"x=\(.x) y=\(.y) w=\(.w) h=\(.h) client=\(.client)"'
}

# st_install_fixture <dll>: our stand-in for a system DLL in the prefix's system32.
st_install_fixture() {
    [ -f "$QV_FIXTURE_DIR/$1.dll" ] || qv_die "no $QV_FIXTURE_DIR/$1.dll: build first (make)"
    cp "$QV_FIXTURE_DIR/$1.dll" "$WINEPREFIX/drive_c/windows/system32/$1.dll"
}

# st_version <setting>: the Windows version that Wine reports to every later process
# (winecfg -v rewrites the version keys of HKLM; it gets the product type right, which the
# HKCU "Version" value does not for win7 and win2008r2).
st_version() {
    wine winecfg -v "$1" </dev/null >>"$QV_LOG/winecfg.out" 2>&1 9>&- || qv_die "winecfg -v $1 failed"
}
