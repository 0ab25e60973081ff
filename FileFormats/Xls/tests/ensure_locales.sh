#!/bin/sh
# Generates the locales the cell formatter's name tests compare with date(1).
missing_locales() {
  missing=""
  for l in en_US de_DE ja_JP; do
    locale -a | grep -qix "$l.utf8" || missing="$missing $l"
  done
}
# The locales are the machine's: build trees testing at once take turns (one
# locale-gen rewrites the archive another's check reads), and the last finds
# them made. Only root can make them, so only root waits for the lock.
if [ "$(id -u)" = 0 ]; then
  exec 9>/tmp/vk-ensure-locales.lock
  flock 9
fi
missing_locales
[ -z "$missing" ] && exit 0
[ "$(id -u)" = 0 ] || { echo "locales missing:$missing (run as root: locale-gen)"; exit 1; }
for l in $missing; do
  grep -q "^$l.UTF-8 UTF-8" /etc/locale.gen 2>/dev/null || echo "$l.UTF-8 UTF-8" >> /etc/locale.gen
done
locale-gen >/dev/null
