#!/usr/bin/env python3
"""Draws the word-making check pages (proportional prose, clean and
degraded) with the OCR test-page tool, runs ocrad and gocr on each, and
writes beside each PNG a plain summary (top-down pixels, x1 y1 exclusive):
  size W H
  degraded 0|1
  word <line> x0 y0 x1 y1       the truth's words in reading order
  ocrad x0 y0 x1 y1             ocrad's words (its characters between spaces)
  gocr x0 y0 x1 y1              gocr's words, from its XML form
Usage: word_pages.py <truth.py> <out dir>"""
import json
import os
import re
import shutil
import subprocess
import sys

CLEAN = [
    ("serif11", {"font": "liberation-serif", "size_pt": 11, "dpi": 300}, 41),
    ("sans10", {"font": "liberation-sans", "size_pt": 10, "dpi": 300}, 42),
    ("dejavu12", {"font": "dejavu-serif", "size_pt": 12, "dpi": 300}, 43),
    ("noto10", {"font": "noto-sans", "size_pt": 10, "dpi": 300}, 44),
    ("nimbus12-200", {"font": "nimbus-roman", "size_pt": 12, "dpi": 200}, 45),
]
DEGRADED = [
    ("blur", {"font": "liberation-serif", "size_pt": 11, "dpi": 300}, 51, [{"op": "blur", "sigma": 1.0}]),
    ("noise", {"font": "liberation-sans", "size_pt": 11, "dpi": 300}, 52, [{"op": "noise", "sigma": 30}]),
    ("jpeg", {"font": "dejavu-serif", "size_pt": 11, "dpi": 300}, 53, [{"op": "jpeg", "quality": 35}]),
    ("half", {"font": "noto-serif", "size_pt": 12, "dpi": 300}, 54, [{"op": "half"}]),
]
_ATTR = re.compile(r'(\w+)="([^"]*)"')


def union(boxes):
    return [min(b[0] for b in boxes), min(b[1] for b in boxes), max(b[2] for b in boxes), max(b[3] for b in boxes)]


def word_parts(t, w):
    """A truth word's pieces between the spaces inside it (dates, amounts):
    the union of each piece's glyph boxes (the glyphs are the word's
    characters other than spaces, in order); the word's box when whole."""
    pieces = w["text"].split()
    if len(pieces) < 2 or sum(len(p) for p in pieces) != len(w["glyphs"]):
        return [w["box"]]
    parts, at = [], 0
    for p in pieces:
        boxes = [t["glyphs"][g]["box"] for g in w["glyphs"][at:at + len(p)] if not t["glyphs"][g].get("faint")]
        at += len(p)
        if boxes:
            parts.append(union(boxes))
    return parts


def ocrad_words(png, work):
    if not shutil.which("ocrad"):
        return []
    orf = os.path.join(work, "out.orf")
    subprocess.run(["ocrad", "-q", "-l", "-F", "utf8", "-x", orf, png], capture_output=True, timeout=600)
    words, cur = [], []
    with open(orf, encoding="utf-8", errors="replace") as f:
        for raw in f:
            s = raw.strip()
            if s.startswith("line ") or not (s and s[0].isdigit() and ";" in s):
                if cur:
                    words.append(union(cur))
                cur = []
                continue
            head, guesses = s.split(";", 1)
            x, y, w, h = (int(v) for v in head.split())
            g = guesses.split(",", 1)
            if len(g) > 1 and g[1].strip().startswith("' '"):
                if cur:
                    words.append(union(cur))
                cur = []
            else:
                cur.append([x, y, x + w, y + h])
    if cur:
        words.append(union(cur))
    return words


def gocr_words(png, work):
    if not shutil.which("gocr"):
        return []
    from PIL import Image
    pgm = os.path.join(work, "page.pgm")
    Image.open(png).convert("L").save(pgm)
    x = subprocess.run(["gocr", "-f", "XML", "-i", pgm], capture_output=True, timeout=600)
    words, cur = [], []
    for raw in x.stdout.decode("utf-8", "replace").splitlines():
        s = raw.strip()
        if s.startswith("<box"):
            a = dict(_ATTR.findall(s))
            if a.get("value") == "(PICTURE)":
                continue
            try:
                bx, by, dx, dy = (int(a[k]) for k in ("x", "y", "dx", "dy"))
            except (KeyError, ValueError):
                continue
            if dx > 0 and dy > 0:
                cur.append([bx, by, bx + dx, by + dy])
        elif s.startswith("<space") or s.startswith("<line") or s.startswith("</line"):
            if cur:
                words.append(union(cur))
            cur = []
    if cur:
        words.append(union(cur))
    return words


def main(truth, out):
    os.makedirs(out, exist_ok=True)
    names = []
    pages = [(n, d, s, []) for n, d, s in CLEAN] + DEGRADED
    for name, design, seed, degrade in pages:
        base = os.path.join(out, name)
        full = dict({"kind": "prose", "page_in": [5.0, 4.5]}, **design)
        subprocess.run([sys.executable, truth, "page", "--design", json.dumps(full), "--seed", str(seed), "--out", base,
                        "--degrade", json.dumps(degrade)], check=True, stdout=subprocess.DEVNULL)
        with open(base + ".json") as f:
            t = json.load(f)
        png = base + ".png"
        with open(base + ".txt", "w") as f:
            f.write("size %d %d\n" % (t["width"], t["height"]))
            f.write("degraded %d\n" % (1 if degrade else 0))
            for w in t["words"]:
                for part in word_parts(t, w):
                    f.write("word %d %d %d %d %d\n" % (w["line"], *part))
            for w in ocrad_words(png, out):
                f.write("ocrad %d %d %d %d\n" % tuple(w))
            for w in gocr_words(png, out):
                f.write("gocr %d %d %d %d\n" % tuple(w))
        names.append(name)
    with open(os.path.join(out, "pages.txt"), "w") as f:
        f.write("\n".join(names) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
