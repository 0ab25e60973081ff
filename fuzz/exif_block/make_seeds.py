#!/usr/bin/python3
"""Writes the seeds of fuzz/exif_block: the Exif TIFF blocks (after
"Exif\\0\\0") and Photoshop payloads of the fuzz/cmp_metadata seeds, whose
make_seeds.py must have run first."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
source = os.path.join(here, "..", "cmp_metadata", "seeds")
out = os.path.join(here, "seeds")


def segments(data):
    pos = 2
    while pos + 4 <= len(data) and data[pos] == 0xFF and data[pos + 1] != 0xDA:
        length = struct.unpack(">H", data[pos + 2:pos + 4])[0]
        yield data[pos + 1], data[pos + 4:pos + 2 + length]
        pos += 2 + length


def main():
    os.makedirs(out, exist_ok=True)
    for name in sorted(os.listdir(source)):
        data = open(os.path.join(source, name), "rb").read()
        for i, (marker, payload) in enumerate(segments(data)):
            if marker == 0xE1 and payload.startswith(b"Exif\0\0"):
                open(os.path.join(out, "%s.%d.tif" % (name[:-4], i)), "wb").write(payload[6:])
            elif marker == 0xED and payload.startswith(b"Photoshop 3.0\0"):
                open(os.path.join(out, "%s.%d.psd" % (name[:-4], i)), "wb").write(payload)


if __name__ == "__main__":
    main()
