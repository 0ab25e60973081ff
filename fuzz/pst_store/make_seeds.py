#!/usr/bin/env python3
"""Writes the mail-store fuzz seeds: a small store from our fixture writer
cut at every page and block boundary, the test stores whole, and hostile
edits of trees, block trailers, heaps and table descriptors."""
import os
import shutil
import struct
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts", "fixtures"))
import make_pst_fixtures as w  # noqa: E402


def small_model():
    t = w.FILETIME_2020
    m = {"subject": "Seed", "sender": "S", "sender_email": "s@example.org", "submit_time": t,
         "importance": 2, "body": "Body", "html": "<p>x</p>",
         "recipients": [{"type": 1, "name": "To", "email": "to@example.org"},
                        {"type": 2, "name": "Cc", "email": "cc@example.org"}],
         "attachments": [{"method": 1, "name": "a.bin", "data": bytes(range(256)) * 40},
                         {"method": 5, "name": "Inner", "message": {
                             "subject": "Inner", "sender": "I", "sender_email": "i@example.org",
                             "submit_time": t, "importance": 0, "body": "inner", "recipients": [],
                             "attachments": []}}],
         "named": {0x8000: "v"}}
    ipm = {"name": "Top", "messages": [], "folders": [{"name": "Inbox", "messages": [m],
                                                      "folders": [{"name": "Sub", "messages": []}]}]}
    return {"ipm": ipm, "named": [{"string": "N", "guid_index": 3, "index": 0},
                                  {"number": 5, "guid_index": 2, "index": 1}]}


def build(model, crypt=0, leaf=None, ost=False):
    store, _ = w.build_store(model, True, crypt, leaf, ost)
    fd, path = tempfile.mkstemp(suffix=".pst")
    os.close(fd)
    placed = store.write(path)
    with open(path, "rb") as f:
        data = f.read()
    os.unlink(path)
    return data, placed, store


def heap_items(block):
    ib = struct.unpack_from("<H", block, 0)[0]
    if ib + 4 > len(block):
        return []
    c = struct.unpack_from("<H", block, ib)[0]
    offs = [struct.unpack_from("<H", block, ib + 4 + 2 * k)[0] for k in range(c + 1)]
    return list(zip(offs, offs[1:]))


