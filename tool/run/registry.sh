# shellcheck shell=bash
# The registry of a prefix, read from its files after its server has stopped (registry.awk
# is the reader). Part of harness.sh.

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

qv__reg() {  # mode hive key [name]
    local fk file key
    qv_server_stop
    fk=$(qv__reg_file_key "$2" "$3")
    file=${fk%%$'\t'*}
    key=${fk#*$'\t'}
    qv_reg_read "$1" "$file" "$key" "${4:-}"
}

# qv_reg_read <mode> <file> 'Key\Path' [name]: the reader on one registry file (modes as
# registry.awk has them); exit 0 when found, 1 when not.
qv_reg_read() {
    [ -f "$2" ] || qv_die "no registry file $2"
    # Through the environment: awk -v would take the backslashes of the key for escapes.
    QV_REG_KEY=$3 QV_REG_NAME=${4:-} LC_ALL=C awk -v mode="$1" -f "$QV_HARNESS_DIR/registry.awk" "$2"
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

# qv_reg_dump <file> <HKLM|HKCU> [skipped key prefixes, |-separated]: every key and value of
# a registry file, one a line (registry.awk's mode "all").
qv_reg_dump() {
    [ -f "$1" ] || qv_die "no registry file $1"
    QV_REG_SKIP=${3:-} LC_ALL=C awk -v mode=all -v hive="$2" -f "$QV_HARNESS_DIR/registry.awk" "$1"
}
