#!/usr/bin/env bash
# Runs every benchmark binary of a release tree; each checks its own goals
# and exits non-zero when one is missed.
set -euo pipefail
dir=${1:-build/release}
status=0
for b in "$dir"/bin/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" || status=1
done
exit $status
