#!/usr/bin/env python3
"""Fixtures of the content-filter and redaction tests, written into OUTDIR:
a LibreOffice export of a flat ODF text (several fonts and sizes, two
pictures, links) with Redact annotations added by pikepdf as Rects and as
QuadPoints (areas chosen from pdftotext -bbox and the pictures' matrices),
hand-made pages for image placements (upright, flipped, turned, masked),
for the filter walk (Contents arrays, self-drawing forms, Type3 glyphs) and
for hostile cases. Each redacted file has a .plan (JSON) beside it: the
areas, the pictures' pixel rectangles computed from the inverted image
matrix, and the links expected to stay."""
import base64
import fcntl
import io
import json
import os
import re
import subprocess
import sys
import zlib

import pikepdf
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from redact_words import words_of  # noqa: E402

OUT = sys.argv[1]
STAMP = os.path.join(OUT, "stamp-4")


def path(name):
    return os.path.join(OUT, name)


def png_bytes(w, h, colour):
    im = Image.new("RGB", (w, h), colour)
    for x in range(w):
        im.putpixel((x, x * h // w), (0, 0, 0))
    buf = io.BytesIO()
    im.save(buf, "PNG")
    return buf.getvalue()


def frame(name, png, x, y, w, h):
    return ('<draw:frame draw:style-name="fr1" draw:name="%s" text:anchor-type="paragraph" svg:x="%scm" svg:y="%scm" svg:width="%scm" '
            'svg:height="%scm" draw:z-index="0"><draw:image><office:binary-data>%s</office:binary-data>'
            '</draw:image></draw:frame>' % (name, x, y, w, h, base64.b64encode(png).decode()))


def make_text_source():
    pic1 = frame("pic1", png_bytes(120, 80, (200, 40, 40)), 1, 0.2, 6, 4)
    pic2 = frame("pic2", png_bytes(90, 90, (40, 160, 40)), 9, 0.2, 4, 4)
    return """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls>
 <style:font-face style:name="Liberation Serif" svg:font-family="'Liberation Serif'"/>
 <style:font-face style:name="Liberation Sans" svg:font-family="'Liberation Sans'"/>
 <style:font-face style:name="Liberation Mono" svg:font-family="'Liberation Mono'"/>
</office:font-face-decls>
<office:automatic-styles>
 <style:style style:name="fr1" style:family="graphic"><style:graphic-properties style:horizontal-pos="from-left" style:horizontal-rel="paragraph" style:vertical-pos="from-top" style:vertical-rel="paragraph" style:wrap="none"/></style:style>
 <style:style style:name="P1" style:family="paragraph"><style:text-properties style:font-name="Liberation Serif" fo:font-size="11pt"/></style:style>
 <style:style style:name="P2" style:family="paragraph"><style:text-properties style:font-name="Liberation Sans" fo:font-size="18pt"/></style:style>
 <style:style style:name="P3" style:family="paragraph"><style:text-properties style:font-name="Liberation Mono" fo:font-size="9pt"/></style:style>
 <style:style style:name="P4" style:family="paragraph"><style:text-properties style:font-name="Liberation Serif" fo:font-size="24pt"/></style:style>
</office:automatic-styles>
<office:body><office:text>
<text:p text:style-name="P1">PICTURES""" + pic1 + pic2 + """</text:p>
<text:p text:style-name="P1"> </text:p><text:p text:style-name="P1"> </text:p><text:p text:style-name="P1"> </text:p>
<text:p text:style-name="P1"> </text:p><text:p text:style-name="P1"> </text:p><text:p text:style-name="P1"> </text:p>
<text:p text:style-name="P1"> </text:p><text:p text:style-name="P1"> </text:p>
<text:p text:style-name="P1">alpha bravo charlie delta echo foxtrot golf hotel india juliet</text:p>
<text:p text:style-name="P2">kilo lima mike november oscar papa</text:p>
<text:p text:style-name="P3">quebec romeo sierra tango uniform victor whiskey</text:p>
<text:p text:style-name="P4">xray yankee zulu</text:p>
<text:p text:style-name="P1">Visit <text:a xlink:type="simple" xlink:href="https://example.com/one">first link</text:a> and
 <text:a xlink:type="simple" xlink:href="https://example.com/two">second link</text:a> here.</text:p>
<text:p text:style-name="P2">secret words stay hidden</text:p>
<text:p text:style-name="P3">plain closing line of the page</text:p>
</office:text></office:body></office:document>
"""


def concat(m, n):
    """m then n, row vectors as PDF has them."""
    a, b, c, d, e, f = m
    A, B, C, D, E, F = n
    return (a * A + b * C, a * B + b * D, c * A + d * C, c * B + d * D, e * A + f * C + E, e * B + f * D + F)


def image_placements(pdf, page):
    """The image XObjects the page draws, with their matrices."""
    out = []
    stack = [(1, 0, 0, 1, 0, 0)]
    for operands, op in pikepdf.parse_content_stream(page):
        o = str(op)
        if o == "q":
            stack.append(stack[-1])
        elif o == "Q":
            stack.pop()
        elif o == "cm":
            stack[-1] = concat([float(v) for v in operands], stack[-1])
        elif o == "Do":
            x = page.Resources.XObject[operands[0]]
            if x.Subtype == "/Image":
                out.append({"name": str(operands[0]), "num": x.objgen[0], "w": int(x.Width), "h": int(x.Height),
                            "m": list(stack[-1])})
    return out


def pixel_rect(img, area):
    """The area in the image's pixels: corners through the inverted matrix,
    unit square to pixels with row 0 at the top (v = 1)."""
    a, b, c, d, e, f = img["m"]
    det = a * d - b * c
    xs, ys = [], []
    box = placement(img)
    x0, y0 = max(area[0], box[0]), max(area[1], box[1])
    x1, y1 = min(area[2], box[2]), min(area[3], box[3])
    if x1 <= x0 or y1 <= y0:
        return None
    for (x, y) in ((x0, y0), (x1, y0), (x0, y1), (x1, y1)):
        u = (d * (x - e) - c * (y - f)) / det
        v = (-b * (x - e) + a * (y - f)) / det
        xs.append(u * img["w"])
        ys.append((1 - v) * img["h"])
    return [int(min(xs)), int(min(ys)), int(max(xs)), int(max(ys))]


def placement(img):
    a, b, c, d, e, f = img["m"]
    xs = [e, e + a, e + c, e + a + c]
    ys = [f, f + b, f + d, f + b + d]
    return [min(xs), min(ys), max(xs), max(ys)]


def links_of(page):
    return [[float(v) for v in a.Rect] for a in page.get("/Annots", []) if a.get("/Subtype") == "/Link"]


def meets(r, s):
    return min(r[2], s[2]) > max(r[0], s[0]) and min(r[3], s[3]) > max(r[1], s[1])


def add_redacts(pdf, page, rects=(), quads=()):
    annots = page.obj.get("/Annots")
    if annots is None:
        page.obj.Annots = annots = pikepdf.Array()
    for r in rects:
        annots.append(pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Annot, Subtype=pikepdf.Name.Redact,
                                                           Rect=pikepdf.Array(r))))
    for q in quads:
        pts = []
        for (x0, y0, x1, y1) in q:
            pts += [x0, y1, x1, y1, x0, y0, x1, y0]
        bb = [min(p[0] for p in q), min(p[1] for p in q), max(p[2] for p in q), max(p[3] for p in q)]
        annots.append(pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Annot, Subtype=pikepdf.Name.Redact,
                                                           Rect=pikepdf.Array(bb), QuadPoints=pikepdf.Array(pts))))


