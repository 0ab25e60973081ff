#!/usr/bin/env bash
# scripts/phase.sh <name> <command...> : runs one step of the build and
# prints its wall-clock and CPU time; with VK_PHASE_LOG set, appends
# "<name>\t<wall s>\t<cpu s>\t<status>". CPU time over the cores used is
# what the step would take on an otherwise idle machine.
set -uo pipefail
name=$1
shift
start=$(date +%s)
"$@"
status=$?
wall=$(( $(date +%s) - start ))
# Second line of `times`: user and system time of the finished children
# (written to a file: in a pipe it would speak for a subshell).
record=$(mktemp)
times > "$record"
cpu=$(tail -n 1 "$record" | awk '{ t = 0; for (i = 1; i <= 2; i++) { split($i, p, /m|s/); t += p[1] * 60 + p[2] } printf "%d", t }')
rm -f "$record"
echo "phase $name: ${wall} s, cpu ${cpu} s" >&2
if [ -n "${VK_PHASE_LOG:-}" ]; then
  printf '%s\t%s\t%s\t%s\n' "$name" "$wall" "$cpu" "$status" >> "$VK_PHASE_LOG"
fi
exit $status
