#!/usr/bin/python3
"""Writes the seeds: small cjpeg files (grey, 4:2:0 with restarts, optimised,
Exif from exiftool) cut at every segment boundary, and hostile segments:
lengths 0, 1 and 65535, 10,000 APP1 segments, DHT counts summing to 300,
DQT ids 4 to 15, SOF with 0 and 5 components, SOS selectors 0 and 200 with
unknown component ids, Exif blocks whose IFD offsets pass their end."""
import os
import shutil
import struct
import subprocess
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "seeds")


def pnm(path, w, h, channels):
    data = bytes((x * 9 + y * 5 + c * 70) % 256 for y in range(h) for x in range(w) for c in range(channels))
    with open(path, "wb") as f:
        f.write(b"%s\n%d %d\n255\n" % (b"P5" if channels == 1 else b"P6", w, h) + data)


def seg(marker, payload):
    return bytes([0xFF, marker]) + struct.pack(">H", len(payload) + 2) + payload


def segments(data):
    pos, out = 2, []
    while pos + 4 <= len(data) and data[pos] == 0xFF:
        length = struct.unpack(">H", data[pos + 2:pos + 4])[0]
        out.append((data[pos + 1], pos, pos + 2 + length))
        if data[pos + 1] == 0xDA:
            break
        pos += 2 + length
    return out


def replace(data, marker, payload):
    for m, start, end in segments(data):
        if m == marker:
            return data[:start] + seg(marker, payload) + data[end:]
    raise ValueError(marker)


def main():
    tmp = tempfile.mkdtemp()
    try:
        pnm(os.path.join(tmp, "c.ppm"), 33, 17, 3)
        pnm(os.path.join(tmp, "g.pgm"), 16, 16, 1)
        files = {}
        for name, args, src in (("c420_rst", ["-sample", "2x2", "-restart", "1"], "c.ppm"),
                                ("grey", [], "g.pgm"), ("c444_opt", ["-sample", "1x1", "-optimize"], "c.ppm")):
            dst = os.path.join(tmp, name + ".jpg")
            subprocess.run(["cjpeg"] + args + ["-outfile", dst, os.path.join(tmp, src)], check=True)
            files[name] = open(dst, "rb").read()
        exif = os.path.join(tmp, "exif.jpg")
        shutil.copy(os.path.join(tmp, "grey.jpg"), exif)
        subprocess.run(["exiftool", "-q", "-overwrite_original", "-n", "-Orientation=6", "-XResolution=300",
                        "-YResolution=300", "-ResolutionUnit=3", exif], check=True)
        files["exif"] = open(exif, "rb").read()
    finally:
        shutil.rmtree(tmp)
    if os.path.isdir(out):
        shutil.rmtree(out)
    os.makedirs(out)
    seeds = dict(files)
    for name, data in files.items():
        for i, (m, start, end) in enumerate(segments(data)):
            seeds["%s_cut%02d" % (name, i)] = data[:end]
            seeds["%s_cut%02d_mid" % (name, i)] = data[:(start + end) // 2]
    base = files["grey"]
    soi = base[:2]
    body = base[2:]
    seeds["length0"] = soi + b"\xFF\xE1\x00\x00" + body
    seeds["length1"] = soi + b"\xFF\xE1\x00\x01" + body
    seeds["length65535"] = soi + b"\xFF\xE1\xFF\xFF" + bytes(100) + body
    seeds["app1_10000"] = soi + seg(0xE1, b"x") * 10000 + body
    dht300 = b"\x10" + bytes([20] * 15) + bytes([0]) + bytes(range(256)) + bytes(44)
    seeds["dht_300"] = replace(base, 0xC4, dht300)
    for qid in (4, 9, 15):
        seeds["dqt_id%d" % qid] = replace(base, 0xDB, bytes([qid]) + bytes(range(1, 65)))
    seeds["sof_0comp"] = replace(base, 0xC0, b"\x08\x00\x10\x00\x10\x00")
    seeds["sof_5comp"] = replace(base, 0xC0, b"\x08\x00\x10\x00\x10\x05" + b"\x01\x11\x00" * 5)
    unknown = replace(base, 0xC0, b"\x08\x00\x10\x00\x10\x01\xFF\x11\x00")
    for sel in (0, 200):
        seeds["sos_sel%d" % sel] = replace(unknown, 0xDA, bytes([1, sel, 0, 0, 63, 0]))
    # Exif blocks whose first IFD, its entries and a rational lie past their end.
    tiff = b"MM\x00\x2A" + struct.pack(">I", 0x7FFFFFF0)
    seeds["exif_ifd_past_end"] = soi + seg(0xE1, b"Exif\x00\x00" + tiff + bytes(8)) + body
    entries = struct.pack(">H", 3) + struct.pack(">HHII", 282, 5, 1, 0xFFFFFF00) + \
        struct.pack(">HHII", 274, 3, 1, 0x00060000) + struct.pack(">HHII", 296, 3, 1, 0x00030000)
    tiff = b"II\x2A\x00" + struct.pack("<I", 8) + entries[:20]
    seeds["exif_entries_cut"] = soi + seg(0xE1, b"Exif\x00\x00" + tiff) + body
    tiff = b"MM\x00\x2A" + struct.pack(">I", 8) + entries + struct.pack(">I", 0xFFFFFFFF)
    seeds["exif_rational_past_end"] = soi + seg(0xE1, b"Exif\x00\x00" + tiff) + body
    for name, data in seeds.items():
        with open(os.path.join(out, name + ".jpg"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
