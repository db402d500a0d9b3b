# shellcheck shell=bash
# quorvel run's report, in text or as JSON, from what run.sh collects in $R/report: pages,
# messages, files, folders, values, keys, shortcuts, uninstall (the values of the uninstall
# key), and after the uninstallation added, removed, stayed and later (snapshot.sh lines).
# Sourced by run.sh.

# describe: snapshot lines as a reader wants them: C:\ paths, HKLM\Key, "HKLM\Key Name".
describe() {
    awk -F'\t' '{
        if ($1 == "file" || $1 == "dir") { p = $2; gsub("/", "\\", p); print "C:\\" p ($1 == "dir" ? "\\" : "") }
        else if ($1 == "key") print $2 "\\" $3
        else if ($1 == "value") print $2 "\\" $3 " " ($4 == "@" ? "(default)" : $4)
    }' "$@"
}

text_report() {
    local rc=$1 f
    printf 'setup: %s\n' "$SETUP"
    [ -s "$R/report/pages" ] && printf 'pages: %s\n' "$(tr '\n' ' ' <"$R/report/pages" | sed 's/ $//')"
    [ -n "$FOLDER" ] && printf 'installed into: %s\n' "$FOLDER"
    if [ -f "$R/report/files" ]; then
        printf 'files (%d):\n' "$(wc -l <"$R/report/files")"
        awk -F'\t' '{ printf "  %s  %d bytes\n", $1, $2 }' "$R/report/files"
        printf 'shortcuts (%d):\n' "$(wc -l <"$R/report/shortcuts")"
        awk -F'\t' '{ printf "  %s -> %s\n", $1, $2 }' "$R/report/shortcuts"
        printf 'registry values (%d):\n' "$(wc -l <"$R/report/values")"
        awk -F'\t' '{ printf "  %s\\%s  %s = %s (%s)\n", $1, $2, ($3 == "@" ? "(default)" : $3), $5, $4 }' "$R/report/values"
        # keys that came with no value of their own
        awk -F'\t' 'NR == FNR { v[$1 "\t" $2] = 1; next } !(($1 "\t" $2) in v) { printf "  %s\\%s  (key)\n", $1, $2 }' \
            "$R/report/values" "$R/report/keys"
        if [ -s "$R/report/uninstall" ]; then
            printf 'uninstall key: HKLM\\%s\n' "$(head -1 "$R/report/uninstall" | cut -f2)"
            awk -F'\t' '{ printf "  %s = %s\n", $3, $5 }' "$R/report/uninstall"
        else
            printf 'uninstall key: none\n'
        fi
    fi
    if [ -n "$LOG_PROBLEM" ]; then
        printf 'uninstall log: %s\n' "$LOG_PROBLEM"
    elif [ -s "$R/report/logged" ]; then
        printf 'uninstall log: %d files and shortcuts\n' "$(wc -l <"$R/report/logged")"
        sed 's/^/  listed, but not installed: /' "$R/report/not_installed"
    fi
    if [ -s "$R/report/messages" ]; then
        printf 'messages:\n'
        sed 's/^/  /' "$R/report/messages"
    fi
    if [ "$uninstalled" = 1 ]; then
        printf 'uninstalled: %d of %d removed\n' "$(wc -l <"$R/report/removed")" "$(wc -l <"$R/report/added")"
        describe "$R/report/removed" | sed 's/^/  removed: /'
        describe "$R/report/stayed" | sed 's/^/  stayed: /'
        [ -f "$R/report/logged_stayed" ] && sed 's/^/  stayed, and the log lists it: /' "$R/report/logged_stayed"
        describe "$R/report/later" | sed 's/^/  left by the uninstaller until the next restart: /'
    fi
    if [ "$rc" = 0 ]; then printf 'result: ok\n'; else printf 'result: FAILED: %s\n' "$REASON"; fi
}

# lines <file>: a JSON array of the file's lines ([] when it does not exist).
lines() { if [ -e "$1" ]; then jq -R . "$1" | jq -s .; else echo '[]'; fi; }
tsv() {  # tsv <file> <jq filter on the fields array>
    if [ -f "$1" ]; then jq -R "split(\"\\t\") | $2" "$1" | jq -s .; else echo '[]'; fi
}

json_report() {
    local rc=$1 removed='null'
    if [ "$uninstalled" = 1 ]; then
        removed=$(jq -n --argjson r "$(describe "$R/report/removed" | lines /dev/stdin)" \
            --argjson s "$(describe "$R/report/stayed" | lines /dev/stdin)" \
            --argjson l "$(describe "$R/report/later" | lines /dev/stdin)" '{removed: $r, stayed: $s, left_for_restart: $l}')
    fi
    jq -n --arg setup "$SETUP" --arg result "$([ "$rc" = 0 ] && echo ok || echo failed)" --arg reason "$REASON" \
        --arg windows "${QV_RUN_WINDOWS:-}" --arg folder "$FOLDER" --arg kept "$([ "$KEEP" = 1 ] && echo "$R")" \
        --argjson pages "$(lines "$R/report/pages")" --argjson messages "$(lines "$R/report/messages")" \
        --argjson files "$(tsv "$R/report/files" '{path: .[0], size: (.[1] | tonumber)}')" \
        --argjson folders "$(lines "$R/report/folders")" \
        --argjson shortcuts "$(tsv "$R/report/shortcuts" '{path: .[0], target: .[1]}')" \
        --argjson values "$(tsv "$R/report/values" '{root: .[0], key: .[1], name: .[2], type: .[3], data: .[4]}')" \
        --argjson keys "$(tsv "$R/report/keys" '{root: .[0], key: .[1]}')" \
        --argjson uninstall_key "$(tsv "$R/report/uninstall" '{key: .[1], name: .[2], data: .[4]}')" \
        --argjson logged "$(lines "$R/report/logged")" --argjson not_installed "$(lines "$R/report/not_installed")" \
        --argjson logged_stayed "$(lines "$R/report/logged_stayed")" --arg log_problem "$LOG_PROBLEM" \
        --argjson uninstall "$removed" '{
            setup: $setup, result: $result, reason: (if $reason == "" then null else $reason end),
            windows: (if $windows == "" then null else $windows end),
            pages: $pages, messages: $messages, folder: (if $folder == "" then null else $folder end),
            files: $files, folders: $folders, shortcuts: $shortcuts,
            registry: {keys: $keys, values: $values},
            uninstall_key: (if ($uninstall_key | length) == 0 then null
                            else {root: "HKLM", key: $uninstall_key[0].key,
                                  values: ($uninstall_key | map({(.name): .data}) | add)} end),
            uninstall_log: (if $log_problem != "" then {problem: $log_problem}
                            else {listed: $logged, not_installed: $not_installed} end),
            uninstall: (if $uninstall == null then null else $uninstall + {logged_stayed: $logged_stayed} end),
            prefix: (if $kept == "" then null else $kept end)}'
}

report() {
    if [ "$JSON" = 1 ]; then json_report "$1"; else text_report "$1"; fi
}
