#!/usr/bin/python3
"""Writes the JPEG-in-TIFF seeds: libtiff's own pages (PIL through libtiff,
tables in JPEGTables, RGB and grey in one strip; tiffcp, YCbCr 4:2:0 in
strips of one MCU row) and a BigTIFF copy of the strip file."""
import os
import subprocess
import tempfile

from PIL import Image

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "seeds")

with tempfile.TemporaryDirectory() as tmp:
    im = Image.new("RGB", (40, 36))
    px = im.load()
    for y in range(36):
        for x in range(40):
            px[x, y] = (x * 6, y * 7, (x * y) % 256)
    im.save(os.path.join(out, "tiff_pil_rgb.tif"), compression="jpeg", quality=60)
    im.convert("L").save(os.path.join(out, "tiff_pil_grey.tif"), compression="jpeg", quality=60)
    plain = os.path.join(tmp, "plain.tif")
    im.save(plain)
    strips = os.path.join(out, "tiff_strips.tif")
    subprocess.run(["tiffcp", "-c", "jpeg:60", "-r", "16", plain, strips], check=True)
    subprocess.run(["tiffcp", "-8", strips, os.path.join(out, "tiff_strips_big.tif")], check=True)
