"""Lays out and rasterises a page, keeping the truth of every mark it makes.

Glyphs stay upright; skew turns the pen positions about the page centre, so
every glyph box is still an axis-aligned box of that glyph's own ink.
Coordinates are pixels, boxes [x0, y0, x1, y1] with x1, y1 exclusive.
"""
import math

import numpy as np
from PIL import Image, ImageDraw, ImageFont

from . import sources

INK = 128  # coverage at or above which a pixel is ink in the bilevel page


class FeatureFont:
    """A face drawn with OpenType features (a font path "FILE#onum" asks for
    old-style figures): lengths, boxes and masks all take the features."""

    def __init__(self, path, px, features):
        self.font = ImageFont.truetype(path, px, layout_engine=ImageFont.Layout.RAQM)
        self.features = features

    def getlength(self, text):
        return self.font.getlength(text, features=self.features)

    def getbbox(self, text, anchor=None):
        return self.font.getbbox(text, anchor=anchor, features=self.features)

    def getmask2(self, text, mode="L", anchor=None):
        return self.font.getmask2(text, mode=mode, anchor=anchor, features=self.features)


class GlyphCache:
    def __init__(self):
        self.fonts = {}
        self.masks = {}

    def font(self, path, px):
        key = (path, px)
        if key not in self.fonts:
            file, _, features = path.partition("#")
            if features:
                self.fonts[key] = FeatureFont(file, px, features.split(","))
            else:
                self.fonts[key] = ImageFont.truetype(path, px, layout_engine=ImageFont.Layout.BASIC)
        return self.fonts[key]

    def mask(self, path, px, ch):
        """(coverage array, dx, dy) of a glyph relative to its pen on the baseline."""
        key = (path, px, ch)
        if key not in self.masks:
            m, (dx, dy) = self.font(path, px).getmask2(ch, mode="L", anchor="ls")
            arr = np.array(m, dtype=np.uint8).reshape(m.size[1], m.size[0])
            self.masks[key] = (arr, dx, dy)
        return self.masks[key]


CACHE = GlyphCache()


def union(boxes):
    boxes = [b for b in boxes if b]
    if not boxes:
        return None
    return [min(b[0] for b in boxes), min(b[1] for b in boxes),
            max(b[2] for b in boxes), max(b[3] for b in boxes)]


