#!/usr/bin/env bash
# scripts/ci_budget.sh [cores] : times a cold CI run on two cores. Clones HEAD
# into a temporary folder and runs `.ci/run` there pinned to the given cores
# (default 0,1) without ccache, then prints each phase's time and the total.
# Extra GoogleTest filters pass through, e.g.
#   GTEST_FILTER='-AutoRecognize*' scripts/ci_budget.sh
set -euo pipefail
cores=${1:-0,1}
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/ci_budget.XXXXXX")
trap 'rm -rf "$work"' EXIT
git clone -q "$src" "$work/tree"
export VK_PHASE_LOG=$work/phases.tsv
start=$(date +%s)
status=0
(cd "$work/tree" && taskset -c "$cores" env CCACHE_DISABLE=1 bash .ci/run) > "$work/run.log" 2>&1 || status=$?
total=$(( $(date +%s) - start ))
tail -n 30 "$work/run.log"
echo
echo "cold .ci/run on cores $cores (commit $(git -C "$src" rev-parse --short HEAD)):"
awk -F'\t' '{ printf "  %-14s %5d s%s\n", $1, $2, ($3 == 0 ? "" : "  (failed)") }' "$VK_PHASE_LOG"
printf '  %-14s %5d s (%d min)\n' total "$total" $(( (total + 59) / 60 ))
exit $status