def main():
    out = os.path.join(HERE, "seeds")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    seeds = {}
    data, placed, store = build(small_model())
    seeds["small_whole.pst"] = data
    cuts = sorted({ib for ib, _ in placed.values()} | set(range(0x4400, len(data), 512)))
    for c in cuts:
        seeds["cut_%06x.pst" % c] = data[:c]
    for crypt in (1, 2):
        seeds["small_crypt%d.pst" % crypt] = build(small_model(), crypt)[0]
    deep, _, _ = build(small_model(), 0, 2)
    seeds["small_deep.pst"] = deep

    def edit(name, src, fn):
        b = bytearray(src)
        fn(b)
        seeds[name] = bytes(b)

    nbt = struct.unpack_from("<Q", data, 180 + 44)[0]
    edit("page_cent_255.pst", data, lambda b: b.__setitem__(nbt + 488, 255))
    edit("page_wrong_type.pst", data, lambda b: b.__setitem__(nbt + 496, 0x80))
    dnbt = struct.unpack_from("<Q", deep, 180 + 44)[0]
    edit("page_self_pointer.pst", deep, lambda b: b.__setitem__(slice(dnbt + 16, dnbt + 24),
                                                                struct.pack("<Q", dnbt)))
    edit("page_level_9.pst", deep, lambda b: b.__setitem__(dnbt + 491, 9))
    edit("crypt_0x10.pst", data, lambda b: b.__setitem__(513, 0x10))
    edit("no_sm.pst", data, lambda b: b.__setitem__(8, 0))
    seeds["eleven_bytes.pst"] = data[:11]
    blocks = dict(store.blocks)
    # One edit of each family per block, rotating, keeps the corpus small.
    for turn, (bid, (ib, cb)) in enumerate(sorted(placed.items())):
        blk = blocks[bid]
        tag = "%x" % bid
        size = (cb + 16 + 63) // 64 * 64
        if turn % 4 == 0:
            edit("trailer_bid_%s.pst" % tag, data,
             lambda b: b.__setitem__(slice(ib + size - 8, ib + size), struct.pack("<Q", bid ^ 0x40)))
        if bid & 2:
            if blk[0] == 1:  # data tree: a level-2 list naming itself, and many ids
                edit("xx_self_%s.pst" % tag, data, lambda b: (b.__setitem__(ib + 1, 2), [
                    b.__setitem__(slice(ib + 8 + 8 * k, ib + 16 + 8 * k), struct.pack("<Q", bid))
                    for k in range(blk[2])]))
            continue
        if cb < 12 or blk[2] != 0xEC:
            continue
        hnpm = struct.unpack_from("<H", blk, 0)[0]
        heap_edits = [
            ("heap_ibhnpm", lambda b: b.__setitem__(slice(ib, ib + 2), b"\xff\xff")),
            ("heap_root0", lambda b: b.__setitem__(slice(ib + 4, ib + 8), b"\0\0\0\0")),
            ("heap_rootfar", lambda b: b.__setitem__(slice(ib + 4, ib + 8), struct.pack("<I", 0x7FE0))),
            ("heap_calloc", lambda b: b.__setitem__(slice(ib + hnpm, ib + hnpm + 2), b"\xff\x7f"))]
        name, fn = heap_edits[turn % 4]
        edit("%s_%s.pst" % (name, tag), data, fn)
        items = heap_items(blk)
        root = (struct.unpack_from("<I", blk, 4)[0] >> 5) - 1
        if blk[3] == 0x7C and 0 <= root < len(items):
            start = items[root][0]
            # The last column's cell or bit pushed past the row.
            d = ib + start + 22 + 8 * max(blk[start + 1] - 1, 0)
            tc_edits = [
                ("tc_ccols", lambda b: b.__setitem__(ib + start + 1, 255)),
                ("tc_rowsize0", lambda b: b.__setitem__(slice(ib + start + 8, ib + start + 10), b"\0\0")),
                ("tc_cellpast", lambda b: b.__setitem__(slice(d + 4, d + 7), b"\xf0\x00\x08")),
                ("tc_bitpast", lambda b: b.__setitem__(d + 7, 250))]
            name, fn = tc_edits[turn % 4]
            edit("%s_%s.pst" % (name, tag), data, fn)
        elif blk[3] == 0xBC and 0 <= root < len(items):
            start = items[root][0]
            which = turn % 2
            edit("bth_%s255_%s.pst" % (("key", "ent")[which], tag), data,
                 lambda b: b.__setitem__(ib + start + 1 + which, 255))
    # OSTs of the 2013 form: 4 KiB pages, compressed blocks; cut at their
    # pages and blocks, and their own fields broken.
    ost, oplaced, ostore = build(small_model(), 1, None, True)
    seeds["ost_whole.ost"] = ost
    seeds["ost_deep.ost"] = build(small_model(), 2, 2, True)[0]
    for c in sorted({ib for ib, _ in oplaced.values()} | set(range(0x4400, len(ost), 4096)))[::3]:
        seeds["ost_cut_%06x.ost" % c] = ost[:c]
    onbt = struct.unpack_from("<Q", ost, 180 + 44)[0]
    edit("ost_cent_ffff.ost", ost, lambda b: b.__setitem__(slice(onbt + 4056, onbt + 4058), b"\xff\xff"))
    edit("ost_wrong_type.ost", ost, lambda b: b.__setitem__(onbt + 4072, 0x80))
    packed = [(bid, ib, cb) for bid, (ib, cb) in sorted(oplaced.items()) if ostore.inflated[bid] != cb]
    for k, (bid, ib, cb) in enumerate(packed[:6]):
        tag = "%x" % bid
        edit("ost_zlib_%s.ost" % tag, ost, lambda b: b.__setitem__(ib + cb // 2, b[ib + cb // 2] ^ 0x5A))
        entry = ost.find(struct.pack("<QQH", bid, ib, cb))
        if entry > 0:
            size = (b"\xff\xff", b"\0\0", struct.pack("<H", cb))[k % 3]
            edit("ost_inflated_%s.ost" % tag, ost, lambda b: b.__setitem__(slice(entry + 18, entry + 20), size))
    for name, blob in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(blob)
    print(len(seeds), "seeds")


if __name__ == "__main__":
    main()
