#!/usr/bin/python3
"""Writes the seeds of fuzz/cmp_metadata: the metadata fixtures
(scripts/fixtures/make_jpeg_meta_fixtures.py: wrjpgcom comments, exiftool
tags and thumbnails, JFIF/JFXX/raw Exif thumbnails, FPXR data, a TIFF page)
and hostile files made here: Exif blocks (and TIFF files) with IFD loops,
entry counts of 65535, offsets past the block, strip counts of 2^32-1,
many entries sharing one large value; FPXR lists with sizes 0xFFFFFFFE and
stream offsets near 2^32; Photoshop blocks with odd name lengths; and
inputs ending in "VMRK" marker lists with segment lengths 0, 1 and 65535.
The form_*.cmp seeds (CMP files with stamp blocks, old and new form) come
from fuzz/cmp_load/make_form_seeds.py, one with a stamp added by hand, and
are kept."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "seeds")
fixtures = os.path.join(here, "..", "..", "scripts", "fixtures", "make_jpeg_meta_fixtures.py")


def segment(marker, payload):
    return struct.pack(">BBH", 0xFF, marker, len(payload) + 2) + payload


def main():
    os.makedirs(out, exist_ok=True)
    tmp = tempfile.mkdtemp()
    try:
        subprocess.run([sys.executable, fixtures, tmp], check=True)
        for name in sorted(os.listdir(tmp)):
            if name.endswith((".jpg", ".tif")) and os.path.getsize(os.path.join(tmp, name)) < 8192:
                shutil.copy(os.path.join(tmp, name), os.path.join(out, name))
        bare = open(os.path.join(tmp, "bare.jpg"), "rb").read()
    finally:
        shutil.rmtree(tmp)

    def put(name, *segments, tail=b""):
        with open(os.path.join(out, name), "wb") as f:
            f.write(bare[:2] + b"".join(segments) + bare[2:] + tail)

    def exif(block):
        return segment(0xE1, b"Exif\0\0" + block)

    # IFD0 at 8 whose next IFD is itself; an Exif pointer back to IFD0.
    loop = b"II*\0" + struct.pack("<I", 8) + struct.pack("<H", 1) + struct.pack("<HHII", 34665, 4, 1, 8) + struct.pack("<I", 8)
    put("exif_loop.jpg", exif(loop))
    open(os.path.join(out, "tiff_loop.tif"), "wb").write(loop)
    open(os.path.join(out, "tiff_count65535.tif"), "wb").write(b"MM\0*" + struct.pack(">IH", 8, 65535) + b"\0" * 40)
    # Pages to remove: three of classic TIFF, three of big-endian BigTIFF.
    for name, kind in (("tiff_pages3.tif", "TIFF:"), ("bigtiff_pages3_mm.tif", "TIFF64:")):
        subprocess.run(["convert", "-size", "4x2", "xc:red", "xc:lime", "xc:blue", "-define", "tiff:endian=msb",
                        kind + os.path.join(out, name)], check=True)
    put("exif_count65535.jpg", exif(b"MM\0*" + struct.pack(">IH", 8, 65535) + b"\0" * 40))
    past = b"II*\0" + struct.pack("<IH", 8, 1) + struct.pack("<HHII", 271, 2, 400, 60000) + struct.pack("<I", 0)
    put("exif_offset_past.jpg", exif(past))
    ifd1 = 8 + 2 + 12 + 4
    strips = (b"II*\0" + struct.pack("<IH", 8, 1) + struct.pack("<HHII", 271, 2, 4, 0x00414141) + struct.pack("<I", ifd1)
              + struct.pack("<H", 4) + struct.pack("<HHII", 259, 3, 1, 1) + struct.pack("<HHII", 262, 3, 1, 2)
              + struct.pack("<HHII", 273, 4, 0xFFFFFFFF, 40) + struct.pack("<HHII", 279, 4, 0xFFFFFFFF, 40)
              + struct.pack("<I", 0))
    put("exif_strips_4g.jpg", exif(strips))
    jpeg1 = (b"II*\0" + struct.pack("<IH", 8, 0) + struct.pack("<I", 14) + struct.pack("<H", 2)
             + struct.pack("<HHII", 513, 4, 1, 0xFFFFFF00) + struct.pack("<HHII", 514, 4, 1, 0xFFFF) + struct.pack("<I", 0))
    put("exif_thumb_past.jpg", exif(jpeg1))
    # Many entries pointing at one large value of the block.
    overlap = b"II*\0" + struct.pack("<IH", 8, 2000)
    overlap += b"".join(struct.pack("<HHII", 1000 + i, 1, 20000, 10) for i in range(2000)) + bytes(4)
    put("exif_overlap.jpg", exif(overlap))
    fpxr_list = b"FPXR\0\0\x01" + struct.pack(">H", 2) + struct.pack(">IB", 0xFFFFFFFE, 0) + b"a\0\0\0" \
        + struct.pack(">IB", 0xFFFFFFFF, 0) + b"s\0\0\0" + bytes(16)
    far = b"FPXR\0\0\x02" + struct.pack(">HI", 0, 0xFFFFFFF0) + b"data"
    put("fpxr_huge.jpg", segment(0xE2, fpxr_list), segment(0xE2, far))
    put("fpxr_stream_first.jpg", segment(0xE2, b"FPXR\0\0\x02" + struct.pack(">HI", 5, 0) + b"xy"), segment(0xE2, fpxr_list))
    # Photoshop resources with odd and even name lengths, an IPTC item.
    iptc = b"\x1c\x02\x78\x00\x05hello"
    ps = b"Photoshop 3.0\0" + b"8BIM" + struct.pack(">H", 1028) + b"\x03abc" + struct.pack(">I", len(iptc)) + iptc + b"\0"
    ps += b"8BIM" + struct.pack(">H", 1036) + b"\x00\x00" + struct.pack(">I", 0x7FFFFFF0)
    put("photoshop_odd.jpg", segment(0xED, ps))
    for n, length in ((0, 0), (1, 1), (2, 65535)):
        lst = b"\xff\xe5" + struct.pack(">H", length) + b"abc"
        put("vmrk_%d.jpg" % n, tail=b"VMRK" + lst)
    # A save's list: owned segments (JFIF, Exif, Adobe, RST, DQT) among
    # copied ones (ICC, COM), one byte over.
    owned = (segment(0xE0, b"JFIF\0\1\2\0\0\1\0\1\0\0") + segment(0xE2, b"ICC_PROFILE\0\1\1" + bytes(40))
             + segment(0xE1, b"Exif\0\0MM") + b"\xff\xd3" + segment(0xEE, b"Adobe\0d\0\0\0\0\0")
             + segment(0xDB, bytes(65)) + segment(0xFE, b"kept") + b"\xff")
    put("vmrk_save.jpg", tail=b"VMRK" + owned)

    # CMP files of the new form made from bare.jpg: comments in the marker
    # part (one, two, after a stamp block), and hostile marker parts.
    def cmp(name, segments=b"", stamp=None, position=None, markers=None, tail=b""):
        with open(os.path.join(out, name), "wb") as f:
            f.write(cmp_from_jpeg(bare, segments, stamp, position, markers) + tail)

    com = segment(0xFE, b"a CMP comment")
    cmp("cmp_comment.cmp", com)
    cmp("cmp_two_com.cmp", com + segment(0xFE, b"the second"))
    cmp("cmp_stamp_comment.cmp", com, stamp=bytes([4, 3, 24]) + bytes(range(36)))
    cmp("cmp_com_past_end.cmp", b"\xff\xfe\xff\xf0abc")
    cmp("cmp_many_com.cmp", segment(0xFE, b"") * 2000)
    cmp("cmp_position_past_end.cmp", com, position=0xFFFFFFF0)
    cmp("cmp_position_in_header.cmp", com, position=30)
    cmp("cmp_no_markers_flag.cmp", com, markers=0)
    cmp("cmp_app_in_markers.cmp", segment(0xE5, b"app"))
    cmp("cmp_vmrk.cmp", com, tail=b"VMRK" + segment(0xE5, b"abc") + segment(0xFE, b"hi"))


def cmp_from_jpeg(jpeg, segments, stamp, position, markers):
    """Header, extension, [stamp], then `segments` and the JPEG's own
    segments after SOI (APPn and COM dropped), scrambled from the marker
    part on."""
    at, body, frame = 2, b"", None
    while True:
        marker = jpeg[at + 1]
        if marker == 0xDA:
            break
        length = struct.unpack(">H", jpeg[at + 2:at + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            frame = jpeg[at + 4:at + 2 + length]
        if not (0xE0 <= marker <= 0xEF or marker == 0xFE):
            body += jpeg[at:at + 2 + length]
        at += 2 + length
    body += jpeg[at:]
    height, width, comps = struct.unpack(">HHB", frame[1:6])
    sampling = frame[7]
    mode = 0x60 if comps == 1 else {0x22: 0x10, 0x21: 0x00}.get(sampling, 0x20)
    head = bytearray(46)
    head[0:4] = b"Vork"
    head[6] = mode
    head[16:20] = struct.pack("<HH", width, height)
    head[20] = 8 if comps == 1 else 24
    head[21] = 0x20
    head[22:24] = struct.pack("<H", 25)
    head[24] = 8 if markers is None else markers
    start = 46 + (len(stamp) if stamp else 0)
    head[34:38] = struct.pack("<I", start if position is None else position)
    if stamp:
        head[5] |= 0x10
    data = bytes(b ^ 0xA5 for b in segments + body)
    return bytes(head) + (stamp or b"") + data


if __name__ == "__main__":
    main()
