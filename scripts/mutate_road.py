#!/usr/bin/python3
"""Whole-file mutants of real documents through vkdoc.

Makes DOCX (python-docx, LibreOffice), XLSX (openpyxl, LibreOffice), XLS
(LibreOffice) and PDF (LibreOffice, Ghostscript, reportlab) files, derives
mutants from them (bit flips, truncation, zip entries with wrong sizes, XML
changed inside the package, deep nesting, BIFF records with wrong lengths,
PDF objects nested deep or with wrong lengths and offsets) and runs
`vkdoc info` and `vkdoc render --page 1` on each under a wall-time and an
address-space limit. Every run ends as one of: ok, error (a clean refusal),
crash (a signal), timeout, memory (more resident memory than the limit).
Mutants whose run is a crash, timeout or memory kill are kept in the
findings folder with what vkdoc printed; the script exits 1 when there is
any.

  mutate_road.py [--vkdoc PATH] [--count N] [--jobs J] [--seed S]
                 [--formats docx,xlsx,xls,pdf] [--no-soffice] [--work DIR]
                 [--findings DIR]
"""
import argparse
import collections
import concurrent.futures
import io
import os
import random
import resource
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUTCOMES = ("ok", "error", "crash", "timeout", "memory")


# ---------------------------------------------------------------- base files

def tiny_png(w=40, h=30):
    rows = b"".join(b"\0" + b"".join(bytes((x * 6 % 256, y * 8 % 256, 128)) for x in range(w)) for y in range(h))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def make_docx_pydocx(path, work):
    import docx
    from docx.shared import Pt
    d = docx.Document()
    d.add_heading("Quarterly notes", 1)
    p = d.add_paragraph("A paragraph with ")
    p.add_run("bold").bold = True
    p.add_run(" and ")
    p.add_run("italic").italic = True
    p.add_run(" words, long enough to wrap across the line. " * 6)
    for i in range(4):
        d.add_paragraph("Item %d of a list" % i, style="List Bullet")
    t = d.add_table(rows=4, cols=3)
    t.style = "Table Grid"
    for r, row in enumerate(t.rows):
        for c, cell in enumerate(row.cells):
            cell.text = "r%dc%d" % (r, c)
    png = os.path.join(work, "pic.png")
    with open(png, "wb") as f:
        f.write(tiny_png())
    d.add_picture(png)
    d.sections[0].header.paragraphs[0].text = "Header text"
    d.add_page_break()
    q = d.add_paragraph("Second page text.")
    q.runs[0].font.size = Pt(16)
    d.save(path)


def make_xlsx_openpyxl(path, work):
    import openpyxl
    from openpyxl.styles import Font, PatternFill
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Data"
    ws.append(["Name", "Count", "Price", "Total", "When"])
    for i in range(1, 40):
        ws.append(["item %d" % i, i, i * 1.25, "=B%d*C%d" % (i + 1, i + 1), "2024-01-%02d" % (i % 28 + 1)])
    ws["A1"].font = Font(bold=True)
    ws["B2"].fill = PatternFill("solid", fgColor="FFCC00")
    ws["C2"].number_format = "0.00%"
    ws.merge_cells("F2:G4")
    ws["F2"] = "merged"
    ws.column_dimensions["A"].width = 20
    s2 = wb.create_sheet("Other")
    s2["A1"] = "second sheet"
    s2["B2"] = "=SUM(Data!B2:B40)"
    wb.save(path)


FODT = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles>
 <style:style style:name="B" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
 <style:style style:name="Brk" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/></style:style>
</office:automatic-styles>
<office:body><office:text>
 <text:h text:outline-level="1">Report title</text:h>
 <text:p>First paragraph with <text:span text:style-name="B">bold</text:span> text. %s</text:p>
 <text:list><text:list-item><text:p>one</text:p></text:list-item><text:list-item><text:p>two</text:p></text:list-item></text:list>
 <table:table table:name="T1"><table:table-column table:number-columns-repeated="3"/>
  %s
 </table:table>
 <text:p text:style-name="Brk">Second page.</text:p>
