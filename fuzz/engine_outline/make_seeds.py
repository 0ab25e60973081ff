#!/usr/bin/env python3
"""Writes the seed outlines: the stored record layout with packed steps."""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds")


def record(box, start, codes, flags, children):
    steps = bytearray((len(codes) + 3) // 4)
    for i, c in enumerate(codes):
        steps[i // 4] |= c << (2 * (i % 4))
    head = struct.pack("<QQhhhhhhIQhHIq", 0, 0, *box, *start, 0, 0, len(codes), flags, 0, len(children))
    assert len(head) == 56
    return head + bytes(steps) + b"".join(children)


def rect(x, y, w, h, clockwise=False):
    codes = [2] * w + [3] * h + [0] * w + [1] * h
    if clockwise:
        codes = [c ^ 2 for c in reversed(codes)]
    return record((x, y, x + w, y + h), (x, y), codes, 0, [])


def main():
    os.makedirs(HERE, exist_ok=True)
    island = rect(5, 5, 2, 2)
    hole = record((3, 3, 9, 9), (3, 3), [c ^ 2 for c in reversed([2] * 6 + [3] * 6 + [0] * 6 + [1] * 6)], 0, [island])
    outer = record((0, 0, 12, 12), (0, 0), [2] * 12 + [3] * 12 + [0] * 12 + [1] * 12, 1, [hole])
    seeds = {
        "tree.bin": outer,
        "box.bin": record((1, 2, 30, 40), (1, 40), [], 0, []),
        "short.bin": outer[:70],
        "negative.bin": outer[:40] + struct.pack("<h", -5) + outer[42:],
    }
    for name, data in seeds.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
