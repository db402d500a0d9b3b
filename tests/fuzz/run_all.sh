#!/bin/sh
# make fuzz: every fuzz target at once for FUZZ_SECONDS each (default 180), one core each
# (four in all: the machine is shared), growing the corpora under build/fuzz/long/.
#
#   run_all.sh <build dir> [seconds]
set -u
build=$1 seconds=${2:-180}
here=$(dirname "$0")
pids=""
for t in decoder setup uninstall tool; do
    sh "$here/run.sh" "$build/fuzz/${t}_fuzz" "$seconds" "$build/fuzz/long/$t" "$build/fuzz/seeds/$t" \
        "$here/corpus/$t" &
    pids="$pids $!"
done
status=0
for p in $pids; do
    wait "$p" || status=1
done
exit $status
