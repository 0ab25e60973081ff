#!/usr/bin/env bash
# check_public_headers.sh <cmake> <build tree> <cc> <c++>
# Installs the headers alone into a fresh prefix and compiles, as C and as
# C++, every installed header as the only include and all of them together
# in one file; every public header (include/ of the source tree) must be
# among them. Only the installed folder is on the include path, so a header
# that needs one left behind fails.
set -euo pipefail
cmake=$1 tree=$2 cc=$3 cxx=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$cmake" --install "$tree" --prefix "$work/p" --component headers > /dev/null
include=$work/p/include
[ -f "$include/vkocr.h" ] || { echo "no headers were installed" >&2; exit 1; }

failed=0
compile() {  # <label> <source file>
  "$cc" -std=c11 -Wall -Wextra -Werror -fsyntax-only -I"$include" -x c "$2" 2> "$work/err" &&
    "$cxx" -std=c++17 -Wall -Wextra -Werror -fsyntax-only -I"$include" -x c++ "$2" 2>> "$work/err" ||
    { echo "FAIL $1"; sed 's/^/  /' "$work/err"; failed=1; }
}
count=0
for header in "$include"/*.h; do
  name=$(basename "$header")
  printf '#include "%s"\nint vk_header_check;\n' "$name" > "$work/alone.c"
  compile "$name alone" "$work/alone.c"
  count=$((count + 1))
done
: > "$work/all.c"
for header in "$include"/*.h; do
  printf '#include "%s"\n' "$(basename "$header")" >> "$work/all.c"
done
compile "the $count installed headers together" "$work/all.c"
public=0
for header in "$(dirname "$0")"/../../include/*.h; do
  [ -f "$include/$(basename "$header")" ] || { echo "FAIL $(basename "$header") is not installed"; failed=1; }
  public=$((public + 1))
done
echo "$count installed headers ($public public ones) alone and together, as C and C++"
exit $failed
