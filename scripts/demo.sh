#!/usr/bin/env bash
# Runs the command-line host on samples made here, writing into out/.
set -euo pipefail
dir=${1:-build/release}
mkdir -p out
"$dir/bin/vkdoc" --version
