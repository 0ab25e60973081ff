#!/usr/bin/env python3
"""Writes the seed files of the normalisation prototypes fuzz target."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def field(word, size=80):
    return word.encode().ljust(size, b"\0")


def vector(values):
    return struct.pack("<i%df" % len(values), len(values), *values)


def main():
    proto_text = "significant elliptical 5 0.2 0.1 0.1 0.3 0.01 0.01 0.01 0.01\n"
    text = "4\n" + "linear essential -0.25 0.75\n" + "linear non-essential 0 1\n" * 3
    text += "a 2\n" + proto_text + "significant spherical 2 0.2 0.1 0.1 0.3 0.02\n"
    text += "b 1\nsignificant mixed 1 0 0 0 0 normal uniform random normal 1 1 1 1\n"
    text += "z 1\n" + proto_text

    proto = field("significant") + field("elliptical") + struct.pack("<i", 3)
    proto += vector([0.2, 0.1, 0.1, 0.3]) + vector([0.01, 0.01, 0.01, 0.01])
    binary = struct.pack("<H", 4)
    for _ in range(4):
        binary += field("linear") + field("essential") + struct.pack("<ff", 0.0, 1.0)
    binary += struct.pack("<i", 3)
    for ch in ("a", "z", "b"):
        binary += field(ch, 24) + struct.pack("<i", 1) + proto

    seeds = {
        "text.bin": b"\0" + text.encode(),
        "binary.bin": b"\1" + binary,
        "short.bin": b"\1" + binary[: len(binary) - 9],
    }
    os.makedirs(os.path.join(HERE, "seeds"), exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(HERE, "seeds", name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
