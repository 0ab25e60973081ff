#!/usr/bin/env python3
"""Widget and note fixtures for the appearance-generator tests.

usage: make_widget_fixtures.py lo OUT.pdf      LibreOffice Writer form (flat ODT)
       make_widget_fixtures.py lo200 OUT.pdf   200-field LibreOffice form (bench)
       make_widget_fixtures.py fields OUT.pdf  pikepdf-made widgets
       make_widget_fixtures.py hostile OUT.pdf hostile widgets
       make_widget_fixtures.py notes OUT.pdf   Text annotations
Each widget's /T names it; the tests find widgets by name."""
import os
import shutil
import sys
import tempfile

import pikepdf
from pikepdf import Array, Dictionary, Name, String

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_form_fixtures import lo_convert  # noqa: E402  (the form fixtures' LibreOffice export)

IMPL = {"text": "TextField", "password": "TextField", "textarea": "TextField", "listbox": "ListBox",
        "combobox": "ComboBox", "button": "CommandButton"}

# (element, name, attributes, children, width cm, height cm)
LO_CONTROLS = [
    ("text", "single", 'form:current-value="Hello field"', "", 6, 0.8),
    ("textarea", "multi", 'form:current-value="first line of words&#10;second line"', "", 6, 2),
    ("password", "secret", 'form:current-value="abcdef" form:echo-char="*"', "", 4, 0.8),
    ("text", "limited", 'form:current-value="ABC123" form:max-length="6"', "", 4, 0.8),
    ("listbox", "fruit", 'form:size="4" form:multiple="true" form:dropdown="false"',
     '<form:option form:label="apple" form:current-selected="true"/><form:option form:label="pear"/>'
     '<form:option form:label="plum" form:current-selected="true"/><form:option form:label="fig"/>', 4, 2.4),
    ("combobox", "city", 'form:dropdown="true" form:current-value="Rome"',
     '<form:item form:label="Oslo"/><form:item form:label="Rome"/><form:item form:label="Lima"/>', 4, 0.8),
    ("button", "press", 'form:label="Press me" form:button-type="push"', "", 4, 1),
    ("button", "send", 'form:label="Send" form:button-type="push"', "", 3, 1),
]


def run_lo(controls, out):
    forms, paragraphs = [], []
    for n, (element, name, extra, children, w, h) in enumerate(controls, 1):
        cid = "control%d" % n
        tag = element
        forms.append('<form:%s form:name="%s" form:control-implementation="ooo:com.sun.star.form.component.%s" '
                     'xml:id="%s" form:id="%s" %s>%s</form:%s>' % (tag, name, IMPL[element], cid, cid, extra,
                                                                 children, tag))
        paragraphs.append('<text:p text:style-name="P1"><draw:control text:anchor-type="as-char" draw:z-index="%d" '
                          'draw:style-name="gr1" draw:text-style-name="P1" svg:width="%gcm" svg:height="%gcm" '
                          'draw:control="%s"/></text:p>' % (n - 1, w, h, cid))
    body = "\n".join(forms) + "\n</form:form></office:forms>\n" + "\n".join(paragraphs)
    work = tempfile.mkdtemp(prefix="vk-lo-widgets-")
    try:
        shutil.copy(lo_convert(body, work), out)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def lo(out):
    run_lo(LO_CONTROLS, out)


def lo200(out):
    controls = []
    for i in range(200):
        kind = i % 4
        if kind == 0:
            controls.append(("text", "t%d" % i, 'form:current-value="value %d"' % i, "", 5, 0.6))
        elif kind == 1:
            controls.append(("textarea", "m%d" % i, 'form:current-value="line one %d&#10;line two"' % i, "", 5, 1.2))
        elif kind == 2:
            controls.append(("listbox", "l%d" % i, 'form:size="3" form:dropdown="false"',
                             '<form:option form:label="a%d" form:current-selected="true"/>'
                             '<form:option form:label="b"/><form:option form:label="c"/>' % i, 4, 1.5))
        else:
            controls.append(("combobox", "c%d" % i, 'form:dropdown="true" form:current-value="x%d"' % i,
                             '<form:item form:label="x%d"/><form:item form:label="y"/>' % i, 4, 0.6))
    run_lo(controls, out)


