#!/usr/bin/python3
"""Writes the seeds: small cjpeg files (grey, 4:4:4, 4:2:2, 4:2:0 with
restarts and optimised, arithmetic-coded sequential and progressive) and the
restart and arithmetic progressive files cut inside their scans, and hostile
frames: 65535 x 65535 over a few hundred bytes, sampling factors 0 and 5, a
1x2 / 2x1 mix, four components with 2x2 chroma; last bytes ask the harness
for a bitmap of the wrong depth or size, or for a region inside or reaching
outside the frame. Scan seeds (scan_seeds): progressive files of 2,000
scans, scans out of order, refinement codes of size 2, EOB runs of 32767,
lossless predictors 0 and 8 and precisions 2 and 16, restart intervals of 1
and 65535, RSTn floods and fill-byte runs, each asking for a tolerant load
or not. Script seeds (script_seeds): jpegtran scan scripts whose scans end
on a byte boundary inside an EOB run that reaches their last block, as the
last scan and between scans, with and without restarts. The save_* seeds come
from CmpSaveTest (VK_CMP_SEED_DIR) and are kept. fuzz/jpeg_headers replays
the header seeds."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "seeds")


def pnm(path, w, h, channels):
    data = bytes((x * 9 + y * 5 + c * 70) % 256 for y in range(h) for x in range(w) for c in range(channels))
    with open(path, "wb") as f:
        f.write(b"%s\n%d %d\n255\n" % (b"P5" if channels == 1 else b"P6", w, h) + data)


def sof_at(data):
    pos = 2
    while pos + 4 <= len(data):
        length = struct.unpack(">H", data[pos + 2:pos + 4])[0]
        if data[pos + 1] == 0xC0:
            return pos
        pos += 2 + length
    raise ValueError("no SOF0")


def with_sampling(data, factors):
    """SOF0 component sampling bytes replaced in order."""
    data = bytearray(data)
    sof = sof_at(data)
    count = data[sof + 9]
    for i in range(min(count, len(factors))):
        data[sof + 10 + 3 * i + 1] = factors[i]
    return bytes(data)


def segments(data):
    """(marker, start, end) of every marker segment of the file, scans with
    their entropy-coded data."""
    out = []
    pos = 2
    while pos + 4 <= len(data):
        if data[pos] != 0xFF:
            break
        marker = data[pos + 1]
        if marker == 0xD9:
            break
        end = pos + 2 + struct.unpack(">H", data[pos + 2:pos + 4])[0]
        if marker == 0xDA:
            while end + 1 < len(data) and not (data[end] == 0xFF and data[end + 1] not in (0x00,) and
                                              not 0xD0 <= data[end + 1] <= 0xD7):
                end += 1
        out.append((marker, pos, end))
        pos = end
    return out


def scan_seeds(tmp, grey, colour):
    """Progressive, lossless and restart hostility. The trailing byte asks the
    harness for a fitting bitmap (low bits 0) with (0x80) or without a
    tolerant load."""
    seeds = {}
    tolerant, strict = bytes([0x80]), bytes([0x40])

    def make(args, src, name):
        path = os.path.join(tmp, name)
        subprocess.run(args + ["-outfile", path, src], check=True)
        with open(path, "rb") as f:
            return f.read()

    prog = make(["cjpeg", "-progressive", "-grayscale"], grey, "p.jpg")
    segs = segments(prog)
    scans = [(a, b) for m, a, b in segs if m == 0xDA]
    head = prog[:scans[0][0]]
    # 2,000 scans that each cover one band of the first AC scan again.
    seeds["prog_2000_scans"] = prog[:scans[1][1]] + prog[scans[1][0]:scans[1][1]] * 1999 + b"\xFF\xD9" + strict
    seeds["prog_2000_scans_tolerant"] = seeds["prog_2000_scans"][:-1] + tolerant

    def patched_scan(index, ss=None, se=None, ahal=None):
        data = bytearray(prog)
        a = scans[index][0]
        ns = data[a + 4]
        tail = a + 5 + 2 * ns
        if ss is not None:
            data[tail] = ss
        if se is not None:
            data[tail + 1] = se
        if ahal is not None:
            data[tail + 2] = ahal
        return bytes(data)

    seeds["prog_ah_not_al"] = patched_scan(len(scans) - 1, ahal=0x21) + strict
    seeds["prog_ss_above_se"] = patched_scan(1, ss=10, se=5) + tolerant
    seeds["prog_se_64"] = patched_scan(1, se=64) + strict
    seeds["prog_se_64_tolerant"] = patched_scan(1, se=64) + tolerant
    # Refinement scans whose table codes size 2: every symbol of the DHTs
    # before refinement scans gets size 2.
    data = bytearray(prog)
    for m, a, b in segs:
        if m == 0xC4 and a > scans[2][0]:
            pos = a + 4
            while pos + 17 <= b:
                total = sum(data[pos + 1:pos + 17])
                for k in range(pos + 17, min(b, pos + 17 + total)):
                    if data[k] & 0x0F == 1:
                        data[k] = (data[k] & 0xF0) | 2
                pos += 17 + total
    seeds["prog_refine_size2"] = bytes(data) + strict
    # EOB runs of 32767: a flat 2048 x 1024 image.
    flat = os.path.join(tmp, "flat.pgm")
    with open(flat, "wb") as f:
        f.write(b"P5\n2048 1024\n255\n" + bytes([128]) * (2048 * 1024))
    seeds["prog_eob_32767"] = make(["cjpeg", "-progressive", "-grayscale"], flat, "f.jpg") + strict
    # Lossless: libjpeg-tools' jpeg, predictors 0 and 8, precisions 2 and 16.
    lpath = os.path.join(tmp, "l.jpg")
    subprocess.run(["jpeg", "-p", "-c", "-z", "7", grey, lpath], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    with open(lpath, "rb") as f:
        lossless = f.read()
    lsegs = segments(lossless)
    sos = [a for m, a, b in lsegs if m == 0xDA][0]
    sof = [a for m, a, b in lsegs if m == 0xC3][0]
    for predictor in (0, 8):
        data = bytearray(lossless)
        data[sos + 4 + 1 + 2 * data[sos + 4]] = predictor
        seeds["lossless_predictor%d" % predictor] = bytes(data) + strict
    for precision in (2, 16):
        data = bytearray(lossless)
        data[sof + 4] = precision
        seeds["lossless_precision%d" % precision] = bytes(data) + tolerant
    seeds["lossless"] = lossless + strict
    # Restart intervals of 1 and 65535 MCUs; floods of RSTn; fill bytes over
    # the reader's window ends.
    rst1 = make(["cjpeg", "-restart", "1B", "-sample", "2x2"], colour, "r.jpg")
    seeds["rst_interval1"] = rst1 + tolerant
    dri = rst1.index(b"\xFF\xDD")
    seeds["rst_interval65535"] = rst1[:dri + 4] + b"\xFF\xFF" + rst1[dri + 6:] + tolerant
    first = [i for i in range(len(rst1) - 1) if rst1[i] == 0xFF and 0xD0 <= rst1[i + 1] <= 0xD7][0]
    flood = b"".join(bytes([0xFF, 0xD0 + (k & 7)]) for k in range(4000))
    seeds["rst_flood"] = rst1[:first] + flood + rst1[first:] + tolerant
    seeds["rst_flood_strict"] = rst1[:first] + flood + rst1[first:] + strict
    seeds["fill_runs"] = rst1[:first] + b"\xFF" * 3000 + rst1[first:] + tolerant
    # DRI segments between scans: restarts switched on (RST numbers then
    # unchecked, one renumbered) and off; per-scan row intervals.
    cprog = make(["cjpeg", "-progressive", "-sample", "2x2"], colour, "cp.jpg")
    crst = make(["jpegtran", "-progressive", "-restart", "2B"], os.path.join(tmp, "cp.jpg"), "cpr.jpg")
    seeds["dri_per_scan_rows"] = make(["jpegtran", "-progressive", "-restart", "1"], os.path.join(tmp, "cp.jpg"),
                                      "cprows.jpg") + strict
    ends_plain = [b for m, a, b in segments(cprog) if m == 0xDA]
    ends_rst = [b for m, a, b in segments(crst) if m == 0xDA]
    on = bytearray(cprog[:ends_plain[2]] + b"\xFF\xDD\x00\x04\x00\x02" + crst[ends_rst[2]:])
    seeds["dri_on_between_scans"] = bytes(on) + strict
    later = [i for i in range(ends_plain[2] + 6, len(on) - 1) if on[i] == 0xFF and 0xD0 <= on[i + 1] <= 0xD7]
    if later:
        on[later[0] + 1] = 0xD0 + ((on[later[0] + 1] + 5) & 7)
    seeds["dri_on_renumbered"] = bytes(on) + strict
    seeds["dri_off_between_scans"] = crst[:ends_rst[2]] + b"\xFF\xDD\x00\x04\x00\x00" + cprog[ends_plain[2]:] + tolerant
    # An AC table no prefix code has (three one-bit codes) before a DC scan
    # that uses none, and before the AC scan that uses it.
    bogus = b"".join(b"\xFF\xC4\x00\x16" + bytes([0x10 | t, 3] + [0] * 15 + [1, 2, 3]) for t in (0, 1))
    csos = [a for m, a, b in segments(cprog) if m == 0xDA]
    dc_scans = [a for a in csos if cprog[a + 5 + 2 * cprog[a + 4]] == 0]
    ac_scans = [a for a in csos if cprog[a + 5 + 2 * cprog[a + 4]] != 0]
    seeds["bad_ac_before_dc_scan"] = cprog[:dc_scans[-1]] + bogus + cprog[dc_scans[-1]:] + strict
    seeds["bad_ac_before_ac_scan"] = cprog[:ac_scans[0]] + bogus + cprog[ac_scans[0]:] + tolerant
    return seeds


def script_seeds(tmp):
    """jpegtran scan scripts over the scan fixtures' small grey image (33 x 17
    noise), whose scans of EOB runs end on byte boundaries, and a colour one
    with row restarts."""
    sys.path.insert(0, os.path.join(here, "..", "..", "scripts", "fixtures"))
    import make_jpeg_scan_fixtures as fixtures
    seeds = {}
    strict, tolerant = bytes([0x40]), bytes([0x80])
    grey = os.path.join(tmp, "s_grey_small.pgm")
    colour = os.path.join(tmp, "s_colour.ppm")
    fixtures.pnm(grey, 33, 17, 1, "noise", seed=11)
    fixtures.pnm(colour, 48, 32, 3, "noisy", seed=13)
    sources = {"grey": (grey, ["-grayscale"]), "colour": (colour, ["-sample", "2x2,1x1,1x1"])}
    for kind, (src, args) in sources.items():
        subprocess.run(["cjpeg", "-quality", "90"] + args + ["-outfile", src + ".jpg", src], check=True)
    cases = [("grey", "thirds", [], strict), ("grey", "sa2", [], strict), ("grey", "sa3", [], tolerant),
             ("grey", "bands5", [], strict), ("grey", "cjpeg", [], tolerant), ("grey", "single", [], strict),
             ("colour", "thirds", ["-restart", "1"], strict), ("colour", "bands5", ["-restart", "3B"], tolerant)]
    for kind, label, options, last in cases:
        script = (fixtures.GREY_SCRIPTS if kind == "grey" else fixtures.COLOUR_SCRIPTS)[label]
        script_file = os.path.join(tmp, "%s_%s.txt" % (kind, label))
        with open(script_file, "w") as f:
            f.write(script.replace("; ", ";\n") + "\n")
        path = os.path.join(tmp, "%s_%s.jpg" % (kind, label))
        src = sources[kind][0] + ".jpg"
        subprocess.run(["jpegtran"] + options + ["-scans", script_file, "-outfile", path, src], check=True)
        with open(path, "rb") as f:
            seeds["script_%s_%s%s" % (kind, label, "_rst" if options else "")] = f.read() + last
    return seeds


def main():
    # Only this script's seeds are made again; the saves' stay.
    os.makedirs(out, exist_ok=True)
    for name in os.listdir(out):
        if not name.startswith("save_"):
            os.remove(os.path.join(out, name))
    tmp = tempfile.mkdtemp()
    try:
        colour = os.path.join(tmp, "c.ppm")
        grey = os.path.join(tmp, "g.pgm")
        pnm(colour, 37, 29, 3)
        pnm(grey, 37, 29, 1)
        files = {}
        for name, src, args in [("grey", grey, []), ("c444", colour, ["-sample", "1x1"]),
                                ("c422", colour, ["-sample", "2x1"]),
                                ("c420_rst", colour, ["-sample", "2x2", "-restart", "1"]),
                                ("c420_opt", colour, ["-sample", "2x2", "-optimize"]),
                                ("arith_rst", colour, ["-arithmetic", "-restart", "1"]),
                                ("arith_prog", colour, ["-arithmetic", "-progressive", "-restart", "2"])]:
            path = os.path.join(tmp, name + ".jpg")
            subprocess.run(["cjpeg", "-quality", "80"] + args + ["-outfile", path, src], check=True)
            with open(path, "rb") as f:
                files[name] = f.read()
        seeds = dict(files)
        base = files["c420_rst"]
        for k, cut in enumerate((0.5, 0.8, 0.95)):
            seeds["c420_cut%d" % k] = base[:int(len(base) * cut)]
            seeds["arith_prog_cut%d" % k] = files["arith_prog"][:int(len(files["arith_prog"]) * cut)]
        sof = sof_at(base)
        huge = bytearray(base)
        huge[sof + 5:sof + 9] = b"\xFF\xFF\xFF\xFF"
        seeds["huge_65535"] = bytes(huge[:400])
        seeds["huge_65535_whole"] = bytes(huge)
        seeds["sampling_0"] = with_sampling(files["c444"], [0x00, 0x11, 0x11])
        seeds["sampling_5"] = with_sampling(files["c444"], [0x55, 0x11, 0x11])
        seeds["sampling_mix"] = with_sampling(files["c420_opt"], [0x22, 0x12, 0x21])
        # Four components, the second and third at half resolution: the frame
        # header says 4 and names a fourth component with 1x1 sampling.
        four = bytearray(files["c420_opt"])
        sof = sof_at(four)
        length = struct.unpack(">H", four[sof + 2:sof + 4])[0]
        four[sof + 9] = 4
        four[sof + 2:sof + 4] = struct.pack(">H", length + 3)
        four[sof + 2 + length:sof + 2 + length] = b"\x04\x11\x00"
        seeds["four_2x2"] = bytes(four)
        for depth in (1, 2):
            seeds["c444_bitmap%d" % depth] = files["c444"] + bytes([depth])
        # Regions: inside, and reaching past the left edge.
        seeds["c420_region"] = files["c420_opt"] + bytes([0, 3])
        seeds["c420_region_outside"] = files["c420_opt"] + bytes([1, 3])
        # The same regions of a picture stored turned (Exif orientation 6):
        # they are asked as it is viewed.
        exif = b"Exif\0\0II*\0" + struct.pack("<IH", 8, 1) + struct.pack("<HHII", 0x0112, 3, 1, 6) + b"\0" * 4
        turned = files["c420_opt"][:2] + b"\xFF\xE1" + struct.pack(">H", len(exif) + 2) + exif + files["c420_opt"][2:]
        seeds["c420_o6_region"] = turned + bytes([0, 3])
        seeds["c420_o6_region_outside"] = turned + bytes([1, 3])
        seeds.update(scan_seeds(tmp, grey, colour))
        seeds.update(script_seeds(tmp))
        for name, data in seeds.items():
            with open(os.path.join(out, name + ".jpg"), "wb") as f:
                f.write(data)
    finally:
        shutil.rmtree(tmp)


if __name__ == "__main__":
    main()
