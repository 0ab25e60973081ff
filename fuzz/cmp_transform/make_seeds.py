#!/usr/bin/python3
"""Writes the seeds of fuzz/cmp_transform: cjpeg and jpegtran files (4:2:0,
4:2:2 with restarts, progressive, grey, optimised, sizes that are MCU
multiples and not), ImageMagick CMYK files of 32 x 32 (their last byte
also asks for four planes) each followed by one byte of transform bits, a file cut
inside its scan, a progressive file whose scan script refines, and a
CMP head."""
import os
import shutil
import subprocess
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "seeds")


def ppm(path, w, h, channels):
    data = bytes((x * 5 + y * 11 + c * 80) % 256 for y in range(h) for x in range(w) for c in range(channels))
    with open(path, "wb") as f:
        f.write(b"%s\n%d %d\n255\n" % (b"P5" if channels == 1 else b"P6", w, h) + data)


def main():
    if os.path.isdir(out):
        shutil.rmtree(out)
    os.makedirs(out)
    tmp = tempfile.mkdtemp()
    try:
        kinds = {
            "c420": (3, ["-quality", "80", "-sample", "2x2"]),
            "c422_rst": (3, ["-quality", "85", "-sample", "2x1", "-restart", "1"]),
            "prog": (3, ["-quality", "70", "-progressive"]),
            "grey": (1, ["-quality", "90", "-grayscale"]),
            "opt": (3, ["-quality", "95", "-optimize", "-sample", "1x1"]),
        }
        seeds = {}
        for size in ((32, 32), (37, 21)):
            for name, (channels, args) in kinds.items():
                src = os.path.join(tmp, "s%d.%s" % (channels, "pgm" if channels == 1 else "ppm"))
                ppm(src, size[0], size[1], channels)
                dst = os.path.join(tmp, name + ".jpg")
                subprocess.run(["cjpeg"] + args + ["-outfile", dst, src], check=True)
                seeds["%s_%dx%d" % (name, size[0], size[1])] = open(dst, "rb").read()
        # ImageMagick's CMYK (YCCK) files, baseline and progressive, 32 x 32.
        for name, extra in (("cmyk", []), ("cmyk_prog", ["-interlace", "JPEG"])):
            dst = os.path.join(tmp, name + ".jpg")
            if subprocess.run(["convert", os.path.join(tmp, "s3.ppm"), "-resize", "32x32!", "-colorspace", "CMYK"] + extra
                              + [dst]).returncode == 0:
                seeds[name] = open(dst, "rb").read()
        refine = os.path.join(tmp, "refine.jpg")
        script = os.path.join(tmp, "scans.txt")
        with open(script, "w") as f:
            f.write("0,1,2: 0-0, 0, 1;\n0: 1-5, 0, 2;\n0: 6-63, 0, 2;\n0: 1-63, 2, 1;\n0: 1-63, 1, 0;\n1: 1-63, 0, 0;\n2: 1-63, 0, 0;\n0,1,2: 0-0, 1, 0;\n")
        subprocess.run(["jpegtran", "-scans", script, "-outfile", refine, os.path.join(tmp, "c420.jpg")], check=True)
        seeds["refine"] = open(refine, "rb").read()
        ops = [0x04, 0x08, 0x0C, 0x01, 0x02, 0x06, 0x05, 0x00]
        i = 0
        for name, data in sorted(seeds.items()):
            for op in (ops[i % len(ops)], ops[(i + 3) % len(ops)]):
                with open(os.path.join(out, "%s_%02x.bin" % (name, op)), "wb") as f:
                    f.write(data + bytes([op | (0x80 if name.startswith("cmyk") else 0)]))
            i += 1
        cut = seeds["c420_32x32"]
        with open(os.path.join(out, "cut_04.bin"), "wb") as f:
            f.write(cut[: len(cut) * 2 // 3] + bytes([0x04]))
        with open(os.path.join(out, "cmp_head_04.bin"), "wb") as f:
            f.write(b"VO" + bytes(40) + bytes([0x04]))
    finally:
        shutil.rmtree(tmp)


if __name__ == "__main__":
    main()
