#!/usr/bin/env bash
# run_fuzzer.sh FUZZER CORPUS SECONDS: runs a libFuzzer program for a bounded time over a scratch
# copy of the kept corpus, so a CI run never rewrites the checked-in cases. New crashes fail the test.
set -euo pipefail
fuzzer=$1 corpus=$2 seconds=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus"
[ -d "$corpus" ] && cp -r "$corpus"/. "$work/corpus/" 2>/dev/null || true
cd "$work"
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$work/corpus"
