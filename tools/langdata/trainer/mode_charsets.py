#!/usr/bin/env python3
"""Writes the character sets of the special-mode data files.

usage: mode_charsets.py --out DIR
writes DIR/{micr,mrz}.unicharset (text) and DIR/binary/{micr,mrz}.unicharset.

MICR: the digit merge reads fixed ids (2 "3", 3 "2", 4 "1", 5 "7", 6 "8",
7 "4", 8 "0", 9 "5", 10 "9", 13 "6"); ids 1, 11, 12 and 14 are the four
E-13B symbols (transit, amount, on-us, dash), which no Debian font draws, so
their classes stay empty. MRZ: digits, capitals and the filler "<".
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from ldbuild import charset  # noqa: E402

SETS = {
    "micr": ["NULL", "\u2446", "3", "2", "1", "7", "8", "4", "0", "5", "9", "\u2447", "\u2448", "6", "\u2449"],
    "mrz": ["NULL"] + [chr(c) for c in range(ord("0"), ord("9") + 1)]
           + [chr(c) for c in range(ord("A"), ord("Z") + 1)] + ["<"],
}


def write_atomic(path, data):
    temp = f"{path}.{os.getpid()}.tmp"
    with open(temp, "wb") as f:
        f.write(data)
    os.replace(temp, path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    os.makedirs(os.path.join(args.out, "binary"), exist_ok=True)
    for name, texts in SETS.items():
        chars = charset.Charset(texts)
        write_atomic(os.path.join(args.out, name + ".unicharset"), chars.text_form())
        write_atomic(os.path.join(args.out, "binary", name + ".unicharset"), chars.binary_form())
    return 0


if __name__ == "__main__":
    sys.exit(main())