def make_text_fixtures():
    src = path("text.fodt")
    with open(src, "w") as f:
        f.write(make_text_source())
    profile = "file://" + path("lo-profile")
    subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to", "pdf", "--outdir",
                    OUT, src], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    base = path("text.pdf")
    words = words_of(base)
    pdf = pikepdf.open(base)
    images = image_placements(pdf, pdf.pages[0])
    assert len(images) == 2, images
    links = links_of(pdf.pages[0])
    assert len(links) >= 2, links

    def word(t):
        return next(w for w in words if w["text"] == t)["box"]

    # Rects: a whole run of words, the first link's word, a part of picture 1.
    a1 = word("bravo")
    a2 = word("delta")
    area1 = [a1[0] - 1, a1[1] - 1, a2[2] + 1, a2[3] + 1]
    fl = word("first")
    area2 = [fl[0] - 1, fl[1] - 1, fl[2] + 1, fl[3] + 1]
    p1 = placement(images[0])
    area3 = [p1[0] + 10, p1[1] + 10, (p1[0] + p1[2]) / 2, (p1[1] + p1[3]) / 2]
    rects = [area1, area2, area3]
    # A link that only touches an area's edge stays: one more Link there.
    edge = [area1[2], area1[1], area1[2] + 30, area1[3]]
    pdf.pages[0].obj.Annots.append(pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.Annot, Subtype=pikepdf.Name.Link, Rect=pikepdf.Array(edge), Border=pikepdf.Array([0, 0, 0]))))
    add_redacts(pdf, pdf.pages[0], rects=rects)
    pdf.save(path("redact-rect.pdf"))
    # pikepdf renumbers on save: the table holds the saved file's numbers.
    saved = pikepdf.open(path("redact-rect.pdf"))
    images = image_placements(saved, saved.pages[0])
    plan = {"rects": rects, "quads": [], "words": words, "images": images,
            "entries": [{"num": images[0]["num"], "rect": pixel_rect(images[0], area3)}],
            "links_kept": [l for l in links + [edge] if not any(meets(l, r) for r in rects)],
            "links_gone": [l for l in links if any(meets(l, r) for r in rects)]}
    with open(path("redact-rect.plan"), "w") as f:
        json.dump(plan, f)

    # Quads: two words of the sans line, one of the mono line, and picture 2.
    pdf = pikepdf.open(base)
    def pad(b):
        return [b[0] - 1, b[1] - 1, b[2] + 1, b[3] + 1]

    # Padded: a first glyph's origin lies on its word box's left edge.
    q1 = [pad([word("lima")[0], word("lima")[1], word("mike")[2], word("mike")[3]])]
    q2 = [pad(word("romeo")), pad(word("tango"))]
    p2 = placement(images[1])
    q3 = [[p2[0] + 5, p2[1] + 5, p2[0] + 15, p2[1] + 15]]
    add_redacts(pdf, pdf.pages[0], quads=[q1, q2, q3])
    pdf.save(path("redact-quad.pdf"))
    plan = {"rects": [], "quads": [q for g in (q1, q2, q3) for q in g], "words": words, "images": images,
            "images_gone": [images[1]["num"]], "links_kept": links, "links_gone": []}
    with open(path("redact-quad.plan"), "w") as f:
        json.dump(plan, f)


