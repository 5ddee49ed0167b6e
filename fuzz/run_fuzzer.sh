#!/bin/sh
# Runs one fuzzer from its seed corpus.
#   run_fuzzer.sh FUZZER SEEDS WORK [OPTION...]         a test run: WORK starts empty each time, so the
#                                                       run is the same every time for a fixed -seed/-runs
#   run_fuzzer.sh --long FUZZER SEEDS WORK [OPTION...]  FUZZ_SECONDS (default 600) seconds; WORK keeps
#                                                       what it found for the next long run
# New inputs go to WORK, never to SEEDS; an input that crashes is saved beside WORK as crash-NAME-*.
set -eu
long=0
if [ "$1" = "--long" ]; then
    long=1
    shift
fi
fuzzer=$1 seeds=$2 work=$3
shift 3
[ "$long" = 1 ] || rm -rf "$work"
mkdir -p "$work"
prefix="$(dirname "$work")/crash-$(basename "$work")-"
if [ "$long" = 1 ]; then
    set -- "$@" -max_total_time="${FUZZ_SECONDS:-600}" -print_final_stats=1
fi
exec "$fuzzer" -artifact_prefix="$prefix" -max_len=4096 -timeout=20 "$@" "$work" "$seeds"
