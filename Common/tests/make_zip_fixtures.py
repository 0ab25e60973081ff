#!/usr/bin/env python3
"""Zip fixtures for the common code's tests and the zip fuzz seeds.

  make_zip_fixtures.py write OUTDIR   writes the readable and hostile zips
  make_zip_fixtures.py check ZIP      tests ZIP with Python's zipfile and prints
                                      "name length crc32" per entry

Readable fixtures come from Python's zipfile and, when present, the zip tool;
hostile ones are those archives with bytes patched by hand.
"""
import io
import os
import shutil
import struct
import subprocess
import sys
import zipfile
import zlib

TEXT = b"".join(b"line %05d of a package part\n" % i for i in range(6000))
SMALL = {"a.txt": b"alpha", "word/document.xml": b"<w:document><w:body/></w:document>"}


def write_zip(path, entries, compression, force_zip64=False):
    with zipfile.ZipFile(path, "w", compression=compression) as z:
        for name, data in entries.items():
            info = zipfile.ZipInfo(name, date_time=(2024, 5, 1, 12, 0, 0))
            info.compress_type = compression
            with z.open(info, "w", force_zip64=force_zip64) as f:
                f.write(data)


class Unseekable(io.RawIOBase):
    """A stream zipfile cannot seek back in: sizes go into data descriptors."""

    def __init__(self):
        super().__init__()
        self.data = bytearray()

    def writable(self):
        return True

    def write(self, b):
        self.data += b
        return len(b)


def patch(data, offset, fmt, value):
    out = bytearray(data)
    struct.pack_into(fmt, out, offset, value)
    return bytes(out)


def central_directory(data):
    eocd = data.rfind(b"PK\x05\x06")
    count, size, offset = struct.unpack_from("<HII", data, eocd + 10)
    return eocd, count, size, offset


def write_all(out):
    os.makedirs(out, exist_ok=True)
    entries = dict(SMALL)
    entries["big.txt"] = TEXT
    write_zip(os.path.join(out, "stored.zip"), entries, zipfile.ZIP_STORED)
    write_zip(os.path.join(out, "deflated.zip"), entries, zipfile.ZIP_DEFLATED)
    write_zip(os.path.join(out, "zip64.zip"), entries, zipfile.ZIP_DEFLATED, force_zip64=True)

    if shutil.which("zip"):
        src = os.path.join(out, "zip-tool-src")
        os.makedirs(os.path.join(src, "word"), exist_ok=True)
        for name, data in entries.items():
            with open(os.path.join(src, name), "wb") as f:
                f.write(data)
        target = os.path.abspath(os.path.join(out, "zip-tool.zip"))
        if os.path.exists(target):
            os.remove(target)
        subprocess.run(["zip", "-q", "-X", "-fz", "-r", target, "a.txt", "word", "big.txt"], cwd=src, check=True)
        shutil.rmtree(src)

    deflated = open(os.path.join(out, "deflated.zip"), "rb").read()
    eocd, count, size, cd = central_directory(deflated)
    hostile = {}
    # Central directory signature destroyed.
    hostile["damaged-cd.zip"] = patch(deflated, cd, "<I", 0x12345678)
    # End record pointing the directory past the end of the file.
    hostile["cd-offset-beyond-end.zip"] = patch(deflated, eocd + 16, "<I", len(deflated) + 1000)
    # Entry count far beyond what is there.
    hostile["huge-entry-count.zip"] = patch(patch(deflated, eocd + 8, "<H", 0xFFFF), eocd + 10, "<H", 0xFFFF)
    # First entry declares a 4 GiB size in the directory and local header.
    hostile["huge-declared-size.zip"] = patch(patch(deflated, cd + 24, "<I", 0xFFFFFFF0), 22, "<I", 0xFFFFFFF0)
    # Declares 10 bytes but inflates to the whole big text.
    bomb = bytes(deflated)
    pos = 0
    while True:
        pos = bomb.find(b"PK\x01\x02", pos)
        if pos < 0:
            break
        name_len = struct.unpack_from("<H", bomb, pos + 28)[0]
        if bomb[pos + 46:pos + 46 + name_len] == b"big.txt":
            local = struct.unpack_from("<I", bomb, pos + 42)[0]
            bomb = patch(patch(bomb, pos + 24, "<I", 10), local + 22, "<I", 10)
        pos += 4
    hostile["size-smaller-than-data.zip"] = bomb
    # Checksum that disagrees with the data.
    hostile["bad-crc.zip"] = patch(patch(deflated, cd + 16, "<I", 0xDEADBEEF), 14, "<I", 0xDEADBEEF)
    hostile["truncated-half.zip"] = deflated[: len(deflated) // 2]
    hostile["truncated-before-eocd.zip"] = deflated[: eocd + 10]
    hostile["not-a-zip.zip"] = b"this is plain text, not an archive\n" * 4

    # Names that would escape a folder if anyone extracted them.
    traversal = os.path.join(out, "traversal.zip")
    write_zip(traversal, {"../../evil.txt": b"evil", "/abs/path.txt": b"abs", "c:\\win\\x.txt": b"win"},
              zipfile.ZIP_DEFLATED)

    # Two directory entries sharing one local header and its data.
    with zipfile.ZipFile(os.path.join(out, "overlap-src.zip"), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr(zipfile.ZipInfo("one.txt", (2024, 1, 1, 0, 0, 0)), TEXT, zipfile.ZIP_DEFLATED)
    src = open(os.path.join(out, "overlap-src.zip"), "rb").read()
    os.remove(os.path.join(out, "overlap-src.zip"))
    eocd, count, size, cd = central_directory(src)
    entry = src[cd:cd + size]
    twin = entry.replace(b"one.txt", b"two.txt")
    body = src[:cd] + entry + twin
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 2, 2, len(entry) * 2, cd, 0)
    hostile["overlapping-entries.zip"] = body + end

    # Written as a stream (sizes after the data), then its directory damaged.
    stream = Unseekable()
    with zipfile.ZipFile(stream, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries.items():
            z.writestr(zipfile.ZipInfo(name, (2024, 5, 1, 12, 0, 0)), data, zipfile.ZIP_DEFLATED)
    streamed = bytes(stream.data)
    eocd, count, size, cd = central_directory(streamed)
    hostile["streamed.zip"] = streamed
    hostile["streamed-damaged-cd.zip"] = patch(streamed, cd, "<I", 0)

    for name, data in hostile.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


def check(path):
    with zipfile.ZipFile(path) as z:
        bad = z.testzip()
        if bad is not None:
            print("bad entry", bad)
            return 1
        for info in z.infolist():
            data = z.read(info.filename)
            print(info.filename, len(data), "%08x" % (zlib.crc32(data) & 0xFFFFFFFF), info.compress_type)
    return 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "write":
        write_all(sys.argv[2])
        return 0
    if len(sys.argv) == 3 and sys.argv[1] == "check":
        return check(sys.argv[2])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
