#!/usr/bin/env python3
"""Writes the seeds of the page-pixel fuzzer: a line of capitals and digits
drawn here with a 5 x 7 dot font, three times enlarged, as 1-, 8- and 24-bit
pages, an inverted copy, a copy turned upside down, a blank and a noisy page.
Each seed is the fuzzer's four header bytes and the pixel rows."""
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
FONT = {
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "W": ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    " ": ["00000"] * 7,
}
W, H, SCALE = 400, 48, 3


def page(text):
    ink = [[False] * W for _ in range(H)]
    x0 = 8
    for ch in text:
        for gy, line in enumerate(FONT[ch]):
            for gx, bit in enumerate(line):
                if bit == "1":
                    for dy in range(SCALE):
                        for dx in range(SCALE):
                            y, x = 12 + gy * SCALE + dy, x0 + gx * SCALE + dx
                            if x < W:
                                ink[y][x] = True
        x0 += 6 * SCALE
    return ink


def rows(ink, depth, invert=False):
    out = bytearray()
    stride = ((W * depth + 31) // 32) * 4
    for line in ink:
        row = bytearray(stride)
        for x, black in enumerate(line):
            black = black != invert
            if depth == 1:
                if not black:  # 1 is white in the default palette
                    row[x // 8] |= 0x80 >> (x % 8)
            elif depth == 8:
                row[x] = 0 if black else 255
            else:
                row[3 * x:3 * x + 3] = b"\0\0\0" if black else b"\xff\xff\xff"
        out += row
    return bytes(out)


def header(depth_index, steps, height=H):
    w = W - 1
    return bytes([w & 0xFF, w >> 8, height - 1, depth_index | steps << 2])


def main():
    out = os.path.join(HERE, "seeds")
    os.makedirs(out, exist_ok=True)
    ink = page("HELLO WORLD 123")
    seeds = {
        "text_1bit.bin": header(0, 0) + rows(ink, 1),
        "text_8bit.bin": header(1, 7) + rows(ink, 8),
        "text_24bit.bin": header(2, 1) + rows(ink, 24)[: 3 * 1024],  # repeated to fill the page
        "inverted_8bit.bin": header(1, 4) + rows(ink, 8, invert=True),
        "upside_down_1bit.bin": header(0, 2) + rows(ink[::-1], 1)[::-1],
        "blank.bin": header(1, 7, 128) + b"\xff",
    }
    rng = random.Random(7)
    seeds["noise.bin"] = header(1, 7, 64) + bytes(rng.randrange(256) for _ in range(4096))
    for name, content in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(content)


if __name__ == "__main__":
    main()
