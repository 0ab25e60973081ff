#!/usr/bin/python3
"""Makes the annotation fixtures in OUTDIR with python3-fitz and writes what
fitz reports of them (the judge of the extraction tests).

- annots.pdf: four pages with Rotate 0, 90, 180 and 270, each holding every
  markup kind (text notes with icons, free text with DA, DS and RC, a
  callout, lines with endings, squares and circles with RD, cloudy and
  dashed borders, polygon, polyline, ink with InkHighlight, the four text
  markups, stamps with table names, an "SB" name and an image stamp),
  authors, subjects, a reply, opacity and dates; page 1 also holds a link,
  a widget and a popup, which give no item.
- many.pdf: 250 squares on one page.
- comments.pdf: LibreOffice's export, with its comments, of a flat ODT
  written here; comments.truth beside it.
- hostile.pdf, and hostile-small.pdf with shorter lists (written byte by byte): an appearance whose resources hold
  itself, an annotation that refers to itself, an InkList of 100,000
  strokes, QuadPoints of odd length, DA and DS strings of 1 MB, RC that is
  not XML and an appearance stream with a /Length of 4 GB.
- annots.truth: one line per markup annotation, fields "key=value" with
  texts in hexadecimal; stamp bitmaps as stamp_<page>_<n>.pam.
Usage: make_annot_fixtures.py OUTDIR"""
import calendar
import fcntl
import os
import re
import subprocess
import sys

import fitz

OUT = sys.argv[1]
STAMP = os.path.join(OUT, "annot-stamp-7")
KINDS = {"Text": 0, "FreeText": 1, "Line": 2, "Square": 3, "Circle": 4, "PolyLine": 5, "Polygon": 6, "Ink": 7,
         "Highlight": 8, "Underline": 9, "StrikeOut": 10, "Squiggly": 11, "Stamp": 12}
ICONS = ["Note", "Comment", "Key", "Help", "Insert", "Paragraph", "NewParagraph"]
DATE = "D:20240102030405-05'00'"


def date_to_utc(text):
    """Seconds since 1970 of a PDF date, its zone honoured."""
    m = re.match(r"D:(\d{4})(\d{2})?(\d{2})?(\d{2})?(\d{2})?(\d{2})?([Zz+-])?(\d{2})?'?(\d{2})?", text)
    parts = [int(g) if g else d for g, d in zip(m.groups()[:6], (0, 1, 1, 0, 0, 0))]
    try:
        seconds = calendar.timegm(tuple(parts) + (0, 0, 0))
    except ValueError:
        return None  # no calendar date (LibreOffice writes year 0 for undated comments)
    if m.group(7) in ("+", "-"):
        offset = int(m.group(8) or 0) * 3600 + int(m.group(9) or 0) * 60
        seconds += -offset if m.group(7) == "+" else offset
    return seconds


def hexed(text):
    return (text or "").encode("utf-8").hex() or "-"


# This fitz build loses its wrappers when annotation objects are collected
# while the page lives: every one is kept.
KEEP = []


def put(doc, annot, key, value):
    KEEP.append(annot)
    doc.xref_set_key(annot.xref, key, value)


