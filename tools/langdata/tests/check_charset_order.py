#!/usr/bin/env python3
"""Checks the English character set order against every engine rule that
names characters by raw id, and the built character set against the table.

  check_charset_order.py SOURCE_DIR BUILT_DIR"""
import os
import sys
import unicodedata

THIN = set("ijlftI1")
SIZE_ONLY_CASE = set("cosuvwxzCOSUVWXZ")
# Characters the engine's fixed character table looks up by text (the space
# is the blank, id 0).
FIXED = list("cilfeohn0OQDuT_.vVwWt/\\I=-1!UEFG*aC&62349<@®©`'>()rRHALdg¢7?q{}[]J»jb§‘£¥€;:~sSzZ58Kk%+$B|,MmNPpXxYy")
FIXED_ABSENT = {"¢", "¥"}
EXTENT = list("acemnorsuvwxzbdfhiklgpqyjt") + [chr(c) for c in range(ord("A"), ord("Z") + 1)] + \
    list("0123456789()[]{}|/\\#@%$<>+=.,:;-_")


def read_tsv(path):
    rows, header = [], None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            if header is None:
                header = fields
            else:
                rows.append(dict(zip(header, fields)))
    return rows


def read_uses(path):
    uses = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            rule, ids, need = line.rstrip("\n").split("\t")
            uses.append((rule, [int(i) for i in ids.split()], need))
    return uses


def read_built(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    out = []
    for line in lines[1:1 + int(lines[0])]:
        text, bits, script, other = line.split(" ")
        out.append((text, int(bits, 16), script, int(other)))
    return out


def main():
    source, built_dir = sys.argv[1], sys.argv[2]
    rows = read_tsv(os.path.join(source, "eng_charset_order.tsv"))
    uses = read_uses(os.path.join(source, "raw_id_uses.tsv"))
    built = read_built(os.path.join(built_dir, "eng.unicharset"))
    problems = []

    def need(cond, message):
        if not cond:
            problems.append(message)

    need(len(rows) == 108, f"{len(rows)} rows, the English base set has 108")
    need(len(built) == len(rows), f"built set has {len(built)} characters, table {len(rows)}")
    need(len(built) <= 8192, "more than 8192 characters")
    need([int(r["id"]) for r in rows] == list(range(len(rows))), "ids do not run 0..n-1")
    need(rows[0]["character"] == "NULL", "id 0 is not the blank NULL")
    for row, (text, _, _, _) in zip(rows, built):
        need(row["character"] == text, f"id {row['id']}: built {text!r}, table {row['character']!r}")
    texts = [r["character"] for r in rows]
    ids = {t: i for i, t in enumerate(texts)}
    need(len(ids) == len(texts), "a character appears twice")
    for ch in "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789":
        need(ch in ids, f"{ch!r} missing")
        need(len(ch.encode()) == 1, f"{ch!r} not one byte")
    # Rules that dispatch on a choice's first UTF-8 byte name these.
    for ch in ("ﬁ", "ﬂ"):
        need(ch in ids and ch.encode()[0] == 0xEF, f"ligature {ch} missing")
    for ch in ("‘", "’", "“", "”"):
        need(ch in ids and ch.encode()[0] == 0xE2, f"curly quote {ch} missing")
    absent = {ch for ch in FIXED if ch not in ids}
    need(absent == FIXED_ABSENT, f"fixed characters absent: {sorted(absent)}, expected {sorted(FIXED_ABSENT)}")
    need(all(ch in ids for ch in EXTENT), "a character with an expected extent is missing")

    bits = [b for _, b, _, _ in built]

    def alpha(i): return bool(bits[i] & 1)
    def upper(i): return bool(bits[i] & 4)
    def digit(i): return bool(bits[i] & 8)
    def alnum(i): return alpha(i) or digit(i)

    checks = {
        "blank": lambda i, r: texts[i] == "NULL",
        "ordinary-width": lambda i, r: alnum(i) and texts[i] not in THIN,
        "letter": lambda i, r: alpha(i),
        "capital": lambda i, r: upper(i),
        "digit": lambda i, r: digit(i),
        "small-or-thin": lambda i, r: not alnum(i) or texts[i] in set("ilI1"),
        "mark": lambda i, r: not alnum(i),
        "baseline-dot": lambda i, r: texts[i] == ".",
        "not-C": lambda i, r: texts[i] != "C",
        "not-aec": lambda i, r: texts[i] not in ("a", "e", "c"),
        "high-mark": lambda i, r: not alnum(i) and r["height"] == "tall",
        "f-like": lambda i, r: unicodedata.normalize("NFKC", texts[i]).startswith("f"),
        "size-only-case": lambda i, r: texts[i] in SIZE_ONLY_CASE or not alnum(i),
        "any": lambda i, r: True,
    }
    heights = ("tall", "x-height", "descender")
    rule_names = {rule for rule, _, _ in uses}
    checked = 0
    for rule, id_list, what in uses:
        for i in id_list:
            row = rows[i]
            overrides = [o for o in row["overrides"].split("; ") if o]
            if what in heights:
                ok = row["height"] == what or rule in overrides
            else:
                need(rule not in overrides, f"id {i}: only height needs may be overridden ({rule})")
                ok = checks[what](i, row)
            checked += 1
            need(ok, f"id {i} {texts[i]!r}: {rule} needs {what}")
    for row in rows:
        for o in (o for o in row["overrides"].split("; ") if o):
            need(o in rule_names and any(o == r and int(row["id"]) in l for r, l, _ in uses),
                 f"id {row['id']}: override {o!r} names no use of this id")
        pins = {p for p in row["pinned by"].split("; ") if p}
        named = {r for r, l, _ in uses if int(row["id"]) in l}
        need(pins == named, f"id {row['id']}: pinned-by column {sorted(pins)} differs from the uses {sorted(named)}")
    # Ambiguity tables may only name characters of the set, and their correct
    # texts must be entries so that loading adds nothing before the fragments.
    with open(os.path.join(built_dir, "eng.unicharambigs"), encoding="utf-8") as f:
        lines = f.read().splitlines()
    need(lines[0] == "v1", "ambiguities lack the v1 line")
    for line in lines[1:]:
        fields = line.split("\t")
        n = int(fields[0])
        correct = "".join(fields[2 + n:2 + n + int(fields[1 + n])])
        need(correct in ids, f"ambiguity {line!r}: correct text not in the set")
    for i, (text, b, script, other) in enumerate(built):
        if 0 < i and alpha(i) and len(text) == 1 and text.swapcase() in ids:
            need(other == ids[text.swapcase()], f"{text!r}: other case {other}")
        elif other != i and not (alpha(i) and len(text) == 1):
            problems.append(f"{text!r}: other case {other} for a character without case")
    for problem in problems:
        print(problem, file=sys.stderr)
    print(f"{len(rows)} characters, {checked} raw-id uses checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
