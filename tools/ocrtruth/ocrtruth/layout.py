"""Composes whole pages from a page description and a seed."""
import numpy as np

from . import sources
from .render import Page, union

DEFAULTS = {
    "kind": "prose",          # prose | mixed | digits | cjk | styled (font: a family of sources.FAMILIES)
    "font": "liberation-serif",
    "size_pt": 11.0,
    "dpi": 300,
    "columns": 1,
    "gutter_in": 0.3,         # space between columns
    "skew_deg": 0.0,
    "tracking_em": 0.0,       # negative: glyphs close up and touch
    "page_in": [8.5, 11.0],
    "margin_in": 0.5,
    "underline": 0.0,         # share of words underlined
    "specks": 0,
    "justify": False,         # lines but a paragraph's last stretched to the column width
    "title": False,           # a heading across all columns above them
    "figure": False,          # a halftone figure at the top of the last column
}


def _text_lines(page, words, path, px, x0, x1, y, y_end, tracking, para, col, rng, design):
    """Fills lines of a paragraph from y; returns the next y (or None when out of room)."""
    from .render import CACHE
    font = CACHE.font(path, px)
    space = font.getlength(" ")
    lead = px * 1.25
    ascent = px * 0.8
    i, first = 0, None
    while i < len(words):
        baseline = y + ascent
        if baseline + px * 0.3 > y_end:
            return None, first
        line, width = [], 0.0
        while i < len(words):
            w = words[i]
            ww = font.getlength(w) + tracking * max(0, len(w) - 1)
            if line and width + space + ww > x1 - x0:
                break
            width += (space if line else 0) + ww
            line.append(w)
            i += 1
        if not line:  # a word wider than the column: cut it
            w = words[i]
            k = max(1, int(len(w) * (x1 - x0) / max(1.0, font.getlength(w))) - 1)
            words[i:i + 1] = [w[:k], w[k:]]
            continue
        under = {j for j in range(len(line)) if rng.random() < design["underline"]}
        gap = None
        if design.get("justify") and i < len(words) and len(line) > 1:
            # Stretched as far as a typesetter would before hyphenating; a
            # line that would need more stays ragged.
            stretched = space + (x1 - x0 - width) / (len(line) - 1)
            gap = stretched if stretched <= 3 * space else None
        lid = page.line_of_words(line, path, px, x0, baseline, tracking, para, col, under,
                                 design["font"], design["size_pt"], gap)
        if first is None:
            first = lid
        y += lead
    return y, first


def _paragraph(page, words, path, px, x0, x1, y, y_end, tracking, col, rng, design):
    pid = len(page.paragraphs)
    n0 = len(page.lines)
    ny, _ = _text_lines(page, words, path, px, x0, x1, y, y_end, tracking, pid, col, rng, design)
    lines = page.lines[n0:]
    if lines:
        page.paragraphs.append({"id": pid, "column": col, "box": union([l["box"] for l in lines]),
                                "lines": [l["id"] for l in lines]})
    return ny


def _title(page, path, px, x0, x1, y, rng, design):
    """A heading line of a few words, half as large again as the text, centred
    across the text width; read first, as part of the first column. Returns
    the y below it."""
    big = int(round(px * 1.6))
    from .render import CACHE
    font = CACHE.font(path, big)
    words = [w.strip(".?!,;:()\"") or "Title" for w in sources.sentence(rng, 0)[:6]]
    while len(words) > 1 and font.getlength(" ".join(words)) > x1 - x0:
        words.pop()
    pid = len(page.paragraphs)
    left = x0 + (x1 - x0 - font.getlength(" ".join(words))) / 2
    lid = page.line_of_words(words, path, big, left, y + big * 0.8, 0.0, pid, 0, frozenset(),
                             design["font"], design["size_pt"] * 1.6)
    if lid is not None:
        line = page.lines[-1]
        page.paragraphs.append({"id": pid, "column": 0, "box": line["box"], "lines": [line["id"]]})
    return y + big * 1.25


