#!/usr/bin/env python3
"""Reads the English class tables (VORK.en.bin2 and plain/VORK.en.bin2) with
a reader of our own written from the file layout alone, and checks that both
forms hold the same class records of sensible profile templates.

usage: check_class_tables.py LANGDATA_DIR
"""
import math
import os
import struct
import sys

CLASSES = 108
SIGNATURE = b"VORK_OCR_BIN2;"
SEPARATOR = "==============================="


class Binary:
    def __init__(self, data):
        self.data, self.at = data, 0

    def ints(self, n):
        if self.at + 4 * n > len(self.data):
            raise ValueError("short file")
        v = struct.unpack_from("<%di" % n, self.data, self.at)
        self.at += 4 * n
        return list(v)

    def floats(self, n):
        if self.at + 4 * n > len(self.data):
            raise ValueError("short file")
        v = struct.unpack_from("<%df" % n, self.data, self.at)
        self.at += 4 * n
        return list(v)

    def int(self):
        return self.ints(1)[0]


class Text:
    def __init__(self, text):
        self.lines = [l.strip() for l in text.splitlines() if l.strip()]
        self.at = 0

    def line(self):
        if self.at >= len(self.lines):
            raise ValueError("short file")
        self.at += 1
        return self.lines[self.at - 1]

    def number(self):
        l = self.line()
        return l.split("=", 1)[1] if "=" in l else l

    def int(self):
        return int(self.number())

    def ints(self, n):
        return [self.int() for _ in range(n)]

    def floats(self, n):
        return [float(self.number()) for _ in range(n)]


def record(r):
    rec = {}
    (rec["width"], rec["height"]) = r.ints(2)
    rec["aspect"] = r.floats(1)[0]
    rec["lower"], rec["left"], rec["right"], rec["upper"], n = r.ints(5)
    if not 0 <= n <= 64:
        raise ValueError("entry count %d" % n)
    rec["outlines"] = n
    rec["boxes"] = []
    for _ in range(n):
        z, x, y, w = r.ints(4)
        rec["boxes"].append((w, x, y, z))
    rec["distance_mean"] = r.floats(32)
    rec["distance_unit"] = r.floats(32)
    rec["count_mean"] = r.floats(32)
    rec["count_unit"] = r.floats(32)
    rec["edge"] = r.ints(256)
    rec["crossings"] = r.ints(256)
    return rec


def read_binary(path):
    data = open(path, "rb").read()
    if data[:14] != SIGNATURE or struct.unpack_from("<i", data, 14)[0] != 1:
        raise ValueError("no signature")
    r = Binary(data)
    r.at = 18
    records = {}
    while True:
        kind = r.int()
        if kind == -1:
            break
        if kind != 1:
            raise ValueError("kind %d" % kind)
        for _ in range(r.int()):
            cid = r.int()
            records[cid] = record(r)
    if r.at != len(data):
        raise ValueError("bytes after the end marker")
    return records


def read_text(path):
    r = Text(open(path, encoding="ascii").read())
    records = {}
    while r.at < len(r.lines):
        if r.line() != SEPARATOR or r.line() != "data type: 1":
            raise ValueError("component header")
        for _ in range(r.int()):
            cid = r.int()
            records[cid] = record(r)
    return records


def charset_texts(path):
    lines = open(path, encoding="utf-8").read().splitlines()
    count = int(lines[0])
    return [l.split(" ")[0] for l in lines[1 : 1 + count]]


def main():
    out = sys.argv[1]
    binary = read_binary(os.path.join(out, "VORK.en.bin2"))
    text = read_text(os.path.join(out, "plain", "VORK.en.bin2"))
    texts = charset_texts(os.path.join(out, "eng.unicharset"))
    failures = []

    def check(cond, what):
        if not cond:
            failures.append(what)

    check(len(texts) == CLASSES, "108 characters")
    check(sorted(binary) == sorted(text), "same classes in both forms")
    check(len(binary) >= 105, "at least 105 templates (%d)" % len(binary))
    check(all(0 < c < CLASSES for c in binary), "class ids inside 1..107")
    for cid, b in binary.items():
        t = text.get(cid)
        name = texts[cid] if cid < len(texts) else str(cid)
        if t is None:
            continue
        for key in ("width", "height", "outlines", "upper", "lower", "left", "right", "boxes", "edge", "crossings"):
            check(b[key] == t[key], "%s: %s differs" % (name, key))
        for key in ("distance_mean", "distance_unit", "count_mean", "count_unit"):
            check(all(math.isclose(x, y, rel_tol=1e-6, abs_tol=1e-7) for x, y in zip(b[key], t[key])),
                  "%s: %s differs" % (name, key))
        check(math.isclose(sum(v * v for v in b["distance_unit"]), 1.0, rel_tol=1e-4), "%s unit" % name)
        check(b["width"] > 0 and b["height"] > 0, "%s box" % name)
        check(b["upper"] + b["lower"] == b["outlines"] == b["left"] + b["right"], "%s side counts" % name)
        check(all(1 <= v <= 256 for v in b["edge"]), "%s edge distances" % name)
    ids = {t: i for i, t in enumerate(texts)}
    # Proportions of a few letters: tall and thin, wide, with holes and dots.
    check(binary[ids["l"]]["aspect"] < 0.4, "'l' is thin")
    check(binary[ids["W"]]["aspect"] > 1.0, "'W' is wide")
    check(binary[ids["o"]]["outlines"] == 2, "'o' has a hole")
    check(binary[ids["i"]]["outlines"] == 2 and binary[ids["i"]]["upper"] == 1, "'i' has a dot above")
    check(binary[ids["8"]]["outlines"] == 3, "'8' has two holes")

    def dot(a, b):
        return sum(x * y for x, y in zip(binary[ids[a]]["distance_unit"], binary[ids[b]]["distance_unit"]))

    check(dot("o", "O") > dot("o", "l"), "'o' nearer 'O' than 'l'")
    check(dot("b", "h") > dot("b", "x"), "'b' nearer 'h' than 'x'")
    if failures:
        for f in failures[:40]:
            print("FAIL", f)
        return 1
    print("class tables: %d templates in both forms" % len(binary))
    return 0


if __name__ == "__main__":
    sys.exit(main())
