#!/usr/bin/env python3
"""Writes the seeds of the language-data start-up fuzzer from the built
English data (argument, or the first build/*/langdata/VORK.en.bin): every
component cut to its first bytes, and the text components whole with the
others absent; plus copies of the container seeds of fuzz/langdata."""
import glob
import os
import shutil
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
SIGNATURE = b"VORK_OCR_BIN1;"
KINDS = 10


def components(data):
    start = len(SIGNATURE) + 4 if data.startswith(SIGNATURE) else 0
    offsets = struct.unpack_from("<%dq" % KINDS, data, start + 4)
    present = sorted(o for o in offsets if o >= 0)
    parts = []
    for o in offsets:
        if o < 0:
            parts.append(None)
            continue
        later = [p for p in present if p > o]
        parts.append(data[o:later[0] if later else len(data)])
    return parts


def container(parts):
    head = SIGNATURE + struct.pack("<i", 1) + struct.pack("<i", KINDS)
    at = len(head) + 8 * KINDS
    offsets, body = [], b""
    for part in parts:
        if part is None:
            offsets.append(-1)
            continue
        offsets.append(at + len(body))
        body += part
    return head + struct.pack("<%dq" % KINDS, *offsets) + body


def main():
    paths = sys.argv[1:] or sorted(glob.glob(os.path.join(ROOT, "build", "*", "langdata", "VORK.en.bin")))
    if not paths:
        sys.exit("no built language data: build the langdata target first")
    with open(paths[0], "rb") as f:
        parts = components(f.read())
    out = os.path.join(HERE, "seeds")
    os.makedirs(out, exist_ok=True)
    seeds = {
        "cut_components.bin": container([p if p is None or i == 0 else p[:48] for i, p in enumerate(parts)]),
        "text_components.bin": container([p if i < 3 else None for i, p in enumerate(parts)]),
    }
    for name, content in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(content)
    for seed in glob.glob(os.path.join(HERE, "..", "langdata", "seeds", "*")):
        shutil.copy(seed, os.path.join(out, "container_" + os.path.basename(seed)))


if __name__ == "__main__":
    main()
