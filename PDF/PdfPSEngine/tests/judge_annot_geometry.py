#!/usr/bin/env python3
"""Judges generated annotation appearances against the geometry the
generators are meant to draw: each annotation of the first page is rendered
alone by mutool draw, the same shape is drawn from the annotation's own
entries with python3-cairo (markup lines at 0.075 / 0.475 / 0.5 of the
quad's height, ink splines through the points, squares and circles inside
Rect less RD, polygons, squares and circles plain or cloudy, lines and
polylines with their line endings), and the ink masks are compared.

usage: judge_annot_geometry.py FILE.pdf
prints one line per judged annotation: INDEX SUBTYPE IOU"""
import math
import os
import subprocess
import sys
import tempfile

import cairo
import numpy
import pikepdf
from PIL import Image

SCALE = 2  # 144 dpi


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


def judged(annot):
    kind = str(annot.get("/Subtype"))
    if kind in ("/Highlight", "/Underline", "/StrikeOut", "/Ink", "/Square", "/Circle"):
        return True
    if kind == "/Line":
        return len(annot.get("/L", [])) == 4
    return kind in ("/PolyLine", "/Polygon")


def mask(pixels):
    # Ink is anything visibly off white (light fills too); the cairo side
    # draws in black.
    return pixels.min(axis=2) < 235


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
    with tempfile.TemporaryDirectory(prefix="annotgeom") as work:
        judge(sys.argv[1], work)


def judge(path, work):
    src = pikepdf.open(path)
    count = len(src.pages[0].obj.get("/Annots", []))
    box = nums(src.pages[0].mediabox)
    page_h = box[3] - box[1]
    for index in range(count):
        annot = src.pages[0].obj.Annots[index]
        if not judged(annot):
            continue
        kind = str(annot.Subtype)
        one = pikepdf.open(path)
        page = one.pages[0]
        page.obj.Annots = pikepdf.Array([page.obj.Annots[index]])
        page.obj.Contents = one.make_stream(b"")
        alone = os.path.join(work, "a%d.pdf" % index)
        one.save(alone)
        png = os.path.join(work, "a%d.png" % index)
        subprocess.run(["mutool", "draw", "-q", "-r", str(72 * SCALE), "-c", "rgb", "-o", png, alone, "1"],
                       check=True, stderr=subprocess.DEVNULL)
        theirs = numpy.asarray(Image.open(png).convert("RGB"))
        surface = cairo.ImageSurface(cairo.FORMAT_RGB24, theirs.shape[1], theirs.shape[0])
        cr = cairo.Context(surface)
        cr.set_source_rgb(1, 1, 1)
        cr.paint()
        cr.set_source_rgb(0, 0, 0)
        cr.scale(SCALE, -SCALE)
        cr.translate(-box[0], -page_h - box[1])
        if kind in ("/Highlight", "/Underline", "/StrikeOut"):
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
        iou = tolerant_iou(a, b)
        # Endings are small beside a long line: each end is judged alone too.
        for x, y, reach in line_ends(annot):
            cx, cy = int((x - box[0]) * SCALE), int((page_h - (y - box[1])) * SCALE)
            r = int(reach * SCALE)
            window = (slice(max(cy - r, 0), cy + r), slice(max(cx - r, 0), cx + r))
            iou = min(iou, tolerant_iou(a[window], b[window]))
        print("%d %s %.4f" % (index, kind[1:], iou))


if __name__ == "__main__":
    main()