def new_form_pdf(pages=1, size=(400, 800)):
    pdf = pikepdf.new()
    for _ in range(pages):
        pdf.add_blank_page(page_size=size)
    helv = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica,
                                        Encoding=Name.WinAnsiEncoding))
    pdf.Root.AcroForm = pdf.make_indirect(Dictionary(Fields=Array(), DR=Dictionary(Font=Dictionary(Helv=helv)),
                                                     DA=String("/Helv 0 Tf 0 g")))
    return pdf


def add_widget(pdf, page, name, rect, ft, **extra):
    w = Dictionary(Type=Name.Annot, Subtype=Name.Widget, FT=Name("/" + ft), T=String(name), Rect=Array(rect), F=4,
                   P=page.obj)
    for k, v in extra.items():
        w[Name("/" + k)] = v
    w = pdf.make_indirect(w)
    if "/Annots" not in page.obj:
        page.obj.Annots = Array()
    page.obj.Annots.append(w)
    pdf.Root.AcroForm.Fields.append(w)
    return w


def utf16(text):
    return String(b"\xfe\xff" + text.encode("utf-16-be"))


def image_icon(pdf, w, h):
    return pdf.make_stream(b"\x00" * (w * h), Type=Name.XObject, Subtype=Name.Image, Width=w, Height=h,
                           ColorSpace=Name.DeviceGray, BitsPerComponent=8)


def form_icon(pdf, w, h):
    return pdf.make_stream(b"0 g 0 0 %d %d re f" % (w, h), Type=Name.XObject, Subtype=Name.Form,
                           BBox=Array([0, 0, w, h]))


