#!/usr/bin/env python3
"""Writes the seeds of fuzz_engine_dawg: a byte for the language's set size,
then a word-graph component (mark 42, set size, edge count, records)."""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds")


def edge(letter, nxt, last=False, end=False, backward=False, shift=3):
    flags = (1 if last else 0) | (2 if backward else 0) | (4 if end else 0)
    return letter | flags << shift | nxt << (shift + 3)


def component(set_size, records, swapped=False):
    order = ">" if swapped else "<"
    mark = struct.pack("<h", 42) if not swapped else struct.pack("<h", 10752)
    return mark + struct.pack(order + "ii", set_size, len(records)) + b"".join(
        struct.pack(order + "Q", r) for r in records)


small = [edge(1, 2), edge(2, 0, last=True, end=True), edge(2, 0, end=True), edge(3, 0, last=True, end=True)]
cycle = [edge(1, 2), edge(2, 0, last=True, end=True), edge(2, 2, end=True), edge(3, 0, last=True, end=True)]
seeds = {
    "small.bin": b"\x08" + component(8, small),
    "swapped.bin": b"\x00" + component(8, small, swapped=True),
    "cycle.bin": b"\x00" + component(8, cycle),
    "cut_header.bin": b"\x00" + component(8, small)[:7],
    "cut_records.bin": b"\x00" + component(8, small)[:-3],
    "next_outside.bin": b"\x00" + component(8, [edge(1, 9, last=True)]),
    "set_too_large.bin": b"\x04" + component(8, small),
    "huge_count.bin": b"\x00" + struct.pack("<hii", 42, 8, 1 << 28),
    "backward_root.bin": b"\x00" + component(8, [edge(1, 0, last=True, end=True, backward=True)]),
}
os.makedirs(HERE, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)
