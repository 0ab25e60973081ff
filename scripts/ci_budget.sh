#!/usr/bin/env bash
# scripts/ci_budget.sh [cores] : times a cold CI run on two cores. Clones HEAD
# into a temporary folder and runs `.ci/run` there pinned to the given cores
# (default 0,1) with an empty ccache (as a CI machine without a kept cache:
# the second tree still reuses the first tree's test objects) and, where it
# may (as root), an empty /tmp of its own: fixtures tests keep there from
# earlier runs would make the run warmer than a fresh machine's. Then prints
# each phase's time and the total.
# Extra GoogleTest filters pass through, e.g.
#   GTEST_FILTER='-AutoRecognize*' scripts/ci_budget.sh
set -euo pipefail
cores=${1:-0,1}
src=$(cd "$(dirname "$0")/.." && pwd)
# Outside /tmp, which the run gets empty.
work=$(mktemp -d /var/tmp/ci_budget.XXXXXX)
# The two build trees take about 6 GB; the logs stay after the run.
trap 'rm -rf "$work/tree" "$work/ccache" "$work/tmp"' EXIT
avail_kb=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
if [ "$avail_kb" -lt $(( 10 * 1024 * 1024 )) ]; then
  echo "ci_budget: less than 10 GB free in $work; not starting" >&2
  exit 1
fi
git clone -q "$src" "$work/tree"
commit=$(git -C "$work/tree" rev-parse --short HEAD)
export VK_PHASE_LOG=$work/phases.tsv
# The cores' own speed today (a fixed compile), to tell a slower machine
# from a costlier tree when runs are compared.
probe=$(bash "$src/scripts/core_speed.sh" "${cores%%,*}" 2>/dev/null || echo "?")
start=$(date +%s)
status=0
mkdir -p "$work/tmp"
run_ci() { cd "$work/tree" && taskset -c "$cores" env CCACHE_DIR="$work/ccache" bash .ci/run; }
if [ "$(id -u)" = 0 ] && unshare --mount --propagation private true 2>/dev/null; then
  export work cores
  unshare --mount --propagation private bash -c 'mount --bind "$work/tmp" /tmp && cd "$work/tree" &&
    taskset -c "$cores" env CCACHE_DIR="$work/ccache" bash .ci/run' > "$work/run.log" 2>&1 || status=$?
else
  echo "ci_budget: /tmp is shared with earlier runs (not root)" >&2
  run_ci > "$work/run.log" 2>&1 || status=$?
fi
total=$(( $(date +%s) - start ))
tail -n 30 "$work/run.log"
echo
echo "cold .ci/run on cores $cores (commit $commit):"
# Wall time shows what the run took; CPU time over two cores what it takes
# on two cores nobody else uses.
awk -F'\t' -v n="$(echo "$cores" | tr ',' '\n' | wc -l)" '
  { printf "  %-14s %6d s wall %6d s cpu %6d s cpu/%d%s\n", $1, $2, $3, $3 / n, n, ($4 == 0 ? "" : "  (failed)"); w += $2; c += $3 }
  END { printf "  %-14s %6d s wall %6d s cpu %6d s cpu/%d (%d min)\n", "total", w, c, c / n, n, (c / n + 59) / 60 }' "$VK_PHASE_LOG"
printf '  whole run    %6d s wall\n' "$total"
echo "  core speed   ${probe} s for scripts/core_speed.sh on core ${cores%%,*} before the run"
CCACHE_DIR="$work/ccache" ccache -s 2>/dev/null | sed -n '1,4p' || true
echo "logs: $work/run.log, $work/phases.tsv"
exit $status
