#!/usr/bin/python3
"""Writes the colour seeds: small cjpeg files carrying Ghostscript's
Adobe-RGB-like profile in one APP2 segment, in three chunks, stored right
after the signature, with a chunk missing, and under 40 junk chunks; CMYK
JPEGs of ImageMagick (Adobe inverted samples) with and without Ghostscript's
CMYK profile. Run from anywhere; needs cjpeg and ImageMagick."""
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "seeds")
gs = "/usr/share/color/icc/ghostscript/"


def ppm(path, w, h):
    data = bytes((20 + x * 9, 230 - y * 7, (60 + (x + y) * 5) % 256)[c] for y in range(h) for x in range(w)
                 for c in range(3))
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h) + data)


def chunks(profile, size):
    count = (len(profile) + size - 1) // size
    return [b"ICC_PROFILE\0" + bytes([i + 1, count]) + profile[i * size:(i + 1) * size] for i in range(count)]


def with_app2(jpeg, payloads):
    body = b"".join(b"\xff\xe2" + (len(p) + 2).to_bytes(2, "big") + p for p in payloads)
    return jpeg[:2] + body + jpeg[2:]


def main():
    os.makedirs(out, exist_ok=True)
    with open(gs + "a98.icc", "rb") as f:
        profile = f.read()
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "src.ppm")
        ppm(src, 24, 16)
        jpg = os.path.join(tmp, "plain.jpg")
        subprocess.run(["cjpeg", "-quality", "80", "-outfile", jpg, src], check=True)
        with open(jpg, "rb") as f:
            plain = f.read()
        parts = chunks(profile, 200)
        seeds = {
            "colour_icc_one.jpg": with_app2(plain, chunks(profile, len(profile))),
            "colour_icc_chunked.jpg": with_app2(plain, parts),
            "colour_icc_bare.jpg": with_app2(plain, [b"ICC_PROFILE" + profile]),
            "colour_icc_missing.jpg": with_app2(plain, [parts[0], parts[2]]),
            "colour_icc_junk40.jpg": with_app2(plain, [b"ICC_PROFILE\0\x01\xff" + bytes([0x7A]) * 400] * 40),
        }
        for name, data in seeds.items():
            with open(os.path.join(out, name), "wb") as f:
                f.write(data)
        cmyk = os.path.join(out, "colour_cmyk_adobe.jpg")
        subprocess.run(["convert", src, "-colorspace", "CMYK", "-quality", "80", cmyk], check=True)
        subprocess.run(["convert", src, "-profile", gs + "srgb.icc", "-profile", gs + "default_cmyk.icc",
                        "-quality", "80", os.path.join(out, "colour_cmyk_profile.jpg")], check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
