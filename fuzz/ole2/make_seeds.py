#!/usr/bin/env python3
"""Writes the fuzz seeds of the compound-file reader: small files laid out by
hand (valid ones with mini and big streams and a storage, other sector sizes)
and damaged variants (cyclic chains, a looping directory, sizes past the end,
a cut header), plus two of the LibreOffice fixtures of the storage tests."""
import os
import struct

FREE, END, FATSECT, DIFSECT = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFC
HERE = os.path.dirname(os.path.abspath(__file__))


def pattern(n, seed):
    x = (seed * 2654435761 + 12345) & 0xFFFFFFFF
    out = bytearray()
    for _ in range(n):
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        out.append(x & 0xFF)
    return bytes(out)


def entry(name, kind, left=FREE, right=FREE, child=FREE, start=END, size=0):
    raw = name.encode("utf-16-le")[:62]
    e = raw.ljust(64, b"\0") + struct.pack("<HBB", len(raw) + 2 if name else 0, kind, 1)
    e += struct.pack("<III", left, right, child) + b"\0" * 36
    return e + struct.pack("<III", start, size, 0)


def build(shift=9, big=6000, small=300, fat_pad=0):
    size = 1 << shift
    sectors, fat = [], []

    def chain(data):
        if not data:
            return END
        first = len(sectors)
        count = (len(data) + size - 1) // size
        for i in range(count):
            sectors.append(data[i * size:(i + 1) * size].ljust(size, b"\0"))
            fat.append(first + i + 1 if i + 1 < count else END)
        return first

    reserved = 512 // size - 1 if size < 512 else 0
    for _ in range(reserved):
        sectors.append(b"\0" * size)
        fat.append(END)
    big_start = chain(pattern(big, 1))
    mini = pattern(small, 2).ljust((small + 63) // 64 * 64, b"\0")
    mini_start = chain(mini)
    nmini = len(mini) // 64
    minifat = b"".join(struct.pack("<I", i + 1 if i + 1 < nmini else END) for i in range(nmini))
    sbat = chain(minifat)
    inner = pattern(100, 3).ljust(128, b"\0")
    # Root -> "Big" (left "Inner storage"), storage holds "Small".
    entries = [
        entry("Root Entry", 5, child=1, start=mini_start, size=len(mini)),
        entry("Big", 2, left=2, start=big_start, size=big),
        entry("S", 1, child=3),
        entry("Small", 2, start=0, size=small),
    ]
    directory = b"".join(entries)
    dirent = chain(directory.ljust((len(directory) + size - 1) // size * size, b"\0"))
    per = size // 4
    nfat = 1
    while (len(sectors) + nfat + fat_pad) > nfat * per:
        nfat += 1
    nfat += fat_pad
    fat_sectors = []
    for _ in range(nfat):
        fat_sectors.append(len(sectors))
        sectors.append(b"")
        fat.append(FATSECT)
    table = b"".join(struct.pack("<I", v) for v in fat).ljust(nfat * size, b"\xff")
    for i, s in enumerate(fat_sectors):
        sectors[s] = table[i * size:(i + 1) * size]
    header = b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + b"\0" * 16
    header += struct.pack("<HHHHH", 0x3E, 4 if shift == 12 else 3, 0xFFFE, shift, 6) + b"\0" * 6
    header += struct.pack("<IIIIIIII", 0, nfat, dirent, 0, 4096, sbat, 1, END) + struct.pack("<I", 0)
    header += b"".join(struct.pack("<I", fat_sectors[i] if i < nfat else FREE) for i in range(109))
    header = header.ljust(max(size, 512), b"\0")
    body = b"".join(sectors[reserved:])
    return bytearray(header + body), {"shift": shift, "fat": fat_sectors, "dir": dirent, "big": big_start}


def fat_sector_outside(shift=9, second=0xFFFFF0):
    """Header, one full FAT sector and the root; the header names a second FAT
    sector far past the end, where the first new sector's entry would go."""
    size = 1 << shift
    header = b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + b"\0" * 16
    header += struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, shift, 6) + b"\0" * 6
    header += struct.pack("<IIIIIIII", 0, 2, 1, 0, 4096, END, 0, END) + struct.pack("<I", 0)
    header += struct.pack("<II", 0, second) + struct.pack("<I", FREE) * 107
    header = header.ljust(max(size, 512), b"\0")[: max(size, 512)]
    fat = struct.pack("<I", FATSECT) + struct.pack("<I", END) * (size // 4 - 1)
    directory = entry("Root Entry", 5).ljust(size, b"\0")
    return bytearray(header + fat + directory)


def fat_offset(info, index):
    size = 1 << info["shift"]
    per = size // 4
    return (info["fat"][index // per] + 1) * size + 4 * (index % per)


def main():
    out = os.path.join(HERE, "seeds")
    os.makedirs(out, exist_ok=True)
    seeds = {}
    data, info = build()
    seeds["valid_512.cfb"] = data
    seeds["valid_4096.cfb"] = build(shift=12)[0]
    seeds["valid_128.cfb"] = build(shift=7, big=5000, small=100)[0]
    d, i = build()
    struct.pack_into("<I", d, fat_offset(i, i["big"] + 2), i["big"])
    seeds["cyclic_chain.cfb"] = d
    d, i = build()
    dir_off = (i["dir"] + 1) * 512
    struct.pack_into("<II", d, dir_off + 128 + 0x44, 1, 1)
    struct.pack_into("<I", d, dir_off + 256 + 0x4C, 2)
    seeds["looping_directory.cfb"] = d
    d, i = build()
    struct.pack_into("<I", d, (i["dir"] + 1) * 512 + 128 + 0x78, 0xFFFFFFF0)
    seeds["size_past_end.cfb"] = d
    d, i = build()
    struct.pack_into("<I", d, fat_offset(i, i["big"] + 1), 0x7FFFFFF0)
    seeds["chain_out_of_range.cfb"] = d
    seeds["fat_sector_outside.cfb"] = fat_sector_outside()
    seeds["cut_header.cfb"] = data[:200]
    seeds["cut_body.cfb"] = data[: len(data) // 2]
    # The LibreOffice documents of the storage tests are real-world seeds.
    fixtures = os.path.join(HERE, "..", "..", "FileFormats", "Dox", "Common", "Shared", "tests", "fixtures")
    for name in ("short.doc", "sheet.xls"):
        path = os.path.join(fixtures, name)
        if os.path.exists(path):
            with open(path, "rb") as f:
                seeds["libreoffice_" + name] = f.read()
    for name, content in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(bytes(content))


if __name__ == "__main__":
    main()
