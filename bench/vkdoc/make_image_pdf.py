#!/usr/bin/env python3
"""An image-heavy PDF of N letter pages (reportlab, PIL, numpy): a photo-like
JPEG of its own on every page (1275 x 1650 pixels, 150 dpi over the text
area), one logo picture shared by all pages, and a line of text.

usage: make_image_pdf.py PAGES OUT.pdf"""
import io
import sys

import numpy as np
from PIL import Image
from reportlab.lib.pagesizes import letter
from reportlab.lib.utils import ImageReader
from reportlab.pdfgen import canvas


def jpeg(a, quality):
    b = io.BytesIO()
    Image.fromarray(a).save(b, "JPEG", quality=quality)
    b.seek(0)
    return ImageReader(b)


def main():
    pages, out = int(sys.argv[1]), sys.argv[2]
    rng = np.random.default_rng(1)
    c = canvas.Canvas(out, pagesize=letter)
    logo = jpeg((rng.random((600, 600, 3)) * 255).astype("uint8"), 90)
    ramp = np.linspace(0, 200, 1275, dtype="uint8")[None, :, None]
    for p in range(pages):
        photo = (rng.random((1650, 1275, 3)) * 40).astype("uint8") + ramp
        c.drawImage(jpeg(photo, 85), 36, 36, 540, 700)
        c.drawImage(logo, 500, 740, 40, 40)
        c.drawString(72, 760, "Page %d" % (p + 1))
        c.showPage()
    c.save()


if __name__ == "__main__":
    main()
