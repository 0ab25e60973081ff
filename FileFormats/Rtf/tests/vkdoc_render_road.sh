#!/bin/sh
# vkdoc renders an RTF page to PNG and converts every page to PNG files and
# to one PDF. Skips (77) when vkdoc was not built in this tree.
vkdoc="$1"
[ -x "$vkdoc" ] || exit 77
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
printf '{\\rtf1\\ansi\\paperw12240\\paperh15840 One\\page Two\\page Three\\par}' > "$dir/f.rtf"
"$vkdoc" render "$dir/f.rtf" --page 3 --dpi 96 -o "$dir/p3.png" || exit 1
"$vkdoc" info "$dir/p3.png" | grep -Eq 'page size: +816 x 1056 pixels' || exit 1
"$vkdoc" convert "$dir/f.rtf" --dpi 48 -o "$dir/out.png" || exit 1
for n in 1 2 3; do [ -s "$dir/out-$n.png" ] || exit 1; done
"$vkdoc" convert "$dir/f.rtf" --dpi 48 -o "$dir/out.pdf" || exit 1
command -v pdfinfo >/dev/null 2>&1 || exit 0
pdfinfo "$dir/out.pdf" | grep -Eq '^Pages: +3$'
