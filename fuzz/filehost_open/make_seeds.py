#!/usr/bin/env python3
"""Writes the seeds of the file-host fuzzer: a picture of each kind from
fuzz/filehost_images, a three-page TIFF and a three-page PDF, each behind the
byte that picks its extension (index into the target's extension list)."""
import io
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SEEDS = os.path.join(HERE, "seeds")
PICTURES = os.path.join(HERE, "..", "filehost_images", "seeds")
EXT = [".png", ".jpg", ".tif", ".bmp", ".gif", ".pdf", ".svg", ".vkd", ".docx", ".bin"]


def tiff_pages(count, w=6, h=4):
    """Uncompressed 8-bit grey pages, one strip each."""
    out = bytearray(b"II*\0" + struct.pack("<I", 8))
    for page in range(count):
        pixels = bytes(((x + y + page) * 37) % 256 for y in range(h) for x in range(w))
        ifd_at = len(out)
        entries = 10
        pixel_at = ifd_at + 2 + entries * 12 + 4
        next_ifd = 0 if page == count - 1 else (pixel_at + len(pixels) + 1) & ~1
        tags = [(256, 3, 1, w), (257, 3, 1, h), (258, 3, 1, 8), (259, 3, 1, 1), (262, 3, 1, 1),
                (273, 4, 1, pixel_at), (277, 3, 1, 1), (278, 3, 1, h), (279, 4, 1, len(pixels)), (284, 3, 1, 1)]
        out += struct.pack("<H", entries)
        for tag, kind, n, value in tags:
            out += struct.pack("<HHI", tag, kind, n) + (struct.pack("<HH", value, 0) if kind == 3 else struct.pack("<I", value))
        out += struct.pack("<I", next_ifd)
        out += pixels
        if len(out) & 1:
            out += b"\0"
    return bytes(out)


def pdf_pages(count):
    objects = ["<< /Type /Catalog /Pages 2 0 R >>",
               "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join("%d 0 R" % (3 + 2 * i) for i in range(count)), count)]
    for i in range(count):
        stream = "BT /F1 12 Tf 10 20 Td (Page %d) Tj ET 0 0 1 rg 5 5 %d 10 re f" % (i + 1, 10 * (i + 1))
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 48] /Contents %d 0 R "
                       "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>" % (4 + 2 * i))
        objects.append("<< /Length %d >>\nstream\n%s\nendstream" % (len(stream), stream))
    out = "%PDF-1.4\n"
    offsets = []
    for n, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += "%d 0 obj\n%s\nendobj\n" % (n, body)
    xref = len(out)
    out += "xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += "".join("%010d 00000 n \n" % o for o in offsets)
    out += "trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out.encode()


DECRYPT = os.path.join(HERE, "..", "..", "FileFormats", "Dox", "Common", "Shared", "tests", "fixtures", "decrypt")


def picture(mode, kind, w=13, h=7, **options):
    from PIL import Image
    im = Image.new("RGB", (w, h))
    im.putdata([(x * 19 & 255, y * 37 & 255, (x * y * 7) & 255) for y in range(h) for x in range(w)])
    im = im.quantize(16) if mode == "P" else im.convert(mode)
    out = io.BytesIO()
    im.save(out, kind, **options)
    return out.getvalue()


def top_down(bmp):
    """A bottom-up BMP stored top-down: height negated, rows reversed."""
    off = struct.unpack_from("<I", bmp, 10)[0]
    w, h = struct.unpack_from("<ii", bmp, 18)
    stride = (w * struct.unpack_from("<H", bmp, 28)[0] + 31) // 32 * 4
    rows = [bmp[off + i * stride:off + (i + 1) * stride] for i in range(h)]
    head = bytearray(bmp[:off])
    struct.pack_into("<i", head, 22, -h)
    return bytes(head) + b"".join(reversed(rows))


def read(folder, name):
    with open(os.path.join(folder, name), "rb") as f:
        return f.read()


def rewrite_stream(data, name, change):
    """The compound file with one stream's bytes changed (same length)."""
    import olefile
    import tempfile
    with tempfile.NamedTemporaryFile(suffix=".cfb") as scratch:
        scratch.write(data)
        scratch.flush()
        ole = olefile.OleFileIO(scratch.name, write_mode=True)
        ole.write_stream(name, change(ole.openstream(name).read()))
        ole.close()
        with open(scratch.name, "rb") as f:
            return f.read()


def row_road_fixtures():
    """The row-road fixture script, whose GIF writer places codes at will."""
    import importlib
    import sys
    sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts", "fixtures"))
    return importlib.import_module("make_row_road_pictures")


