#!/usr/bin/python3
"""Writes the seeds of fuzz/cmp_buffer: each is eight parameter bytes
(format pick, flags little-endian, height pick, depth pick, 0) before a
stream. Streams: cjpeg colour, grey and progressive images; two-field
Motion-JPEG frames as fltSaveBuffer writes them (two images with AVI1
segments, each padded with 0xFF to a multiple of 8, sizes patched), asked
in both field orders, first field only, with worker threads and tolerant;
AVI1 sizes larger than the stream; a frame whose second field is cut; a
CMP head ("VO") and the frame forms without a descriptor; CMP files of
the plug-in's saves from fuzz/cmp_load's seeds."""
import os
import shutil
import struct
import subprocess
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "seeds")


def ppm(path, w, h, channels, seed):
    data = bytes((x * 7 + y * 3 + c * 60 + seed) % 256 for y in range(h) for x in range(w) for c in range(channels))
    with open(path, "wb") as f:
        f.write(b"%s\n%d %d\n255\n" % (b"P5" if channels == 1 else b"P6", w, h) + data)


def cjpeg(tmp, name, w, h, channels, args, seed=0):
    src = os.path.join(tmp, name + (".pgm" if channels == 1 else ".ppm"))
    ppm(src, w, h, channels, seed)
    dst = os.path.join(tmp, name + ".jpg")
    subprocess.run(["cjpeg"] + args + ["-outfile", dst, src], check=True)
    return open(dst, "rb").read()


def avi1(jpeg, polarity, padded_size=None, data_size=None):
    # SOI, AVI1 in place of JFIF and a comment, then the rest.
    rest = jpeg[2:]
    while rest[:2] in (b"\xff\xe0", b"\xff\xfe"):
        n = struct.unpack(">H", rest[2:4])[0]
        rest = rest[2 + n:]
    body = b"AVI1" + bytes([polarity]) + bytes(9)
    img = bytearray(b"\xff\xd8" + b"\xff\xe0" + struct.pack(">H", 16) + body + rest)
    length = len(img)
    while len(img) % 8:
        img.append(0xFF)
    struct.pack_into(">I", img, 6 + 10, data_size if data_size is not None else length)
    struct.pack_into(">I", img, 6 + 6, padded_size if padded_size is not None else len(img))
    return bytes(img)


def params(fmt=0, flags=0, height=0, depth=0):
    return bytes([fmt]) + struct.pack("<I", flags) + bytes([height, depth, 0])


def main():
    if os.path.isdir(out):
        shutil.rmtree(out)
    os.makedirs(out)
    tmp = tempfile.mkdtemp()
    try:
        colour = cjpeg(tmp, "c", 64, 48, 3, ["-quality", "80", "-sample", "2x2"])
        grey = cjpeg(tmp, "g", 40, 30, 1, ["-quality", "70", "-grayscale"])
        prog = cjpeg(tmp, "p", 48, 40, 3, ["-quality", "60", "-progressive", "-restart", "1"])
        a = cjpeg(tmp, "fa", 64, 120, 3, ["-quality", "75", "-sample", "2x1"], 1)
        b = cjpeg(tmp, "fb", 64, 120, 3, ["-quality", "75", "-sample", "2x1"], 2)
        frame = avi1(a, 1) + avi1(b, 2)
        seeds = {
            "colour": params() + colour,
            "colour_bottom_up_32": params(height=1, depth=2) + colour,
            "grey": params(depth=1) + grey,
            "grey_16": params(depth=3) + grey,
            "progressive_tolerant": params(flags=0x1000000) + prog,
            "progressive_threads": params(flags=0x2000, height=5) + prog,
            "fields": params(height=0) + frame,
            "fields_swapped": params(flags=0x2000000, height=0) + frame,
            "fields_first_only": params(flags=0x80000000, height=0) + frame,
            "fields_threads_bottom_up": params(flags=0x2000, height=1) + frame,
            "fields_caller_order": params(flags=0x4000000, height=0) + frame,
            "fields_frame_form": params(fmt=6, flags=0x8000000, height=0) + frame,
            "fields_sizes_past_end": params(height=0) + avi1(a, 1, 1 << 30, 1 << 29) + avi1(b, 2),
            "fields_second_cut": params(height=0) + frame[: len(frame) - 300],
            "one_field_averaged": params(height=0) + avi1(a, 0),
            "height_int_min": params(height=9) + colour,
            "height_zero": params(height=8) + colour,
            "narrow_12": params(depth=4) + colour,
            "cmp_head": params() + b"VO" + bytes(30),
            "cmp_frame_form": params(fmt=4) + b"VC" + bytes(30),
            "tiff_head": params() + b"II*\0" + bytes(30),
            "cmp_format": params(fmt=1) + colour,
        }
        # CMP files of the plug-in's own saves (fuzz/cmp_load keeps them).
        saves = os.path.join(here, "..", "cmp_load", "seeds")
        for name, head in (("save_cmp_422.cmp", params(height=6)), ("save_cmp_grey_prog3.cmp", params(fmt=1, depth=1))):
            path = os.path.join(saves, name)
            if os.path.exists(path):
                with open(path, "rb") as f:
                    seeds["cmp_file_form" + ("_grey" if "grey" in name else "")] = head + f.read()
        for name, data in seeds.items():
            with open(os.path.join(out, name + ".bin"), "wb") as f:
                f.write(data)
    finally:
        shutil.rmtree(tmp)


if __name__ == "__main__":
    main()