def add_page(doc, rotation):
    page = doc.new_page(width=612, height=792)
    first = None
    for i, icon in enumerate(ICONS):
        a = page.add_text_annot((40 + 30 * i, 40), "note %d" % i, icon=icon)
        KEEP.append(a)
        a.set_info(title="Author %d" % i, subject="Subject %d" % i)
        a.set_colors(stroke=(1, 0.5, 0))
        a.update()
        put(doc, a, "M", "(%s)" % DATE)
        if first is None:
            first = a.xref
        elif i == 1:
            put(doc, a, "IRT", "%d 0 R" % first)
            put(doc, a, "RT", "/Group")
    # This fitz build cannot make free text itself: a square turned into one.
    for rect, text, extra in ((fitz.Rect(60, 100, 260, 160), "free text body", True),
                              (fitz.Rect(300, 100, 500, 140), "callout text", False)):
        a = page.add_rect_annot(rect)
        KEEP.append(a)
        a.set_info(content=text)
        a.set_colors(stroke=(1, 1, 0.8))
        a.update()
        put(doc, a, "Subtype", "/FreeText")
        put(doc, a, "DA", "(/Helv 14 Tf 0 0 1 rg)")
        if extra:
            put(doc, a, "CA", "0.8")
            put(doc, a, "DS", "(font: bold italic 12pt 'Times New Roman'; color:#FF8000)")
            put(doc, a, "RC", "(<?xml version=\\\"1.0\\\"?><body xmlns=\\\"http://www.w3.org/1999/xhtml\\\"><p></p>"
                              "<p style=\\\"font-size:20pt\\\">rich words</p></body>)")
        else:
            put(doc, a, "IT", "/FreeTextCallout")
            put(doc, a, "CL", "[250 60 280 90 300 120]")
    endings = [(fitz.PDF_ANNOT_LE_OPEN_ARROW, fitz.PDF_ANNOT_LE_CLOSED_ARROW),
               (fitz.PDF_ANNOT_LE_CIRCLE, fitz.PDF_ANNOT_LE_DIAMOND),
               (fitz.PDF_ANNOT_LE_SQUARE, fitz.PDF_ANNOT_LE_BUTT),
               (fitz.PDF_ANNOT_LE_R_OPEN_ARROW, fitz.PDF_ANNOT_LE_SLASH)]
    for i, (s, e) in enumerate(endings):
        a = page.add_line_annot((60, 200 + 20 * i), (260, 210 + 20 * i))
        KEEP.append(a)
        a.set_line_ends(s, e)
        a.set_border(width=1 + i)
        a.set_colors(stroke=(0, 0.5, 1), fill=(1, 0, 0))
        a.update()
    a = page.add_rect_annot(fitz.Rect(300, 200, 400, 260))
    KEEP.append(a)
    a.set_colors(stroke=(0, 0, 1), fill=(0.5, 1, 0.5))
    a.set_border(width=2, dashes=[4, 2])
    a.update()
    put(doc, a, "RD", "[4 6 8 10]")
    a = page.add_rect_annot(fitz.Rect(420, 200, 520, 260))
    KEEP.append(a)
    a.set_colors(stroke=(1, 0, 0))
    a.update()
    put(doc, a, "BE", "<</S/C/I 2>>")
    a = page.add_circle_annot(fitz.Rect(300, 280, 400, 340))
    KEEP.append(a)
    a.set_colors(stroke=(0.2, 0.4, 0.6), fill=(0.9, 0.9, 0.1))
    a.update()
    put(doc, a, "RD", "[5 5 5 5]")
    a = page.add_polygon_annot([(60, 300), (120, 360), (180, 300), (120, 320)])
    KEEP.append(a)
    a.set_colors(stroke=(0, 0.6, 0), fill=(0.8, 0.8, 1))
    a.update()
    put(doc, a, "BE", "<</S/C/I 1>>")
    a = page.add_polyline_annot([(60, 400), (100, 440), (140, 400), (180, 440)])
    KEEP.append(a)
    a.set_line_ends(fitz.PDF_ANNOT_LE_CLOSED_ARROW, fitz.PDF_ANNOT_LE_CIRCLE)
    a.set_colors(stroke=(0.5, 0, 0.5))
    a.update()
    a = page.add_ink_annot([[(300, 400), (320, 420), (340, 400)], [(360, 400), (380, 430)]])
    KEEP.append(a)
    a.set_colors(stroke=(1, 0, 1))
    a.update()
    put(doc, a, "IT", "/InkHighlight")
    words = [fitz.Rect(60 + 70 * i, 480, 120 + 70 * i, 495) for i in range(4)]
    for i, add in enumerate((page.add_highlight_annot, page.add_underline_annot, page.add_strikeout_annot,
                             page.add_squiggly_annot)):
        a = add(words[i])
        KEEP.append(a)
        a.set_opacity(0.5 + 0.1 * i)
        a.update()
    for i, name in enumerate(("/Approved", "/SBFinal", "/SBCustomWord", "/SHSignHere")):
        a = page.add_stamp_annot(fitz.Rect(60 + 130 * i, 540, 170 + 130 * i, 580), stamp=0)
        KEEP.append(a)
        put(doc, a, "Name", name)
    a = page.add_rect_annot(fitz.Rect(60, 620, 160, 680))
    KEEP.append(a)
    a.update()
    put(doc, a, "IT", "/SquareImage")
    if rotation == 0:
        page.insert_link({"kind": fitz.LINK_URI, "from": fitz.Rect(300, 620, 400, 640), "uri": "https://example.org/"})
        widget = fitz.Widget()
        widget.field_type = fitz.PDF_WIDGET_TYPE_TEXT
        widget.field_name = "name"
        widget.rect = fitz.Rect(420, 620, 560, 640)
        page.add_widget(widget)
        note = page.add_text_annot((500, 40), "with popup")
        KEEP.append(note)
        note.set_popup(fitz.Rect(500, 60, 600, 120))
        note.update()
    page.set_rotation(rotation)