def fields(out):
    pdf = new_form_pdf(pages=2)
    p = pdf.pages[0]
    y = 760
    for r in (0, 90, 180, 270, 45):
        add_widget(pdf, p, "rot%d" % r, [20, y, 220, y + 30] if r % 180 == 0 else [20, y - 70, 60, y + 30], "Tx",
                   DA=String("/Helv 12 Tf 0 g"), V=String("Turn %d" % r), MK=Dictionary(R=r))
        y -= 110 if r % 180 else 40
    add_widget(pdf, p, "auto", [240, 760, 390, 780], "Tx", DA=String("/Helv 0 Tf 0 g"), V=String("Auto size"))
    add_widget(pdf, p, "password", [240, 720, 390, 744], "Tx", DA=String("/Helv 12 Tf 0 g"), V=String("secret"),
               Ff=1 << 13)
    add_widget(pdf, p, "amp", [240, 680, 390, 704], "Tx", DA=String("/Helv 12 Tf 0 g"), V=String("Smith & Sons"))
    add_widget(pdf, p, "lt", [240, 640, 390, 664], "Tx", DA=String("/Helv 12 Tf 0 g"), V=String("a<b"))
    add_widget(pdf, p, "rich", [240, 600, 390, 624], "Tx", DA=String("/Helv 12 Tf 0 g"), V=String("plain"),
               Ff=1 << 25, RV=String('<body xmlns="http://www.w3.org/1999/xhtml"><p>Rich <b>bold</b> &amp; co</p></body>'))
    add_widget(pdf, p, "gray", [240, 560, 390, 584], "Tx", DA=String("/Helv 12 Tf 0.5 g"), V=String("Gray text"))
    add_widget(pdf, p, "comb", [240, 520, 390, 544], "Tx", DA=String("/Helv 12 Tf 0 g"), V=String("ABC123"),
               Ff=1 << 24, MaxLen=6, MK=Dictionary(BC=Array([0])))
    add_widget(pdf, p, "multi", [240, 440, 390, 510], "Tx", DA=String("/Helv 10 Tf 0 0 1 rg"), Ff=1 << 12,
               V=String("several words that wrap over more than one line of the box"))
    add_widget(pdf, p, "unicode", [240, 400, 390, 424], "Tx", DA=String("/Helv 12 Tf 0 g"), V=utf16("Grüße €5"))
    # Choice fields.
    add_widget(pdf, p, "list", [20, 200, 140, 300], "Ch", DA=String("/Helv 12 Tf 0 g"),
               Opt=Array([Array([String("a"), String("Alpha")]), Array([String("b"), String("Beta")]),
                          Array([String("b"), String("Beta two")]), utf16("Ωmega"), String("plain")]),
               V=Array([String("b"), utf16("Ωmega")]))
    add_widget(pdf, p, "combo_i", [160, 270, 300, 294], "Ch", Ff=1 << 17, DA=String("/Helv 12 Tf 0 g"),
               Opt=Array([Array([String("x"), String("Ex")]), Array([String("y"), String("Why")])]), I=Array([1]))
    add_widget(pdf, p, "combo_v", [160, 230, 300, 254], "Ch", Ff=1 << 17, DA=String("/Helv 12 Tf 0 g"),
               Opt=Array([Array([String("x"), String("Ex")])]), V=String("Other"))
    add_widget(pdf, p, "combo_pair", [160, 190, 300, 214], "Ch", Ff=1 << 17, DA=String("/Helv 0 Tf 0 g"),
               Opt=Array([Array([String("x"), String("Ex")]), Array([String("y"), String("Why")])]), V=String("y"))
    # Push buttons on the second page.
    q = pdf.pages[1]
    img, frm = image_icon(pdf, 10, 10), form_icon(pdf, 10, 10)
    y = 740
    for name, mk in [
        ("fit_prop", Dictionary(I=img, TP=1, IF=Dictionary(FB=True))),
        ("fit_b", Dictionary(I=img, TP=1, IF=Dictionary(FB=True, SW=Name.B))),
        ("fit_s", Dictionary(I=frm, TP=1, IF=Dictionary(FB=True, SW=Name.S))),
        ("fit_n", Dictionary(I=frm, TP=1, IF=Dictionary(FB=True, SW=Name.N, A=Array([0, 1])))),
        ("fit_a", Dictionary(I=img, TP=1, IF=Dictionary(FB=True, S=Name.A))),
    ]:
        add_widget(pdf, q, name, [20, y, 60, y + 20], "Btn", Ff=1 << 16, DA=String("/Helv 0 Tf 0 g"), MK=mk)
        y -= 40
    x = 80
    for tp in range(7):
        add_widget(pdf, q, "tp%d" % tp, [x, 600, x + 40, 700], "Btn", Ff=1 << 16, DA=String("/Helv 10 Tf 0 g"),
                   MK=Dictionary(I=frm if tp % 2 else img, TP=tp, CA=String("Go"), BC=Array([0]), BG=Array([0.9])))
        x += 45
    add_widget(pdf, q, "caption_fit", [20, 500, 140, 530], "Btn", Ff=1 << 16, DA=String("/Helv 0 Tf 0 g"),
               MK=Dictionary(CA=String("Fit me"), BG=Array([0.8, 0.8, 1])))
    add_widget(pdf, q, "plain_button", [160, 500, 260, 530], "Btn", Ff=1 << 16, DA=String("/Helv 0 Tf 0 g"),
               MK=Dictionary(BC=Array([1, 0, 0]), BG=Array([1, 1, 0.5])))
    pdf.save(out)


