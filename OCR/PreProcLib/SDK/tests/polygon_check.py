# Independent checks of the polygon measures: numpy's shoelace area, the
# winding number by signed crossings (with an on-edge test of its own) and
# scan-line insideness by even-odd crossing counts at pixel centres.
import sys
import numpy as np

def on_segment(px, py, ax, ay, bx, by):
    if (bx - ax) * (py - ay) - (by - ay) * (px - ax) != 0:
        return False
    return min(ax, bx) <= px <= max(ax, bx) and min(ay, by) <= py <= max(ay, by)

def winding(poly, px, py):
    w = 0
    n = len(poly)
    for i in range(n):
        ax, ay = poly[i]
        bx, by = poly[(i + 1) % n]
        side = (bx - ax) * (py - ay) - (px - ax) * (by - ay)
        if ay <= py < by and side > 0:
            w += 1
        elif by <= py < ay and side < 0:
            w -= 1
    return w

def inside_even_odd(poly, px, py):
    c = False
    n = len(poly)
    for i in range(n):
        ax, ay = poly[i]
        bx, by = poly[(i + 1) % n]
        if (ay > py) != (by > py):
            x = ax + (bx - ax) * (py - ay) / (by - ay)
            if x > px:
                c = not c
    return c

bad = 0
polys = 0
lines = open(sys.argv[1]).read().split('\n')
i = 0
while i < len(lines) and lines[i]:
    head = lines[i].split()
    assert head[0] == 'P'
    n = int(head[1]); area = float(head[2])
    poly = [tuple(map(int, lines[i + 1 + k].split())) for k in range(n)]
    i += 1 + n
    xs = np.array([p[0] for p in poly], dtype=float)
    ys = np.array([p[1] for p in poly], dtype=float)
    shoelace = 0.5 * (np.dot(xs, np.roll(ys, -1)) - np.dot(ys, np.roll(xs, -1)))
    if abs(shoelace - area) > 1e-3 * max(1.0, abs(shoelace)):
        bad += 1; print('area', polys, shoelace, area)
    while i < len(lines) and lines[i] and lines[i][0] in 'WL':
        t = lines[i].split()
        if t[0] == 'W':
            px, py, w = int(t[1]), int(t[2]), int(t[3])
            edge = any(on_segment(px, py, *poly[k], *poly[(k + 1) % n]) for k in range(n))
            if w == 32767:
                if not edge:
                    bad += 1; print('winding on edge', polys, px, py)
            elif not edge and winding(poly, px, py) != w:
                bad += 1; print('winding', polys, px, py, w, winding(poly, px, py))
        else:
            y = int(t[1]); spans = list(map(int, t[2:]))
            ours = set()
            for k in range(0, len(spans), 2):
                ours.update(range(spans[k], spans[k] + spans[k + 1]))
            lo, hi = int(min(xs)) - 2, int(max(xs)) + 2
            for x in range(lo, hi):
                cx, cy = x + 0.5, y + 0.5
                near = False
                for k in range(n):
                    ax, ay = poly[k]; bx, by = poly[(k + 1) % n]
                    if (ay > cy) != (by > cy):
                        ex = ax + (bx - ax) * (cy - ay) / (by - ay)
                        if abs(ex - cx) < 1e-9:
                            near = True
                if near:
                    continue
                if inside_even_odd(poly, cx, cy) != (x in ours):
                    bad += 1; print('line', polys, y, x)
                    break
        i += 1
    polys += 1
print('polygons', polys, 'mismatches', bad)
