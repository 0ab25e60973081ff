#!/usr/bin/env bash
# Runs every libFuzzer target for FUZZ_SECONDS (default 60) on its seed
# corpus. A target that finds something does not stop the others: each
# finding lands in one folder (FUZZ_FINDINGS, default <dir>/findings/<target>),
# each run's output in <dir>/fuzz-logs, and the script exits non-zero at the
# end when there was any finding. FUZZ_TARGETS (names, blank-separated) limits
# the run to those targets; FUZZ_JOBS runs that many targets at once (1).
# An input slower than FUZZ_SLOW seconds (5) is kept in the findings folder
# and named in the summary, without failing the run: seconds spent on one
# small input usually mean work that a count from the file leaves unbounded.
set -uo pipefail
dir=${1:-build/fuzz}
secs=${FUZZ_SECONDS:-60}
timeout=${FUZZ_TIMEOUT:-25}      # seconds for one input
slow=${FUZZ_SLOW:-5}             # seconds that make an input worth a look
rss=${FUZZ_RSS_MB:-2048}         # resident memory limit of a run
findings=${FUZZ_FINDINGS:-$dir/findings}
jobs=${FUZZ_JOBS:-1}
# Undefined behaviour is a finding too; leaks are checked at every exit.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
logs=$dir/fuzz-logs
mkdir -p "$logs"
# Verdicts of this run only (another run may share the folder).
status=$(mktemp -d "$dir/fuzz-status.XXXXXX") || exit 1
trap 'rm -rf "$status"' EXIT

# One target's run; its verdict goes to $status/<name> (ok, slow or failed)
# and a line of its figures to the log's end.
run_one() {
  local f=$1 name seeds=() corpus out
  name=$(basename "$f")
  # The seed folders the target's build names (fuzz-seeds/<target>), else
  # its own folder's.
  if [ -f "$dir/fuzz-seeds/$name" ]; then
    while IFS= read -r folder; do
      [ -n "$folder" ] && [ -d "$folder" ] && seeds+=("$folder")
    done < "$dir/fuzz-seeds/$name"
  elif [ -d "fuzz/${name#fuzz_}/seeds" ]; then
    seeds=("fuzz/${name#fuzz_}/seeds")
  fi
  corpus=$dir/corpus/$name
  out=$findings/$name
  rm -rf "$out"  # what an earlier run found is found again or gone
  mkdir -p "$corpus" "$out"
  local args=(-max_total_time="$secs" -timeout="$timeout" -rss_limit_mb="$rss" -report_slow_units="$slow" -artifact_prefix="$out/")
  local log=$logs/$name.log slowest=""
  if "$f" "${args[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    # libFuzzer writes slow-unit-* each time an input beats the slowest one.
    if compgen -G "$out/slow-unit-*" >/dev/null; then
      echo slow >"$status/$name"
      cp "$log" "$out/log.txt"
      slowest=$(grep -E '^Slowest unit: [0-9]+ s' "$log" | tail -1 | grep -oE '[0-9]+ s')
      slowest="; slow: $(ls "$out"/slow-unit-* | wc -l) unit(s) up to $slowest in $out"
    else
      rmdir "$out" 2>/dev/null || true  # nothing found: no folder
      echo ok >"$status/$name"
    fi
    echo "== $name ($secs s): $(grep -E '^#[0-9]+.*cov:' "$log" | tail -1 | cut -c1-60); $(grep -E '^Done' "$log" | tail -1)$slowest"
  else
    echo failed >"$status/$name"
    cp "$logs/$name.log" "$out/log.txt"
    # A target that never got past its seeds did not fuzz at all: say so.
    if ! grep -q "INITED" "$logs/$name.log" || grep -q "in the initial corpus" "$logs/$name.log"; then
      echo "== $name: cannot start: stopped on its seeds (see $out/log.txt)"
    else
      echo "== $name: finding in $out (see log.txt)"
    fi
  fi
}

# Targets run in the order FUZZ_TARGETS names them (a campaign cut short
# has run the ones that matter most), else all in name order.
targets=()
if [ -n "${FUZZ_TARGETS:-}" ]; then
  for name in $FUZZ_TARGETS; do targets+=("$dir/bin/fuzz_${name#fuzz_}"); done
else
  targets=("$dir"/bin/fuzz_*)
fi
for f in "${targets[@]}"; do
  [ -x "$f" ] || { [ -n "${FUZZ_TARGETS:-}" ] && echo "== $(basename "$f"): not built" >&2; continue; }
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  run_one "$f" &
done
wait
failed=() slowed=()
for s in "$status"/*; do
  [ -f "$s" ] || continue
  case "$(cat "$s")" in
    failed) failed+=("$(basename "$s")") ;;
    slow) slowed+=("$(basename "$s")") ;;
  esac
done
# Slow inputs are reported, not failed: a loaded machine makes some too.
[ ${#slowed[@]} -eq 0 ] || echo "slow units (over $slow s) in ${#slowed[@]} target(s): ${slowed[*]}" >&2
if [ ${#failed[@]} -gt 0 ]; then
  echo "findings in ${#failed[@]} target(s): ${failed[*]}" >&2
  exit 1
fi
echo "no findings"
