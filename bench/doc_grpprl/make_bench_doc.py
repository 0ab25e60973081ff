#!/usr/bin/python3
"""A 500-page DOC for the DOC benches: LibreOffice converts a flat ODT of
formatted paragraphs (indents, spacing, alignment, tabs, bold, italic,
sizes, colours, a table every few pages; with --pictures N also N PNG
pictures spread over the text; with --headers a header and a footer with
the page number on every page). Writes <dir>/bench.doc and
<dir>/grpprls.bin: each CHPX, PAPX and SEPX grpprl as a kind byte (1, 2, 4),
a 16-bit length and its bytes, read by the fixture script's own walker."""
import os
import struct
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "scripts", "fixtures"))
import make_doc_drawing_fixtures as drawing  # noqa: E402
import make_doc_prop_fixtures as props  # noqa: E402

WORDS = ("grpprl property modifier paragraph character section table border shading indent spacing tab "
         "leader column margin page style font colour size bold italic").split()


def body(paragraphs, pictures=0):
    out = []
    every = paragraphs // pictures if pictures else 0
    for i in range(paragraphs):
        words = [WORDS[(i * 7 + k) % len(WORDS)] for k in range(24)]
        span = "P%d" % (1 + i % 4)
        text = " ".join(words[:8]) + ' <text:span text:style-name="T%d">%s</text:span> ' % (
            1 + i % 4, " ".join(words[8:14])) + " ".join(words[14:])
        if every and i % every == 0 and i // every < pictures:
            text += drawing.frame("p%d" % i, drawing.png_bytes(32 + i % 17, 24 + i % 13), 1, 0)
        out.append('<text:p text:style-name="%s">%s</text:p>' % (span, text))
        if i % 60 == 59:
            out.append('<table:table table:name="T%d" table:style-name="Tab"><table:table-column '
                       'table:style-name="TabA"/><table:table-column table:style-name="TabB"/><table:table-column '
                       'table:style-name="TabC"/>' % i + ''.join(
                           '<table:table-row><table:table-cell><text:p>a%d</text:p></table:table-cell>'
                           '<table:table-cell><text:p>b</text:p></table:table-cell><table:table-cell><text:p>c'
                           '</text:p></table:table-cell></table:table-row>' % r for r in range(4)) +
                       '</table:table>')
    return "\n".join(out)


HEADERS = ('<style:master-page style:name="Standard" style:page-layout-name="Letter"><style:header><text:p>'
           'Bench header: grpprl property modifier</text:p></style:header><style:footer><text:p>Page '
           '<text:page-number text:select-page="current">1</text:page-number></text:p></style:footer>'
           '</style:master-page>')


def main(out, pictures=0, headers=False):
    os.makedirs(out, exist_ok=True)
    start, end = props.FODT.index("<office:text>") + len("<office:text>"), props.FODT.index("</office:text>")
    extra = ('xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
             'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
             'xmlns:xlink="http://www.w3.org/1999/xlink" ')
    head = props.FODT[:start].replace("<office:document ", "<office:document " + extra, 1)
    fodt = head + body(6000, pictures) + props.FODT[end:]
    if headers:
        fodt = fodt.replace('<style:master-page style:name="Standard" style:page-layout-name="Letter"/>', HEADERS, 1)
    src = os.path.join(out, "bench.fodt")
    with open(src, "w", encoding="utf-8") as f:
        f.write(fodt)
    subprocess.run(["soffice", "-env:UserInstallation=file://" + out + "/profile", "--headless", "--convert-to",
                    "doc:MS Word 97", "--outdir", out, src], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=600)
    doc = props.Doc(os.path.join(out, "bench.doc"))
    with open(os.path.join(out, "grpprls.bin"), "wb") as f:
        for kind, index, papx in ((1, 12, False), (2, 13, True)):
            for _, _, g in doc.fkp_runs(index, papx):
                f.write(struct.pack("<BH", kind, len(g)) + g)
        for g in doc.sepxs():
            f.write(struct.pack("<BH", 4, len(g)) + g)


if __name__ == "__main__":
    count = int(sys.argv[3]) if len(sys.argv) > 3 and sys.argv[2] == "--pictures" else 0
    main(os.path.abspath(sys.argv[1]), count, "--headers" in sys.argv[2:])