</office:text></office:body></office:document>
"""

FODS = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet>
 <table:table table:name="Sheet1">
  %s
 </table:table>
 <table:table table:name="Second"><table:table-row><table:table-cell office:value-type="string"><text:p>other</text:p></table:table-cell></table:table-row></table:table>
</office:spreadsheet></office:body></office:document>
"""


def fodt_text():
    rows = "".join("<table:table-row>%s</table:table-row>" % "".join(
        "<table:table-cell office:value-type=\"string\"><text:p>c%d%d</text:p></table:table-cell>" % (r, c)
        for c in range(3)) for r in range(4))
    return FODT % ("Words that fill the line. " * 20, rows)


def fods_text():
    rows = []
    for r in range(30):
        rows.append("<table:table-row>"
                    "<table:table-cell office:value-type=\"string\"><text:p>row %d</text:p></table:table-cell>"
                    "<table:table-cell office:value-type=\"float\" office:value=\"%d\"><text:p>%d</text:p></table:table-cell>"
                    "<table:table-cell table:formula=\"of:=[.B%d]*3\" office:value-type=\"float\" office:value=\"%d\"/>"
                    "</table:table-row>" % (r, r, r, r + 1, r * 3))
    return FODS % "".join(rows)


def soffice_convert(src, fmt, outdir, work):
    profile = "file://" + os.path.join(work, "lo_profile")
    subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to", fmt,
                    "--outdir", outdir, src], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=180)


def make_with_soffice(kind, path, work):
    if kind in ("docx", "pdf"):
        src = os.path.join(work, "lo_src.fodt")
        with open(src, "w") as f:
            f.write(fodt_text())
        fmt = "docx:MS Word 2007 XML" if kind == "docx" else "pdf:writer_pdf_Export"
    else:
        src = os.path.join(work, "lo_src.fods")
        with open(src, "w") as f:
            f.write(fods_text())
        fmt = {"xls": "xls:MS Excel 97", "xlsx": "xlsx:Calc MS Excel 2007 XML"}[kind]
    out = os.path.join(work, "lo_out")
    os.makedirs(out, exist_ok=True)
    soffice_convert(src, fmt, out, work)
    made = os.path.join(out, os.path.splitext(os.path.basename(src))[0] + "." + kind)
    shutil.move(made, path)


def make_pdf_gs(path, work):
    ps = os.path.join(work, "gs_src.ps")
    lines = ["%!PS", "/Helvetica findfont 14 scalefont setfont"]
    for i in range(30):
        lines.append("72 %d moveto (Line %d of a page made by a PostScript program) show" % (720 - i * 20, i))
    lines += ["newpath 100 100 moveto 300 100 lineto 200 250 lineto closepath 0.2 0.5 0.8 setrgbcolor fill",
              "showpage", "/Times-Roman findfont 20 scalefont setfont 72 700 moveto (Page two) show", "showpage"]
    with open(ps, "w") as f:
        f.write("\n".join(lines) + "\n")
    subprocess.run(["ps2pdf", ps, path], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=120)


def make_pdf_reportlab(path, work, compress):
    from reportlab.lib.pagesizes import A4
    from reportlab.pdfgen import canvas
    c = canvas.Canvas(path, pagesize=A4, pageCompression=1 if compress else 0)
    c.setTitle("mutation base")
    c.setFont("Helvetica", 12)
    for i in range(25):
        c.drawString(72, 770 - i * 18, "Reportlab line %d with some words to draw" % i)
    c.setFillColorRGB(0.9, 0.3, 0.1)
    c.rect(100, 100, 200, 80, fill=1)
    c.bezier(50, 50, 150, 300, 300, 0, 500, 200)
    c.linkURL("https://example.com/", (72, 700, 200, 720))
    c.showPage()
    c.drawString(72, 770, "Second page")
    c.save()