def stamp_pixmap(xref, out):
    """The stamp's appearance at twice its BBox size: its Rect set to the
    BBox and the appearance matrix to identity, in a copy of the file."""
    doc = fitz.open(os.path.join(OUT, "annots.pdf"))
    KEEP.append(doc)
    ap = int(doc.xref_get_key(xref, "AP/N")[1].split()[0])
    doc.xref_set_key(xref, "Rect", doc.xref_get_key(ap, "BBox")[1])
    doc.xref_set_key(ap, "Matrix", "[1 0 0 1 0 0]")
    page = doc[0]
    KEEP.append(page)
    annot = page.load_annot(xref)
    KEEP.append(annot)
    annot.get_pixmap(matrix=fitz.Matrix(2, 2), alpha=True).save(out)


def truth_lines(doc):
    lines = []
    for page in doc:
        KEEP.append(page)
        height = page.rect.height
        rot = page.rotation_matrix

        def ours(p):
            q = fitz.Point(p) * rot
            return (q.x, height - q.y)

        stamps = 0
        for annot in page.annots():
            KEEP.append(annot)
            kind = KINDS.get(annot.type[1])
            if kind is None:
                continue
            if kind == 3 and doc.xref_get_key(annot.xref, "IT")[1] == "/SquareImage":
                kind = 12
            # The stored Rect (fitz's annot.rect of NoRotate notes is where they show).
            raw = [float(v) for v in doc.xref_get_key(annot.xref, "Rect")[1].strip("[]").split()]
            box = page.mediabox
            a = ours((raw[0] - box.x0, box.y1 - raw[1]))
            b = ours((raw[2] - box.x0, box.y1 - raw[3]))
            info = annot.info
            colors = annot.colors
            border = annot.border
            fields = ["page=%d" % (page.number + 1), "kind=%d" % kind, "rot=%d" % page.rotation,
                      "rect=%g,%g,%g,%g" % (min(a[0], b[0]), min(a[1], b[1]), max(a[0], b[0]), max(a[1], b[1])),
                      "raw=%g,%g,%g,%g" % (min(raw[0], raw[2]), min(raw[1], raw[3]), max(raw[0], raw[2]),
                                           max(raw[1], raw[3])),
                      "flags=%d" % annot.flags, "opacity=%g" % annot.opacity,
                      "content=%s" % hexed(info.get("content")), "title=%s" % hexed(info.get("title")),
                      "subject=%s" % hexed(info.get("subject")), "xref=%d" % annot.xref]
            for key, name in (("stroke", "stroke"), ("fill", "fill")):
                c = colors.get(name)
                if c and len(c) >= 3:
                    fields.append("%s=%d" % (key, int(c[0] * 255) | int(c[1] * 255) << 8 | int(c[2] * 255) << 16))
            if border:
                fields.append("width=%g" % border.get("width", -1))
                fields.append("dashes=%d" % len(border.get("dashes") or []))
            le = doc.xref_get_key(annot.xref, "LE")
            if le[0] == "array":
                fields.append("le=" + ",".join(re.findall(r"/(\w+)", le[1])))
            vertices = annot.vertices
            if vertices:
                pts = []
                for v in vertices:
                    if isinstance(v, (list, tuple)) and v and isinstance(v[0], (list, tuple)):
                        pts.extend(ours(p) for p in v)
                    else:
                        pts.append(ours(v))
                fields.append("vertices=" + ",".join("%g,%g" % p for p in pts))
            irt = doc.xref_get_key(annot.xref, "IRT")
            if irt[0] == "xref":
                fields.append("irt=%s" % irt[1].split()[0])
            date = doc.xref_get_key(annot.xref, "M")
            if date[0] == "string":
                utc = date_to_utc(date[1])
                fields.append("mtime=%s" % ("-" if utc is None else "%d" % utc))
            if kind == 12 and page.rotation == 0:
                name = "stamp_%d_%d.pam" % (page.number + 1, stamps)
                stamp_pixmap(annot.xref, os.path.join(OUT, name))
                fields.append("pam=%s" % name)
            if kind == 12:
                stamps += 1
            lines.append(" ".join(fields))
    return lines


