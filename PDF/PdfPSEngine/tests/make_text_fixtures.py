#!/usr/bin/env python3
"""Hand-written PDFs for tolerant loading and text extraction, written into
the folder given: damaged stream Lengths and object offsets, an encrypted
copy (qpdf) with a damaged Length, text drawn twice close together, a long
table of column-aligned digits, many streams with wrong Lengths, and
named fonts without font files (pikepdf)."""
import os
import re
import struct
import subprocess
import sys

OUT = sys.argv[1]
# Bumped when the fixtures change, so a build tree remakes them once.
STAMP = os.path.join(OUT, "stamp-4")
if os.path.exists(STAMP):
    sys.exit(0)
os.makedirs(OUT, exist_ok=True)


def pdf(objects, extra_xref=None):
    """objects: bodies of objects 1..n (bytes; a tuple (dict, data, length)
    is a stream whose Length is written as given). The catalog is object 1.
    extra_xref: {number: offset} entries appended past the objects."""
    body = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for i, o in enumerate(objects):
        offsets.append(len(body))
        body += b"%d 0 obj\n" % (i + 1)
        if isinstance(o, tuple):
            d, data, length, eol = o
            body += b"<< %s /Length %d >>\nstream\n" % (d, length) + data + eol + b"endstream"
        else:
            body += o
        body += b"\nendobj\n"
    count = len(objects) + 1
    extra = dict(extra_xref or {})
    if extra:
        count = max(count, max(extra) + 1)
    xref = len(body)
    body += b"xref\n0 %d\n0000000000 65535 f \n" % count
    for n in range(1, count):
        if n <= len(objects):
            body += b"%010d 00000 n \n" % offsets[n - 1]
        else:
            off = extra.get(n)
            body += (b"%010d 00000 n \n" % off) if off is not None else b"0000000000 65535 f \n"
    body += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (count, xref)
    return bytes(body)


def page_doc(content, length=None, eol=b"\n", extra_xref=None, width=300, height=200):
    objs = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Resources << /Font << /F1 4 0 R >> >> "
        b"/Contents 5 0 R >>" % (width, height),
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        (b"", content, len(content) if length is None else length, eol),
    ]
    return pdf(objs, extra_xref)


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


TEXT = (b"BT /F1 18 Tf 20 150 Td (Tolerant loading keeps words) Tj ET\n"
        b"BT /F1 18 Tf 20 100 Td (second line of the page) Tj ET\n"
        b"0 0 1 rg 20 20 120 40 re f\n")