def base_files(work, formats, use_soffice):
    """(format, origin, bytes) of every base file, made once per work folder."""
    makers = []
    if "docx" in formats:
        makers.append(("docx", "python-docx", make_docx_pydocx))
        if use_soffice:
            makers.append(("docx", "libreoffice", lambda p, w: make_with_soffice("docx", p, w)))
    if "xlsx" in formats:
        makers.append(("xlsx", "openpyxl", make_xlsx_openpyxl))
        if use_soffice:
            makers.append(("xlsx", "libreoffice", lambda p, w: make_with_soffice("xlsx", p, w)))
    if "xls" in formats and use_soffice:
        makers.append(("xls", "libreoffice", lambda p, w: make_with_soffice("xls", p, w)))
    if "pdf" in formats:
        makers.append(("pdf", "reportlab", lambda p, w: make_pdf_reportlab(p, w, True)))
        makers.append(("pdf", "reportlab-plain", lambda p, w: make_pdf_reportlab(p, w, False)))
        if shutil.which("ps2pdf"):
            makers.append(("pdf", "ghostscript", make_pdf_gs))
        if use_soffice:
            makers.append(("pdf", "libreoffice", lambda p, w: make_with_soffice("pdf", p, w)))
    out = []
    for fmt, origin, make in makers:
        path = os.path.join(work, "base-%s-%s.%s" % (origin, fmt, fmt))
        if not os.path.exists(path):
            try:
                make(path, work)
            except ImportError as e:  # a writer this machine lacks: its bases are left out
                print("no %s base from %s: %s" % (fmt, origin, e), file=sys.stderr)
                continue
        with open(path, "rb") as f:
            out.append((fmt, origin, f.read()))
    return out


# ------------------------------------------------------------------ mutators

def bit_flips(rng, data):
    b = bytearray(data)
    for _ in range(rng.choice((1, 2, 4, 8, 32))):
        i = rng.randrange(len(b))
        b[i] ^= 1 << rng.randrange(8)
    return bytes(b)


def truncation(rng, data):
    n = len(data)
    cut = rng.choice((rng.randrange(n), n - rng.randrange(1, min(n, 64) + 1), rng.randrange(min(n, 512))))
    return data[:cut]


def zip_entries(data):
    """(name, local header offset, central record offset) of every entry."""
    end = data.rfind(b"PK\x05\x06")
    if end < 0:
        return []
    count, size, start = struct.unpack("<HII", data[end + 10:end + 20])
    out, at = [], start
    for _ in range(count):
        if data[at:at + 4] != b"PK\x01\x02":
            break
        nlen, xlen, clen = struct.unpack("<HHH", data[at + 28:at + 34])
        local = struct.unpack("<I", data[at + 42:at + 46])[0]
        out.append((data[at + 46:at + 46 + nlen].decode("cp437"), local, at))
        at += 46 + nlen + xlen + clen
    return out


def wrong_size(rng, true):
    return rng.choice((0, 1, max(true - 1, 0), true + 1, true * 2, true // 2, 0xFFFFFFFF, 0x7FFFFFFF,
                       rng.randrange(1 << 32)))


def zip_wrong_sizes(rng, data):
    entries = zip_entries(data)
    if not entries:
        return bit_flips(rng, data)
    b = bytearray(data)
    for _ in range(rng.choice((1, 1, 2, 3))):
        name, local, central = rng.choice(entries)
        # compressed size at +20/+18, uncompressed at +24/+22 (central/local)
        field = rng.choice(("csize", "usize", "both"))
        where = rng.choice(("central", "local", "both"))
        for f in (("csize", "usize") if field == "both" else (field,)):
            for w in (("central", "local") if where == "both" else (where,)):
                off = (central + (20 if f == "csize" else 24)) if w == "central" else (local + (18 if f == "csize" else 22))
                true = struct.unpack("<I", b[off:off + 4])[0]
                struct.pack_into("<I", b, off, wrong_size(rng, true) & 0xFFFFFFFF)
    return bytes(b)


