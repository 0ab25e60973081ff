#!/bin/sh
# vkdoc info of an RTF file: format 305 and the first section's page read
# through libvfrtf. Skips (77) when vkdoc was not built in this tree.
vkdoc="$1"
[ -x "$vkdoc" ] || exit 77
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
printf '{\\rtf1\\ansi\\paperw12240\\paperh15840 \\pgwsxn11906\\pghsxn16838 A4 page\\par}' > "$dir/a4.rtf"
out=$("$vkdoc" info "$dir/a4.rtf") || { echo "$out"; exit 1; }
echo "$out"
echo "$out" | grep -q '(305)' || exit 1
echo "$out" | grep -Eq 'page size: +1240 x 1753 pixels' || exit 1
