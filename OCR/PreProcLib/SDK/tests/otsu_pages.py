#!/usr/bin/env python3
"""Renders grey and colour pages with PIL and writes numpy's Otsu split of
every channel beside them: <name>.raw (w h c line, then pixels) and
<name>.txt (per channel: threshold and count of values at or below it)."""
import os
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont


def otsu(channel):
    h = np.bincount(channel.ravel(), minlength=256).astype(np.float64)
    v = np.arange(256, dtype=np.float64)
    a = np.cumsum(h)[:255]
    s = np.cumsum(h * v)[:255]
    n = h.sum()
    total = (h * v).sum()
    valid = (a > 0) & (a < n)
    if not valid.any():
        return -1, 0, int(n)
    with np.errstate(divide="ignore", invalid="ignore"):
        score = a * (n - a) * ((total - s) / (n - a) - s / a) ** 2
    score[~valid] = -np.inf
    t = int(np.argmax(score))
    return t, int(a[t]), int(n)


def text_page(width, height, ink, paper, seed, lines=18):
    img = Image.new("L", (width, height), paper)
    draw = ImageDraw.Draw(img)
    font = ImageFont.load_default()
    rng = np.random.default_rng(seed)
    for i in range(lines):
        words = " ".join("".join(chr(97 + int(c)) for c in rng.integers(0, 26, rng.integers(2, 9))) for _ in range(9))
        draw.text((12, 8 + i * 15), words, fill=ink, font=font)
    img = img.filter(ImageFilter.GaussianBlur(0.8))
    arr = np.asarray(img).astype(np.int16) + rng.normal(0, 6, (height, width)).astype(np.int16)
    return np.clip(arr, 0, 255).astype(np.uint8)


def write(out, name, arr):
    if arr.ndim == 2:
        arr = arr[:, :, None]
    h, w, c = arr.shape
    with open(os.path.join(out, name + ".raw"), "wb") as f:
        f.write(b"%d %d %d\n" % (w, h, c))
        f.write(np.ascontiguousarray(arr).tobytes())
    with open(os.path.join(out, name + ".txt"), "w") as f:
        for k in range(c):
            t, lower, n = otsu(arr[:, :, k])
            f.write("%d %d %d\n" % (t, lower, n))


def main(out):
    write(out, "grey", text_page(420, 300, 20, 235, 1))
    write(out, "inverted", text_page(420, 300, 230, 30, 2))
    rng = np.random.default_rng(3)
    half = np.zeros((200, 300, 3), np.uint8)
    half[:, :150, 0], half[:, 150:, 0] = 40, 200
    half[:100, :, 1], half[100:, :, 1] = 70, 180
    half[:, :170, 2], half[:, 170:, 2] = 20, 220
    noisy = half.astype(np.int16) + rng.normal(0, 9, half.shape).astype(np.int16)
    write(out, "colour", np.clip(noisy, 0, 255).astype(np.uint8))
    write(out, "uniform", np.full((50, 60), 128, np.uint8))


if __name__ == "__main__":
    main(sys.argv[1])
