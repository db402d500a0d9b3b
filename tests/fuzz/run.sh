#!/bin/sh
# One fuzz target: first every seed and every committed case once (a finding there fails at
# once), then fuzzing for a set time, on one core, with the corpus it grows kept in
# <work dir>. The last line names the target, the runs made and the corpus size.
#
#   run.sh <target exe> <seconds> <work dir> <seed dir>...
set -eu
exe=$1 seconds=$2 work=$3
shift 3
name=$(basename "$exe")
mkdir -p "$work/corpus" "$work/findings"
log=$work/fuzz.log
# Replay: libFuzzer runs each file given once and stops at the first finding.
files=$(for dir in "$@"; do if [ -d "$dir" ]; then find "$dir" -type f; fi; done)
if [ -n "$files" ]; then
    # shellcheck disable=SC2086
    "$exe" -rss_limit_mb=2048 -timeout=30 $files >"$work/replay.log" 2>&1 ||
        { tail -40 "$work/replay.log"; echo "FAIL: $name: a seed or committed case makes a finding" >&2; exit 1; }
fi
dirs=$(for dir in "$@"; do if [ -d "$dir" ]; then echo "$dir"; fi; done)
# -timeout: a run of more than 30 s is a hang (the slowest honest runs, images of some
# hundred thousand shortcuts, take a few seconds on a loaded machine); -rss_limit_mb:
# setup's blocks are at most 2 MiB each (the stand-in's heap limit).
status=0
# shellcheck disable=SC2086
"$exe" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="$work/findings/" "$work/corpus" $dirs >"$log" 2>&1 || status=$?
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
if [ "$status" != 0 ]; then
    grep -A30 -E '^==[0-9]+==ERROR|fuzz check failed|SUMMARY|deadly signal|timeout' "$log" | head -60
    echo "FAIL: $name: a finding after ${runs:-?} runs; the input is in $work/findings/" >&2
    exit 1
fi
echo "$name: ${runs:-?} runs in $seconds s, no finding, corpus $(ls "$work/corpus" | wc -l) files"