def hostile(out):
    pdf = new_form_pdf()
    p = pdf.pages[0]
    opts = Array([String("o%d" % i) for i in range(100000)])
    add_widget(pdf, p, "huge_opt", [20, 600, 200, 700], "Ch", DA=String("/Helv 10 Tf 0 g"), Opt=opts,
               V=String("o99999"))
    loop = pdf.make_stream(b"/FRM Do", Type=Name.XObject, Subtype=Name.Form, BBox=Array([0, 0, 10, 10]))
    loop.Resources = Dictionary(XObject=Dictionary(FRM=loop))
    add_widget(pdf, p, "loop_icon", [20, 550, 60, 570], "Btn", Ff=1 << 16, DA=String("/Helv 0 Tf 0 g"),
               MK=Dictionary(I=loop, TP=1))
    add_widget(pdf, p, "nan_align", [80, 550, 120, 570], "Btn", Ff=1 << 16, DA=String("/Helv 0 Tf 0 g"),
               MK=Dictionary(I=form_icon(pdf, 10, 10), TP=1, IF=Dictionary(A=Array([String("X" * 400), String("Y" * 400)]))))
    add_widget(pdf, p, "long_caption", [20, 500, 200, 530], "Btn", Ff=1 << 16, DA=String("/Helv 0 Tf 0 g"),
               MK=Dictionary(CA=String("x" * 100000)))
    add_widget(pdf, p, "big_value", [20, 450, 200, 480], "Tx", DA=String("/Helv 0 Tf 0 g"), Ff=1 << 12,
               V=String("word " * 20000))
    pdf.save(out)
    # Numbers too big for a float cannot be written by pikepdf: strings of
    # the same length are replaced, so every offset stays right.
    data = open(out, "rb").read()
    data = data.replace(b"(" + b"X" * 400 + b")", b"-" + b"9" * 401, 1)
    data = data.replace(b"(" + b"Y" * 400 + b")", b"9" * 402, 1)
    open(out, "wb").write(data)


ICON_NAMES = ["Note", "Comment", "Key", "Help", "Insert", "Paragraph", "NewParagraph", "Checkmark", "Circle",
              "Cross", "Check", "Star", "RightArrow", "UpArrow", "LeftArrow", "DownArrow", "UpLeftArrow",
              "UpRightArrow", "DownLeftArrow", "DownRightArrow", "RightPointer", "UpPointer", "LeftPointer",
              "DownPointer", "CrossHairs", "Unknown"]


def notes(out):
    """Page 1: each icon name in a 40 x 40 box; page 2: Open, Rects, colours."""
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(400, 400))
    pdf.add_blank_page(page_size=(400, 400))

    def note(page, rect, **extra):
        a = Dictionary(Type=Name.Annot, Subtype=Name.Text, Rect=Array(rect), F=4, Contents=String("note"))
        for k, v in extra.items():
            a[Name("/" + k)] = v
        a = pdf.make_indirect(a)
        if "/Annots" not in page.obj:
            page.obj.Annots = Array()
        page.obj.Annots.append(a)

    for i, name in enumerate(ICON_NAMES):
        x, y = 20 + (i % 6) * 60, 340 - (i // 6) * 60
        note(pdf.pages[0], [x, y, x + 40, y + 40], Name=Name("/" + name), C=Array([0, 0.5, 1]))
    q = pdf.pages[1]
    note(q, [20, 300, 40, 340], Name=Name.Note, Open=False)
    note(q, [60, 300, 80, 340], Name=Name.Note, Open=True)
    note(q, [100, 300, 105, 305], Name=Name.Comment)
    note(q, [140, 100, 160, 300], Name=Name.Key)
    note(q, [200, 300, 240, 340], Name=Name.Star, C=Array([0.5]))
    note(q, [260, 300, 300, 340], Name=Name.Star, C=Array([1, 0, 0, 0]))
    note(q, [320, 300, 360, 340], Name=Name.Star)
    pdf.save(out)


if __name__ == "__main__":
    {"lo": lo, "lo200": lo200, "fields": fields, "hostile": hostile, "notes": notes}[sys.argv[1]](sys.argv[2])
