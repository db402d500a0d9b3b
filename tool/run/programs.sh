# shellcheck shell=bash
# Running programs in the current prefix, and driving their GUI with driver.exe, whose
# steps print one JSON object per line (read here with jq). Part of harness.sh.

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

# qv_out <name> <command> [field]: the JSON line of the first <command> step of driver run
# <name>, or with a field, that field's value (texts as they are, line breaks and all).
qv_out() {
    local line
    line=$(jq -c --arg c "$2" 'select(.cmd == $c and (has("fail") | not))' "$QV_LOG/$1.out" 2>/dev/null | head -1)
    [ -n "$line" ] || qv_die "driver run $1 printed no $2 line"
    if [ -n "${3:-}" ]; then qv_field "$3" "$line"; else printf '%s\n' "$line"; fi
}

# qv_field <key> <json line>: the value of one field of a driver line; fails if it has none.
qv_field() {
    printf '%s\n' "$2" | jq -r --arg k "$1" 'if has($k) then .[$k] else error("no field " + $k) end'
}

# qv_failure <name>: what made driver run <name> fail, as one readable line ("" if nothing).
qv_failure() {
    jq -r 'select(has("fail")) | "FAIL: step \(.step // "-") (\(.cmd // "command line")): \(.fail)"' \
        "$QV_LOG/$1.out" 2>/dev/null || true
}
