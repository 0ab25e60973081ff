"""Seeded degradations of a rendered page and the image files written."""
import io
import math

import numpy as np
from PIL import Image, ImageFilter

# Each step: {"op": "blur", "sigma": px} | {"op": "noise", "sigma": grey levels}
# | {"op": "jpeg", "quality": q} | {"op": "half"}; tracking is a layout option.


def apply(grey, steps, seed):
    """grey: uint8 array, 255 paper. Returns (array, scale of the coordinates)."""
    if grey.ndim == 3 and steps:
        raise ValueError("degradations are for grey pages only")
    rng = np.random.default_rng([int(seed), 7])
    img = grey
    scale = 1.0
    for s in steps or []:
        op = s["op"]
        if op == "blur":
            img = np.array(Image.fromarray(img, "L").filter(ImageFilter.GaussianBlur(float(s.get("sigma", 1.0)))))
        elif op == "noise":
            n = rng.normal(0.0, float(s.get("sigma", 16.0)), img.shape)
            img = np.clip(img.astype(np.float64) + n, 0, 255).astype(np.uint8)
        elif op == "jpeg":
            buf = io.BytesIO()
            Image.fromarray(img, "L").save(buf, "JPEG", quality=int(s.get("quality", 50)))
            img = np.array(Image.open(io.BytesIO(buf.getvalue())).convert("L"))
        elif op == "half":
            h, w = img.shape
            img = np.array(Image.fromarray(img, "L").resize((max(1, w // 2), max(1, h // 2)), Image.BOX))
            scale *= 0.5
        else:
            raise ValueError("unknown degradation %r" % op)
    return img, scale


def _scale_box(b, f):
    return [int(math.floor(b[0] * f)), int(math.floor(b[1] * f)), int(math.ceil(b[2] * f)), int(math.ceil(b[3] * f))]


def scale_truth(truth, f):
    """Coordinates of a truth scaled by f (boxes widened to whole pixels)."""
    if f == 1.0:
        return truth
    for key in ("columns", "paragraphs", "lines", "words", "glyphs", "rules", "pictures", "tables", "specks"):
        for item in truth[key]:
            if item.get("box"):
                item["box"] = _scale_box(item["box"], f)
    for band in truth.get("junk", []):
        band["box"] = _scale_box(band["box"], f)
        band["pieces"] = [_scale_box(b, f) for b in band["pieces"]]
    for line in truth["lines"]:
        line["baseline"] = [[round(x * f, 2), round(y * f, 2)] for x, y in line["baseline"]]
        line["x_height"] = round(line["x_height"] * f, 2)
        line["px"] = round(line["px"] * f, 2)
    truth["width"] = int(truth["width"] * f)
    truth["height"] = int(truth["height"] * f)
    truth["dpi"] = truth["dpi"] * f
    return truth


def write_image(grey, path, bilevel):
    """PNG or TIFF by extension; bilevel pages are thresholded at half grey."""
    if bilevel:
        img = Image.fromarray(((grey >= 128) * 255).astype(np.uint8), "L").convert("1")
    else:
        img = Image.fromarray(grey, "RGB" if grey.ndim == 3 else "L")
    if path.lower().endswith((".tif", ".tiff")):
        img.save(path, "TIFF", compression="group4" if bilevel else "tiff_lzw")
    else:
        img.save(path, "PNG", optimize=False)