def write_pdf(name, objects):
    """objects: the bodies of objects 1..n (bytes); object 1 is the catalog."""
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(out)


def make_hostile(name, strokes, repeats):
    strokes = b"[" + b"[1 2]" * strokes + b"]"
    da = b"(/Helv 12 Tf " + b"1 0 0 rg " * repeats + b")"
    ds = b"(" + b"font: color: font-size " * (repeats // 4) + b")"
    content = b"q 1 0 0 rg 0 0 10 10 re f Q"
    write_pdf(name, [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate 90 "
        b"/Annots [4 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R] >>",
        b"<< /Type /Annot /Subtype /Stamp /Name /SBFinal /Rect [10 10 110 60] /AP << /N 5 0 R >> >>",
        b"<< /Type /XObject /Subtype /Form /BBox [0 0 100 50] /Resources << /XObject << /X 5 0 R >> >> "
        b"/Length 8 >>\nstream\n/X Do q Q\nendstream",
        b"<< /Type /Annot /Subtype /Square /Rect [20 20 80 80] /IRT 6 0 R /Self 6 0 R /C [1 0 0] "
        b"/BS << /W 2 /D [1 2 3] >> >>",
        b"<< /Type /Annot /Subtype /Ink /Rect [0 0 100 100] /InkList " + strokes + b" >>",
        b"<< /Type /Annot /Subtype /Highlight /Rect [0 0 100 100] /QuadPoints [1 2 3 4 5] >>",
        b"<< /Type /Annot /Subtype /FreeText /Rect [0 0 200 100] /DA " + da + b" /DS " + ds +
        b" /RC (not <xml at all) /Contents (plain) >>",
        b"<< /Type /Annot /Subtype /Stamp /Name /SBHuge /Rect [200 200 300 250] /AP << /N 11 0 R >> >>",
        b"<< /Type /XObject /Subtype /Form /BBox [0 0 100 50] /Length 4294967296 >>\nstream\n" + content +
        b"\nendstream",
    ])


COMMENTS = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:dc="http://purl.org/dc/elements/1.1/"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:body><office:text>
<text:p>First paragraph<office:annotation><dc:creator>Reviewer One</dc:creator>
<text:p>first comment</text:p></office:annotation> with a comment.</text:p>
<text:p>Second paragraph<office:annotation><dc:creator>Reviewer Two</dc:creator>
<text:p>second comment</text:p></office:annotation> too.</text:p>
</office:text></office:body></office:document>
"""


def make_comments():
    source = os.path.join(OUT, "comments.fodt")
    with open(source, "w") as f:
        f.write(COMMENTS)
    profile = "file://" + os.path.join(OUT, "lo-profile")
    subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to",
                    'pdf:writer_pdf_Export:{"ExportNotes":{"type":"boolean","value":"true"}}', "--outdir", OUT,
                    source], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    doc = fitz.open(os.path.join(OUT, "comments.pdf"))
    KEEP.append(doc)
    with open(os.path.join(OUT, "comments.truth"), "w") as f:
        f.write("\n".join(truth_lines(doc)) + "\n")


def make():
    doc = fitz.open()
    for rotation in (0, 90, 180, 270):
        add_page(doc, rotation)
    doc.save(os.path.join(OUT, "annots.pdf"))
    doc = fitz.open(os.path.join(OUT, "annots.pdf"))
    with open(os.path.join(OUT, "annots.truth"), "w") as f:
        f.write("\n".join(truth_lines(doc)) + "\n")
    many = fitz.open()
    page = many.new_page(width=612, height=792)
    for i in range(250):
        x, y = 20 + (i % 25) * 23, 20 + (i // 25) * 70
        a = page.add_rect_annot(fitz.Rect(x, y, x + 20, y + 60))
        KEEP.append(a)
        a.set_info(content="square %d" % i)
        a.update()
    many.save(os.path.join(OUT, "many.pdf"))
    make_hostile("hostile.pdf", 100000, 1 << 17)
    make_comments()
    make_hostile("hostile-small.pdf", 1000, 1 << 10)


def main():
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, ".annot-lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.exists(STAMP):
            make()
            open(STAMP, "w").close()


main()
