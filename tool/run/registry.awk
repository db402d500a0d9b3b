# The reader of Wine's registry files (system.reg, user.reg), for the harness's registry.sh
# and its test. Run as
#   QV_REG_KEY='Key\Path' QV_REG_NAME=Name LC_ALL=C awk -v mode=MODE -f registry.awk FILE
# (the key and name through the environment: awk -v would take their backslashes for escapes).
# The reader. mode "key": exit 0 if the key exists. mode "value": prints the data of one
# value (name "@" is the default value) and exit 1 if it is missing. mode "type": its type.
# mode "list": every value of the key as name<TAB>type<TAB>data. mode "all": every key of the
# file as key<TAB>HIVE<TAB>key and every value as value<TAB>HIVE<TAB>key<TAB>name<TAB>type<TAB>data
# (HIVE from -v hive=..., line breaks and tabs in the data as \r \n \t), leaving out the keys
# that start with one of the |-separated prefixes in QV_REG_SKIP, and their values.
# Data: strings decoded (non-ASCII as UTF-8, a NUL as the two characters \0), REG_DWORD as
# 0x%x, binary types as upper-case hex digits, as `reg query` prints them.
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
    if (mode == "all") { printf "value\t%s\t%s\t%s\t%s\t%s\n", hive, curkey, name, type, flat(v); return }
    if (tolower(name) != tolower(want)) return
    if (mode == "type") print type; else print v
    found = 1
    exit 0
}
function flat(s) { gsub(/\r/, "\\r", s); gsub(/\n/, "\\n", s); gsub(/\t/, "\\t", s); return s }
function skipped(k,   i) {
    for (i = 1; i <= nskip; i++) if (skip[i] != "" && index(tolower(k), tolower(skip[i])) == 1) return 1
    return 0
}
function flush() { if (pending != "") emit(pname, pending); pending = "" }
BEGIN {
    key = ENVIRON["QV_REG_KEY"]; want = ENVIRON["QV_REG_NAME"]; wkey = tolower(key); found = 0; inkey = 0; pending = ""
    nskip = split(ENVIRON["QV_REG_SKIP"], skip, "|")
}
/^\[/ {
    flush()
    s = substr($0, 2); sub(/\][^\]]*$/, "", s)
    s = unescape(s, 0)
    if (mode == "all") {
        curkey = s
        inkey = !skipped(s)
        if (inkey) printf "key\t%s\t%s\n", hive, s
        next
    }
    s = tolower(s)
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
END { if (!found) flush(); if (mode != "list" && mode != "all") exit found ? 0 : 1 }
