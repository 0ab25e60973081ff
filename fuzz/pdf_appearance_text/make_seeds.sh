#!/usr/bin/env bash
# Remakes the seeds: DA strings (one hostile with 10^5 numbers), field
# dictionaries with comb MaxLen edge values and long values, appearance
# streams to splice, and small PDF files of text, choice and button widgets
# and Text annotations (pikepdf) for the generators.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
/usr/bin/python3 - "$here/seeds" <<'PY'
import os, sys
out = sys.argv[1]
def put(name, road, body):
    open(os.path.join(out, name), "wb").write(bytes([road]) + body)
put("da_plain.bin", 0, b"/Helv 9.7 Tf 0 g")
put("da_cmyk_before.bin", 0, b"0 0 0 1 k /Cour,Bold 12 Tf")
put("da_colour_only.bin", 0, b"1 0 0 rg")
put("da_many_numbers.bin", 0, b"/F " + b"7 " * 100000 + b"Tf")
put("da_junk.bin", 0, b"]>>}(unterminated /F 3 Tf")
field = b"<< /DA (/Helv 0 Tf 0 0 1 rg) /Ff 16777216 /MaxLen %d /Rect [0 0 %d %d] /MK << /BC [0] >> /BS << /S /B >> >>"
for n in (5, 0, -1, 2147483647):
    put("field_comb_%d.bin" % (n if n >= 0 else 999), 1, field % (n, 100, 20) + b"\0ABCDEFGH\xc3\xa9")
put("field_zero_rect.bin", 1, field % (4, 0, 0) + b"\0AB")
put("field_long_value.bin", 1, field % (2147483647, 200, 20) + b"\0" + b"x" * 100000)
put("field_utf16.bin", 1, field % (3, 60, 20) + b"\0\xfe\xff\x00A\x4e\x2d")
put("field_no_da.bin", 1, b"<< /Ff 4096 /Parent << /Parent << >> >> >>\0text")
put("splice_marked.bin", 2, b"0 g 0 0 5 5 re f /Tx BMC q BT (old) Tj ET Q EMC 1 w")
put("splice_unmarked.bin", 2, b"q [1 2] 0 d <414243> Tj Q")
# Rich text: the byte after the road picks wrap (1), alignment and size.
he = "\u05e9\u05dc\u05d5\u05dd 2024 \u05e2\u05d5\u05dc\u05dd".encode()
put("rich_spans.bin", 4, b"\x03<body><p style=\"font-size:14pt\">Plain <span style=\"color:#ff0000;font-weight:bold\">red</span> "
    b"and more words that wrap</p><p>second</p></body>")
put("rich_rtl.bin", 4, b"\x01<body><p>" + he + b" abc \xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 "
    b"\xe0\xa6\x95\xe0\xa7\x8d\xe0\xa6\xb7</p></body>")
put("rich_deep.bin", 4, b"\x01<body>" + b"<span>" * 10000 + b"deep" + b"</span>" * 10000 + b"</body>")
put("rich_sizes.bin", 4, b"\x09<body><span style=\"font-size:1e30\">a</span><span style=\"font-size:NaN\">b</span>"
    b"<span style=\"font-size:-3;color:#zz\">c\r\n\r\nd</span></body>")
put("rich_zero_box.bin", 4, b"\x05<body>" + he * 50 + b" words</body>")
put("rich_long.bin", 4, b"\x01<body><p>" + b"word " * 20000 + b"</p></body>")
put("rich_bad_utf8.bin", 4, b"\x01<body>\xff\xfe\xc3 \xe0\xa6 \xd7</body>")
put("rich_breaks_dropped.bin", 4, b"\x82<body><p>a<br/>b</p><br/><br/>" + b"line<br/>" * 5000 + b"</body>")
put("splice_inline.bin", 2, b"q BI /W 1 /H 1 ID \x01\xff EI Q /Tx BMC EMC")

import io
import pikepdf
from pikepdf import Array, Dictionary, Name, String

