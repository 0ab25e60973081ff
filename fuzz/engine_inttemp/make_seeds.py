#!/usr/bin/env python3
"""Writes the seed files of the stored integer templates fuzz target."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
PRUNER_WORDS = 24 * 24 * 24 * 2


def pruner(classes):
    words = [0] * PRUNER_WORDS
    for index, cls in enumerate(classes):
        # each class votes 3 around the middle cells
        for cell in range(0, PRUNER_WORDS // 2, 37):
            words[2 * cell + (index // 16)] |= 3 << (2 * (index % 16))
    return words


def class_record(order, version, protos, configs, font_set):
    out = struct.pack(order + "HBB", protos, 1 if protos else 0, configs)
    if version == 0:
        out += struct.pack(order + "5i", *([0] * 5))
    if version <= 2:
        lengths = [protos * 2] * configs + [0] * (32 - configs)
    elif version == 3:
        lengths = [protos * 2] * configs + [0] * (64 - configs)
    else:
        lengths = [protos * 2] * configs
    out += struct.pack(order + "%dH" % len(lengths), *lengths)
    if protos:
        out += bytes([2] * protos + [0] * (64 - protos))
        pp = [0] * 384
        for p in range(protos):
            for param in range(3):
                for bucket in range(20, 44):
                    pp[(param * 64 + bucket) * 2] |= 1 << p
        out += struct.pack(order + "384I", *pp)
        for p in range(64):
            out += bytes([(p * 7) & 0x7F, 200, 5, (p * 16) & 0xFF])
            words = 2 if version >= 3 else 1
            out += struct.pack(order + "%dI" % words, *([(1 << configs) - 1 if p < protos else 0] + [0] * (words - 1)))
    if version >= 4:
        out += struct.pack(order + "i", font_set)
    return out


def templates(order, version, classes, ids=None):
    out = struct.pack(order + "i", 3)
    if version == 0:
        out += struct.pack(order + "ii", len(classes), 1)
    else:
        out += struct.pack(order + "iii", -version, 1, len(classes))
    if version <= 1:
        out += struct.pack(order + "3h", 0, 0, 0)
        out += struct.pack(order + "%di" % len(ids), *ids)
    out += struct.pack(order + "%dI" % PRUNER_WORDS, *pruner(classes))
    for protos, configs in classes:
        out += class_record(order, version, protos, configs, 0)
    if version >= 4:
        name = b"Sans"
        out += struct.pack(order + "iii", 1, 1, len(name)) + name + struct.pack(order + "I", 1)
        if version == 4:
            out += struct.pack(order + "iiii", 1, 1, 1, 0)
    return out


def main():
    seeds = {
        "v4.bin": templates("<", 4, [(0, 0), (3, 2), (5, 1)]),
        "swapped_v5.bin": templates(">", 5, [(0, 0), (2, 1), (1, 1)]),
        "v0.bin": templates("<", 0, [(2, 1), (4, 2)], ids=[2, 1]),
    }
    seeds["short.bin"] = seeds["v4.bin"][: len(seeds["v4.bin"]) // 2]
    os.makedirs(os.path.join(HERE, "seeds"), exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(HERE, "seeds", name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