def rezip(data, replace):
    """The package with entries replaced (name -> bytes), sizes right."""
    src = zipfile.ZipFile(io.BytesIO(data))
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for info in src.infolist():
            body = replace.get(info.filename, None)
            z.writestr(info.filename, body if body is not None else src.read(info.filename))
    return out.getvalue()


def xml_parts(data):
    try:
        z = zipfile.ZipFile(io.BytesIO(data))
        return [n for n in z.namelist() if n.endswith(".xml") or n.endswith(".rels")], z
    except Exception:
        return [], None


def main_part(names):
    for want in ("word/document.xml", "xl/worksheets/sheet1.xml"):
        if want in names:
            return want
    return None


def xml_edit(rng, data):
    names, z = xml_parts(data)
    if not names:
        return bit_flips(rng, data)
    name = main_part(names) if rng.random() < 0.5 and main_part(names) else rng.choice(names)
    x = bytearray(z.read(name))
    if not x:
        return data
    for _ in range(rng.choice((1, 2, 4, 8))):
        op = rng.randrange(5)
        i = rng.randrange(len(x))
        if op == 0:
            x[i] ^= 1 << rng.randrange(8)
        elif op == 1:
            del x[i:i + rng.randrange(1, 64)]
        elif op == 2:
            j = rng.randrange(len(x))
            x[i:i] = x[j:j + rng.randrange(1, 256)]
        elif op == 3:
            x[i:i] = rng.choice((b"<", b">", b"\"", b"&", b"&#0;", b"-1", b"99999999999", b"\xff\xfe", b"</w:p>",
                                 b"<w:p>", b"r=\"XFD1048576\"", b"w:val=\"2147483648\""))
        else:
            # numbers in attributes swapped for extreme ones
            k = x.find(b"=\"", i)
            if k > 0:
                e = x.find(b"\"", k + 2)
                if 0 < e - k < 24:
                    x[k + 2:e] = rng.choice((b"-1", b"0", b"2147483647", b"2147483648", b"-2147483649",
                                             b"1e308", b"NaN", b"A1048577", b"ZZZ99999999", b""))
    return rezip(data, {name: bytes(x)})


NEST_DOCX = [(b"<w:sdt><w:sdtContent>", b"</w:sdtContent></w:sdt>"),
             (b"<w:tbl><w:tr><w:tc>", b"</w:tc></w:tr></w:tbl>"),
             (b"<w:hyperlink>", b"</w:hyperlink>"),
             (b"<w:smartTag>", b"</w:smartTag>"),
             (b"<x>", b"</x>")]
NEST_XLSX = [(b"<x>", b"</x>"), (b"<is><r><t>", b"</t></r></is>"), (b"<extLst><ext>", b"</ext></extLst>")]


def deep_nesting_zip(rng, data):
    names, z = xml_parts(data)
    part = main_part(names)
    if not part:
        return bit_flips(rng, data)
    x = z.read(part)
    depth = rng.choice((50, 200, 500, 1000, 10000, 100000, 300000))
    opener, closer = rng.choice(NEST_DOCX if part.startswith("word/") else NEST_XLSX)
    anchors = [b"<w:body>", b"<w:p>", b"<w:r>", b"<w:tc>"] if part.startswith("word/") else [b"<sheetData>", b"<row", b"<c "]
    at = -1
    for a in rng.sample(anchors, len(anchors)):
        at = x.find(a)
        if at >= 0:
            at = x.find(b">", at) + 1
            break
    if at <= 0:
        at = x.rfind(b"</") if x.rfind(b"</") > 0 else len(x)
    closed = rng.random() < 0.8
    nested = opener * depth + (closer * depth if closed else b"")
    return rezip(data, {part: x[:at] + nested + x[at:]})


