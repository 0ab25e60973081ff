#!/usr/bin/env bash
# scripts/build.sh <kind> : configures and builds one tree.
#   release -> build/release (optimised; benchmarks with VK_BENCH=ON)
#   asan    -> build/asan    (AddressSanitizer + UndefinedBehaviorSanitizer)
#   fuzz    -> build/fuzz    (clang + libFuzzer)
#   tsan    -> build/tsan    (ThreadSanitizer)
# Further arguments name the targets to build (all by default).
set -euo pipefail
cd "$(dirname "$0")/.."
# Paths relative to the checkout, so clones in other folders (CI's) share
# ccache entries with this one.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# Test folders compile GoogleTest into a precompiled header; ccache caches
# those compiles only with these allowances.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
kind=${1:-release}
gen=()
command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
dir=build/$kind
# A tree configured with another generator cannot be reused.
if [ -f "$dir/CMakeCache.txt" ]; then
  want=$([ ${#gen[@]} -gt 0 ] && echo Ninja || echo "Unix Makefiles")
  grep -q "CMAKE_GENERATOR:INTERNAL=$want" "$dir/CMakeCache.txt" || rm -rf "$dir"
fi
case "$kind" in
  # Benchmarks join the optimised tree only for `make bench` (VK_BENCH=ON):
  # the demo and the tests need none of them.
  release) opts=(-DCMAKE_BUILD_TYPE=Release -DVK_BENCH="${VK_BENCH:-OFF}") ;;
  # Line tables only (-g1): enough for the sanitizers' stack traces, and a
  # fraction of full debug information to write and link. -Og rather than
  # -O1: half the compile time of instrumented code, and the suite runs as
  # fast.
  asan)    opts=(-DCMAKE_BUILD_TYPE=Debug -DVK_SANITIZE=ON -DCMAKE_C_FLAGS_DEBUG="-g1" -DCMAKE_CXX_FLAGS_DEBUG="-g1 -Og") ;;
  tsan)    opts=(-DCMAKE_BUILD_TYPE=Debug -DVK_TSAN=ON -DCMAKE_C_FLAGS_DEBUG="-g1" -DCMAKE_CXX_FLAGS_DEBUG="-g1 -Og") ;;
  fuzz)    opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVK_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  *) echo "unknown build kind $kind" >&2; exit 2 ;;
esac
cmake -S . -B "$dir" "${gen[@]}" "${opts[@]}" >/dev/null
shift || true
targets=()
[ $# -eq 0 ] || targets=(--target "$@")
# JOBS caps the compile jobs (make passes its own JOBS; default: every core).
cmake --build "$dir" -j "${JOBS:-$(nproc)}" "${targets[@]}"
