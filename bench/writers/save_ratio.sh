#!/usr/bin/env bash
# Saving time of every format against an anchor build's libraries, the two
# runs taken in turn: save_ratio.sh BENCH_BINARY ANCHOR_LIB_DIR. Exits 1
# when a format takes more than 1.1 times its anchor.
set -euo pipefail
bench=$1 anchor=$2
ours=$(mktemp) base=$(mktemp)
trap 'rm -f "$ours" "$base"' EXIT
for round in 1 2 3; do
  LD_LIBRARY_PATH="$anchor" "$bench" >>"$base"
  "$bench" >>"$ours"
done
awk 'NR==FNR { if (!($1 in a) || $2 < a[$1]) a[$1] = $2; next }
     { if (!($1 in o) || $2 < o[$1]) o[$1] = $2 }
     END { bad = 0
           for (f in o) { r = a[f] > 0 ? o[f] / a[f] : 0
                          printf "%-5s anchor %.4f s  ours %.4f s  ratio %.2f\n", f, a[f], o[f], r
                          if (r > 1.1) bad = 1 }
           exit bad }' "$base" "$ours"
