#!/usr/bin/env bash
# Remakes the seeds: the render fuzzer's seeds with their cross-reference
# offsets pushed past the end and their stream Lengths mangled (short, long,
# 2^62, negative), plus the small text fixtures.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
VK_PDF_MANY_STREAMS=50 /usr/bin/python3 "$here/../../PDF/PdfPSEngine/tests/make_text_fixtures.py" "$work"
for f in base crlf length-short length-long length-huge offset-at-end twice-04 encrypted-damaged many-streams; do
  cp "$work/$f.pdf" "$here/seeds/text-$f.pdf"
done
/usr/bin/python3 - "$here/../pdf_render/seeds" "$here/seeds" <<'PY'
import os, re, sys
src, out = sys.argv[1], sys.argv[2]
for name in sorted(os.listdir(src)):
    if "truncated" in name or "damaged" in name or os.path.getsize(os.path.join(src, name)) > 40000:
        continue
    data = open(os.path.join(src, name), "rb").read()
    stem = name[:-4]
    size = len(data)
    # Every other in-use xref entry points at or past the end of the file.
    count = [0]
    def past(m):
        count[0] += 1
        return (b"%010d" % (size + count[0] - 1 if count[0] % 2 else 0)) + m.group(2) if count[0] % 2 else m.group(0)
    moved = re.sub(rb"(\d{10})( \d{5} n)", past, data)
    open(os.path.join(out, stem + "-offsets-past-end.pdf"), "wb").write(moved)
    for tag, change in (("short", lambda n: n // 2), ("long", lambda n: n + 40), ("huge", lambda n: 1 << 62),
                        ("negative", lambda n: -n)):
        mangled = re.sub(rb"/Length (\d+)(?=[^<>]*>>\s*stream)", lambda m: b"/Length %d" % change(int(m.group(1))), data)
        open(os.path.join(out, "%s-length-%s.pdf" % (stem, tag)), "wb").write(mangled)
PY
