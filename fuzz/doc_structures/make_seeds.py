#!/usr/bin/python3
"""Writes the seeds: whole DOC files (LibreOffice's, and the decryption
fixtures, the RC4 one with and without its password), and from the word.bin
and table.bin that
scripts/fixtures/make_doc_prop_fixtures.py leaves in its folder: the two
streams as they are, and copies with one count or length of 2^31 (lcbClx,
lcbPlcfBteChpx, lcbPlcfBtePapx, cstd), crun and cpara 255, cbFfnM1 below 39
and ixchSzAlt past the name, a Prc with cbGrpprl 0x3FA2, the RC4 file with a
stale second table stream and with lKey 2^31 (with its password), and, given
the folder of make_doc_structure_fixtures.py, python-docx's document as
LibreOffice converts it.

usage: make_seeds.py PROPS_FOLDER [STRUCTURES_FOLDER]"""
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))
folder = sys.argv[1]
word = open(os.path.join(folder, "word.bin"), "rb").read()
table = open(os.path.join(folder, "table.bin"), "rb").read()
csw = struct.unpack_from("<H", word, 32)[0]
lw = 34 + 2 * csw
cslw = struct.unpack_from("<H", word, lw)[0]
pairs = lw + 2 + 4 * cslw + 2


def pair_at(i):
    return pairs + 8 * i


def seed(name, w, t):
    with open(os.path.join(here, "seeds", name + ".bin"), "wb") as f:
        f.write(b"\x02" + struct.pack("<I", len(w)) + w + t)


def whole(name, path, road=0):
    with open(os.path.join(here, "seeds", name + ".bin"), "wb") as f:
        f.write(bytes([road]) + open(path, "rb").read())


def patched(data, at, fmt, value):
    data = bytearray(data)
    struct.pack_into(fmt, data, at, value)
    return bytes(data)


os.makedirs(os.path.join(here, "seeds"), exist_ok=True)
seed("libreoffice", word, table)
for name, index in (("lcbclx", 33), ("lcbchpx", 12), ("lcbpapx", 13), ("lcbstsh", 1), ("lcbffn", 15)):
    seed(name + "_2g", patched(word, pair_at(index) + 4, "<I", 1 << 31), table)
fc_stsh = struct.unpack_from("<I", word, pair_at(1))[0]
seed("cstd_2g", word, patched(table, fc_stsh + 2, "<H", 0xFFFF))
# crun and cpara 255 on the first page of each bin table
for name, index in (("crun255", 12), ("cpara255", 13)):
    fc = struct.unpack_from("<I", word, pair_at(index))[0]
    lcb = struct.unpack_from("<I", word, pair_at(index) + 4)[0]
    n = (lcb - 4) // 8
    pn = struct.unpack_from("<I", table, fc + 4 * (n + 1))[0] & 0x3FFFFF
    seed(name, patched(word, pn * 512 + 511, "<B", 255), table)
fc_ffn = struct.unpack_from("<I", word, pair_at(15))[0]
seed("cbffn_short", word, patched(table, fc_ffn + 4, "<B", 20))
seed("ixchszalt_far", word, patched(table, fc_ffn + 4 + 5, "<B", 200))
fc_clx = struct.unpack_from("<I", word, pair_at(33))[0]
big_prc = b"\x01" + struct.pack("<H", 0x3FA2) + bytes(0x3FA2)
t = table[:fc_clx] + big_prc + table[fc_clx:]
seed("prc_3fa2", patched(word, pair_at(33) + 4, "<I", struct.unpack_from("<I", word, pair_at(33) + 4)[0] + len(big_prc)), t)
whole("props_doc", os.path.join(folder, "props.doc"))
decrypt = os.path.join(here, "..", "..", "FileFormats", "Dox", "Common", "Shared", "tests", "fixtures", "decrypt")
for name in ("plain", "obfuscated"):
    whole(name, os.path.join(decrypt, name + ".doc"))
whole("rc4_no_password", os.path.join(decrypt, "rc4.doc"))
whole("rc4_password", os.path.join(decrypt, "rc4.doc"), 1)

# rc4.doc rebuilt with a stale second table stream, and with lKey 2^31.
sys.path.insert(0, os.path.join(here, "..", "..", "scripts", "fixtures"))
import doc_with_stale_table  # noqa: E402

stale = os.path.join(here, "seeds", "stale.tmp")
doc_with_stale_table.main(os.path.join(decrypt, "rc4.doc"), stale)
whole("stale_table_password", stale, 1)
doc_with_stale_table.main(os.path.join(decrypt, "rc4.doc"), stale, 1 << 31)
whole("lkey_2g_password", stale, 1)
os.remove(stale)
if len(sys.argv) > 2:  # the structure fixtures' folder: python-docx's document through LibreOffice
    whole("pydocx_doc", os.path.join(sys.argv[2], "pydocx", "pydocx.doc"))
