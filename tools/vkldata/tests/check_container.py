#!/usr/bin/env python3
"""Checks vkldata's container against an independent reader written here with
struct: header, offsets, each component's bytes, and a byte-swapped copy."""
import os
import random
import struct
import subprocess
import sys
import tempfile

KINDS = ["config", "unicharset", "unicharambigs", "inttemp", "pffmtable",
         "normproto", "punc-dawg", "word-dawg", "number-dawg", "freq-dawg"]
TEXT = {"config", "unicharset", "unicharambigs", "pffmtable", "normproto"}


def parse(blob):
    count, = struct.unpack_from("<i", blob, 0)
    swapped = False
    fmt = "<"
    if count > 1000 or count < -1000:
        fmt, swapped = ">", True
        count, = struct.unpack_from(">i", blob, 0)
    assert 0 <= count <= 10, count
    offsets = list(struct.unpack_from(fmt + "%dq" % count, blob, 4))
    present = [o for o in offsets if o != -1]
    slices = {}
    for i, o in enumerate(offsets):
        if o == -1:
            continue
        later = [p for p in offsets[i + 1:] if p != -1]
        end = later[0] if later else len(blob)
        slices[KINDS[i]] = blob[o:end]
    return count, offsets, slices, swapped


def swap(blob):
    count, = struct.unpack_from("<i", blob, 0)
    offsets = struct.unpack_from("<%dq" % count, blob, 4)
    head = struct.pack(">i", count) + struct.pack(">%dq" % count, *offsets)
    return head + blob[len(head):]


def run(tool, *args, ok=True):
    r = subprocess.run([tool, *args], capture_output=True, text=True)
    if ok and r.returncode != 0:
        sys.exit("vkldata %s failed: %s" % (" ".join(args), r.stderr))
    if not ok and r.returncode == 0:
        sys.exit("vkldata %s should have failed" % " ".join(args))
    return r.stdout


def main():
    tool = sys.argv[1]
    rng = random.Random(2026)
    with tempfile.TemporaryDirectory() as d:
        prefix = os.path.join(d, "xyz.")
        sources = {}
        for kind in KINDS:
            if kind in ("unicharambigs", "number-dawg"):
                continue  # absent kinds must read as -1
            if kind in TEXT:
                data = "".join("line %d %s\n" % (i, kind) for i in range(rng.randint(1, 400))).encode()
            else:
                data = bytes(rng.getrandbits(8) for _ in range(rng.randint(0, 70000)))
            sources[kind] = data
            with open(prefix + kind, "wb") as f:
                f.write(data)
        out = os.path.join(d, "VORK.xyz.bin")
        run(tool, "combine", prefix, out)
        blob = open(out, "rb").read()
        count, offsets, slices, swapped = parse(blob)
        assert count == 10 and not swapped
        assert offsets[0] == 84, offsets
        assert offsets[KINDS.index("unicharambigs")] == -1
        assert offsets[KINDS.index("number-dawg")] == -1
        assert set(slices) == set(sources), (set(slices), set(sources))
        for kind, data in sources.items():
            assert slices[kind] == data, kind

        # A copy in the other byte order reads back the same.
        other = os.path.join(d, "VORK.swapped.bin")
        with open(other, "wb") as f:
            f.write(swap(blob))
        assert parse(open(other, "rb").read())[1] == offsets
        listing = run(tool, "list", other)
        assert "other byte order" in listing, listing
        for kind, data in sources.items():
            target = os.path.join(d, "out." + kind)
            run(tool, "extract", other, target)
            assert open(target, "rb").read() == data, kind
        assert run(tool, "list", out).replace("entries 10\n", "") == \
            listing.replace("entries 10 (other byte order)\n", "")

        # Replacing one component keeps every other byte for byte.
        new = os.path.join(d, "new.word-dawg")
        with open(new, "wb") as f:
            f.write(b"replacement graph")
        replaced = os.path.join(d, "VORK.replaced.bin")
        run(tool, "replace", out, replaced, new)
        _, _, rslices, _ = parse(open(replaced, "rb").read())
        assert rslices["word-dawg"] == b"replacement graph"
        for kind, data in sources.items():
            if kind != "word-dawg":
                assert rslices[kind] == data, kind

        # With the binary header: signature, version 1, then the same table
        # with offsets counted from the first byte of the file.
        headed = os.path.join(d, "VORK.headed.bin")
        run(tool, "combine", "--binary-header", prefix, headed)
        hblob = open(headed, "rb").read()
        assert hblob[:14] == b"VORK_OCR_BIN1;" and struct.unpack_from("<i", hblob, 14) == (1,)
        hcount, = struct.unpack_from("<i", hblob, 18)
        hoffsets = list(struct.unpack_from("<%dq" % hcount, hblob, 22))
        assert hoffsets == [o + 18 if o != -1 else -1 for o in offsets], hoffsets
        assert hblob[18 + 84:] == blob[84:]
        assert "(binary header)" in run(tool, "list", headed)
        for kind, data in sources.items():
            target = os.path.join(d, "headed." + kind)
            run(tool, "extract", headed, target)
            assert open(target, "rb").read() == data, kind
        hreplaced = os.path.join(d, "VORK.hreplaced.bin")
        run(tool, "replace", headed, hreplaced, new)
        assert open(hreplaced, "rb").read()[:18] == hblob[:18]
        version2 = os.path.join(d, "VORK.v2.bin")
        with open(version2, "wb") as f:
            f.write(hblob[:14] + struct.pack("<i", 2) + hblob[18:])
        run(tool, "list", version2, ok=False)

        # Refusals leave nothing behind.
        run(tool, "extract", out, os.path.join(d, "gone.number-dawg"), ok=False)
        assert not os.path.exists(os.path.join(d, "gone.number-dawg"))
        bad = os.path.join(d, "bad.bin")
        with open(bad, "wb") as f:
            f.write(struct.pack("<i", -4) + blob[4:])
        run(tool, "list", bad, ok=False)
        run(tool, "combine", os.path.join(d, "none."), os.path.join(d, "none.bin"), ok=False)
        assert not os.path.exists(os.path.join(d, "none.bin"))
    print("container checks passed")


if __name__ == "__main__":
    main()
