#!/usr/bin/env python3
"""Writes the seeds of the PNG placement fuzzer: small PNG files laid out
here with zlib, a few damaged on purpose."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def png(width, height, depth, colour, rows, interlace=0, extra=b""):
    head = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace)
    raw = b"".join(b"\0" + row for row in rows)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + extra + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def main():
    out = os.path.join(HERE, "seeds")
    os.makedirs(out, exist_ok=True)
    seeds = {
        "grey.png": png(4, 3, 8, 0, [bytes((x * 60 + y * 20) % 256 for x in range(4)) for y in range(3)]),
        "rgb.png": png(3, 2, 8, 2, [bytes((x * 80 + y * 40 + c * 30) % 256 for x in range(3) for c in range(3))
                                    for y in range(2)]),
        "palette.png": png(2, 2, 8, 3, [b"\0\1", b"\1\0"], extra=chunk(b"PLTE", b"\xff\0\0\0\0\xff")),
        "deep.png": png(2, 2, 16, 0, [b"\x12\x34\x56\x78", b"\x9a\xbc\xde\xf0"]),
        "interlaced.png": png(3, 3, 8, 0, [b"\1\2\3"] * 3, interlace=1),
        "transparent.png": png(2, 1, 8, 2, [b"\0\0\0\xff\xff\xff"], extra=chunk(b"tRNS", b"\0\0\0\0\0\0")),
    }
    seeds["cut.png"] = seeds["rgb.png"][:40]
    seeds["huge_header.png"] = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 0x7FFFFFFF, 0x7FFFFFFF, 8, 2, 0, 0, 0))
    for name, content in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(content)


if __name__ == "__main__":
    main()