write("base.pdf", page_doc(TEXT))
write("length-short.pdf", page_doc(TEXT, length=len(TEXT) // 2))
write("length-long.pdf", page_doc(TEXT, length=len(TEXT) + 25))
write("length-huge.pdf", page_doc(TEXT, length=1 << 62))
write("length-negative.pdf", page_doc(TEXT, length=-5))
write("crlf.pdf", page_doc(TEXT, eol=b"\r\n"))
# Object 6 at the file size, object 7 far past it; neither is used by the page.
write("offset-at-end.pdf", page_doc(TEXT, extra_xref={6: 0, 7: 999999999}))
# Fix up object 6 to sit exactly at the file size (known only once written).
data = bytearray(open(os.path.join(OUT, "offset-at-end.pdf"), "rb").read())
at = data.find(b"xref\n")
line6 = at + len(b"xref\n0 8\n") + 20 * 6
size = len(data)
data[line6:line6 + 10] = b"%010d" % size
write("offset-at-end.pdf", bytes(data))

# The same text drawn twice: 0.4 and 0.6 units to the right.
for tag, dx in (("04", 0.4), ("06", 0.6)):
    c = (b"BT /F1 24 Tf 1 0 0 1 40 100 Tm (W) Tj ET\n"
         b"BT /F1 24 Tf 1 0 0 1 %.1f 100 Tm (W) Tj ET\n" % (40 + dx))
    write("twice-%s.pdf" % tag, page_doc(c))

# 2,000 rows of column-aligned digits, 6.9 units apart. A check that looks
# only at the bucket of (bits of y) XOR (code x 31) mod 100,003 and not at y
# takes some digits for duplicates of the same digit on another row; the
# simulation below makes sure this table has such rows.
def f32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


def f32_bits(v):
    return struct.unpack("<I", struct.pack("<f", v))[0]


def bucket_only_drops(lines, page_height):
    table, drops = {}, 0
    for y_text, text in lines:
        y = f32(page_height - f32(float(y_text)))  # device y, as the library flips it
        x = 10.0
        for ch in text:
            code = ord(ch)
            chain = table.setdefault((f32_bits(y) ^ (code * 31)) % 100003, [])
            if any(c == code and abs(cx - x) <= 0.5 for c, cx in chain):
                drops += 1
            else:
                chain.append((code, x))
            x += (0.278 if ch == " " else 0.556) * 6
    return drops


TABLE_HEIGHT = 14010
lines = [(b"%.1f" % (14000 - 6.9 * r), "%05d %05d %05d" % (r, (r * 7919) % 100000, (r * 31) % 100000))
         for r in range(2000)]
if bucket_only_drops(lines, TABLE_HEIGHT) == 0:
    sys.exit("digit table no longer shows the bucket collision")
rows = [b"BT /F1 6 Tf 1 0 0 1 10 %s Tm (%s) Tj ET\n" % (y, t.encode()) for y, t in lines]
write("digit-table.pdf", page_doc(b"".join(rows), width=200, height=TABLE_HEIGHT))

# Fonts named and not embedded: installed ones, and one nobody has.
def system_fonts_pdf():
    fonts = [("Arial", "TrueType"), ("TimesNewRomanPSMT", "TrueType"), ("CourierNew", "TrueType"),
             ("Helvetica-Bold", "Type1"), ("NoSuchFontXyz", "TrueType")]
    objs = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>", None]
    content = b""
    resources = b""
    for i, (name, kind) in enumerate(fonts):
        objs.append(b"<< /Type /Font /Subtype /%s /BaseFont /%s /Encoding /WinAnsiEncoding >>"
                    % (kind.encode(), name.encode()))
        resources += b"/F%d %d 0 R " % (i, len(objs))
        content += b"BT /F%d 14 Tf 20 %d Td (Line %d in %s AWay) Tj ET\n" % (i, 260 - 40 * i, i, name.encode())
    objs.append((b"", content, len(content), b"\n"))
    objs[2] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Resources << /Font << %s>> >> "
               b"/Contents %d 0 R >>" % (resources, len(objs)))
    write("system-fonts.pdf", pdf(objs))


system_fonts_pdf()


# Named fonts without FontFile or Widths (pikepdf), one line each, so the
# faces the loaders find give the advances; the last name nobody has.
NAMED_FONTS = [("Arial", "TrueType", b"Arial AWay ivy 19"), ("TimesNewRoman", "TrueType", b"Times AWay ivy 19"),
               ("CourierNew", "TrueType", b"Courier AWay ivy 19"), ("Helvetica-Bold", "Type1", b"Bold AWay ivy 19"),
               ("Symbol", "Type1", b"abgdpW"), ("NoSuchFontXyz", "TrueType", b"Unknown AWay ivy 19")]


def named_fonts_pdf():
    import pikepdf
    doc = pikepdf.new()
    fonts = pikepdf.Dictionary()
    content = b""
    for i, (name, kind, text) in enumerate(NAMED_FONTS):
        font = pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name("/" + kind),
                                  BaseFont=pikepdf.Name("/" + name))
        symbolic = name == "Symbol"
        if kind == "TrueType":
            font.Encoding = pikepdf.Name.WinAnsiEncoding
            font.FontDescriptor = doc.make_indirect(pikepdf.Dictionary(
                Type=pikepdf.Name.FontDescriptor, FontName=pikepdf.Name("/" + name), Flags=32,
                FontBBox=[-200, -300, 1200, 1000], ItalicAngle=0, Ascent=900, Descent=-200, CapHeight=700,
                StemV=80))
        fonts["/F%d" % i] = doc.make_indirect(font)
        content += b"BT /F%d 20 Tf 20 %d Td (%s) Tj ET\n" % (i, 370 - 60 * i, text)
    page = pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, 400, 400],
                              Resources=pikepdf.Dictionary(Font=fonts), Contents=doc.make_stream(content))
    doc.pages.append(pikepdf.Page(page))
    doc.save(os.path.join(OUT, "named-fonts.pdf"))
    with open(os.path.join(OUT, "named-fonts.txt"), "w") as f:
        for name, kind, text in NAMED_FONTS:
            f.write("%s\t%s\n" % (name, text.decode()))


named_fonts_pdf()

# An encrypted copy whose content-stream Length is then damaged in place.
plain = os.path.join(OUT, "plain-for-encrypt.pdf")
write("plain-for-encrypt.pdf", page_doc(TEXT))
enc = os.path.join(OUT, "encrypted.pdf")
subprocess.run(["qpdf", "--object-streams=disable", "--encrypt", "", "owner", "256", "--", plain, enc], check=True)
edata = bytearray(open(enc, "rb").read())
# The longest stream is the page content: halve its Length in place.
found = [(int(m.group(1)), m.start(1), m.end(1)) for m in re.finditer(rb"/Length (\d+)(?=[^<>]*>>\s*stream)", edata)]
length, start, end = max(found)
edata[start:end] = (b"%d" % (length // 2)).ljust(end - start)
write("encrypted-damaged.pdf", bytes(edata))

# Many small streams (form XObjects) with Lengths one byte short.
def many_streams(count):
    objs = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>",
            (b"", b"0 0 1 rg 10 10 50 50 re f", 25, b"\n")]
    for k in range(count):
        objs.append((b"/Type /XObject /Subtype /Form /BBox [0 0 1 1]", b"0 0 m 1 1 l S %06d" % k, 10, b"\n"))
    return pdf(objs)

write("many-streams.pdf", many_streams(int(os.environ.get("VK_PDF_MANY_STREAMS", "100000"))))
open(STAMP, "w").close()
