#!/usr/bin/python3
"""Writes the seeds: small cjpeg files (grey, 4:4:4, 4:2:2, 4:2:0 with
restarts and optimised) and the restart file cut inside its scan, and hostile
frames: 65535 x 65535 over a few hundred bytes, sampling factors 0 and 5, a
1x2 / 2x1 mix, four components with 2x2 chroma; last bytes ask the harness
for a bitmap of the wrong depth or size, or for a region inside or reaching
outside the frame. fuzz/jpeg_headers replays the header seeds."""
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


def main():
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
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
                                ("c420_opt", colour, ["-sample", "2x2", "-optimize"])]:
            path = os.path.join(tmp, name + ".jpg")
            subprocess.run(["cjpeg", "-quality", "80"] + args + ["-outfile", path, src], check=True)
            with open(path, "rb") as f:
                files[name] = f.read()
        seeds = dict(files)
        base = files["c420_rst"]
        for k, cut in enumerate((0.5, 0.8, 0.95)):
            seeds["c420_cut%d" % k] = base[:int(len(base) * cut)]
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
        for name, data in seeds.items():
            with open(os.path.join(out, name + ".jpg"), "wb") as f:
                f.write(data)
    finally:
        shutil.rmtree(tmp)


if __name__ == "__main__":
    main()
