#!/bin/sh
# Generates the locales the cell formatter's name tests compare with date(1).
missing=""
for l in en_US de_DE ja_JP; do
  locale -a | grep -qix "$l.utf8" || missing="$missing $l"
done
[ -z "$missing" ] && exit 0
[ "$(id -u)" = 0 ] || { echo "locales missing:$missing (run as root: locale-gen)"; exit 1; }
for l in $missing; do
  grep -q "^$l.UTF-8 UTF-8" /etc/locale.gen 2>/dev/null || echo "$l.UTF-8 UTF-8" >> /etc/locale.gen
done
locale-gen >/dev/null
