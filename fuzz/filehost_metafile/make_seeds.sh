#!/usr/bin/env bash
# Remakes the seeds with our metafile script: records written by hand, cut
# short, with huge counts, object indexes out of range, zero and negative
# extents, 100,000 records, a box past the host's picture cap.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# tall_frame.emf (a frame of 400 x 631,913 pixels, under the cap) and
# wide_pen.wmf (889 lines with a pen wider than the picture) came from
# fuzzing runs and are kept.
find "$here/seeds" -type f ! -name tall_frame.emf ! -name wide_pen.wmf -delete 2>/dev/null || true
python3 "$here/../../scripts/fixtures/make_metafile_fixtures.py" "$work" --no-office --seeds "$here/seeds"
