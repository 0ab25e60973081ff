#!/usr/bin/env python3
"""Judges generated annotation appearances against the geometry the
generators are meant to draw: each annotation of the first page is rendered
alone by mutool draw, the same shape is drawn from the annotation's own
entries with python3-cairo (markup lines at 0.075 / 0.475 / 0.5 of the
quad's height, ink splines through the points, squares and circles inside
Rect less RD, polygons, squares and circles plain or cloudy, lines and
polylines with their line endings, free-text frames and callouts, stamp
frames and boxes), and the ink masks are compared. Text is judged by where
its ink lies: a free text's and a custom stamp's text box (the frame less
1.5 border widths) is left out of the mask comparison, so text reaching past
it counts against the score; a built-in stamp's text ink box is compared
with the box its size rules give (line "INDEX StampText IOU").

usage: judge_annot_geometry.py [--skew] FILE.pdf
--skew draws every frame and text box 2 points off (the judge must fail)
JUDGE_DEBUG=DIR keeps the input and both renders of each annotation in DIR
prints one line per judged annotation: INDEX SUBTYPE IOU"""
import math
import os
import shutil
import subprocess
import sys
import tempfile

import cairo
import numpy
import pikepdf
from PIL import Image

SCALE = 2  # 144 dpi
SKEW = [0.0]  # points the cairo drawing is moved by (--skew)

# Built-in stamps of the fixtures: kind (0/4 rounded box, 1 tag, 2/3 symbol).
STAMP_KINDS = {"/NotApproved": 4, "/SignHere": 1, "/Accepted": 2, "/Approved": 0}


def nums(obj):
    return [float(v) for v in obj]


def width_of(annot):
    bs = annot.get("/BS")
    if bs is not None and "/W" in bs and float(bs.W) > 0:
        return float(bs.W)
    border = annot.get("/Border")
    if border is not None and len(border) > 2 and float(border[2]) > 0:
        return float(border[2])
    return 1.0


def draw_markup(cr, annot, kind):
    factor, height = {"/Highlight": (1.0, 0.5), "/Underline": (0.07, 0.075), "/StrikeOut": (0.07, 0.475)}[kind]
    q = nums(annot.QuadPoints)
    pts = [(q[i], q[i + 1]) for i in range(0, len(q) - len(q) % 8, 2)]
    quads = [pts[i:i + 4] for i in range(0, len(pts), 4)]
    dist = lambda a, b: math.hypot(a[0] - b[0], a[1] - b[1])
    best = max(quads, key=lambda k: max(dist(k[1], k[0]), dist(k[2], k[0])))
    if dist(best[1], best[0]) < dist(best[2], best[0]):
        quads = [[k[0], k[2], k[1], k[3]] for k in quads]
    cr.set_line_cap(cairo.LINE_CAP_BUTT)
    for q0, q1, q2, q3 in quads:
        a, b = q2, q3
        e, d = q0[0] - q2[0], q0[1] - q2[1]
        if abs(d) > abs(e):
            if (q3[0] > q2[0] and d < 0) or (q2[0] > q3[0] and d > 0):
                a, b, d = q0, q1, -d
            start, end = (a[0], a[1] + height * d), (b[0], b[1] + height * d)
        else:
            if (q3[1] > q2[1] and e > 0) or (q2[1] > q3[1] and e < 0):
                a, b, e = q0, q1, -e
            start, end = (a[0] + height * e, a[1]), (b[0] + height * e, b[1])
        cr.set_line_width(factor * math.hypot(e, d))
        cr.move_to(*start)
        cr.line_to(*end)
        cr.stroke()


def spline_controls(p):
    n = len(p)
    out = []
    for axis in (0, 1):
        # D(i-1) + 4 Di + D(i+1) = 6 Pi, D0 = P0, D(n-1) = P(n-1)
        m = n - 2
        rhs = [6 * p[i + 1][axis] for i in range(m)]
        rhs[0] -= p[0][axis]
        rhs[-1] -= p[-1][axis]
        diag = [4.0] * m
        for i in range(1, m):
            w = 1 / diag[i - 1]
            diag[i] -= w
            rhs[i] -= w * rhs[i - 1]
        d = [0.0] * m
        d[-1] = rhs[-1] / diag[-1]
        for i in range(m - 2, -1, -1):
            d[i] = (rhs[i] - d[i + 1]) / diag[i]
        out.append([p[0][axis]] + d + [p[-1][axis]])
    return [(out[0][i], out[1][i]) for i in range(n)]


