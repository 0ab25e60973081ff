#!/usr/bin/env bash
# Runs each libFuzzer target for FUZZ_SECONDS (default 60) on its seed corpus.
set -euo pipefail
dir=${1:-build/fuzz}
secs=${FUZZ_SECONDS:-60}
for f in "$dir"/bin/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  seeds=fuzz/${name#fuzz_}/seeds
  corpus=$dir/corpus/$name
  mkdir -p "$corpus"
  echo "== $name ($secs s)"
  "$f" -max_total_time="$secs" "$corpus" $( [ -d "$seeds" ] && echo "$seeds" )
done
