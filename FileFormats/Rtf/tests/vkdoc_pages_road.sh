#!/bin/sh
# vkdoc info of the RTF layout fixtures reports LibreOffice's page count.
# Skips (77) without vkdoc in this tree or without soffice.
vkdoc="$1"
scripts="$2"
python="${3:-/usr/bin/python3}"
[ -x "$vkdoc" ] || exit 77
command -v soffice >/dev/null 2>&1 || exit 77
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
"$python" "$scripts/make_rtf_layout_fixtures.py" "$dir" || exit 1
failed=0
for name in $(cat "$dir/fixtures.list"); do
  want=$(cat "$dir/$name.pages")
  got=$("$vkdoc" info "$dir/$name.rtf" | sed -n 's/^pages: *//p')
  slack=0
  diff=$((got - want))
  [ "$diff" -lt 0 ] && diff=$((-diff))
  echo "$name: vkdoc $got, LibreOffice $want"
  [ -n "$got" ] && [ "$diff" -le "$slack" ] || failed=1
done
exit $failed
