#!/usr/bin/env python3
"""Form fields made with pikepdf, for the form-value tests:
  make_form_fixtures.py make OUT.pdf   writes the form
  make_form_fixtures.py lo OUT.pdf     writes a flat ODT with form controls
                                       and has LibreOffice export it
  make_form_fixtures.py read IN.pdf    prints "name key value" lines for V,
                                       AS and I of every field and widget
  make_form_fixtures.py widgets IN.pdf prints "name index state x0 y0 x1 y1"
                                       for every button widget: its field's
                                       name, its place among the field's
                                       widgets, its on state and rectangle
Fields: a lone check box "cb"; a check box "cbg" with two widgets, the
second without the "Yes" state; radio groups "rg" and "rgn" (NoToggleToOff);
a text field "name" whose widget has no name of its own; a list box "lb" and
a combo box "co". "On" appearances fill the widget black, "Off" ones draw
nothing, so a rendering shows which widgets are on."""
import os
import shutil
import subprocess
import sys
import tempfile

import pikepdf
from pikepdf import Array, Dictionary, Name, String


def appearance(pdf, on):
    content = b"0 g 0 0 20 20 re f" if on else b""
    return pdf.make_stream(content, Type=Name.XObject, Subtype=Name.Form, BBox=[0, 0, 20, 20])


def widget(pdf, page, x, y, states, state, **extra):
    normal = Dictionary({"/" + s: appearance(pdf, s != "Off") for s in states})
    w = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Widget, Rect=[x, y, x + 20, y + 20],
                                     AP=Dictionary(N=normal), AS=Name("/" + state), P=page.obj, **extra))
    page.obj.Annots.append(w)
    return w


def make(out):
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(300, 300))
    page = pdf.pages[0]
    page.obj.Annots = Array()
    fields = Array()
    cb = widget(pdf, page, 20, 250, ["Yes", "Off"], "Off", FT=Name.Btn, T=String("cb"), V=Name.Off)
    fields.append(cb)
    cbg = pdf.make_indirect(Dictionary(FT=Name.Btn, T=String("cbg"), V=Name.Off, Kids=Array()))
    for x, states in ((60, ["Yes", "Off"]), (100, ["Other", "Off"])):
        k = widget(pdf, page, x, 250, states, "Off", Parent=cbg)
        cbg.Kids.append(k)
    fields.append(cbg)
    for name, flags, y in (("rg", 1 << 15, 200), ("rgn", (1 << 15) | (1 << 14), 150)):
        group = pdf.make_indirect(Dictionary(FT=Name.Btn, Ff=flags, T=String(name), V=Name.a, Kids=Array()))
        for x, state in ((20, "a"), (60, "b"), (100, "c")):
            k = widget(pdf, page, x, y, [state, "Off"], state if state == "a" else "Off", Parent=group)
            group.Kids.append(k)
        fields.append(group)
    text = pdf.make_indirect(Dictionary(FT=Name.Tx, T=String("name"), V=String("old"), Kids=Array()))
    text.Kids.append(widget(pdf, page, 20, 100, ["N"], "N", Parent=text))
    fields.append(text)
    for name, flags, y in (("lb", 1 << 21, 60), ("co", 1 << 17, 20)):
        ch = widget(pdf, page, 20, y, ["N"], "N", FT=Name.Ch, Ff=flags, T=String(name),
                    Opt=Array([String("alpha"), String("beta"), String("gamma")]), V=String("alpha"), I=Array([0]))
        fields.append(ch)
    pdf.Root.AcroForm = Dictionary(Fields=fields)
    pdf.save(out)


def value_text(v):
    if isinstance(v, Name):
        return str(v)
    if isinstance(v, String):
        return "(" + str(v) + ")"
    if isinstance(v, Array):
        return "[" + " ".join(value_text(x) for x in v) + "]"
    return str(v)


def read(path):
    pdf = pikepdf.open(path)

    def walk(obj, label):
        for key in ("/V", "/AS", "/I"):
            if key in obj:
                print(label, key[1:], value_text(obj[key]))
        for i, kid in enumerate(obj.get("/Kids", [])):
            walk(kid, "%s.%d" % (label, i))

    for field in pdf.Root.AcroForm.Fields:
        walk(field, str(field.T))



ODT_HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:form="urn:oasis:names:tc:opendocument:xmlns:form:1.0"
 xmlns:ooo="http://openoffice.org/2004/office" office:version="1.3"
 office:mimetype="application/vnd.oasis.opendocument.text">
 <office:automatic-styles>
  <style:style style:name="P1" style:family="paragraph"><style:paragraph-properties fo:text-align="start"/></style:style>
  <style:style style:name="gr1" style:family="graphic"><style:graphic-properties style:vertical-pos="from-top"
   style:horizontal-pos="from-left" style:horizontal-rel="paragraph"/></style:style>
 </office:automatic-styles>
 <office:body><office:text>
  <office:forms form:automatic-focus="false" form:apply-design-mode="false">
   <form:form form:name="Form" form:apply-filter="true" form:command-type="table"
    form:control-implementation="ooo:com.sun.star.form.component.Form">
