#!/usr/bin/env bash
# Remakes the seeds from the redaction fixtures (the small ones), each also
# truncated; the hostile fixtures are too large for seeds and are run by
# the unit tests.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$here/../../PDF/PdfPSEngine/tests/make_redact_fixtures.py" "$work"
for name in redact-rect redact-quad images filter; do
  cp "$work/$name.pdf" "$here/seeds/$name.pdf"
  size=$(stat -c %s "$work/$name.pdf")
  head -c $((size * 2 / 3)) "$work/$name.pdf" > "$here/seeds/$name-truncated.pdf"
done
