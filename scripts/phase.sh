#!/usr/bin/env bash
# scripts/phase.sh <name> <command...> : runs one step of the build and
# prints how long it took; with VK_PHASE_LOG set, appends "<name>\t<seconds>".
set -uo pipefail
name=$1
shift
start=$(date +%s)
"$@"
status=$?
seconds=$(( $(date +%s) - start ))
echo "phase $name: ${seconds} s" >&2
if [ -n "${VK_PHASE_LOG:-}" ]; then
  printf '%s\t%s\t%s\n' "$name" "$seconds" "$status" >> "$VK_PHASE_LOG"
fi
exit $status
