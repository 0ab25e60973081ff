"""Re-reads a rendered page by connected components and checks its truth.

Every ink pixel must lie in some truth box (glyph, rule, picture, speck), and
the ink inside each glyph box must span exactly that box.
"""
import numpy as np
from PIL import Image


def components(ink):
    """8-connected components of a bool array: (count, list of (ys, xs) run lists)."""
    parent = []

    def find(a):
        while parent[a] != a:
            parent[a] = parent[parent[a]]
            a = parent[a]
        return a

    runs_prev, all_runs = [], []
    for y in range(ink.shape[0]):
        row = ink[y]
        if not row.any():
            runs_prev = []
            continue
        d = np.diff(np.concatenate(([0], row.view(np.int8), [0])))
        starts, ends = np.nonzero(d == 1)[0], np.nonzero(d == -1)[0]
        runs_cur = []
        j = 0
        for s, e in zip(starts.tolist(), ends.tolist()):
            label = len(parent)
            parent.append(label)
            # previous-row runs touching [s-1, e] (8-connected)
            while j < len(runs_prev) and runs_prev[j][1] < s:
                j += 1
            k = j
            while k < len(runs_prev) and runs_prev[k][0] <= e:
                a, b = find(runs_prev[k][2]), find(label)
                if a != b:
                    parent[max(a, b)] = min(a, b)
                k += 1
            runs_cur.append((s, e, label))
            all_runs.append((y, s, e, label))
        runs_prev = runs_cur
    comps = {}
    for y, s, e, label in all_runs:
        comps.setdefault(find(label), []).append((y, s, e))
    return list(comps.values())


def check(image_path, truth):
    img = np.array(Image.open(image_path).convert("L"))
    ink = img < 128
    h, w = ink.shape
    covered = np.zeros_like(ink)
    boxes = [g["box"] for g in truth["glyphs"]]
    for key in ("rules", "pictures", "specks"):
        boxes += [r["box"] for r in truth[key] if r.get("box")]
    for band in truth.get("junk", []):
        boxes += band["pieces"]
    for x0, y0, x1, y1 in boxes:
        covered[max(0, y0):y1, max(0, x0):x1] = True
    comps = components(ink)
    stray = 0
    for runs in comps:
        if any(not covered[y, s:e].all() for y, s, e in runs):
            stray += 1
    loose, faint = [], 0
    for g in truth["glyphs"]:
        if g["faint"]:
            faint += 1
            continue
        x0, y0, x1, y1 = g["box"]
        sub = ink[y0:y1, x0:x1]
        ys, xs = np.nonzero(sub)
        if ys.size == 0 or [x0 + xs.min(), y0 + ys.min(), x0 + xs.max() + 1, y0 + ys.max() + 1] != [x0, y0, x1, y1]:
            loose.append(g["id"])
    return {"components": len(comps), "glyphs": len(truth["glyphs"]), "faint": faint,
            "stray_components": stray, "loose_boxes": loose, "size_ok": [w, h] == [truth["width"], truth["height"]]}