def pdf_seed(name, build):
    pdf = pikepdf.new()
    page = pdf.add_blank_page(page_size=(300, 300))
    helv = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica))
    pdf.Root.AcroForm = Dictionary(Fields=Array(), DR=Dictionary(Font=Dictionary(Helv=helv)))
    annots = build(pdf)
    page.obj.Annots = Array([pdf.make_indirect(a) for a in annots])
    for a in page.obj.Annots:
        if a.get("/Subtype") == Name.Widget:
            pdf.Root.AcroForm.Fields.append(a)
    buf = io.BytesIO()
    pdf.save(buf, compress_streams=True, object_stream_mode=pikepdf.ObjectStreamMode.generate)
    put(name, 3, buf.getvalue())

def widget(ft, rect, **kw):
    d = Dictionary(Type=Name.Annot, Subtype=Name.Widget, FT=Name("/" + ft), Rect=Array(rect),
                   DA=String("/Helv 0 Tf 0 g"))
    for k, v in kw.items():
        d[Name("/" + k)] = v
    return d

def utf16(t):
    return String(b"\xfe\xff" + t.encode("utf-16-be"))

pdf_seed("gen_text.pdf.bin", lambda pdf: [
    widget("Tx", [10, 10, 110, 30], V=String("Smith & Sons"), MK=Dictionary(R=90)),
    widget("Tx", [10, 40, 110, 60], V=String("a<b"), Ff=1 << 13, MK=Dictionary(R=45)),
    widget("Tx", [10, 70, 110, 90], V=String("ABC"), Ff=1 << 24, MaxLen=4, MK=Dictionary(BC=Array([0]))),
    widget("Tx", [10, 100, 110, 160], V=String("many words " * 30), Ff=(1 << 12) | (1 << 25),
           RV=String("<body><p>rich <b>x</b></p><p>two</p></body>"))])
pdf_seed("gen_choice.pdf.bin", lambda pdf: [
    widget("Ch", [10, 10, 110, 90], Opt=Array([Array([String("a"), String("A")]), utf16("\u03a9"), String("a")]),
           V=Array([String("a"), utf16("\u03a9")])),
    widget("Ch", [120, 10, 220, 30], Ff=1 << 17, Opt=Array([Array([String("x"), String("X")])]), I=Array([0])),
    widget("Ch", [120, 40, 220, 60], Ff=1 << 17, Opt=Array([String("o%d" % i) for i in range(100000)]), I=5)])

def buttons(pdf):
    img = pdf.make_stream(b"\x00" * 100, Type=Name.XObject, Subtype=Name.Image, Width=10, Height=10,
                          ColorSpace=Name.DeviceGray, BitsPerComponent=8)
    frm = pdf.make_stream(b"0 g 0 0 10 10 re f", Type=Name.XObject, Subtype=Name.Form, BBox=Array([0, 0, 10, 10]),
                          Matrix=Array([2, 0, 0, 1, 0, 0]))
    loop = pdf.make_stream(b"/FRM Do", Type=Name.XObject, Subtype=Name.Form, BBox=Array([0, 0, 10, 10]))
    loop.Resources = Dictionary(XObject=Dictionary(FRM=loop))
    out = []
    for tp in range(8):
        icon = [img, frm, loop][tp % 3]
        out.append(widget("Btn", [10 + 30 * tp, 10, 35 + 30 * tp, 60], Ff=1 << 16,
                          MK=Dictionary(I=icon, TP=tp, CA=String("Go" * tp), BC=Array([0, 0, 1]), BG=Array([0.9]),
                                        IF=Dictionary(SW=[Name.B, Name.S, Name.N, Name.A][tp % 4], S=Name.A,
                                                      A=Array([2, -1]), FB=tp % 2 == 0))))
    out.append(widget("Btn", [10, 100, 200, 120], Ff=1 << 16, MK=Dictionary(CA=String("x" * 100000))))
    return out
pdf_seed("gen_button.pdf.bin", buttons)

def note(name, rect, **kw):
    d = Dictionary(Type=Name.Annot, Subtype=Name.Text, Name=name, Rect=Array(rect))
    for k, v in kw.items():
        d[Name("/" + k)] = v
    return d
pdf_seed("gen_notes.pdf.bin", lambda pdf: [
    note(Name.Comment, [10, 10, 15, 15], Open=True, C=Array([0.5])),
    note(String("upPointer"), [30, 10, 50, 210], C=Array([1, 0, 0, 0])),
    note(Name.Help, [60, 10, 100, 50], C=Array([0, 0, 1])),
    note(Name.LeftPointer, [110, 10, 150, 50], Open=False)])
PY
