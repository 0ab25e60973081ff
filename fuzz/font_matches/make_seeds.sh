#!/bin/sh
# Seeds from the cache file this machine's runs wrote (~/.cache/vk/font-matches).
set -e
src=${1:-$HOME/.cache/vk/font-matches}
out=$(dirname "$0")/seeds
mkdir -p "$out"
# Paths of the machine are replaced by fixed ones so the seeds do not depend on it.
sed -e 's#/root#/home/user#g' "$src" > "$out/written"
head -c 300 "$out/written" > "$out/cut"
sed -e 's/^stamp 0/stamp 1/' "$out/written" > "$out/exists_flipped"
sed -e 's/^entry \([0-9a-f]*\) [0-9]*/entry \1 -99999999999999999999/' "$out/written" > "$out/bad_index"
printf 'vk-font-matches 1\nenv \nentry 0 0 \t\n' > "$out/empty_env"
