#!/usr/bin/python3
"""Writes the CMP frame-form seeds: the entropy-coded data of cjpeg files
at quality 50 (Annex K's tables, which a frame derives from its quality
factor) behind an 8-byte frame header (header kind 32) or a 4-byte length
(kind 16), for format -5 with the harness's 40 x 24 descriptors."""
import os
import struct
import subprocess
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "seeds")


def entropy_data(jpeg):
    pos = 2
    while True:
        length = struct.unpack(">H", jpeg[pos + 2:pos + 4])[0]
        if jpeg[pos + 1] == 0xDA:
            return jpeg[pos + 2 + length:]
        pos += 2 + length


def main():
    w, h = 40, 24
    with tempfile.TemporaryDirectory() as tmp:
        for channels, sample, mode, name in ((3, "2x2", 0x10, "420"), (1, "1x1", 0x60, "grey")):
            src = os.path.join(tmp, "src.pnm")
            data = bytes((x * 9 + y * 5 + c * 70) % 256 for y in range(h) for x in range(w) for c in range(channels))
            with open(src, "wb") as f:
                f.write(b"%s\n%d %d\n255\n" % (b"P6" if channels == 3 else b"P5", w, h) + data)
            args = ["cjpeg", "-quality", "50", "-baseline"] + (["-sample", sample] if channels == 3 else []) + [src]
            coded = bytes(b ^ 0xA5 for b in entropy_data(subprocess.run(args, check=True, capture_output=True).stdout))
            # Harness head: format -5 (index 4), flags 0, 24 rows (index 1 is
            # -256: bottom-up; 0 is 256 rows), 24 or 8 bits, descriptor.
            depth = 0 if channels == 3 else 1
            k32 = struct.pack("<IBBH", 8 + len(coded), 0, mode, 50) + coded
            k16 = struct.pack("<I", 4 + len(coded)) + coded
            descriptor32, descriptor16 = (0, 1) if channels == 3 else (2, 2)
            open(os.path.join(out, "frame_%s_k32" % name), "wb").write(bytes([4, 0, 0, 0, 0, 0, depth, descriptor32]) + k32)
            if channels == 3:
                open(os.path.join(out, "frame_%s_k16" % name), "wb").write(bytes([4, 0, 0, 0, 0, 0, depth, descriptor16]) + k16)


if __name__ == "__main__":
    main()
