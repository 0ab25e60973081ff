#!/bin/sh
# Seeds of fuzz/filehost_ioca: every segment of make_ioca_fixtures.py.
set -e
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
/usr/bin/python3 "$here/../../scripts/fixtures/make_ioca_fixtures.py" "$tmp"
rm -rf "$here/seeds" && mkdir -p "$here/seeds"
for f in "$tmp"/*.ioca; do cp "$f" "$here/seeds/$(basename "$f" .ioca)"; done
rm -rf "$tmp"