class Page:
    def __init__(self, width, height, dpi, skew_deg=0.0):
        self.w, self.h, self.dpi = width, height, dpi
        self.cov = np.zeros((height, width), dtype=np.uint8)
        self.skew = skew_deg
        a = math.radians(skew_deg)
        self.cos, self.sin = math.cos(a), math.sin(a)
        self.cx, self.cy = width / 2.0, height / 2.0
        self.columns, self.paragraphs, self.lines, self.words, self.glyphs = [], [], [], [], []
        self.rules, self.pictures, self.tables, self.specks = [], [], [], []
        self.junk = []
        self.rgb = None  # ink colours, made only when something is drawn in colour

    # Pen positions are laid out straight, then turned about the centre.
    def turn(self, x, y):
        dx, dy = x - self.cx, y - self.cy
        return (self.cx + dx * self.cos - dy * self.sin, self.cy + dx * self.sin + dy * self.cos)

    def pt_px(self, pt):
        return max(4, int(round(pt * self.dpi / 72.0)))

    def paste_glyph(self, path, px, ch, x, y, color=None):
        """Draws a glyph with its pen at straight (x, y); returns its ink box or None."""
        arr, dx, dy = CACHE.mask(path, px, ch)
        if arr.size == 0:
            return None, False
        tx, ty = self.turn(x, y)
        x0, y0 = int(round(tx)) + dx, int(round(ty)) + dy
        h, w = arr.shape
        sx0, sy0 = max(0, -x0), max(0, -y0)
        sx1, sy1 = min(w, self.w - x0), min(h, self.h - y0)
        if sx0 >= sx1 or sy0 >= sy1:
            return None, False
        part = arr[sy0:sy1, sx0:sx1]
        region = self.cov[y0 + sy0:y0 + sy1, x0 + sx0:x0 + sx1]
        if color is not None or self.rgb is not None:
            self._colour(part, region, (y0 + sy0, y0 + sy1, x0 + sx0, x0 + sx1), color)
        np.maximum(region, part, out=region)
        # The box is the glyph's own ink; a glyph too faint to leave any
        # falls back to everything it touched and is marked faint.
        faint = False
        ys, xs = np.nonzero(part >= INK)
        if ys.size == 0:
            ys, xs = np.nonzero(part)
            faint = True
            if ys.size == 0:
                return None, False
        bx, by = x0 + sx0, y0 + sy0
        return [int(bx + xs.min()), int(by + ys.min()), int(bx + xs.max() + 1), int(by + ys.max() + 1)], faint

    def _colour(self, part, region, where, color):
        """Ink of a mark takes its colour (black by default) where it is the darker mark."""
        if self.rgb is None:
            self.rgb = np.zeros((self.h, self.w, 3), dtype=np.uint8)
        y0, y1, x0, x1 = where
        mine = part > region
        self.rgb[y0:y1, x0:x1][mine] = color if color is not None else (0, 0, 0)

    def image(self):
        """The page as grey (H x W) or, when anything was drawn in colour, RGB (H x W x 3) pixels."""
        grey = (255 - self.cov).astype(np.uint8)
        if self.rgb is None:
            return grey
        cov = self.cov.astype(np.float64)[..., None] / 255.0
        return np.round(255.0 - cov * (255.0 - self.rgb)).astype(np.uint8)

    def fill_polygon(self, straight_pts, color=None):
        """Fills a polygon given in straight coordinates; returns its ink box."""
        pts = [self.turn(x, y) for x, y in straight_pts]
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        x0, y0 = max(0, int(math.floor(min(xs))) - 1), max(0, int(math.floor(min(ys))) - 1)
        x1, y1 = min(self.w, int(math.ceil(max(xs))) + 2), min(self.h, int(math.ceil(max(ys))) + 2)
        if x0 >= x1 or y0 >= y1:
            return None
        img = Image.new("L", (x1 - x0, y1 - y0), 0)
        ImageDraw.Draw(img).polygon([(x - x0, y - y0) for x, y in pts], fill=255)
        arr = np.array(img, dtype=np.uint8)
        region = self.cov[y0:y1, x0:x1]
        if color is not None or self.rgb is not None:
            self._colour(arr, region, (y0, y1, x0, x1), color)
        np.maximum(region, arr, out=region)
        yy, xx = np.nonzero(arr >= INK)
        if yy.size == 0:
            return None
        return [int(x0 + xx.min()), int(y0 + yy.min()), int(x0 + xx.max() + 1), int(y0 + yy.max() + 1)]

    def rect(self, x0, y0, x1, y1, color=None):
        return self.fill_polygon([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], color)

    # Text -----------------------------------------------------------------
    def _glyph(self, ch, box, faint, line_id):
        """Records a drawn glyph of the word being drawn; its id."""
        self.glyphs.append({"id": len(self.glyphs), "char": ch, "box": box, "faint": faint,
                            "word": len(self.words), "line": line_id})
        return len(self.glyphs) - 1

    def _underline(self, start, end, baseline, px, color=None):
        """Draws and records the underline of the word being drawn."""
        off, th = max(1.0, px * 0.1), max(1.0, px * 0.06)
        ub = self.rect(start, baseline + off, end, baseline + off + th, color)
        if ub:
            self.rules.append({"id": len(self.rules), "kind": "underline", "box": ub,
                               "word": len(self.words)})

    def _horizontal_line(self, line_id, word_ids, x, end, baseline, xfont, para, column, font_name, size_pt, px):
        """Records a drawn horizontal line of words from straight x to end; its id."""
        l, r = self.turn(x, baseline), self.turn(end, baseline)
        xbox = xfont.getbbox("x", anchor="ls")
        self.lines.append({
            "id": line_id, "paragraph": para, "column": column, "vertical": False,
            "box": union([self.words[i]["box"] for i in word_ids]),
            "baseline": [[round(l[0], 2), round(l[1], 2)], [round(r[0], 2), round(r[1], 2)]],
            "x_height": int(-xbox[1]), "font": font_name, "size_pt": size_pt, "px": px,
            "words": word_ids, "text": " ".join(self.words[i]["text"] for i in word_ids)})
        return line_id

    def line_of_words(self, words, path, px, x, baseline, tracking, para, column,
                      underline=frozenset(), font_name="", size_pt=0.0, gap=None):
        """Draws one horizontal line of words starting at straight (x, baseline)."""
        font = CACHE.font(path, px)
        space = font.getlength(" ") if gap is None else gap
        line_id = len(self.lines)
        word_ids, pen = [], x
        for wi, text in enumerate(words):
            if isinstance(text, tuple):  # (text, x) placed at a given pen
                text, pen = text
            boxes, gids, start = [], [], pen
            for i, ch in enumerate(text):
                cx = start + font.getlength(text[:i]) + tracking * i
                box, faint = self.paste_glyph(path, px, ch, cx, baseline)
                if box is None:
                    continue
                gids.append(self._glyph(ch, box, faint, line_id))
                boxes.append(box)
            end = start + font.getlength(text) + tracking * max(0, len(text) - 1)
            wbox = union(boxes)
            if wbox is None:
                pen = end + space
                continue
            if wi in underline:
                self._underline(start, end, baseline, px)
            word_ids.append(len(self.words))
            self.words.append({"id": len(self.words), "text": text, "box": wbox, "line": line_id,
                               "glyphs": gids, "underlined": wi in underline})
            pen = end + space
        if not word_ids:
            return None
        return self._horizontal_line(line_id, word_ids, x, pen - space, baseline, font, para, column,
                                     font_name, size_pt, px)

    def styled_line(self, words, x, baseline, para, column, family, size_pt, px, space):
        """One line of words each with its own face, underline and colour.

        words: [{"text", "path", "bold", "italic", "underlined", "color"}]; the
        pen advances by each word's own face and by `space` between words.
        """
        line_id = len(self.lines)
        word_ids, pen = [], x
        for w in words:
            font = CACHE.font(w["path"], px)
            text, start = w["text"], pen
            boxes, gids = [], []
            for i, ch in enumerate(text):
                box, faint = self.paste_glyph(w["path"], px, ch, start + font.getlength(text[:i]), baseline,
                                              w.get("color"))
                if box is None:
                    continue
                gids.append(self._glyph(ch, box, faint, line_id))
                boxes.append(box)
            end = start + font.getlength(text)
            pen = end + space
            wbox = union(boxes)
            if wbox is None:
                continue
            if w.get("underlined"):
                self._underline(start, end, baseline, px, w.get("color"))
            word_ids.append(len(self.words))
            self.words.append({"id": len(self.words), "text": text, "box": wbox, "line": line_id,
                               "glyphs": gids, "underlined": bool(w.get("underlined")),
                               "size_pt": size_pt, "bold": bool(w.get("bold")), "italic": bool(w.get("italic")),
                               "color": "%02x%02x%02x" % tuple(w.get("color") or (0, 0, 0)),
                               "face": w["path"].rsplit("/", 1)[-1]})
        if not word_ids:
            return None
        return self._horizontal_line(line_id, word_ids, x, pen - space, baseline, CACHE.font(words[0]["path"], px),
                                     para, column, family, size_pt, px)

    def vertical_line(self, chars, path, px, xc, top, step, para, column, font_name, size_pt):
        """A top-to-bottom column of CJK characters centred on straight x = xc."""
        font = CACHE.font(path, px)
        line_id = len(self.lines)
        boxes, gids = [], []
        for i, ch in enumerate(chars):
            adv = font.getlength(ch)
            box, faint = self.paste_glyph(path, px, ch, xc - adv / 2.0, top + i * step + px * 0.88)
            if box is None:
                continue
            gids.append(self._glyph(ch, box, faint, line_id))
            boxes.append(box)
        if not boxes:
            return None
        wbox = union(boxes)
        self.words.append({"id": len(self.words), "text": chars, "box": wbox, "line": line_id,
                           "glyphs": gids, "underlined": False})
        t, b = self.turn(xc, top), self.turn(xc, top + len(chars) * step)
        self.lines.append({
            "id": line_id, "paragraph": para, "column": column, "vertical": True, "box": wbox,
            "baseline": [[round(t[0], 2), round(t[1], 2)], [round(b[0], 2), round(b[1], 2)]],
            "x_height": 0, "font": font_name, "size_pt": size_pt, "px": px,
            "words": [len(self.words) - 1], "text": chars})
        return line_id

    # Graphics -------------------------------------------------------------
    def halftone(self, x0, y0, x1, y1, rng):
        """A picture: a smooth random field through a clustered-dot screen."""
        w, h = int(x1 - x0), int(y1 - y0)
        if w < 8 or h < 8:
            return
        yy, xx = np.mgrid[0:h, 0:w].astype(np.float64)
        field = np.zeros((h, w))
        for _ in range(4):
            fx, fy, ph = rng.uniform(0.5, 4) / w, rng.uniform(0.5, 4) / h, rng.uniform(0, 6.3)
            field += np.sin(2 * math.pi * (fx * xx + fy * yy) + ph)
        field = (field - field.min()) / max(1e-9, np.ptp(field))
        cell = max(3, int(self.dpi / 60))
        cx = (xx % cell) / cell - 0.5
        cy = (yy % cell) / cell - 0.5
        screen = np.sqrt(cx * cx + cy * cy) / 0.7071
        dots = (screen < field * 0.95).astype(np.uint8) * 255
        img = Image.fromarray(dots, "L")
        if self.skew:
            img = img.rotate(-self.skew, expand=True, resample=Image.NEAREST)
        arr = np.array(img, dtype=np.uint8)
        c = self.turn((x0 + x1) / 2.0, (y0 + y1) / 2.0)
        px0, py0 = int(round(c[0] - arr.shape[1] / 2.0)), int(round(c[1] - arr.shape[0] / 2.0))
        sx0, sy0 = max(0, -px0), max(0, -py0)
        sx1, sy1 = min(arr.shape[1], self.w - px0), min(arr.shape[0], self.h - py0)
        if sx0 >= sx1 or sy0 >= sy1:
            return
        part = arr[sy0:sy1, sx0:sx1]
        region = self.cov[py0 + sy0:py0 + sy1, px0 + sx0:px0 + sx1]
        np.maximum(region, part, out=region)
        ys, xs = np.nonzero(part >= INK)
        if ys.size:
            self.pictures.append({"id": len(self.pictures), "kind": "halftone",
                                  "box": [int(px0 + sx0 + xs.min()), int(py0 + sy0 + ys.min()),
                                          int(px0 + sx0 + xs.max() + 1), int(py0 + sy0 + ys.max() + 1)]})

    def speck(self, x, y, r):
        box = self.fill_polygon([(x - r, y - r), (x + r, y - r), (x + r, y + r), (x - r, y + r)])
        if box:
            self.specks.append({"id": len(self.specks), "box": box})

    def junk_band(self, x0, x1, yc, px, rng):
        """A row of dirt, not text: small dots scattered over a band about an
        x-height high and, in some bands, a few thin streaks two to three
        x-heights tall (scanner edge noise, binding shadow)."""
        pieces = []
        for _ in range(int(rng.integers(25, 46))):
            s = rng.uniform(0.10, 0.20) * px
            x, y = rng.uniform(x0, x1 - s), yc + rng.uniform(-0.3, 0.3) * px - s / 2
            b = self.fill_polygon([(x, y), (x + s, y + s * 0.2), (x + s * 0.8, y + s), (x + s * 0.1, y + s * 0.9)])
            if b:
                pieces.append(b)
        if rng.random() < 0.5:
            t = max(1.0, self.dpi / 150.0)
            for _ in range(int(rng.integers(2, 5))):
                hgt = rng.uniform(1.0, 1.4) * px
                x = rng.uniform(x0, x1 - t)
                b = self.rect(x, yc - hgt / 2, x + t, yc + hgt / 2)
                if b:
                    pieces.append(b)
        if pieces:
            self.junk.append({"id": len(self.junk), "box": union(pieces), "pieces": pieces})

    def truth(self):
        out = {
            "width": self.w, "height": self.h, "dpi": self.dpi, "skew_deg": self.skew,
            "columns": self.columns, "paragraphs": self.paragraphs, "lines": self.lines,
            "words": self.words, "glyphs": self.glyphs, "rules": self.rules,
            "pictures": self.pictures, "tables": self.tables, "specks": self.specks,
        }
        if self.junk:
            out["junk"] = self.junk
        return out
