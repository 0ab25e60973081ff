#!/usr/bin/python3
"""Writes the seeds of fuzz/exif_block: the Exif TIFF blocks (after
"Exif\\0\\0") and Photoshop payloads of the fuzz/cmp_metadata seeds, whose
make_seeds.py must have run first, and BigTIFF page chains (three pages in
either byte order, a loop, an offset beyond the file)."""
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
    write_big_tiffs()


def big_tiff(order, nexts):
    """A BigTIFF file of one-entry IFDs (ImageWidth = page number) whose
    next offsets are given: 0 ends, a seen offset loops."""
    e = "<" if order == b"II" else ">"
    data = order + struct.pack(e + "HHHQ", 43, 8, 0, 16)
    for i, nxt in enumerate(nexts):
        data += struct.pack(e + "QHHQQQ", 1, 256, 4, 1, i + 1, nxt)
    return data


def write_big_tiffs():
    step = 8 + 20 + 8
    seeds = {
        "big_three_II.tif": big_tiff(b"II", [16 + step, 16 + 2 * step, 0]),
        "big_three_MM.tif": big_tiff(b"MM", [16 + step, 16 + 2 * step, 0]),
        "big_loop.tif": big_tiff(b"MM", [16 + step, 16]),
        "big_far.tif": big_tiff(b"II", [1 << 40]),
    }
    for name, data in seeds.items():
        open(os.path.join(out, name), "wb").write(data)


if __name__ == "__main__":
    main()
