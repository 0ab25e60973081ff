#!/usr/bin/python3
"""Writes the CMP-form and colour-fax seeds: the entropy-coded data of
cjpeg files at quality 50 (whose tables are Annex K's, which a CMP file
without marker segments derives from its quality factor) in old "VORK"
headers (one with a stamp block and a palette, one of two fields) and in
new-form headers without marker segments (one of two fields), and a cjpeg file carrying the three G3FAX segments
of a CIELab stream."""
import os
import struct
import subprocess
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "seeds")


def ppm(path, w, h):
    data = bytes((x * 9 + y * 5 + c * 70) % 256 for y in range(h) for x in range(w) for c in range(3))
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h) + data)


def entropy_data(jpeg):
    pos = 2
    while True:
        length = struct.unpack(">H", jpeg[pos + 2:pos + 4])[0]
        if jpeg[pos + 1] == 0xDA:
            return jpeg[pos + 2 + length:]
        pos += 2 + length


def scramble(data):
    return bytes(b ^ 0xA5 for b in data)


def header(magic, flags, mode, w, h, quality):
    head = bytearray(24)
    head[0:4] = magic
    head[5], head[6] = flags, mode
    struct.pack_into("<H", head, 16, w)
    struct.pack_into("<H", head, 18, h)
    head[20] = 24 if mode != 0x60 else 8
    head[21] = 0x20
    struct.pack_into("<H", head, 22, quality)
    return bytes(head)


def main():
    w, h = 40, 24
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "src.ppm")
        ppm(src, w, h)

        def cjpeg(sample):
            return subprocess.run(["cjpeg", "-quality", "50", "-baseline", "-sample", sample, src],
                                  check=True, capture_output=True).stdout

        for sample, mode, name in (("2x2", 0x10, "420"), ("2x1", 0x00, "422"), ("1x1", 0x20, "444")):
            data = entropy_data(cjpeg(sample))
            open(os.path.join(out, "form_old_%s.cmp" % name), "wb").write(
                header(b"VORK", 0, mode, w, h, 50) + scramble(data))
            if name == "420":
                stamp = bytes([2, 2, 24]) + bytes(12) + bytes(768)
                open(os.path.join(out, "form_old_stamp_palette.cmp"), "wb").write(
                    header(b"VORK", 0x11, mode, w, h, 50) + stamp + scramble(data))
                ext = bytearray(22)
                struct.pack_into("<I", ext, 10, 46)
                open(os.path.join(out, "form_new_tableless.cmp"), "wb").write(
                    header(b"Vork", 0, mode, w, h, 50) + bytes(ext) + scramble(data))
                # Two fields: the old form's header holds the field's 24
                # rows (a 48-row frame), the new form's the frame's 47.
                open(os.path.join(out, "form_old_two_fields.cmp"), "wb").write(
                    header(b"VORK", 0, mode | 0x80, w, h, 50) + scramble(data))
                open(os.path.join(out, "form_new_two_fields.cmp"), "wb").write(
                    header(b"Vork", 0, mode | 0x80, w, 2 * h - 1, 50) + bytes(ext) + scramble(data))
        jpeg = cjpeg("1x1")
        g3 = b""
        for kind, body in ((0, bytes([7, 0xCA, 0, 200])), (1, bytes([0, 0, 0, 100, 0, 128, 0, 170, 0, 96, 0, 200])),
                           (2, bytes([0, 0x44, 0x35, 0x30]))):
            payload = b"G3FAX" + bytes([kind]) + body
            g3 += b"\xff\xe1" + struct.pack(">H", len(payload) + 2) + payload
        open(os.path.join(out, "form_g3fax_lab.jpg"), "wb").write(jpeg[:2] + g3 + jpeg[2:])


if __name__ == "__main__":
    main()
