#!/usr/bin/python3
"""Writes the seeds of the conditional-format fuzz target: one rule of every
kind and operator, the rules of the painted grid fixture, and hostile cases
(a whole-sheet range, rule formulas of 32,767 characters, deep nesting,
reversed and broken ranges)."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
TYPES = [1, 3, 4, 5, 6, 7, 13, 14, 15, 16, 17, 18, 31, 32, 33, 35, 36, 37, 38, 39, 40, 0, 255]


def rule(kind, op, text, f1, f2=""):
    return bytes([kind, op]) + ("%s\t%s\t%s" % (text, f1, f2)).encode("latin-1")


def main():
    seeds = [b"A1:D4\n" + b"\n".join(rule(k, op, "ab", "A1>1", "3") for k in TYPES for op in (0, 1, 3, 10))]
    for op in range(0, 14):
        seeds.append(b"A1:D4\n" + rule(1, op, "b", "2", "1"))
        seeds.append(b"A1:D4\n" + rule(1, op, "b", '"abc"', ""))
    seeds += [
        b"A1:XFD1048576\n" + rule(15, 0, "", "LEN(TRIM(A1))=0"),
        b"A:XFD\n" + rule(7, 0, "", "A1=0") + b"\n" + rule(40, 0, "x", "1"),
        b"A1:D4\n" + rule(7, 0, "", "1+" * 16383 + "1"),
        b"A1:D4\n" + rule(7, 0, "", "(" * 5000 + "1" + ")" * 5000),
        b"A1:D4\n" + rule(7, 0, "", "SUM(A1:XFD1048576)+D4"),
        b"D4:A1 B2 C3:C3 ZZZ0 A0:B\n" + rule(16, 0, "", "1"),
        b"A1:D4\n" + rule(1, 1, "", "1e308", "-1e308") + b"\n" + rule(1, 3, "", "1e400"),
        b"A1:D4\n" + rule(14, 9, "\xff\x00abc", "   "),
        b"\n\n\n", b"A1", bytes(range(256)),
    ]
    out = os.path.join(HERE, "seeds")
    os.makedirs(out, exist_ok=True)
    for old in os.listdir(out):
        os.remove(os.path.join(out, old))
    for i, s in enumerate(seeds):
        with open(os.path.join(out, "seed_%03d" % i), "wb") as f:
            f.write(s)


if __name__ == "__main__":
    main()