def gray_image(pdf, w, h, smask=None):
    data = bytes((x * 255 // max(1, w - 1)) ^ (y * 7 & 255) for y in range(h) for x in range(w))
    d = dict(Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Image, Width=w, Height=h,
             ColorSpace=pikepdf.Name.DeviceGray, BitsPerComponent=8, Filter=pikepdf.Name.FlateDecode)
    if smask is not None:
        d["SMask"] = smask
    return pikepdf.Stream(pdf, zlib.compress(data), **d)


def make_image_fixtures():
    """Pictures drawn upright, flipped, turned and with a soft mask, each
    under a Rect area; the plan has the pixel rectangles from the matrices."""
    pdf = pikepdf.new()
    page = pdf.add_blank_page(page_size=(400, 400))
    mask = gray_image(pdf, 30, 20)
    mask_ref = pdf.make_indirect(mask)
    imgs = {"Up": gray_image(pdf, 60, 40), "Flip": gray_image(pdf, 60, 40), "Turn": gray_image(pdf, 60, 40),
            "Mask": gray_image(pdf, 60, 40, mask_ref)}
    page.obj.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(
        {"/" + k: pdf.make_indirect(v) for k, v in imgs.items()}))
    mats = {"Up": [120, 0, 0, 80, 20, 20], "Flip": [120, 0, 0, -80, 200, 180], "Turn": [0, -120, 80, 0, 20, 340],
            "Mask": [120, 0, 0, 80, 220, 220]}
    content = "".join("q %s cm /%s Do Q\n" % (" ".join(str(v) for v in m), k) for k, m in mats.items())
    page.obj.Contents = pdf.make_stream(content.encode())
    areas = {"Up": [50, 40, 100, 70], "Flip": [210, 110, 260, 150], "Turn": [30, 240, 70, 300],
             "Mask": [250, 230, 300, 280]}
    add_redacts(pdf, page, rects=list(areas.values()))
    pdf.save(path("images.pdf"))
    pdf = pikepdf.open(path("images.pdf"))
    placed = image_placements(pdf, pdf.pages[0])
    expect = []
    for img in placed:
        key = img["name"][1:]
        entry = {"num": img["num"], "rect": pixel_rect(img, areas[key]), "box": placement(img)}
        if key == "Mask":
            mimg = dict(img, w=30, h=20)
            entry["mask_rect"] = pixel_rect(mimg, areas[key])
            entry["mask_num"] = pdf.pages[0].Resources.XObject.Mask.SMask.objgen[0]
        expect.append(entry)
    with open(path("images.plan"), "w") as f:
        json.dump({"entries": expect}, f)


def make_filter_fixtures():
    pdf = pikepdf.new()
    font = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1,
                                                BaseFont=pikepdf.Name.Helvetica))
    # Page 1: Contents array of three streams.
    page = pdf.add_blank_page(page_size=(300, 200))
    page.obj.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font))
    page.obj.Contents = pikepdf.Array([pdf.make_stream(b"BT /F1 12 Tf 20 150 Td (one) Tj ET"),
                                       pdf.make_stream(b"BT /F1 12 Tf 20 100 Td (two) Tj ET"),
                                       pdf.make_stream(b"0 0 1 rg 20 20 50 50 re f")])
    # Page 2: a form drawing itself, and A -> B -> A.
    page = pdf.add_blank_page(page_size=(300, 200))
    selfform = pdf.make_stream(b"0 1 0 rg 10 10 30 30 re f /Me Do", Type=pikepdf.Name.XObject,
                               Subtype=pikepdf.Name.Form, BBox=[0, 0, 100, 100])
    selfform.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(Me=selfform))
    fa = pdf.make_stream(b"1 0 0 rg 50 50 20 20 re f /B Do", Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Form,
                         BBox=[0, 0, 200, 200])
    fb = pdf.make_stream(b"0 0 1 rg 80 80 20 20 re f /A Do", Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Form,
                         BBox=[0, 0, 200, 200])
    fa.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(B=fb))
    fb.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(A=fa))
    page.obj.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(S=selfform, A=fa))
    page.obj.Contents = pdf.make_stream(b"/S Do /A Do")
    # Page 3: a Type3 font whose glyph draws a form showing that glyph.
    page = pdf.add_blank_page(page_size=(300, 200))
    proc = pdf.make_stream(b"1000 0 0 0 750 750 d1 0 0 750 750 re f")
    t3 = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type3,
                                              FontBBox=[0, 0, 750, 750], FontMatrix=[0.001, 0, 0, 0.001, 0, 0],
                                              CharProcs=pikepdf.Dictionary(a=proc),
                                              Encoding=pikepdf.Dictionary(Differences=[97, pikepdf.Name.a]),
                                              FirstChar=97, LastChar=97, Widths=[1000]))
    loop = pdf.make_stream(b"BT /T3 20 Tf 10 10 Td (a) Tj ET", Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Form,
                           BBox=[0, 0, 100, 100])
    loop.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(T3=t3))
    t3.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(L=loop))
    proc.write(b"1000 0 0 0 750 750 d1 0 0 750 750 re f /L Do")
    page.obj.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(T3=t3))
    page.obj.Contents = pdf.make_stream(b"BT /T3 40 Tf 50 50 Td (aa) Tj ET")
    pdf.save(path("filter.pdf"))


