#!/usr/bin/python3
"""Invoice-like pages (currency codes and abbreviations, dates, invoice codes,
amounts with grouped figures) drawn with PIL in a few faces, clean and with a
scanned look (grey, slight blur and noise), at 300 and 200 dpi; with --read,
each page through `vkdoc ocr` and the lines that read wrong.

    bench/ocr/invoice_pages.py /tmp/invoice
    bench/ocr/invoice_pages.py /tmp/invoice --read build/release
"""
import argparse
import os
import subprocess
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFont

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "ocrtruth"))
from ocrtruth import degrade, score, sources  # noqa: E402

LINES = [
    "INVOICE INV-2024-0017",
    "Date: 14.03.2024 Due: 13/04/2024",
    "Customer No. CUS-0412, Order PO-88315",
    "Consulting services 12.50 EUR per hour",
    "Hours: 16 Rate: EUR. 12.50 Amount: EUR. 200.00",
    "License fee (annual) 1.234,56 EUR",
    "Travel costs USD 310.00, i.e. EUR. 287.40",
    "Subtotal: EUR. 1.722,00",
    "VAT 19%: EUR. 327,18",
    "Total due: EUR. 2.049,18 (USD 2,215.90)",
    "Pay by 30.04.2024 to IBAN DE44 5001 0517 5407 3249 31.",
    "Ref. INV-2024-0017, thank you.",
]

FACES = ["liberation-serif", "dejavu-sans", "charis", "open-sans", "carlito"]


def draw(face, dpi):
    path = sources.font_path(face)
    px = int(round(11 * dpi / 72.0))
    font = ImageFont.truetype(path, px)
    w, h = int(8.27 * dpi), int(11.69 * dpi) // 2
    img = Image.new("L", (w, h), 255)
    d = ImageDraw.Draw(img)
    y = int(0.8 * dpi)
    for line in LINES:
        d.text((int(0.9 * dpi), y), line, font=font, fill=0)
        y += int(px * 1.6)
    return np.array(img)


def make(folder):
    os.makedirs(folder, exist_ok=True)
    pages = []
    for face in FACES:
        if not sources.font_path(face):
            continue
        for dpi in (300, 200):
            grey = draw(face, dpi)
            for kind, steps in (("clean", []), ("scan", [{"op": "blur", "sigma": 0.7}, {"op": "noise", "sigma": 14}])):
                img, _ = degrade.apply(grey, steps, seed=dpi)
                if kind == "scan":
                    # paper grey, ink not black
                    img = (60 + img.astype(np.float64) * (215 - 60) / 255).astype(np.uint8)
                name = "%s-%d-%s" % (face, dpi, kind)
                Image.fromarray(img, "L").save(os.path.join(folder, name + ".png"), dpi=(dpi, dpi))
                pages.append(name)
    with open(os.path.join(folder, "truth.txt"), "w") as f:
        f.write("\n".join(LINES) + "\n")
    return pages


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("folder")
    ap.add_argument("--read", metavar="BUILD")
    a = ap.parse_args()
    pages = make(a.folder)
    if not a.read:
        return 0
    vkdoc = os.path.join(a.read, "bin", "vkdoc")
    total = 0.0
    failed = 0
    for name in pages:
        out = os.path.join(a.folder, name + ".txt")
        # A build that crashes or hangs must not score an earlier run's text.
        if os.path.exists(out):
            os.remove(out)
        try:
            run = subprocess.run([vkdoc, "ocr", os.path.join(a.folder, name + ".png"), "-o", out],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=600)
        except subprocess.TimeoutExpired:
            print("%-28s FAILED: timed out" % name)
            failed += 1
            continue
        if run.returncode != 0 or not os.path.exists(out):
            last = run.stderr.decode("utf-8", "replace").strip().splitlines()[-1:] or [""]
            print("%-28s FAILED: status %d %s" % (name, run.returncode, last[0]))
            failed += 1
            continue
        text = open(out, encoding="utf-8", errors="replace").read()
        c = score.cer("\n".join(LINES), text)
        total += c
        print("%-28s CER %.2f%%" % (name, 100 * c))
        got = [l for l in text.splitlines() if l.strip()]
        for want in LINES:
            if score.normalise(want) not in (score.normalise(g) for g in got):
                best = min(got, key=lambda g: score.levenshtein(g, want)) if got else ""
                print("    %-50s | %s" % (want, best))
    if failed < len(pages):
        print("mean CER %.3f%%" % (100 * total / (len(pages) - failed)))
    if failed:
        print("%d of %d pages failed" % (failed, len(pages)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
