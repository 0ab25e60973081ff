#!/usr/bin/env python3
"""Form fields made with pikepdf, for the form-value tests:
  make_form_fixtures.py make OUT.pdf   writes the form
  make_form_fixtures.py read IN.pdf    prints "name key value" lines for V,
                                       AS and I of every field and widget
Fields: a lone check box "cb"; a check box "cbg" with two widgets, the
second without the "Yes" state; radio groups "rg" and "rgn" (NoToggleToOff);
a text field "name" whose widget has no name of its own; a list box "lb" and
a combo box "co". "On" appearances fill the widget black, "Off" ones draw
nothing, so a rendering shows which widgets are on."""
import sys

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


if __name__ == "__main__":
    {"make": make, "read": read}[sys.argv[1]](sys.argv[2])
