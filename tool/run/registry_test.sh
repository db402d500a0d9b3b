#!/bin/bash
# The harness's reader of Wine's registry files, against testdata/sample.reg: each row is
# mode | key | value name | what it prints | its exit code. Needs no Wine.
set -eu
QV_HARNESS_DIR=$(cd "$(dirname "$0")" && pwd)
. "$QV_HARNESS_DIR/wine.sh"
. "$QV_HARNESS_DIR/registry.sh"
REG=$QV_HARNESS_DIR/testdata/sample.reg
K='Software\Quorvel Sample'

CASES=(
    "value|$K|Plain|plain data|0"
    "value|software\\quorvel sample|plain|plain data|0"
    "value|$K|@|the default|0"
    "value|$K|Quotes|say \"hi\" to C:\\Program Files\\x|0"
    "value|$K|Escapes|a"$'\t'"b"$'\r\n'"c|0"
    "value|$K|Latin|café|0"
    "value|$K|Euro|€ sign|0"
    "value|$K|Nul|a\\0b|0"
    "value|$K|Expand|%SystemRoot%\\system32|0"
    "value|$K|Multi|one\\0two|0"
    "value|$K|Dword|0x2a|0"
    "value|$K|Zero|0x0|0"
    "value|$K|Bin|DEADBEEF|0"
    "value|$K|Qword|0100000000000000|0"
    "value|$K|Name \"quoted\" \\ here|odd name|0"
    "value|$K|Long|first part second part|0"
    "value|$K|Missing||1"
    "value|$K\\Sub Key|Inner|inside|0"
    "value|$K\\Sub Key|Plain||1"
    "type|$K|Plain|REG_SZ|0"
    "type|$K|Expand|REG_EXPAND_SZ|0"
    "type|$K|Multi|REG_MULTI_SZ|0"
    "type|$K|Dword|REG_DWORD|0"
    "type|$K|Bin|REG_BINARY|0"
    "type|$K|Qword|REG_QWORD|0"
    "type|$K|Hex7|REG_7|0"
    "key|$K||ok|0"
    "key|SOFTWARE\\QUORVEL SAMPLE\\SUB KEY||ok|0"
    "key|Software\\Empty||ok|0"
    "key|Software\\Quorvel Samp||ok|1"
    "key|Software\\Nowhere||ok|1"
    "list|$K\\Sub Key||Inner"$'\t'"REG_SZ"$'\t'"inside|0"
    "list|Software\\Nowhere|||0"
)

failed=0
for c in "${CASES[@]}"; do
    IFS='|' read -r mode key name _ <<<"$c"
    # the expected text may hold a line break, which read stops at: cut it out whole
    want=${c#*|*|*|}
    want=${want%|*}
    want_rc=${c##*|}
    rc=0
    got=$(qv_reg_read "$mode" "$REG" "$key" "$name") || rc=$?
    [ "$mode" = key ] && got=ok
    if [ "$got" != "$want" ] || [ "$rc" != "$want_rc" ]; then
        printf 'FAIL: %s %s [%s]: got %q (exit %s), expected %q (exit %s)\n' \
            "$mode" "$key" "$name" "$got" "$rc" "$want" "$want_rc" >&2
        failed=$((failed + 1))
    fi
done
# Every value of the key once: 16 values (the default and the continued ones too) in 17
# lines, as one value holds a line break.
n=$(qv_reg_read list "$REG" "$K" | wc -l)
[ "$n" = 17 ] || { echo "FAIL: list of $K has $n values, expected 17" >&2; failed=$((failed + 1)); }
# The whole file, but for the keys under a skipped prefix: three keys, 17 values, one a line.
dump=$(qv_reg_dump "$REG" HKLM 'Software\Quorvel Sampled|Software\Nowhere')
n=$(printf '%s\n' "$dump" | wc -l)
[ "$n" = 20 ] || { echo "FAIL: the dump has $n lines, expected 20" >&2; failed=$((failed + 1)); }
for line in $'key\tHKLM\tSoftware\\Empty\\Key' \
    $'value\tHKLM\tSoftware\\Quorvel Sample\tEscapes\tREG_SZ\ta\\tb\\r\\nc' \
    $'value\tHKLM\tSoftware\\Quorvel Sample\\Sub Key\tInner\tREG_SZ\tinside'; do
    grep -qxF "$line" <<<"$dump" || { printf 'FAIL: no dump line %q\n' "$line" >&2; failed=$((failed + 1)); }
done
! grep -q 'Sampled' <<<"$dump" || { echo "FAIL: a skipped key is in the dump" >&2; failed=$((failed + 1)); }
[ "$failed" = 0 ] || { echo "$failed of ${#CASES[@]} cases failed" >&2; exit 1; }
qv_log "ok: ${#CASES[@]} registry reads of $REG"