def _leader(page, path, px, x0, x1, y, col, rng, design):
    """A contents line: title, dotted leader, page number."""
    from .render import CACHE
    font = CACHE.font(path, px)
    title = [w.strip(".?!,;:()\"") or "Contents" for w in sources.sentence(rng, 0)[:3]]
    num = str(int(rng.integers(1, 400)))
    nw = font.getlength(num)
    # Leave the leader at least a few dots of room.
    while len(title) > 1 and font.getlength(" ".join(title)) + nw + px * 3 > x1 - x0:
        title.pop()
    tw = font.getlength(" ".join(title))
    baseline = y + px * 0.8
    pid = len(page.paragraphs)
    words = list(title) + [(num, x1 - nw)]
    lid = page.line_of_words(words, path, px, x0, baseline, 0.0, pid, col, set(),
                             design["font"], design["size_pt"])
    if lid is None:
        return
    page.paragraphs.append({"id": pid, "column": col, "box": page.lines[lid]["box"], "lines": [lid]})
    r = max(1.0, px * 0.05)
    dots = []
    xx = x0 + tw + px * 0.6
    while xx < x1 - nw - px * 0.6:
        b = page.fill_polygon([(xx - r, baseline - 2 * r), (xx + r, baseline - 2 * r),
                               (xx + r, baseline), (xx - r, baseline)])
        if b:
            dots.append(b)
        xx += px * 0.4
    if dots:
        page.rules.append({"id": len(page.rules), "kind": "leader", "box": union(dots), "line": lid})


def _table(page, path, px, x0, x1, y, rows, cols, col, rng, design):
    row_h = px * 1.8
    cw = (x1 - x0) / cols
    th = max(1.0, px * 0.06)
    top = y
    cells = []
    for r in range(rows):
        for c in range(cols):
            kind = "word" if c == 0 else ["digits", "price", "date", "percent"][int(rng.integers(0, 4))]
            text = sources.token(rng, kind)
            from .render import CACHE
            font = CACHE.font(path, px)
            while len(text) > 1 and font.getlength(text) > cw - px:
                text = text[:-1]
            pid = len(page.paragraphs)
            lid = page.line_of_words([text], path, px, x0 + c * cw + px * 0.4, top + r * row_h + px * 1.25,
                                     0.0, pid, col, set(), design["font"], design["size_pt"])
            if lid is not None:
                page.paragraphs.append({"id": pid, "column": col, "box": page.lines[lid]["box"],
                                        "lines": [lid], "table": len(page.tables)})
            cells.append({"row": r, "col": c, "line": lid})
    boxes = []
    for r in range(rows + 1):
        yy = top + r * row_h
        boxes.append(page.rect(x0, yy, x1, yy + th))
    for c in range(cols + 1):
        xx = x0 + c * cw
        boxes.append(page.rect(xx, top, xx + th, top + rows * row_h + th))
    for b in boxes:
        if b:
            page.rules.append({"id": len(page.rules), "kind": "table", "box": b, "table": len(page.tables)})
    page.tables.append({"id": len(page.tables), "box": union(boxes), "rows": rows, "cols": cols, "cells": cells})
    return top + rows * row_h + th + px