def draw_ink(cr, annot):
    cr.set_line_width(width_of(annot))
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    for stroke in annot.InkList:
        v = nums(stroke)
        p = [(v[i], v[i + 1]) for i in range(0, len(v) - 1, 2)]
        cr.move_to(*p[0])
        if len(p) > 5:
            d = spline_controls(p)
            for i in range(1, len(p)):
                c1 = ((2 * d[i - 1][0] + d[i][0]) / 3, (2 * d[i - 1][1] + d[i][1]) / 3)
                c2 = ((d[i - 1][0] + 2 * d[i][0]) / 3, (d[i - 1][1] + 2 * d[i][1]) / 3)
                cr.curve_to(*c1, *c2, *p[i])
        else:
            for pt in p[1:] or p:
                cr.line_to(*pt)
    cr.stroke()


def inner_rect(annot):
    x0, y0, x1, y1 = nums(annot.Rect)
    x0, x1, y0, y1 = min(x0, x1), max(x0, x1), min(y0, y1), max(y0, y1)
    if "/RD" in annot:
        rd = nums(annot.RD)
        x0, y0, x1, y1 = x0 + rd[0], y0 + rd[1], x1 - rd[2], y1 - rd[3]
    return x0, y0, x1, y1


def draw_shape(cr, annot, kind):
    w = width_of(annot)
    x0, y0, x1, y1 = inner_rect(annot)
    h = w / 2
    intensity = cloud_intensity(annot)
    corners = [(x0 + h, y0 + h), (x0 + h, y1 - h), (x1 - h, y1 - h), (x1 - h, y0 + h)]
    if kind == "/Square" and intensity > 0 and add_cloud(cr, corners, 4.6 * intensity):
        cr.close_path()
    elif kind == "/Square":
        cr.rectangle(x0 + h, y0 + h, x1 - x0 - w, y1 - y0 - w)
    elif intensity > 0 and add_cloud(cr, ellipse_polygon((x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2 - h,
                                                     (y1 - y0) / 2 - h, 4.6 * intensity * 2 * 0.833),
                                     4.6 * intensity):
        cr.close_path()
    else:
        cr.save()
        cr.translate((x0 + x1) / 2, (y0 + y1) / 2)
        cr.scale((x1 - x0) / 2 - h, (y1 - y0) / 2 - h)
        cr.arc(0, 0, 1, 0, 2 * math.pi)
        cr.restore()
    if "/IC" in annot and len(annot.IC) >= 3:
        cr.fill_preserve()
    cr.set_line_width(w)
    cr.stroke()


def cloud_intensity(annot):
    be = annot.get("/BE")
    if be is None or str(be.get("/S", "")) != "/C":
        return 0
    return int(float(be.get("/I", 0)))


def add_cloud(cr, pts, radius):
    """Bumps of the given radius along the clockwise polygon pts."""
    spacing = 2 * radius * 0.833
    centres = []
    for j in range(len(pts)):
        (x0, y0), (x1, y1) = pts[j - 1], pts[j]
        length = math.hypot(x1 - x0, y1 - y0)
        k = round(length / spacing)
        u = length if k < 1 else length / k
        t = 0.0
        while u > 0 and length > t + 0.1 * u:
            centres.append((x0 + (x1 - x0) * t / length, y0 + (y1 - y0) * t / length))
            t += u
    if not centres:
        return False
    start, end = [0.0] * len(centres), [0.0] * len(centres)
    for i in range(len(centres)):
        p = i - 1
        dx, dy = centres[i][0] - centres[p][0], centres[i][1] - centres[p][1]
        c = max(-1.0, min(1.0, math.hypot(dx, dy) / 2 / radius))
        a, h = math.atan2(dy, dx), math.acos(c)
        start[i] = a + math.pi - h
        end[p] = a + h - 0.3490658503988659
    for i, (cx, cy) in enumerate(centres):
        stop = end[i] - 6.2831855 if end[i] > start[i] else end[i]
        at = start[i]
        x, y = cx + radius * math.cos(at), cy + radius * math.sin(at)
        (cr.move_to if i == 0 else cr.line_to)(x, y)
        while at > stop:
            e = max(at - math.pi / 2, stop)
            g = math.tan(abs(at - e) / 4) * 1.333333 * radius
            px, py = cx + radius * math.cos(e), cy + radius * math.sin(e)
            cr.curve_to(x + g * math.cos(at - math.pi / 2), y + g * math.sin(at - math.pi / 2),
                        px + g * math.cos(e + math.pi / 2), py + g * math.sin(e + math.pi / 2), px, py)
            x, y, at = px, py, e
    return True


def ellipse_polygon(cx, cy, rx, ry, spacing):
    """Points round the ellipse, clockwise from angle 2 pi, about spacing
    apart (the step search of the ellipse drawer)."""
    at = lambda a: (cx + rx * math.cos(a), cy + ry * math.sin(a))
    pts = [at(2 * math.pi)]
    left, step = 2 * math.pi, 0.3
    for _ in range(100000):
        if left <= 0:
            break
        earlier = None
        for _ in range(1000):
            angle = left - min(step, left)
            pt = at(angle)
            d = math.hypot(pt[0] - pts[-1][0], pt[1] - pts[-1][1])
            ratio = spacing / d if d > 0 else float("inf")
            if abs(ratio - 1) <= 0.1 or (ratio > 1 and step >= left):
                break
            if earlier and earlier[2] > 0 and abs(earlier[2] - 1) <= abs(ratio - 1):
                angle, pt, ratio, step = earlier
                break
            earlier = (angle, pt, ratio, step)
            step = min(step * ratio, left)
        pts.append(pt)
        left = angle
    if len(pts) > 2 and math.hypot(pts[-1][0] - pts[0][0], pts[-1][1] - pts[0][1]) < 0.1:
        pts.pop()
    return pts


def draw_polygon(cr, annot):
    v = nums(annot.Vertices)
    pts = [(v[i], v[i + 1]) for i in range(0, len(v) - 1, 2)]
    fill = "/IC" in annot and len(annot.IC) >= 3
    cr.set_line_width(width_of(annot))
    intensity = cloud_intensity(annot)
    if intensity > 0:
        area = sum(pts[i][0] * pts[i + 1 - len(pts)][1] - pts[i + 1 - len(pts)][0] * pts[i][1]
                   for i in range(len(pts))) / 2
        # The generator always hands the cloud a clockwise polygon; its
        # outline is left open.
        if add_cloud(cr, pts[::-1] if area > 0 else pts, 4.6 * intensity):
            if fill:
                cr.fill_preserve()
            cr.stroke()
            return
    cr.move_to(*pts[0])
    for pt in pts[1:]:
        cr.line_to(*pt)
    cr.close_path()
    if fill:
        cr.fill_preserve()
    cr.stroke()


def paint_points(cr, pts, closed, fill):
    cr.move_to(*pts[0])
    for pt in pts[1:]:
        cr.line_to(*pt)
    if closed:
        cr.close_path()
    if fill and len(pts) >= 3:
        cr.fill_preserve()
    cr.stroke()


def draw_ending(cr, name, end, neighbour, w, fill):
    t, s = 3 * w, 9 * w
    x, y = end
    arrow = [(0.866 * s, 0.5 * s), (0, 0), (0.866 * s, -0.5 * s)]
    rotated = {"OpenArrow": (arrow, 0, False, fill), "ClosedArrow": (arrow, 0, True, fill),
               "ROpenArrow": (arrow, math.pi, False, fill), "RClosedArrow": (arrow, math.pi, True, fill),
               "Butt": ([(0, t), (0, -t)], 0, False, False),
               "Slash": ([(-0.5 * s, -1.7320508075688772 / 2 * s), (0.5 * s, 1.7320508075688772 / 2 * s)], 0, False,
                         False)}
    if name in rotated:
        shape, extra, closed, shape_fill = rotated[name]
        a = math.atan2(neighbour[1] - y, neighbour[0] - x) + extra
        c, n = math.cos(a), math.sin(a)
        paint_points(cr, [(x + px * c - py * n, y + px * n + py * c) for px, py in shape], closed, shape_fill)
    elif name == "Diamond":
        paint_points(cr, [(x - t, y), (x, y + t), (x + t, y), (x, y - t)], True, fill)
    elif name == "Square":
        cr.rectangle(x - t, y - t, 2 * t, 2 * t)
        if fill:
            cr.fill_preserve()
        cr.stroke()
    elif name == "Circle":
        cr.new_sub_path()
        cr.arc(x, y, t, 0, 2 * math.pi)
        if fill:
            cr.fill_preserve()
        cr.stroke()


def draw_line(cr, annot):
    v = nums(annot.L if str(annot.Subtype) == "/Line" else annot.Vertices)
    pts = [(v[i], v[i + 1]) for i in range(0, len(v) - 1, 2)]
    w = width_of(annot)
    fill = "/IC" in annot and len(annot.IC) >= 3
    cr.set_line_width(w)
    cr.set_line_cap(cairo.LINE_CAP_BUTT)
    cr.set_line_join(cairo.LINE_JOIN_MITER)
    paint_points(cr, pts, False, fill)
    le = annot.get("/LE")
    names = [str(n)[1:] for n in le] if isinstance(le, pikepdf.Array) else ([str(le)[1:]] if le is not None else [])
    if len(names) > 0 and names[0] != "None":
        draw_ending(cr, names[0], pts[0], pts[1], w, fill)
    if len(names) > 1 and names[1] != "None":
        draw_ending(cr, names[1], pts[-1], pts[-2], w, fill)


def line_ends(annot):
    """The end points of a line or polyline with an ending, and how far its
    shape reaches."""
    kind = str(annot.Subtype)
    if kind not in ("/Line", "/PolyLine") or "/LE" not in annot:
        return []
    v = nums(annot.L if kind == "/Line" else annot.Vertices)
    reach = 9 * width_of(annot) + 4
    return [(v[0], v[1], reach), (v[-2], v[-1], reach)]


def text_inset(w):
    return 1.5 * w if w > 0.5 else (0.75 if w > 0 else 0)


def stamp_box(annot):
    x0, y0, x1, y1 = nums(annot.Rect)
    return min(x0, x1) + SKEW[0], min(y0, y1), max(x0, x1) + SKEW[0], max(y0, y1)


def draw_free_text(cr, annot):
    """The frame inside Rect less RD, the callout with its ending at the
    first point; returns the text box (left out of the comparison)."""
    w = width_of(annot)
    x0, y0, x1, y1 = inner_rect(annot)
    x0, x1 = x0 + SKEW[0], x1 + SKEW[0]
    # A free text's C is its background.
    fill = "/C" in annot and len(annot.C) >= 3
    if w > 0 or fill:
        cr.set_line_width(w)
        cr.rectangle(x0 + w / 2, y0 + w / 2, x1 - x0 - w, y1 - y0 - w)
        if fill:
            cr.fill_preserve()
        if w > 0:
            cr.stroke()
        cr.new_path()
    if str(annot.get("/IT", "")).lower() == "/freetextcallout" and "/CL" in annot:
        v = nums(annot.CL)
        pts = [(v[i] + SKEW[0], v[i + 1]) for i in range(0, len(v) - 1, 2)]
        if len(pts) >= 2:
            lw = w if w > 0.1 else 0.1
            cr.set_line_width(lw)
            cr.set_line_cap(cairo.LINE_CAP_BUTT)
            cr.set_line_join(cairo.LINE_JOIN_MITER)
            paint_points(cr, pts, False, False)
            le = annot.get("/LE")
            if isinstance(le, pikepdf.Array):
                le = le[0] if len(le) else None
            name = str(le)[1:] if le is not None else "None"
            if name != "None":
                draw_ending(cr, name, pts[0], pts[1], lw, False)
    t = text_inset(w)
    box = [x0 + t, y0 + t, x1 - t, y1 - t]
    if int(annot.get("/Rotate", 0)) // 90 % 2:
        # Turned a quarter: the text lies in the box's bounds under the
        # turn (width and height traded) about its centre.
        cx, cy = (box[0] + box[2]) / 2, (box[1] + box[3]) / 2
        hw, hh = (box[3] - box[1]) / 2, (box[2] - box[0]) / 2
        box = [min(box[0], cx - hw), min(box[1], cy - hh), max(box[2], cx + hw), max(box[3], cy + hh)]
    return tuple(box)


def draw_stamp(cr, annot):
    """A built-in stamp's rounded box, tag or symbol box, or a custom
    stamp's frame; returns (text box, built-in text box or None)."""
    sx0, sy0, sx1, sy1 = stamp_box(annot)
    kind = STAMP_KINDS.get(str(annot.get("/Name", "")))
    if kind is None:
        w = width_of(annot)
        cr.set_line_width(w)
        cr.rectangle(sx0 + w / 2, sy0 + w / 2, sx1 - sx0 - w, sy1 - sy0 - w)
        if "/IC" in annot:
            cr.fill_preserve()
        cr.stroke()
        t = text_inset(w)
        return (sx0 + t, sy0 + t, sx1 - t, sy1 - t), None
    x0, y0, x1, y1 = sx0 + 0.5, sy0 + 0.5, sx1 - 0.5, sy1 - 0.5
    s = min(x1 - x0, y1 - y0)
    r = 8 if s > 16 else s / 3
    cr.set_line_width(1)
    if kind in (0, 4):
        cr.new_sub_path()
        cr.arc(x1 - r, y1 - r, r, 0, math.pi / 2)
        cr.arc(x0 + r, y1 - r, r, math.pi / 2, math.pi)
        cr.arc(x0 + r, y0 + r, r, math.pi, 1.5 * math.pi)
        cr.arc(x1 - r, y0 + r, r, 1.5 * math.pi, 2 * math.pi)
        cr.close_path()
        tb = [x0 + r - 0.5, y0 + r - 0.5, x1 - r + 0.5, y1 - r + 0.5]
        if tb[2] - tb[0] > 4 * r and tb[3] - tb[1] > 4 * r:
            tb = [tb[0] + r, tb[1] + r, tb[2] - r, tb[3] - r]
    elif kind == 1:
        my = (y0 + y1) / 2
        cr.move_to(x0, my)
        cr.line_to(x0 + s / 2, y1)
        cr.line_to(x1 - r, y1)
        cr.arc_negative(x1 - r, y1 - r, r, math.pi / 2, 0)
        cr.arc_negative(x1 - r, y0 + r, r, 0, -math.pi / 2)
        cr.line_to(x0 + s / 2, y0)
        cr.close_path()
        h = y1 - y0 - 1
        tb = [x0 + s / 2, y0 + 0.5 + 0.31 * h, x1 - r, y1 - 0.5 - 0.31 * h]
    else:
        # The symbol is fitted to the box; its extent is judged.
        cr.rectangle(x0 - 0.5, y0 - 0.5, x1 - x0 + 1, y1 - y0 + 1)
        cr.fill()
        return None, None
    cr.fill_preserve()
    cr.stroke()
    tb = [tb[0] + SKEW[0], tb[1] + SKEW[0], tb[2] + SKEW[0], tb[3] + SKEW[0]]
    return None, (tb, kind)


def to_pixels(box, page_box, page_h):
    x0, y0, x1, y1 = box
    return (int(round((page_h - (y1 - page_box[1])) * SCALE)),
            int(round((page_h - (y0 - page_box[1])) * SCALE)),
            int(round((x0 - page_box[0]) * SCALE)), int(round((x1 - page_box[0]) * SCALE)))


def stamp_text_score(theirs, shape, tb, kind, page_box, page_h):
    """The ink box of the text (pixels at least half way from the stamp's
    fill colour to the text's, inside its shape) against the box the size
    rules give: capitals as tall as the text box, spanning its width
    (rounded box) or set against its right edge (tag). Returns the box IoU
    (sides within a point count as on the box) and the ink height over
    the box height."""
    pix = theirs.astype(int)
    inside = shape & mask(pix)
    colours, counts = numpy.unique(pix[inside].reshape(-1, 3), axis=0, return_counts=True)
    fill = colours[counts.argmax()]
    top, bottom, left, right = to_pixels(tb, page_box, page_h)
    pad = 3 * SCALE
    window = numpy.zeros(shape.shape, bool)
    window[max(top - pad, 0):bottom + pad, max(left - pad, 0):right + pad] = True
    distance = numpy.abs(pix - fill).sum(axis=2) * window
    if distance.max() == 0:
        return 0.0, 0.0
    rows, cols = numpy.nonzero(distance >= distance.max() / 2)
    got = [rows.min(), rows.max() + 1, cols.min(), cols.max() + 1]
    # A tag's short text is not stretched: its left end is its own.
    want = [top, bottom, left if kind != 1 else max(left, got[2]), right]
    height = (got[1] - got[0]) / float(max(want[1] - want[0], 1))
    # Round capitals overshoot the cap height by about a point.
    tol = SCALE
    got = [g if abs(g - w) > tol else w for g, w in zip(got, want)]
    area = lambda b: max(b[1] - b[0], 0) * max(b[3] - b[2], 0)
    both = (max(got[0], want[0]), min(got[1], want[1]), max(got[2], want[2]), min(got[3], want[3]))
    union = area(got) + area(want) - area(both)
    if os.environ.get("JUDGE_DEBUG"):
        with open(os.path.join(os.environ["JUDGE_DEBUG"], "text.txt"), "a") as log:
            log.write("text ink %s want %s\n" % ([v / SCALE for v in got], [v / SCALE for v in want]))
    return (area(both) / union if union > 0 else 0.0), height

def judged(annot):
    kind = str(annot.get("/Subtype"))
    if kind in ("/Highlight", "/Underline", "/StrikeOut", "/Ink", "/Square", "/Circle"):
        return True
    if kind == "/Line":
        return len(annot.get("/L", [])) == 4
    if kind == "/FreeText":
        return int(annot.get("/Rotate", 0)) % 90 == 0
    if kind == "/Stamp":
        return "/VActualRect" not in annot and int(annot.get("/Rotate", 0)) == 0
    return kind in ("/PolyLine", "/Polygon")


def mask(pixels):
    # Ink is anything visibly off white (light fills too); the cairo side
    # draws in black.
    # (numpy reduces a short last axis slowly: the channels are taken apart.)
    return numpy.minimum(numpy.minimum(pixels[:, :, 0], pixels[:, :, 1]), pixels[:, :, 2]) < 235


def erode(m):
    return ~dilate(~m)


def edges(m):
    return m & ~erode(m)


def extent(m):
    """The ink's bounding box as a filled mask."""
    out = numpy.zeros(m.shape, bool)
    if m.any():
        rows, cols = numpy.nonzero(m)
        out[rows.min():rows.max() + 1, cols.min():cols.max() + 1] = True
    return out


def dilate(m):
    out = m.copy()
    out[1:, :] |= m[:-1, :]
    out[:-1, :] |= m[1:, :]
    out[:, 1:] |= m[:, :-1]
    out[:, :-1] |= m[:, 1:]
    return out


def tolerant_iou(a, b):
    total = a.sum() + b.sum()
    if total == 0:
        return 1.0
    return float((a & dilate(b)).sum() + (b & dilate(a)).sum()) / float(total)


def main():
    args = sys.argv[1:]
    if args and args[0] == "--skew":
        SKEW[0] = 2.0
        args = args[1:]
    with tempfile.TemporaryDirectory(prefix="annotgeom") as work:
        judge(args[0], work)


def judge(path, work):
    if os.environ.get("JUDGE_DEBUG"):
        shutil.copy(path, os.path.join(os.environ["JUDGE_DEBUG"], "in.pdf"))
    src = pikepdf.open(path)
    count = len(src.pages[0].obj.get("/Annots", []))
    box = nums(src.pages[0].mediabox)
    page_h = box[3] - box[1]
    chosen = [i for i in range(count) if judged(src.pages[0].obj.Annots[i])]
    # Each annotation alone on a page of its own (a copy of the first page
    # without its contents), all drawn by one mutool run.
    many = pikepdf.open(path)
    originals = len(many.pages)
    first = many.pages[0].obj
    for index in chosen:
        copy = pikepdf.Dictionary({k: v for k, v in first.items()})
        copy.Annots = pikepdf.Array([first.Annots[index]])
        copy.Contents = many.make_stream(b"")
        many.pages.append(pikepdf.Page(many.make_indirect(copy)))
    for _ in range(originals):
        del many.pages[0]
    alone = os.path.join(work, "alone.pdf")
    many.save(alone)
    if chosen:
        subprocess.run(["mutool", "draw", "-q", "-r", str(72 * SCALE), "-c", "rgb", "-o",
                        os.path.join(work, "a%d.png"), alone], check=True, stderr=subprocess.DEVNULL)
    for page_number, index in enumerate(chosen, 1):
        annot = src.pages[0].obj.Annots[index]
        kind = str(annot.Subtype)
        png = os.path.join(work, "a%d.png" % page_number)
        theirs = numpy.asarray(Image.open(png).convert("RGB"))
        surface = cairo.ImageSurface(cairo.FORMAT_RGB24, theirs.shape[1], theirs.shape[0])
        cr = cairo.Context(surface)
        cr.set_source_rgb(1, 1, 1)
        cr.paint()
        cr.set_source_rgb(0, 0, 0)
        cr.scale(SCALE, -SCALE)
        cr.translate(-box[0], -page_h - box[1])
        text_box, builtin = None, None
        if kind == "/FreeText":
            text_box = draw_free_text(cr, annot)
        elif kind == "/Stamp":
            text_box, builtin = draw_stamp(cr, annot)
        elif kind in ("/Highlight", "/Underline", "/StrikeOut"):
            draw_markup(cr, annot, kind)
        elif kind == "/Ink":
            draw_ink(cr, annot)
        elif kind in ("/Square", "/Circle"):
            draw_shape(cr, annot, kind)
        elif kind in ("/Line", "/PolyLine"):
            draw_line(cr, annot)
        else:
            draw_polygon(cr, annot)
        surface.flush()
        data = numpy.frombuffer(surface.get_data(), numpy.uint8).reshape(theirs.shape[0], surface.get_stride())
        ours = data[:, : theirs.shape[1] * 4].reshape(theirs.shape[0], theirs.shape[1], 4)[:, :, :3]
        a, b = mask(theirs), mask(ours)
        if os.environ.get("JUDGE_DEBUG"):
            Image.fromarray(theirs).save("%s/t%d.png" % (os.environ["JUDGE_DEBUG"], index))
            Image.fromarray(numpy.ascontiguousarray(ours)).save("%s/o%d.png" % (os.environ["JUDGE_DEBUG"], index))
        text_score, text = None, numpy.zeros(0, bool)
        if builtin is not None:
            text_score = stamp_text_score(theirs, b, builtin[0], builtin[1], box, page_h)
        if text_box is not None and text_box[2] > text_box[0] and text_box[3] > text_box[1]:
            # The text is judged by where it lies: inside its box it is
            # not compared, outside it must match the (textless) drawing.
            top, bottom, left, right = to_pixels(text_box, box, page_h)
            # Inside it only the text's pixels (off the background the
            # entries give) are left out; the background is compared.
            ground = numpy.array([255, 255, 255])
            if kind == "/FreeText" and "/C" in annot and len(annot.C) >= 3:
                ground = numpy.array([round(255 * float(v)) for v in list(annot.C)[:3]])
            window = (slice(max(top, 0), max(bottom, 0)), slice(max(left, 0), max(right, 0)))
            text = numpy.abs(theirs[window].astype(int) - ground).sum(axis=2) > 60
            a[window] &= ~text
            b[window] &= ~text
        iou = tolerant_iou(a, b)
        if text_box is not None and text_box[2] > text_box[0] and text_box[3] > text_box[1] and text.size:
            # Text covers a small part of its box: a box painted over
            # is not text.
            iou = min(iou, 1.0 - max(float(text.mean()) - 0.5, 0.0) * 2)
        if kind == "/Stamp" and STAMP_KINDS.get(str(annot.get("/Name", ""))) in (2, 3):
            a = extent(a)
            iou = tolerant_iou(a, b)
        if kind in ("/FreeText", "/Stamp"):
            # Filled shapes hide misplaced outlines from the area score.
            iou = min(iou, tolerant_iou(edges(a), edges(b)))
        # Endings are small beside a long line: each end is judged alone too.
        for x, y, reach in line_ends(annot):
            cx, cy = int((x - box[0]) * SCALE), int((page_h - (y - box[1])) * SCALE)
            r = int(reach * SCALE)
            window = (slice(max(cy - r, 0), cy + r), slice(max(cx - r, 0), cx + r))
            iou = min(iou, tolerant_iou(a[window], b[window]))
        print("%d %s %.4f" % (index, kind[1:], iou))
        if text_score is not None:
            print("%d StampText %.4f" % (index, text_score[0]))
            print("%d StampCaps %.4f" % (index, text_score[1]))


if __name__ == "__main__":
    main()