def cfb_streams(data):
    import olefile
    ole = olefile.OleFileIO(io.BytesIO(data))
    return ole, [e for e in ole.listdir() if ole.get_type(e) == olefile.STGTY_STREAM]


def with_stream(data, path, body):
    import olefile
    buf = io.BytesIO(data)
    ole = olefile.OleFileIO(buf, write_mode=True)
    ole.write_stream(path, body)
    out = buf.getvalue()
    ole.close()
    return out


def workbook_stream(data):
    ole, streams = cfb_streams(data)
    for s in streams:
        if s[-1] in ("Workbook", "Book"):
            return s, ole.openstream(s).read()
    return None, None


def biff_records(stream):
    out, at = [], 0
    while at + 4 <= len(stream):
        kind, size = struct.unpack("<HH", stream[at:at + 4])
        out.append((at, kind, size))
        at += 4 + size
    return out


def biff_wrong_lengths(rng, data):
    try:
        path, stream = workbook_stream(data)
    except Exception:
        return bit_flips(rng, data)
    if not path:
        return bit_flips(rng, data)
    recs = biff_records(stream)
    b = bytearray(stream)
    for _ in range(rng.choice((1, 1, 2, 4))):
        at, kind, size = rng.choice(recs)
        struct.pack_into("<H", b, at + 2, rng.choice((0, 1, 2, max(size - 1, 0), size + 1, size + 4, size * 2 & 0xFFFF,
                                                      0xFFFF, 8224, 8225, rng.randrange(1 << 16))))
    return with_stream(data, path, bytes(b))


def biff_field_flips(rng, data):
    """Bytes inside the records' bodies changed, lengths kept."""
    try:
        path, stream = workbook_stream(data)
    except Exception:
        return bit_flips(rng, data)
    if not path:
        return bit_flips(rng, data)
    recs = [r for r in biff_records(stream) if r[2] > 0]
    b = bytearray(stream)
    for _ in range(rng.choice((1, 2, 4, 8))):
        at, kind, size = rng.choice(recs)
        i = at + 4 + rng.randrange(size)
        if i >= len(b):
            continue
        if rng.random() < 0.5:
            b[i] ^= 1 << rng.randrange(8)
        else:
            b[i] = rng.choice((0, 0xFF, 0x7F, 0x80))
            if i + 1 < len(b):
                b[i + 1] = rng.choice((0, 0xFF, 0x7F, 0x80))
    return with_stream(data, path, bytes(b))


