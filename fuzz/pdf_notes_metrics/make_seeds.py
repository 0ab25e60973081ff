#!/usr/bin/env python3
"""Writes the seeds of the notes-and-metrics fuzzer: font-metrics tables
(mode byte 0) and text-note files (mode byte 2, or 3 for an encrypted PDF)."""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds")
NAME, WIDTHS = 64, 512


def table(faces):
    out = struct.pack("<I", len(faces))
    for name, width in faces:
        out += name.encode().ljust(NAME, b"\0")[:NAME] + struct.pack("<256H", *[(width + c) % 1000 for c in range(256)])
    return out


def main():
    os.makedirs(HERE, exist_ok=True)
    one = table([("DejaVu Sans", 500)])
    seeds = {
        "metrics-one.bin": b"\0" + one,
        "metrics-four.bin": b"\0" + table([("Liberation Serif", 400), ("Liberation Serif Bold", 450),
                                           ("Liberation Serif Bold Italic", 460), ("Liberation Serif Italic", 410)]),
        "metrics-count-lies.bin": b"\0" + struct.pack("<I", 0xFFFFFFFF) + one[4:],
        "metrics-short.bin": b"\0" + one[:300],
        "note-plain.txt": b"\x02" + b"A note\r\nwith (parentheses) and \\ backslash\n",
        "note-utf8.txt": b"\x03" + "Notiz: \u00e4\u00f6\u00fc \u20ac \U0001F600".encode(),
        "note-binary.bin": b"\x02" + bytes(range(256)),
        "note-empty.txt": b"\x02",
    }
    for name, data in seeds.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
