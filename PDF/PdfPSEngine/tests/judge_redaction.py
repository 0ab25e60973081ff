#!/usr/bin/env python3
"""Judges a redacted file against its plan with independent tools; prints
"key value" lines. Usage: judge_redaction.py REDACTED PLAN [TABLE]
hidden_ok  no word more than half inside a Rect, none centred in a quad
kept_ok    every word away from the areas is there, same text and box
black_ok   the areas are black in mutool draw
images     pdfimages -list count of page 1
links_ok   links meeting an area gone, the others there
redacts    Redact annotations left
qpdf_ok    qpdf --check passes
table_ok   (with TABLE) the recorded pixel rectangles are the plan's"""
import json
import os
import re
import subprocess
import sys
import tempfile

import pikepdf



sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from redact_words import words_of  # noqa: E402

out, plan_path = sys.argv[1], sys.argv[2]
plan = json.load(open(plan_path))
rects, quads = plan.get("rects", []), plan.get("quads", [])


def inter(a, b):
    return max(0.0, min(a[2], b[2]) - max(a[0], b[0])) * max(0.0, min(a[3], b[3]) - max(a[1], b[1]))


def area(a):
    return max(0.0, a[2] - a[0]) * max(0.0, a[3] - a[1])


def centre_in(w, q):
    cx, cy = (w[0] + w[2]) / 2, (w[1] + w[3]) / 2
    return q[0] <= cx <= q[2] and q[1] <= cy <= q[3]


def away(w):
    return all(inter(w, r) == 0 for r in rects + quads)


after = words_of(out)
hidden = all(inter(w["box"], r) <= 0.5 * area(w["box"]) for w in after for r in rects) and \
    not any(centre_in(w["box"], q) for w in after for q in quads)
print("hidden_ok", int(hidden))
for w in after:
    if any(inter(w["box"], r) > 0.5 * area(w["box"]) for r in rects) or any(centre_in(w["box"], q) for q in quads):
        print("left", w["text"], w["box"])
kept = True
for w in plan.get("words", []):
    if not away(w["box"]):
        continue
    if not any(a["text"] == w["text"] and all(abs(a["box"][i] - w["box"][i]) < 0.6 for i in range(4)) for a in after):
        kept = False
        print("missing", w["text"])
print("kept_ok", int(kept))

with tempfile.NamedTemporaryFile(suffix=".pgm") as t:
    subprocess.run(["mutool", "draw", "-q", "-r", "72", "-c", "gray", "-o", t.name, out, "1"], check=True,
                   capture_output=True)
    data = open(t.name, "rb").read()
    m = re.match(rb"P5\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    W, H = int(m.group(1)), int(m.group(2))
    px = data[m.end():]
    black = True
    for r in rects + quads:
        for y in range(int(r[1]) + 1, int(r[3])):
            for x in range(int(r[0]) + 1, int(r[2])):
                if 0 <= x < W and 0 <= H - 1 - y < H and px[(H - 1 - y) * W + x] > 40:
                    black = False
    print("black_ok", int(black))

lst = subprocess.run(["pdfimages", "-list", "-f", "1", "-l", "1", out], capture_output=True, text=True).stdout
print("images", max(0, len(lst.strip().splitlines()) - 2))

pdf = pikepdf.open(out)
annots = pdf.pages[0].get("/Annots", [])
links = [[float(v) for v in a.Rect] for a in annots if a.get("/Subtype") == "/Link"]
close = lambda a, b: all(abs(a[i] - b[i]) < 0.01 for i in range(4))  # noqa: E731
ok = all(any(close(l, k) for l in links) for k in plan.get("links_kept", [])) and \
    not any(any(close(l, g) for l in links) for g in plan.get("links_gone", []))
print("links_ok", int(ok))
print("redacts", sum(1 for a in annots if a.get("/Subtype") == "/Redact"))
q = subprocess.run(["qpdf", "--check", out], capture_output=True, text=True)
print("qpdf_ok", int(q.returncode == 0))

if len(sys.argv) > 3:
    # Table lines: num x0 y0 x1 y1 [mask_num mx0 my0 mx1 my1]
    got = {}
    for line in open(sys.argv[3]):
        v = [int(t) for t in line.split()]
        got[v[0]] = v[1:]
    ok = len(got) == len(plan["entries"])
    print("got", got)
    for e in plan["entries"]:
        g = got.get(e["num"])
        if g is None or any(abs(g[i] - e["rect"][i]) > 1 for i in range(4)):
            ok = False
            print("rect", e["num"], g, e["rect"])
            continue
        if "mask_rect" in e and (len(g) < 9 or g[4] != e["mask_num"] or
                                 any(abs(g[5 + i] - e["mask_rect"][i]) > 1 for i in range(4))):
            ok = False
            print("mask", e["num"], g, e)
    print("table_ok", int(ok))