def make_hostile():
    # Forms nested 10^4 deep under a Redact annotation.
    pdf = pikepdf.new()
    page = pdf.add_blank_page(page_size=(200, 200))
    inner = pdf.make_stream(b"0 0 10 10 re f", Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Form, BBox=[0, 0, 10, 10])
    for _ in range(10000):
        outer = pdf.make_stream(b"/X Do", Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Form, BBox=[0, 0, 10, 10])
        outer.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(X=inner))
        inner = outer
    page.obj.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(X=inner))
    page.obj.Contents = pdf.make_stream(b"/X Do")
    add_redacts(pdf, page, rects=[[0, 0, 100, 100]])
    pdf.save(path("deep-forms.pdf"))
    # 10^5 Redact annotations, QuadPoints of 7 numbers, singular and NaN
    # image matrices.
    pdf = pikepdf.new()
    page = pdf.add_blank_page(page_size=(400, 400))
    img = pdf.make_indirect(gray_image(pdf, 8, 8))
    font = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1,
                                                BaseFont=pikepdf.Name.Helvetica))
    page.obj.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(I=img), Font=pikepdf.Dictionary(F1=font))
    page.obj.Contents = pdf.make_stream(b"q 0 0 0 0 10 10 cm /I Do Q q 0 0 0 50 10 10 cm /I Do Q "
                                        b"BT /F1 12 Tf 20 300 Td (kept words) Tj ET")
    annots = pikepdf.Array()
    # One shared appearance: MuPDF 1.21 would otherwise synthesise one per
    # annotation at page load, growing its table one object at a time.
    ap = pikepdf.Dictionary(N=pdf.make_stream(b"", Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Form,
                                              BBox=[0, 0, 1, 1]))
    for i in range(100000):
        x, y = (i % 300), 100 + (i // 300) % 100
        annots.append(pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Annot, Subtype=pikepdf.Name.Redact,
                                                           Rect=[x, y, x + 1, y + 1], AP=ap)))
    annots.append(pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Annot, Subtype=pikepdf.Name.Redact,
                                                       Rect=[0, 0, 50, 50], QuadPoints=[0, 50, 50, 50, 0, 0, 50])))
    page.obj.Annots = annots
    pdf.save(path("many-redacts.pdf"))


def make():
    os.makedirs(OUT, exist_ok=True)
    make_text_fixtures()
    make_image_fixtures()
    make_filter_fixtures()
    make_hostile()


def main():
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, ".redact-lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.exists(STAMP):
            make()
            open(STAMP, "w").close()


main()