def _cjk(page, design, rng, x0, y0, x1, y1):
    path = sources.font_path("wqy-microhei")
    px = page.pt_px(design["size_pt"])
    step = px * 1.05
    per_col = max(1, int((y1 - y0) / step))
    pid = len(page.paragraphs)
    xc = x1 - px * 0.6
    n0 = len(page.lines)
    while xc - px * 0.6 >= x0:
        chars = "".join(sources.CJK_CHARS[int(rng.integers(0, len(sources.CJK_CHARS)))]
                        for _ in range(int(rng.integers(max(1, per_col // 2), per_col + 1))))
        page.vertical_line(chars, path, px, xc, y0, step, pid, 0, "wqy-microhei", design["size_pt"])
        xc -= px * 1.5
    lines = page.lines[n0:]
    if lines:
        page.paragraphs.append({"id": pid, "column": 0, "box": union([l["box"] for l in lines]),
                                "lines": [l["id"] for l in lines]})
        page.columns.append({"id": 0, "box": union([l["box"] for l in lines])})


# Shares of the words of a styled page in runs of each style (each run one to
# four words), and the colours a coloured run takes.
STYLED_RUNS = {"bold": 0.12, "italic": 0.12, "bold_italic": 0.05, "underline": 0.06, "color": 0.06}
RUN_COLOURS = [(170, 0, 0), (0, 0, 170), (0, 110, 0)]


def _styled_words(words, family, rng, shares):
    """Words with faces: runs of bold, italic, bold italic, underlined or coloured words."""
    out, i = [], 0
    kinds = list(shares)
    while i < len(words):
        r, kind, acc = rng.random(), None, 0.0
        for k in kinds:
            acc += shares[k] / 2.5  # a run is 2.5 words long on average
            if r < acc:
                kind = k
                break
        n = int(rng.integers(1, 5)) if kind else 1
        colour = RUN_COLOURS[int(rng.integers(0, len(RUN_COLOURS)))] if kind == "color" else None
        for w in words[i:i + n]:
            bold = kind in ("bold", "bold_italic")
            italic = kind in ("italic", "bold_italic")
            out.append({"text": w, "bold": bold, "italic": italic, "underlined": kind == "underline",
                        "color": colour, "path": sources.face_path(family, bold, italic)})
        i += n
    return out


def _styled_paragraph(page, words, family, size_pt, x0, x1, y, y_end, col):
    """Lines of a paragraph of styled words from y; returns the next y, or None when out of room."""
    from .render import CACHE
    px = page.pt_px(size_pt)
    regular = sources.face_path(family, False, False)
    space = CACHE.font(regular, px).getlength(" ")
    pid = len(page.paragraphs)
    n0 = len(page.lines)
    i = 0
    while i < len(words):
        baseline = y + px * 0.8
        if baseline + px * 0.3 > y_end:
            y = None
            break
        line, width = [], 0.0
        while i < len(words):
            ww = CACHE.font(words[i]["path"], px).getlength(words[i]["text"])
            if line and width + space + ww > x1 - x0:
                break
            width += (space if line else 0) + ww
            line.append(words[i])
            i += 1
        if not line:  # a word wider than the column stays out
            i += 1
            continue
        page.styled_line(line, x0, baseline, pid, col, family, size_pt, px, space)
        y += px * 1.25
    lines = page.lines[n0:]
    if lines:
        page.paragraphs.append({"id": pid, "column": col, "box": union([l["box"] for l in lines]),
                                "lines": [l["id"] for l in lines], "size_pt": size_pt})
    return y


def _styled_page(page, design, rng, x0, x1, y0, y_end):
    """Headings and body paragraphs of a family in several sizes, bold, italic, underlined and coloured runs."""
    family = design["font"]
    if sources.face_path(family, False, False) is None:
        raise ValueError("font family not installed: %s" % family)
    sizes = [float(v) for v in design.get("sizes", [10, 11, 12])]
    shares = dict(STYLED_RUNS)
    shares.update(design.get("runs", {}))
    y, heading = y0, True  # a page starts with body text
    while y is not None and y < y_end - page.pt_px(max(sizes)) * 1.5:
        heading = not heading and rng.random() < 0.3
        if heading:
            # A heading: a short bold line above the body's size.
            size = max(sizes) + float(_pick_of(rng, [2, 4, 6]))
            words = sources.sentence(rng, 0)[:int(rng.integers(2, 6))]
            words[-1] = words[-1].rstrip(".?!,;:") or words[-1]
            styled = [{"text": w, "bold": True, "italic": False, "underlined": False, "color": None,
                       "path": sources.face_path(family, True, False)} for w in words]
        else:
            size = float(_pick_of(rng, sizes))
            styled = _styled_words(sources.paragraph_words(rng, 0.05), family, rng, shares)
        y = _styled_paragraph(page, styled, family, size, x0, x1, y, y_end, 0)
        if y is not None:
            y += page.pt_px(size) * 0.6
    lines = page.lines
    page.columns.append({"id": 0, "box": union([l["box"] for l in lines] or [None])})


def _pick_of(rng, seq):
    return seq[int(rng.integers(0, len(seq)))]


def compose(design_in, seed):
    design = dict(DEFAULTS)
    design.update(design_in or {})
    rng = np.random.default_rng(seed)
    dpi = int(design["dpi"])
    w, h = int(round(design["page_in"][0] * dpi)), int(round(design["page_in"][1] * dpi))
    page = Page(w, h, dpi, float(design["skew_deg"]))
    m = design["margin_in"] * dpi
    if design["kind"] == "cjk":
        _cjk(page, design, rng, m, m, w - m, h - m)
    elif design["kind"] == "styled":
        _styled_page(page, design, rng, m, w - m, m, h - m)
    else:
        path = sources.font_path(design["font"])
        if path is None:
            raise ValueError("font not installed: %s" % design["font"])
        px = page.pt_px(design["size_pt"])
        tracking = design["tracking_em"] * px
        ncol = int(design["columns"])
        gutter = float(design["gutter_in"]) * dpi
        colw = (w - 2 * m - (ncol - 1) * gutter) / ncol
        extras = []
        top = m
        if design.get("title"):
            top = _title(page, path, px, m, w - m, m, rng, design) + px
        if design["kind"] == "mixed":
            extras = ["rule", "leader", "table", "picture", "leader"]
            rng.shuffle(extras)
        for c in range(ncol):
            x0 = m + c * (colw + gutter)
            x1 = x0 + colw
            y, y_end = top, h - m
            n0 = len(page.lines)
            if c == 0 and design.get("title"):
                n0 = 0  # the title heads the first column's box
            if c == ncol - 1 and design.get("figure"):
                fh = colw * 0.45
                page.halftone(x0, y, x0 + colw * 0.8, y + fh, rng)
                y += fh + px
            while y is not None and y < y_end - px * 1.5:
                if extras and rng.random() < 0.5:
                    e = extras.pop()
                    if e == "rule":
                        b = page.rect(x0, y + px * 0.3, x1, y + px * 0.3 + max(1.0, px * 0.08))
                        if b:
                            page.rules.append({"id": len(page.rules), "kind": "rule", "box": b})
                        y += px
                    elif e == "leader":
                        _leader(page, path, px, x0, x1, y, c, rng, design)
                        y += px * 1.6
                    elif e == "table" and y + px * 1.8 * 4 < y_end:
                        y = _table(page, path, px, x0, x1, y, 3, 3, c, rng, design)
                    elif e == "picture":
                        ph = min(colw * 0.5, (y_end - y) * 0.8)
                        if ph > px * 2:
                            page.halftone(x0, y, x0 + colw * 0.6, y + ph, rng)
                            y += ph + px * 0.6
                    continue
                numeric = 0.6 if design["kind"] == "digits" else 0.1
                y = _paragraph(page, sources.paragraph_words(rng, numeric), path, px, x0, x1, y, y_end,
                               tracking, c, rng, design)
                if y is not None:
                    y += px * 0.6
            lines = page.lines[n0:]
            page.columns.append({"id": c, "box": union([l["box"] for l in lines] or [None])})
    # Speck radii in pixels: [low, high] when given, else 0.6-2.0 at 300 dpi.
    sr = design.get("speck_px")
    lo, hi = (float(sr[0]), float(sr[1])) if sr else (0.6 * dpi / 300.0, 2.0 * dpi / 300.0)
    for _ in range(int(design["specks"])):
        page.speck(rng.uniform(2, w - 3), rng.uniform(2, h - 3), rng.uniform(lo, hi))
    # Rows of dirt in the top and bottom margins, in turn (not text).
    if design["kind"] != "cjk":
        px = page.pt_px(design["size_pt"])
        for j in range(int(design.get("junk_rows", 0))):
            k = j // 2 + 1
            n = (int(design.get("junk_rows", 0)) + 1 - j % 2) // 2
            yc = m * k / (n + 1)
            page.junk_band(m, w - m, yc if j % 2 == 0 else h - yc, px, rng)
    truth = page.truth()
    truth["design"] = design
    truth["seed"] = int(seed)
    return page, truth


def reading_text(truth):
    """The page's text in reading order: lines by newline, paragraphs by a blank line."""
    out, last = [], None
    for line in truth["lines"]:
        if last is not None and line["paragraph"] != last:
            out.append("")
        out.append(line["text"])
        last = line["paragraph"]
    return "\n".join(out) + ("\n" if out else "")
