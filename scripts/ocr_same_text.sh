#!/usr/bin/env bash
# Checks that an engine change leaves the text of every page of the ocr
# bench corpus as it was: `save` reads every page with the release build's
# vkocrharness (serial, threaded, and with the page adaption's switches as
# the bench sets them) into a folder; `check` reads them again and compares
# byte for byte.
#   scripts/ocr_same_text.sh save  build/release /some/dir
#   scripts/ocr_same_text.sh check build/release /some/dir
set -euo pipefail
if [ $# -ne 3 ] || { [ "$1" != save ] && [ "$1" != check ]; }; then
  echo "usage: $0 save|check BUILD_DIR SNAPSHOT_DIR" >&2
  exit 2
fi
mode=$1 build=$(cd "$2" && pwd) snapshot=$3
harness="$build/bin/vkocrharness"
corpus="$build/bench-ocr"
[ -x "$harness" ] || { echo "no $harness" >&2; exit 2; }
[ -d "$corpus" ] || { echo "no corpus in $corpus (build ocr_bench_corpus)" >&2; exit 2; }
mkdir -p "$snapshot"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ "$mode" = save ] && out="$snapshot" || out="$work"

adapt="--set char_adapt_after_pass1=1 --set char_adaption_enabled=1 --set char_adaption_mode=39 --set em_adaption_mode=39"
jobs=()
for json in "$corpus"/*/*.json; do
  page=${json%.json}
  image=$(ls "$page".png "$page".tif "$page".tiff 2>/dev/null | head -n 1 || true)
  [ -n "$image" ] || continue
  dpi=$(sed -n 's/.*"dpi": *\([0-9.]*\).*/\1/p' "$json" | head -n 1)
  dpi=${dpi%.*}
  name=$(basename "$page")
  jobs+=("$image|${dpi:-300}|$name.serial|")
  jobs+=("$image|${dpi:-300}|$name.threaded|--threaded")
  jobs+=("$image|${dpi:-300}|$name.adapt|$adapt")
done
run_one() {
  IFS='|' read -r image dpi name extra <<<"$1"
  # shellcheck disable=SC2086
  if ! "$harness" --data "$build/langdata" --dpi "$dpi" $extra "$image" "$out/$name.txt" >/dev/null 2>"$out/$name.err"; then
    echo "FAILED $name: $(tail -n 1 "$out/$name.err")"
    return 0
  fi
  rm -f "$out/$name.err"
}
export -f run_one
export harness build out
printf '%s\n' "${jobs[@]}" | xargs -P "${VK_SAME_TEXT_JOBS:-3}" -I{} bash -c 'run_one "$@"' _ {}

if [ "$mode" = save ]; then
  echo "saved $(ls "$snapshot"/*.txt | wc -l) texts in $snapshot"
  exit 0
fi
differ=0
for want in "$snapshot"/*.txt; do
  got="$work/$(basename "$want")"
  if ! cmp -s "$want" "$got"; then
    echo "DIFFERS $(basename "$want" .txt)"
    differ=$((differ + 1))
  fi
done
echo "$(ls "$snapshot"/*.txt | wc -l) texts compared, $differ differ"
[ $differ -eq 0 ]
