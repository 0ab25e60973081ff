#!/usr/bin/env python3
"""Writes the seed corpus of the document-builder fuzzer: call sequences that
reach paragraphs, lists, tables (nested, merged), marginals and pictures."""
import os

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds")

# Operation codes of DocCoreBuilderFuzzer.cpp.
PARA, PPROPS, TPROPS_NEW, TPROPS, APPLY, TEXT, TAB, END = 1, 2, 3, 4, 5, 6, 7, 8
LIST, TABLE, NESTED, END_TABLE, MERGE, CELL, MARGINAL, END_MARGINAL = 9, 10, 11, 12, 15, 16, 17, 18
BREAK, LINE, IMAGE = 19, 20, 21


def paragraph(text=b"hello world fuzz seed!"):
    return bytes([PARA, 2, 2, TPROPS_NEW, TEXT]) + text[:23].ljust(23, b" ") + bytes([TAB, APPLY, END])


SEEDS = {
    "paragraphs.bin": paragraph() * 5,
    "lists.bin": b"".join(bytes([LIST, i % 14, 3]) + paragraph() for i in range(15)),
    "table.bin": bytes([TABLE, 5, 5]) + paragraph() + bytes([NESTED, 2, 3, 3, 3, 3]) + paragraph()
    + bytes([END_TABLE, MERGE, 2, 2, 3, 3, END_TABLE]),
    "marginals.bin": bytes([MARGINAL, 1, 3]) + paragraph() + bytes([END_MARGINAL, BREAK, LINE]),
    "image.bin": bytes([PARA, 2, 2, IMAGE, 5]) + b"\x89PNG\x01" + bytes(8) + bytes([2, 2, 1, 0, END]),
    "tables_many.bin": bytes([TABLE, 3, 3, END_TABLE]) * 600,
}

if __name__ == "__main__":
    os.makedirs(HERE, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(HERE, name), "wb") as out:
            out.write(data)
