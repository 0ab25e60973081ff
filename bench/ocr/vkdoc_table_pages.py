#!/usr/bin/python3
"""`vkdoc ocr` on the table and form pages of scripts/fixtures/make_ocr_table_pages.py:
per page image the CER against its cells' texts, the characters that rules
make (| ! l I i . inserted where the truth has none, by the edit alignment;
a letter misread as one of them is no rule's), whether the white-on-dark
title of the band pages (their first truth line) was read (a line of the
text within a tenth of its length in edits), the recall of the cells' words
(each word of the truth met in the text, as often as the truth holds it), and
the status vkdoc answered; then the words' recall pooled by the drawer of
the pages (LibreOffice, our XLSX reader, our DOCX reader) and resolution.
Answers 1 when a page misses a goal (CER above --max-cer, a rule character,
a title not read, a failed run, a page of --min-recall-dpi or more whose
words' recall is below --min-recall).

    bench/ocr/vkdoc_table_pages.py build/release/bin/vkdoc /tmp/pages [--max-cer 0.02]
"""
import argparse
import collections
import glob
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "ocrtruth"))
from ocrtruth import score  # noqa: E402

RULE_CHARACTERS = "|!lIi."
# A form without rules reads as the page's layout reads columns (its labels,
# then its entries): its words are held to their goal, its CER is not.
COLUMNS_FIRST = ("docx_form",)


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


def words_recalled(truth, text):
    """(truth words met in the text, truth words): each as often as the truth holds it."""
    wanted = collections.Counter(score.normalise(truth).split())
    found = collections.Counter(score.normalise(text).split())
    return sum(min(n, found[w]) for w, n in wanted.items()), sum(wanted.values())


def read(vkdoc, image, folder):
    stem = os.path.basename(image)[:-4]
    truth = open(os.path.join(os.path.dirname(image), stem.rsplit("-", 2)[0] + ".txt"), encoding="utf-8").read()
    out = os.path.join(folder, stem + ".txt")
    run = subprocess.run([vkdoc, "ocr", image, "-o", out], capture_output=True, text=True, timeout=600)
    text = open(out, encoding="utf-8", errors="replace").read() if os.path.exists(out) else ""
    banded = stem.startswith(("band", "edge"))
    title = score.normalise(truth.splitlines()[0]) if banded else ""
    drawer, dpi = stem.rsplit("-", 2)[1:]
    met, words = words_recalled(truth, text)
    return {"page": stem, "status": run.returncode, "cer": score.cer(truth, text), "drawer": drawer,
            "dpi": int(dpi), "met": met, "words": words,
            "rules": rule_characters(score.normalise(truth), score.normalise(text)),
            "title": title_read(title, text) if banded else None, "message": run.stderr.strip().splitlines()[-1:] or [""],
            "text": text}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("vkdoc")
    ap.add_argument("pages")
    ap.add_argument("--max-cer", type=float, default=0.02)
    ap.add_argument("--min-recall", type=float, default=0.95)
    ap.add_argument("--min-recall-dpi", type=int, default=300, help="pages held to --min-recall")
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--show", action="store_true", help="print each page's text")
    a = ap.parse_args()
    images = sorted(glob.glob(os.path.join(a.pages, "*-*-*.png")))
    with tempfile.TemporaryDirectory() as folder, ThreadPoolExecutor(a.jobs) as pool:
        results = list(pool.map(lambda i: read(a.vkdoc, i, folder), images))
    missed = 0
    for r in results:
        recall = r["met"] / r["words"] if r["words"] else 1.0
        cer_held = not r["page"].startswith(COLUMNS_FIRST)
        bad = (r["status"] != 0 or (cer_held and r["cer"] > a.max_cer) or r["rules"] > 0 or r["title"] is False or
               (r["dpi"] >= a.min_recall_dpi and recall < a.min_recall))
        missed += bad
        print("%-28s status %d  CER %6.2f%%%s rule characters %3d  title %s  words %3d/%3d%s" %
              (r["page"], r["status"], 100 * r["cer"], " " if cer_held else "*", r["rules"],
               {True: "read", False: "MISSED", None: "-"}[r["title"]], r["met"], r["words"],
               "  <- " + r["message"][0] if bad and r["message"][0] else ("  <-" if bad else "")))
        if a.show:
            print(r["text"])
    groups = collections.defaultdict(lambda: [0, 0])
    for r in results:
        groups[(r["drawer"], r["dpi"])][0] += r["met"]
        groups[(r["drawer"], r["dpi"])][1] += r["words"]
    for (drawer, dpi), (met, words) in sorted(groups.items()):
        print("cells' words drawn by %-5s at %3d dpi: recall %.3f (%d of %d)" %
              (drawer, dpi, met / words if words else 1.0, met, words))
    print("%d pages, %d miss a goal (*: columns first, CER not held)" % (len(results), missed))
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
