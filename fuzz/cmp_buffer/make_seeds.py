#!/usr/bin/python3
"""Writes the seeds of fuzz/cmp_buffer: each is eight parameter bytes
(format pick, flags little-endian, height pick, depth pick, 0) before a
stream. Streams: cjpeg colour, grey and progressive images; two-field
Motion-JPEG frames as fltSaveBuffer writes them (two images with AVI1
segments, each padded with 0xFF to a multiple of 8, sizes patched), asked
in both field orders, first field only, with worker threads and tolerant;
AVI1 sizes larger than the stream; a frame whose second field is cut; a
CMP head ("VO") and the frame forms without a descriptor; CMP frames with
a descriptor (byte 7 set, the 20 bytes before the stream) of header kinds
16, 32 and 33, coded by cjpeg with the quality factor's tables, and a
two-field pair of frames; CMP files
of the plug-in's saves, two-field CMP files and files with embedded
profiles from fuzz/cmp_load's seeds; a restart stream with a damaged
interval (strict and tolerant) and an arithmetic 4:4:0 stream for the band
decode."""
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


def params(fmt=0, flags=0, height=0, depth=0, described=0):
    return bytes([fmt]) + struct.pack("<I", flags) + bytes([height, depth, described])


# The standard quantisers of T.81 Annex K.1, natural order.
LUMA = [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57, 69, 56,
        14, 17, 22, 29, 51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92,
        49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99]
CHROMA = [17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99, 99, 99,
          47, 66, 99, 99, 99, 99, 99, 99] + [99] * 32


def cmp_frame(tmp, name, w, h, quality, kind, mode, sample, length=None, field_flags=0, frame_height=None):
    """A frame of header kind 16 or 32 (33 writes kind 32's head): the
    scrambled scan data of a cjpeg image coded with the tables of the CMP
    quality factor (quality x base / 50, at least 2) and the standard
    Huffman codes."""
    qfile = os.path.join(tmp, name + ".q")
    with open(qfile, "w") as f:
        for base in (LUMA, CHROMA):
            f.write(" ".join(str(max(2, quality * b // 50)) for b in base) + "\n")
    grey = mode == 0x60
    jpeg = cjpeg(tmp, name, w, h, 1 if grey else 3,
                 ["-quality", "50", "-baseline", "-qtables", qfile, "-qslots", "0,1,1"]
                 + ([] if grey else ["-sample", sample]), seed=w)
    at = 2
    while jpeg[at + 1] != 0xDA:
        at += 2 + struct.unpack(">H", jpeg[at + 2:at + 4])[0]
    data = bytes(b ^ 0xA5 for b in jpeg[at + 2 + struct.unpack(">H", jpeg[at + 2:at + 4])[0]:])
    head = bytearray(4 if kind == 16 else 8)
    if kind != 16:
        head[4] = field_flags
        head[5] = mode
        struct.pack_into("<H", head, 6, quality)
    frame = bytearray(head + data)
    struct.pack_into("<I", frame, 0, length if length is not None else len(frame))
    descriptor = struct.pack("<IIiHHBB2s", 20, w, frame_height or h, 0, quality, mode, kind, bytes(2))
    return descriptor + bytes(frame)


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
        # Band decodes over damage: an interval of a restart stream changed,
        # strict and tolerant; arithmetic 4:4:0.
        restarts = bytearray(cjpeg(tmp, "r", 48, 64, 3, ["-quality", "70", "-restart", "1", "-sample", "2x2"]))
        scan = restarts.index(b"\xff\xda")
        middle = scan + (len(restarts) - scan) // 2
        restarts[middle] = (~restarts[middle]) & 0x7F
        seeds["bands_restart_damaged"] = params() + bytes(restarts)
        seeds["bands_restart_damaged_tolerant"] = params(flags=0x1000000) + bytes(restarts)
        seeds["bands_arithmetic_440"] = params() + cjpeg(tmp, "a", 40, 56, 3, ["-quality", "75", "-arithmetic", "-sample", "1x2"])
        # CMP files of the plug-in's own saves (fuzz/cmp_load keeps them).
        saves = os.path.join(here, "..", "cmp_load", "seeds")
        for name, head in (("save_cmp_422.cmp", params(height=6)), ("save_cmp_grey_prog3.cmp", params(fmt=1, depth=1))):
            path = os.path.join(saves, name)
            if os.path.exists(path):
                with open(path, "rb") as f:
                    seeds["cmp_file_form" + ("_grey" if "grey" in name else "")] = head + f.read()
        # Embedded profiles (fuzz/cmp_load's colour seeds), applied and, with
        # flag 0x400000, left alone.
        for name, flags in (("colour_icc_chunked.jpg", 0), ("colour_icc_missing.jpg", 0),
                            ("colour_cmyk_profile.jpg", 0), ("colour_icc_chunked.jpg", 0x400000)):
            path = os.path.join(saves, name)
            if os.path.exists(path):
                with open(path, "rb") as f:
                    seeds["colour_" + name[7:-4] + ("_off" if flags else "")] = params(flags=flags) + f.read()
        # Two-field CMP files (fuzz/cmp_load's form seeds) into frame buffers.
        for name in ("form_new_two_fields.cmp", "form_old_two_fields.cmp"):
            path = os.path.join(saves, name)
            if os.path.exists(path):
                with open(path, "rb") as f:
                    seeds["cmp_" + name[5:-4]] = params(height=0) + f.read()
        # CMP frames with their descriptor (formats -5 and -20).
        seeds["cmp_frame_kind16_420"] = params(fmt=4, described=1) + cmp_frame(tmp, "k16", 48, 32, 30, 16, 0x10, "2x2")
        seeds["cmp_frame_kind16_grey"] = params(fmt=5, depth=1, described=1) + cmp_frame(tmp, "k16g", 40, 24, 20, 16, 0x60, "1x1")
        seeds["cmp_frame_kind32_444"] = params(fmt=4, described=1) + cmp_frame(tmp, "k32", 40, 40, 45, 32, 0x20, "1x1", field_flags=2)
        seeds["cmp_frame_kind32_422_long"] = params(fmt=5, described=1) + cmp_frame(tmp, "k32l", 64, 16, 25, 32, 0x00, "2x1", length=1 << 31)
        seeds["cmp_frame_kind33"] = params(fmt=4, described=1) + cmp_frame(tmp, "k33", 32, 32, 30, 33, 0x10, "2x2")
        seeds["cmp_frame_kind32_two_fields"] = params(fmt=4, height=0, described=1) + cmp_frame(tmp, "k32f", 64, 120, 30, 32, 0x90, "2x2", field_flags=4)
        # Both fields, a frame each (the descriptor's height is the frame's).
        first = cmp_frame(tmp, "pa", 64, 60, 30, 32, 0x90, "2x2", field_flags=2, frame_height=120)
        second = cmp_frame(tmp, "pb", 64, 60, 30, 32, 0x90, "2x2", field_flags=4, frame_height=120)
        seeds["cmp_frame_field_pair"] = params(fmt=4, height=0, described=1) + first + second[20:]
        for name, data in seeds.items():
            with open(os.path.join(out, name + ".bin"), "wb") as f:
                f.write(data)
    finally:
        shutil.rmtree(tmp)


if __name__ == "__main__":
    main()