def main():
    os.makedirs(SEEDS, exist_ok=True)
    seeds = {}
    for name in sorted(os.listdir(PICTURES)):
        ext = os.path.splitext(name)[1]
        if ext in EXT:
            with open(os.path.join(PICTURES, name), "rb") as f:
                seeds[name] = bytes([EXT.index(ext)]) + f.read()
    seeds["three-pages.tif"] = bytes([EXT.index(".tif")]) + tiff_pages(3)
    seeds["three-pages.pdf"] = bytes([EXT.index(".pdf")]) + pdf_pages(3)
    seeds["tiff-as-bin"] = bytes([EXT.index(".bin")]) + tiff_pages(2)
    # Pictures the host saves row by row as it decodes them: a CMYK JPEG and
    # a palette PNG, saved as PNG (first byte / 48 odd, no password).
    seeds["cmyk-to-png.jpg"] = bytes([50 + EXT.index(".jpg")]) + picture("CMYK", "JPEG")
    seeds["palette-to-png.png"] = bytes([50 + EXT.index(".png")]) + picture("P", "PNG")
    # TIFF strips and plain BMP rows, saved as PNG and BMP.
    seeds["lzw-rgb-to-png.tif"] = bytes([50 + EXT.index(".tif")]) + picture("RGB", "TIFF", compression="tiff_lzw")
    seeds["deflate-grey-to-bmp.tif"] = bytes([EXT.index(".tif")]) + picture(
        "L", "TIFF", compression="tiff_adobe_deflate")
    seeds["top-down-to-bmp.bmp"] = bytes([EXT.index(".bmp")]) + top_down(picture("RGB", "BMP"))
    seeds["bilevel-to-png.bmp"] = bytes([50 + EXT.index(".bmp")]) + picture("1", "BMP")
    # GIF first frames composed row by row: local colours and a frame off
    # the screen's corner, a clipped transparent one, a damaged second
    # frame, Pillow's file; saved as PNG and BMP.
    gifs = row_road_fixtures()
    grey = [(i * 17, 255 - i * 9, i * 5) for i in range(16)]
    two = [dict(left=3, top=2, width=9, height=5, colours=[(200, 10, 10), (10, 200, 10), (10, 10, 200)]),
           dict(left=0, top=0, width=4, height=3, transparent=2)]
    seeds["frames-to-png.gif"] = bytes([50 + EXT.index(".gif")]) + gifs.gif_file(15, 9, two, grey, background=7)
    clipped = [dict(left=10, top=5, width=9, height=7, transparent=1)]
    seeds["clipped-to-bmp.gif"] = bytes([EXT.index(".gif")]) + gifs.gif_file(15, 9, clipped, grey, background=3)
    bad = [dict(left=0, top=0, width=15, height=9), dict(left=1, top=1, width=6, height=4, bad_at=7)]
    seeds["damaged-second-to-png.gif"] = bytes([50 + EXT.index(".gif")]) + gifs.gif_file(15, 9, bad, grey)
    seeds["pillow-to-bmp.gif"] = bytes([EXT.index(".gif")]) + picture("P", "GIF", interlace=False)
    # Encrypted packages (the decryption tests' fixtures): with their
    # password, a wrong one and none; an EncryptionInfo cut short and an
    # EncryptedPackage shorter than the size it declares.
    right, wrong = 16, 32
    seeds["agile-xlsx-as-bin"] = bytes([EXT.index(".bin") + right]) + read(DECRYPT, "agile.xlsx")
    seeds["standard-docx"] = bytes([EXT.index(".docx") + right]) + read(DECRYPT, "standard.docx")
    seeds["agile-docx-wrong"] = bytes([EXT.index(".docx") + wrong]) + read(DECRYPT, "agile.docx")
    seeds["standard-xlsx-none"] = bytes([EXT.index(".bin")]) + read(DECRYPT, "standard.xlsx")
    seeds["info-cut"] = bytes([EXT.index(".docx") + right]) + rewrite_stream(
        read(DECRYPT, "agile.docx"), "EncryptionInfo", lambda d: d[:40] + bytes(len(d) - 40))
    seeds["package-short"] = bytes([EXT.index(".bin") + right]) + rewrite_stream(
        read(DECRYPT, "standard.xlsx"), "EncryptedPackage",
        lambda d: struct.pack("<Q", struct.unpack_from("<Q", d)[0] * 4) + d[8:])
    for name, data in seeds.items():
        with open(os.path.join(SEEDS, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
