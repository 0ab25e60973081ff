#!/usr/bin/python3
"""`vkdoc ocr` on the table and form pages of scripts/fixtures/make_ocr_table_pages.py:
per page image the CER against its cells' texts, the characters that rules
make (| ! l I i . inserted where the truth has none, by the edit alignment;
a letter misread as one of them is no rule's), whether the white-on-dark
title of the band pages (their first truth line) was read (a line of the
text within a tenth of its length in edits), and
the status vkdoc answered. Answers 1 when a page misses a goal (CER above
--max-cer, a rule character, a title not read, a failed run).

    bench/ocr/vkdoc_table_pages.py build/release/bin/vkdoc /tmp/pages [--max-cer 0.02]
"""
import argparse
import glob
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "ocrtruth"))
from ocrtruth import score  # noqa: E402

RULE_CHARACTERS = "|!lIi."


def rule_characters(truth, text):
    """Characters of RULE_CHARACTERS the alignment of text on truth inserts."""
    n, m = len(truth), len(text)
    d = [[0] * (m + 1) for _ in range(n + 1)]
    for i in range(n + 1):
        d[i][0] = i
    for j in range(m + 1):
        d[0][j] = j
    for i in range(1, n + 1):
        for j in range(1, m + 1):
            d[i][j] = min(d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (truth[i - 1] != text[j - 1]))
    inserted, i, j = 0, n, m
    while i > 0 or j > 0:
        if i > 0 and j > 0 and d[i][j] == d[i - 1][j - 1] + (truth[i - 1] != text[j - 1]):
            i, j = i - 1, j - 1
        elif j > 0 and d[i][j] == d[i][j - 1] + 1:
            inserted += text[j - 1] in RULE_CHARACTERS
            j -= 1
        else:
            i -= 1
    return inserted


def title_read(title, text):
    lines = [score.normalise(line) for line in text.splitlines()]
    return any(score.levenshtein(title, line) * 10 <= len(title) for line in lines if line)


def read(vkdoc, image, folder):
    stem = os.path.basename(image)[:-4]
    truth = open(os.path.join(os.path.dirname(image), stem.rsplit("-", 2)[0] + ".txt"), encoding="utf-8").read()
    out = os.path.join(folder, stem + ".txt")
    run = subprocess.run([vkdoc, "ocr", image, "-o", out], capture_output=True, text=True, timeout=600)
    text = open(out, encoding="utf-8", errors="replace").read() if os.path.exists(out) else ""
    banded = stem.startswith(("band", "edge"))
    title = score.normalise(truth.splitlines()[0]) if banded else ""
    return {"page": stem, "status": run.returncode, "cer": score.cer(truth, text),
            "rules": rule_characters(score.normalise(truth), score.normalise(text)),
            "title": title_read(title, text) if banded else None, "message": run.stderr.strip().splitlines()[-1:] or [""],
            "text": text}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("vkdoc")
    ap.add_argument("pages")
    ap.add_argument("--max-cer", type=float, default=0.02)
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--show", action="store_true", help="print each page's text")
    a = ap.parse_args()
    images = sorted(glob.glob(os.path.join(a.pages, "*-*-*.png")))
    with tempfile.TemporaryDirectory() as folder, ThreadPoolExecutor(a.jobs) as pool:
        results = list(pool.map(lambda i: read(a.vkdoc, i, folder), images))
    missed = 0
    for r in results:
        bad = r["status"] != 0 or r["cer"] > a.max_cer or r["rules"] > 0 or r["title"] is False
        missed += bad
        print("%-28s status %d  CER %6.2f%%  rule characters %3d  title %s%s" %
              (r["page"], r["status"], 100 * r["cer"], r["rules"],
               {True: "read", False: "MISSED", None: "-"}[r["title"]],
               "  <- " + r["message"][0] if bad and r["message"][0] else ("  <-" if bad else "")))
        if a.show:
            print(r["text"])
    print("%d pages, %d miss a goal" % (len(results), missed))
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