"""

# (element, name, label, extra attributes, children, width cm, height cm);
# rows of controls, one paragraph each.
LO_ROWS = [
    [("checkbox", "box1", "First", 'form:value="Yes"', "", 4, 0.8),
     ("checkbox", "box2", "Second", 'form:value="Yes" form:current-state="checked" form:state="checked"', "", 4, 0.8)],
    [("radio", "colour", "Red", 'form:value="red" form:selected="true" form:current-selected="true"', "", 3, 0.8),
     ("radio", "colour", "Green", 'form:value="green"', "", 3, 0.8),
     ("radio", "colour", "Blue", 'form:value="blue"', "", 3, 0.8)],
    [("radio", "size", "Small", 'form:value="small"', "", 3, 0.8),
     ("radio", "size", "Large", 'form:value="large"', "", 3, 0.8)],
    [("listbox", "fruit", None, 'form:size="3" form:multiple="true" form:dropdown="false"',
      '<form:option form:label="apple" form:current-selected="true"/><form:option form:label="pear"/>'
      '<form:option form:label="plum"/>', 4, 2),
     ("combobox", "city", None, 'form:dropdown="true" form:current-value="Oslo"',
      '<form:item form:label="Oslo"/><form:item form:label="Rome"/><form:item form:label="Lima"/>', 4, 0.8)],
]
IMPLEMENTATION = {"checkbox": "CheckBox", "radio": "RadioButton", "listbox": "ListBox", "combobox": "ComboBox"}


def lo_form(out):
    """A flat ODT with check boxes, two radio groups (one with nothing
    selected), a list box and a combo box, exported by LibreOffice. Its
    radio groups always carry NoToggleToOff: pikepdf clears it on "size"."""
    controls, paragraphs, n = [], [], 0
    for row in LO_ROWS:
        shapes = []
        for element, name, label, extra, children, w, h in row:
            n += 1
            cid = "control%d" % n
            attrs = 'form:name="%s" form:control-implementation="ooo:com.sun.star.form.component.%s" ' \
                    'xml:id="%s" form:id="%s" %s' % (name, IMPLEMENTATION[element], cid, cid, extra)
            if label:
                attrs += ' form:label="%s"' % label
            controls.append("<form:%s %s>%s</form:%s>" % (element, attrs, children, element))
            shapes.append('<draw:control text:anchor-type="as-char" draw:z-index="%d" draw:style-name="gr1" '
                          'draw:text-style-name="P1" svg:width="%gcm" svg:height="%gcm" draw:control="%s"/>'
                          % (n - 1, w, h, cid))
        paragraphs.append('<text:p text:style-name="P1">%s</text:p>' % " ".join(shapes))
    body = "\n".join(controls) + "\n</form:form></office:forms>\n" + "\n".join(paragraphs)
    work = tempfile.mkdtemp(prefix="vk-lo-form-")
    try:
        pdf = pikepdf.open(lo_convert(body, work))
        for field in pdf.Root.AcroForm.Fields:
            if str(field.T) == "size":
                field.Ff = int(field.Ff) & ~(1 << 14)
        pdf.save(out)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def lo_convert(body, work):
    """The flat ODT of ODT_HEAD, body and the closing tags, exported to PDF
    by LibreOffice in the folder work; the PDF's path."""
    src = os.path.join(work, "form.fodt")
    with open(src, "w", encoding="utf-8") as f:
        f.write(ODT_HEAD + body + "\n</office:text></office:body></office:document>\n")
    subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.join(work, "profile"), "--headless",
                    "--convert-to", "pdf", "--outdir", work, src], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=300)
    return os.path.join(work, "form.pdf")


def widgets(path):
    pdf = pikepdf.open(path)
    for field in pdf.Root.AcroForm.Fields:
        if field.get("/FT") != Name.Btn:
            continue
        kids = field.get("/Kids", [field])
        for i, w in enumerate(kids):
            states = [k for k in w.AP.N.keys() if k != "/Off"]
            rect = [float(x) for x in w.Rect]
            print(str(field.T), i, states[0][1:], " ".join("%g" % v for v in rect))

if __name__ == "__main__":
    {"make": make, "lo": lo_form, "read": read, "widgets": widgets}[sys.argv[1]](sys.argv[2])
