#!/usr/bin/env python3
"""Writes the class-table fixtures (binary and text forms of one content, and
malformed variants) for the engine tests, and the fuzz seeds.

Usage: make_class_tables.py <fixture dir> [<seed dir>]

The build runs it for the tests; the seeds are written only when a seed dir
is given (the committed ones under fuzz/engine_class_tables/seeds).
"""
import os
import struct
import sys

SIG = b"VORK_OCR_BIN2;"
SEP = "==============================="


def record(seed, entries):
    """One class body in reading order: values, entries, vectors, tables."""
    r = {
        "v": [seed + 1, seed + 2, seed * 0.5, seed + 4, seed + 5, seed + 6, seed + 7],
        "entries": [(k, k + 1, k + 2, k + 3) for k in range(entries)],
        "A": [float((i % 8) + 1 + seed) for i in range(32)],
        "B": [float(i if i >= 8 else 0) for i in range(32)],
        "C": [float(-i) for i in range(32)],
        "D": [0.25 * i for i in range(32)],
        "t1": [seed * 1000 + i for i in range(256)],
        "t2": [-(seed * 1000 + i) for i in range(256)],
    }
    return r


def body_bin(r):
    v = r["v"]
    out = struct.pack("<iifiiii", v[0], v[1], v[2], v[3], v[4], v[5], v[6])
    out += struct.pack("<i", len(r["entries"]))
    for w, x, y, z in r["entries"]:
        out += struct.pack("<iiii", z, x, y, w)
    for name in ("A", "C", "B", "D"):
        out += struct.pack("<32f", *r[name])
    out += struct.pack("<256i", *r["t1"]) + struct.pack("<256i", *r["t2"])
    return out


def body_text(r):
    v = r["v"]
    lines = [str(v[0]), str(v[1]), "%g" % v[2]] + [str(x) for x in v[3:]]
    lines.append(str(len(r["entries"])))
    for w, x, y, z in r["entries"]:
        lines += [str(z), str(x), str(y), str(w)]
    for name in ("A", "C", "B", "D"):
        lines += ["%g" % f for f in r[name]]
    lines += [str(i) for i in r["t1"] + r["t2"]]
    return lines


def content(bad=None):
    """Components as (kind, fields) with the malformed change `bad`."""
    classes = [(0, record(1, 2)), (5, record(2, 64 if bad != "entries" else 65))]
    if bad == "class_id":
        classes[1] = (108, classes[1][1])
    lists = [(3, list(range(10, 20)))]
    if bad == "list_id":
        lists = [(-1, [1])]
    kind3 = [7, 8, 9]
    if bad == "kind3_count":
        kind3 = list(range(109))
    blocks = [(4, [11, 12, 13, 14])]
    if bad == "block_id":
        blocks = [(5000, [1, 2, 3, 4])]
    ext_index = 0 if bad != "ext_index" else 3
    return classes, lists, kind3, [1, 2], blocks, [(ext_index, [1, 2, 3, 4, 5, 6, 7, "x", "y"], record(3, 1))]


def write_bin(components, cut=0, version=1):
    classes, lists, kind3, kind4, blocks, ext = components
    out = SIG + struct.pack("<i", version)
    out += struct.pack("<ii", 1, len(classes))
    for cid, r in classes:
        out += struct.pack("<i", cid) + body_bin(r)
    out += struct.pack("<ii", 2, len(lists))
    for cid, values in lists:
        out += struct.pack("<ii", cid, len(values)) + struct.pack("<%di" % len(values), *values)
    out += struct.pack("<ii", 3, len(kind3)) + struct.pack("<%di" % len(kind3), *kind3)
    out += struct.pack("<ii", 4, len(kind4)) + struct.pack("<%di" % len(kind4), *kind4)
    out += struct.pack("<ii", 5, len(blocks))
    for cid, values in blocks:
        out += struct.pack("<i4i", cid, *values)
    out += struct.pack("<ii", 6, len(ext))
    for _, h, _ in ext:
        out += struct.pack("<7i", *h[:7]) + h[7].encode() + h[8].encode()
    for index, _, r in ext:
        out += struct.pack("<i", index) + body_bin(r)
    out += struct.pack("<i", 99)  # unknown kind: no body
    out += struct.pack("<i", -1)
    return out[: len(out) - cut] if cut else out


def write_text(components):
    classes, lists, kind3, kind4, blocks, ext = components
    lines = []

    def head(kind):
        lines.extend([SEP, "data type: %d" % kind])

    head(1)
    lines.append("count= %d" % len(classes))
    for cid, r in classes:
        lines.append("id=%d" % cid)
        lines += body_text(r)
    head(2)
    lines.append(str(len(lists)))
    for cid, values in lists:
        lines += [str(cid), str(len(values))] + [str(v) for v in values] + ["word"]
    head(3)
    lines += [str(len(kind3))] + [str(v) for v in kind3]
    head(4)
    lines += [str(len(kind4))] + [str(v) for v in kind4]
    head(5)
    lines.append(str(len(blocks)))
    for cid, values in blocks:
        lines += [str(cid)] + [str(v) for v in values] + ["word"]
    head(6)
    lines.append(str(len(ext)))
    for _, h, _ in ext:
        lines.append("\t".join(str(x) for x in h))
    for index, _, r in ext:
        lines.append("id=%d" % index)
        lines += body_text(r)
    return ("\n".join(lines) + "\n").encode()


def main():
    fixtures = sys.argv[1]
    seeds = sys.argv[2] if len(sys.argv) > 2 else None
    os.makedirs(fixtures, exist_ok=True)
    files = {
        "good.bin2": write_bin(content()),
        "good_text.bin2": write_text(content()),
        "empty.bin2": SIG + struct.pack("<ii", 1, -1),
        "empty_text.bin2": b"",
        "version2.bin2": write_bin(content(), version=2),
        "truncated.bin2": write_bin(content(), cut=700),
        "no_end.bin2": write_bin(content(), cut=4),
    }
    for bad in ("class_id", "entries", "list_id", "kind3_count", "block_id", "ext_index"):
        files["bad_%s.bin2" % bad] = write_bin(content(bad))
        files["bad_%s_text.bin2" % bad] = write_text(content(bad))
    for name, data in files.items():
        with open(os.path.join(fixtures, name), "wb") as f:
            f.write(data)
    if seeds is None:
        return
    os.makedirs(seeds, exist_ok=True)
    # Fuzz seeds: first byte 1 binary (body after the header), 0 text.
    for name in ("good.bin2", "bad_class_id.bin2", "truncated.bin2"):
        with open(os.path.join(seeds, name.replace(".bin2", "_bin")), "wb") as f:
            f.write(b"\x01" + files[name][18:])
    for name in ("good_text.bin2", "bad_entries_text.bin2"):
        with open(os.path.join(seeds, name.replace(".bin2", "")), "wb") as f:
            f.write(b"\x00" + files[name])


if __name__ == "__main__":
    main()
