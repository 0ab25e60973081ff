#!/usr/bin/python3
"""Writes the seeds of fuzz/clr_profile: profiles Pillow's ImageCms builds
(sRGB, CIELab, XYZ), one cut short, one with its declared size past its
bytes and one whose tag table claims more tags than it holds."""
import os
import struct

from PIL import ImageCms

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "seeds")


def main():
    os.makedirs(out, exist_ok=True)
    made = {}
    for name in ("sRGB", "LAB", "XYZ"):
        made[name] = ImageCms.ImageCmsProfile(ImageCms.createProfile(name)).tobytes()
        open(os.path.join(out, name.lower() + ".icc"), "wb").write(made[name])
    srgb = made["sRGB"]
    open(os.path.join(out, "srgb_cut.icc"), "wb").write(srgb[: len(srgb) // 2])
    open(os.path.join(out, "srgb_size_past.icc"), "wb").write(struct.pack(">I", len(srgb) + 4096) + srgb[4:])
    open(os.path.join(out, "srgb_tags_many.icc"), "wb").write(srgb[:128] + struct.pack(">I", 0xFFFFFF) + srgb[132:])


if __name__ == "__main__":
    main()
