#!/usr/bin/env python3
"""Writes the seed pages: a stored block list (its count, then each block with
its name, rows, words, blobs and side points) in the engine's record layouts."""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds")
EMPTY_BOX = (32767, 32767, -32767, -32767)


def put(buf, at, fmt, *values):
    struct.pack_into("<" + fmt, buf, at, *values)


def chain(box, start, codes, children=()):
    steps = bytearray((len(codes) + 3) // 4)
    for i, c in enumerate(codes):
        steps[i // 4] |= c << (2 * (i % 4))
    head = struct.pack("<QQhhhhhhIQhHIq", 0, 0, *box, *start, 0, 0, len(codes), 0, 0, len(children))
    return head + bytes(steps) + b"".join(children)


def rect_chain(x, y, w, h):
    return chain((x, y, x + w, y + h), (x, y), [2] * w + [3] * h + [0] * w + [1] * h)


def c_blob(outlines):
    rec = bytearray(56)
    put(rec, 24, "q", len(outlines))
    put(rec, 36, "ff", 1.0, 1.0)
    return bytes(rec) + b"".join(outlines)


def poly_outline(corners, children=()):
    xs = [c[0] for c in corners]
    ys = [c[1] for c in corners]
    rec = bytearray(48)
    put(rec, 16, "hhhh", int(min(xs)), int(min(ys)), int(max(xs)) + 1, int(max(ys)) + 1)
    put(rec, 24, "hh", int(corners[0][0]), int(corners[0][1]))
    put(rec, 32, "qq", len(corners), len(children))
    body = b""
    for i, (x, y) in enumerate(corners):
        nx, ny = corners[(i + 1) % len(corners)]
        point = bytearray(40)
        put(point, 24, "ffff", x, y, nx - x, ny - y)
        body += bytes(point)
    return bytes(rec) + body + b"".join(children)


def poly_blob(outlines):
    rec = bytearray(48)
    put(rec, 16, "q", len(outlines))
    put(rec, 28, "ff", 1.0, 1.0)
    return bytes(rec) + b"".join(outlines)


def string(text):
    return text.encode() + b"\0" if text is not None else b""


def word(text, blobs, flags=0, rejected=()):
    rec = bytearray(544)
    for i in range(5):
        put(rec, 16 + 88 * i + 84, "i", -1)
    put(rec, 471, "B", 1)
    put(rec, 474, "H", flags)
    put(rec, 480, "q", len(string(text)))
    put(rec, 512, "qq", len(blobs), len(rejected))
    put(rec, 529, "B", 100)
    return bytes(rec) + string(text) + b"".join(blobs) + b"".join(rejected)


def row(words, box, segments):
    rec = bytearray(112)
    put(rec, 56, "hhhh", *box)
    put(rec, 64, "ffff", 20.0, 0.0, 6.0, -5.0)
    put(rec, 80, "q", len(words))
    put(rec, 88, "i", len(segments))
    starts = [0] + [s[0] for s in segments] if segments else [0]
    tail = struct.pack("<%di" % len(starts), *starts)
    for _, a, b, c in segments:
        tail += struct.pack("<dff", a, b, c)
    return bytes(rec) + b"".join(words) + tail


def point(x, y):
    rec = bytearray(24)
    put(rec, 16, "hh", x, y)
    return bytes(rec)


def block(name, box, rows, blobs):
    l, b, r, t = box
    left = [point(l, b), point(l, t)]
    right = [point(r, b), point(r, t)]
    rec = bytearray(232)
    put(rec, 24, "qq", len(left), len(right))
    put(rec, 40, "hhhh", *box)
    put(rec, 52, "hhhh", *EMPTY_BOX)
    put(rec, 76, "hh", -1, -1)
    put(rec, 88, "q", len(string(name)))
    put(rec, 120, "qq", len(rows), len(blobs))
    put(rec, 136, "ffffff", 1.0, 0.0, 1.0, 0.0, 1.0, 0.0)
    return bytes(rec) + string(name) + b"".join(rows) + b"".join(blobs) + b"".join(left) + b"".join(right)


def page(blocks):
    return struct.pack("<q", len(blocks)) + b"".join(blocks)


def main():
    os.makedirs(HERE, exist_ok=True)
    ink = c_blob([chain((0, 0, 12, 12), (0, 0), [2] * 12 + [3] * 12 + [0] * 12 + [1] * 12,
                        [rect_chain(4, 4, 3, 3)])])
    words = [word("ab", [ink, c_blob([rect_chain(20, 0, 5, 9)])]),
             word("c", [c_blob([rect_chain(40, 0, 6, 9)])], flags=0x800),
             word("d", [poly_blob([poly_outline([(60, 0), (70, 0), (70, 9), (60, 9)])])], flags=0x40)]
    first = block("text", (0, 0, 200, 50), [row(words, (0, 0, 71, 12), [(200, 0.0, 0.1, 2.0)]), row([], EMPTY_BOX, [])],
                  [c_blob([rect_chain(150, 10, 8, 8)])])
    second = block(None, (0, 60, 100, 90), [], [])
    whole = page([first, second])
    seeds = {
        "page.bin": whole,
        "empty.bin": page([]),
        "short.bin": whole[: len(whole) // 2],
        "negative.bin": whole[:8] + whole[8:8 + 120] + struct.pack("<q", -3) + whole[8 + 128:],
    }
    for name, data in seeds.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