def pdf_deep_nesting(rng, data):
    depth = rng.choice((1000, 10000, 100000, 1000000))
    kind = rng.randrange(4)
    if kind == 0:
        nested = b"[" * depth + b"]" * depth
    elif kind == 1:
        nested = b"<<" + b"/A <<" * depth + b">>" * (depth + 1)
    elif kind == 2:
        nested = b"[" * depth  # never closed
    else:
        nested = b"(" * depth + b")" * depth  # a string of nested parentheses
    at = data.find(b"/Type", rng.randrange(max(len(data) // 2, 1)))
    if at < 0:
        at = data.find(b"/Type")
    if at < 0:
        return bit_flips(rng, data)
    return data[:at] + b"/Deep " + nested + b" " + data[at:]


def pdf_content_nesting(rng, data):
    """Operators repeated or nested inside an uncompressed content stream."""
    at = data.find(b"stream\n", rng.randrange(max(len(data) // 2, 1)))
    if at < 0:
        at = data.find(b"stream\n")
    if at < 0:
        return bit_flips(rng, data)
    at += 7
    depth = rng.choice((1000, 30000, 300000))
    ops = rng.choice((b"q ", b"BT ", b"[ ", b"<< ", b"q 1 0 0 1 1 1 cm ", b"0 0 m 1 1 l ", b"/P BMC "))
    return data[:at] + ops * depth + data[at:]


def pdf_wrong_numbers(rng, data):
    """/Length values, xref offsets and object numbers changed."""
    b = bytearray(data)
    targets = []
    for key in (b"/Length ", b"/Count ", b"/N ", b"/First ", b"/Size ", b"/W [", b"/Width ", b"/Height ",
                b"/BitsPerComponent ", b"startxref\n"):
        at = b.find(key)
        while at >= 0:
            targets.append(at + len(key))
            at = b.find(key, at + 1)
    if not targets:
        return bit_flips(rng, data)
    for _ in range(rng.choice((1, 2, 3))):
        at = rng.choice(targets)
        end = at
        while end < len(b) and b[end:end + 1].isdigit():
            end += 1
        if end == at:
            continue
        b[at:end] = rng.choice((b"0", b"1", b"-1", b"2147483647", b"4294967296", b"99999999999999",
                                str(rng.randrange(1 << 20)).encode()))
    return bytes(b)


def pdf_references(rng, data):
    """Object references pointed elsewhere: at themselves, their parents,
    missing objects (cycles among pages, forms and resources)."""
    import re
    refs = [m for m in re.finditer(rb"(?<![0-9])([0-9]{1,6}) 0 R", data)]
    if not refs:
        return bit_flips(rng, data)
    nums = sorted({int(m.group(1)) for m in refs})
    b = bytearray(data)
    for m in sorted(rng.sample(refs, min(len(refs), rng.choice((1, 2, 4)))), key=lambda m: -m.start()):
        to = rng.choice(nums + [0, 99999, int(m.group(1))])
        b[m.start(1):m.end(1)] = str(to).encode()
    return bytes(b)


def pdf_extreme_numbers(rng, data):
    """Numbers anywhere outside streams set to extremes (boxes, matrices,
    widths, counts)."""
    import re
    spans, at = [], 0
    while True:
        s = data.find(b"stream", at)
        spans.append((at, len(data) if s < 0 else s))
        if s < 0:
            break
        e = data.find(b"endstream", s)
        if e < 0:
            break
        at = e + 9
    number = re.compile(rb"(?<![0-9./])-?[0-9]+(\.[0-9]+)?(?![0-9])")
    nums = [(a + m.start(), a + m.end()) for a, e in spans for m in number.finditer(data[a:e])]
    if not nums:
        return bit_flips(rng, data)
    b = bytearray(data)
    for st, en in sorted(rng.sample(nums, min(len(nums), rng.choice((1, 2, 4, 8)))), key=lambda x: -x[0]):
        b[st:en] = rng.choice((b"0", b"-1", b"1e38", b"-1e38", b"3.4e39", b"2147483648", b"-2147483649",
                               b"99999999", b"0.000001", b"65536"))
    return bytes(b)


BIFF_IDS = (0x0009, 0x0809, 0x0200, 0x0208, 0x0203, 0x0204, 0x0205, 0x0006, 0x00FD, 0x00E5, 0x007D, 0x0031,
            0x00E0, 0x041E, 0x003C, 0x00FC, 0x00FF, 0x0085, 0x000A, 0x01B6, 0x0293, 0x0092, 0x0221, 0x04BC)


def biff_record_ids(rng, data):
    """Records of one kind relabelled as another, lengths kept."""
    try:
        path, stream = workbook_stream(data)
    except Exception:
        return bit_flips(rng, data)
    if not path:
        return bit_flips(rng, data)
    recs = biff_records(stream)
    b = bytearray(stream)
    for _ in range(rng.choice((1, 2, 4))):
        at, kind, size = rng.choice(recs)
        struct.pack_into("<H", b, at, rng.choice(BIFF_IDS))
    return with_stream(data, path, bytes(b))


MUTATORS = {
    "docx": [("bitflip", bit_flips), ("truncate", truncation), ("zip-sizes", zip_wrong_sizes),
             ("xml-edit", xml_edit), ("deep-nesting", deep_nesting_zip)],
    "xls": [("bitflip", bit_flips), ("truncate", truncation), ("biff-lengths", biff_wrong_lengths),
            ("biff-fields", biff_field_flips), ("biff-ids", biff_record_ids)],
    "pdf": [("bitflip", bit_flips), ("truncate", truncation), ("deep-nesting", pdf_deep_nesting),
            ("content-nesting", pdf_content_nesting), ("wrong-numbers", pdf_wrong_numbers),
            ("references", pdf_references), ("extreme-numbers", pdf_extreme_numbers)],
}
MUTATORS["xlsx"] = MUTATORS["docx"]


# -------------------------------------------------------------------- runner

def limits(mem_bytes, address_limit):
    def apply():
        if address_limit:
            resource.setrlimit(resource.RLIMIT_AS, (mem_bytes, mem_bytes))
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    return apply


def run_one(cmd, seconds, mem_bytes, address_limit):
    """(outcome, seconds, max RSS bytes, stderr tail) of one vkdoc run."""
    start = time.monotonic()
    p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                         preexec_fn=limits(mem_bytes, address_limit), start_new_session=True)
    err = []

    def drain():
        err.append(p.stderr.read())
    import threading
    t = threading.Thread(target=drain)
    t.start()
    timed_out = False
    while True:
        pid, status, ru = os.wait4(p.pid, os.WNOHANG)
        if pid:
            break
        if time.monotonic() - start > seconds:
            timed_out = True
            try:
                os.killpg(p.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            pid, status, ru = os.wait4(p.pid, 0)
            break
        time.sleep(0.01)
    p.returncode = 0  # reaped here
    t.join()
    took = time.monotonic() - start
    rss = ru.ru_maxrss * 1024
    tail = (err[0] if err else b"")[-600:].decode("utf-8", "replace")
    if timed_out:
        return "timeout", took, rss, tail
    if rss > mem_bytes:
        return "memory", took, rss, tail
    if os.WIFSIGNALED(status):
        return "crash", took, rss, tail + " [signal %d]" % os.WTERMSIG(status)
    if "Sanitizer" in tail or "runtime error:" in tail:
        return "crash", took, rss, tail  # a sanitizer's report in an instrumented build
    return ("ok" if os.WEXITSTATUS(status) == 0 else "error"), took, rss, tail


def judge(job):
    vkdoc, path, seconds, mem_bytes, address_limit = job
    out = []
    png = path + ".png"
    for name, cmd in (("info", [vkdoc, "info", path]), ("render", [vkdoc, "render", path, "--page", "1", "-o", png])):
        out.append((name,) + run_one(cmd, seconds, mem_bytes, address_limit))
    if os.path.exists(png):
        os.remove(png)
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--vkdoc", default=os.path.join(HERE, "..", "build", "release", "bin", "vkdoc"))
    ap.add_argument("--count", type=int, default=1000, help="mutants in all")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--seconds", type=float, default=10)
    ap.add_argument("--memory-mb", type=int, default=1024)
    ap.add_argument("--no-address-limit", action="store_true",
                    help="judge memory by resident size only (sanitizer builds reserve more address space)")
    ap.add_argument("--formats", default="docx,xlsx,xls,pdf")
    ap.add_argument("--no-soffice", action="store_true", help="only bases made without LibreOffice")
    ap.add_argument("--work", help="folder for base files (kept) and mutants")
    ap.add_argument("--findings", help="folder for mutants that crash, time out or exhaust memory")
    args = ap.parse_args()
    formats = set(args.formats.split(","))
    use_soffice = not args.no_soffice and shutil.which("soffice") is not None
    work = args.work or tempfile.mkdtemp(prefix="mutate_road_")
    os.makedirs(work, exist_ok=True)
    findings = args.findings or os.path.join(work, "findings")
    vkdoc = os.path.abspath(args.vkdoc)
    if not os.access(vkdoc, os.X_OK):
        print("no vkdoc at %s" % vkdoc, file=sys.stderr)
        return 2
    bases = base_files(work, formats, use_soffice)
    if not bases:
        print("no base files for %s" % args.formats, file=sys.stderr)
        return 2
    # Every base must pass as it is: else the road measures nothing.
    for fmt, origin, data in bases:
        path = os.path.join(work, "check-%s.%s" % (origin, fmt))
        with open(path, "wb") as f:
            f.write(data)
        res = judge((vkdoc, path, args.seconds, args.memory_mb << 20, not args.no_address_limit))
        bad = [r for r in res if r[1] != "ok"]
        if bad:
            print("base %s %s does not pass: %s" % (fmt, origin, bad), file=sys.stderr)
            return 2
    rng = random.Random(args.seed)
    mdir = os.path.join(work, "mutants")
    os.makedirs(mdir, exist_ok=True)
    jobs = []
    for i in range(args.count):
        fmt, origin, data = bases[i % len(bases)]
        mname, mutate = rng.choice(MUTATORS[fmt])
        try:
            mutant = mutate(random.Random(rng.getrandbits(64)), data)
        except Exception as e:  # a mutator that cannot apply: its input unchanged
            print("mutator %s failed on %s: %s" % (mname, origin, e), file=sys.stderr)
            mutant, mname = bit_flips(rng, data), "bitflip"

        path = os.path.join(mdir, "m%05d-%s-%s.%s" % (i, origin, mname, fmt))
        with open(path, "wb") as f:
            f.write(mutant)
        jobs.append((fmt, origin, mname, path))
    counts = collections.Counter()
    per = collections.defaultdict(collections.Counter)
    slowest = collections.defaultdict(float)
    biggest = collections.defaultdict(int)
    biggest_at = {}
    found = []
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        futures = {pool.submit(judge, (vkdoc, j[3], args.seconds, args.memory_mb << 20, not args.no_address_limit)): j for j in jobs}
        for fut in concurrent.futures.as_completed(futures):
            fmt, origin, mname, path = futures[fut]
            bad = False
            for cmd, outcome, took, rss, tail in fut.result():
                counts[outcome] += 1
                per[(fmt, cmd)][outcome] += 1
                per[(fmt, mname)][outcome] += 1
                slowest[fmt] = max(slowest[fmt], took)
                if rss > biggest[fmt]:
                    biggest[fmt], biggest_at[fmt] = rss, "%s %s" % (cmd, os.path.basename(path))
                if outcome in ("crash", "timeout", "memory"):
                    bad = True
                    found.append((outcome, cmd, took, rss, path, tail))
            if bad:
                os.makedirs(findings, exist_ok=True)
                shutil.copy(path, findings)
            else:
                os.remove(path)
    print("mutants: %d (bases: %s)" % (len(jobs), ", ".join("%s/%s" % (f, o) for f, o, _ in bases)))
    for key in sorted(per):
        print("%-5s %-16s %s" % (key[0], key[1], " ".join("%s=%d" % (o, per[key][o]) for o in OUTCOMES if per[key][o])))
    for fmt in sorted(slowest):
        print("%-5s slowest run %.1f s, largest RSS %d MB (%s)" % (fmt, slowest[fmt], biggest[fmt] >> 20,
                                                                 biggest_at.get(fmt, "")))
    print("runs: " + " ".join("%s=%d" % (o, counts[o]) for o in OUTCOMES))
    for outcome, cmd, took, rss, path, tail in found:
        print("FINDING %s %s %.1fs %dMB %s: %s" % (outcome, cmd, took, rss >> 20, os.path.basename(path),
                                                   tail.strip().replace("\n", " | ")[-300:]))
    if found:
        print("findings kept in %s" % findings)
        return 1
    if not args.work:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
