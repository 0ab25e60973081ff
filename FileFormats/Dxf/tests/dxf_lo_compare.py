#!/usr/bin/python3
"""DXF drawings LibreOffice Draw also reads, and how alike two pages are.

dxf_lo_compare.py make OUTDIR      writes the fixtures (python3-ezdxf)
dxf_lo_compare.py iou OURS PDF    prints the ink IoU of our page (PNG) and
    LibreOffice's PDF rasterised at our drawing's size: each page's ink
    (pixels away from its background) cropped to its bounding box, both
    dilated by 2 pixels.

The fixtures hold what LibreOffice's DXF import draws as DXF defines it
(lines, circles, arcs, straight polylines, blocks inserted scaled, turned,
mirrored and nested, text); bulges, widths and meshes it draws otherwise, so
those are judged against ezdxf's geometry instead.
"""
import os
import sys


def save(doc, path):
    # LibreOffice places the drawing by the header's extents.
    from ezdxf import bbox
    box = bbox.extents(doc.modelspace())
    # with a margin: LibreOffice clips lines that lie on the extents' edge.
    margin = 0.02 * max(box.size.x, box.size.y)
    lo = (box.extmin.x - margin, box.extmin.y - margin, 0)
    hi = (box.extmax.x + margin, box.extmax.y + margin, 0)
    msp = doc.modelspace()
    try:
        msp.dxf.extmin, msp.dxf.extmax = lo, hi
    except Exception:
        pass
    doc.header["$EXTMIN"], doc.header["$EXTMAX"] = lo, hi
    doc.saveas(path)


def make(outdir):
    import ezdxf
    os.makedirs(outdir, exist_ok=True)

    doc = ezdxf.new("R2010", setup=False)
    msp = doc.modelspace()
    msp.add_lwpolyline([(0, 0), (200, 0), (200, 120), (0, 120)], close=True)
    msp.add_line((10, 10), (190, 110))
    msp.add_line((10, 110), (190, 10))
    msp.add_circle((100, 60), 40)
    msp.add_circle((100, 60), 15)
    msp.add_lwpolyline([(20, 20), (60, 20), (60, 50), (20, 50)], close=True)
    msp.add_lwpolyline([(140, 70), (180, 70), (160, 100)], close=True)
    save(doc, os.path.join(outdir, "lo_shapes.dxf"))

    doc = ezdxf.new("R2010", setup=False)
    leaf = doc.blocks.new("LEAF")
    leaf.add_lwpolyline([(0, 0), (10, 0), (10, 4), (0, 4)], close=True)
    leaf.add_line((0, 0), (10, 4))
    branch = doc.blocks.new("BRANCH")
    branch.add_blockref("LEAF", (0, 0))
    branch.add_blockref("LEAF", (0, 10), dxfattribs={"rotation": 30})
    msp = doc.modelspace()
    msp.add_lwpolyline([(-5, -5), (125, -5), (125, 85), (-5, 85)], close=True)
    msp.add_blockref("BRANCH", (10, 10))
    msp.add_blockref("BRANCH", (50, 10), dxfattribs={"xscale": 2, "yscale": 2})
    msp.add_blockref("BRANCH", (110, 40), dxfattribs={"xscale": -1.5, "yscale": 1.5})
    msp.add_blockref("LEAF", (60, 60), dxfattribs={"rotation": 90, "xscale": 2, "yscale": 2})
    save(doc, os.path.join(outdir, "lo_inserts.dxf"))

    doc = ezdxf.new("R12", setup=False)
    msp = doc.modelspace()
    msp.add_polyline2d([(0, 0), (100, 0), (100, 60), (0, 60)], close=True)
    msp.add_line((0, 30), (100, 30))
    msp.add_line((50, 0), (50, 60))
    msp.add_circle((25, 15), 10)
    msp.add_circle((75, 45), 10)
    msp.add_arc((25, 45), 10, 0, 180)
    save(doc, os.path.join(outdir, "lo_r12.dxf"))


def ink(path):
    import numpy as np
    from skimage import io
    a = io.imread(path)
    if a.ndim == 2:
        a = np.stack([a] * 3, -1)
    a = a[..., :3].astype(int)
    background = np.median(a.reshape(-1, 3), axis=0)
    return np.abs(a - background).sum(2) > 10


def crop(mask):
    import numpy as np
    ys, xs = np.nonzero(mask)
    if len(xs) == 0:
        return None
    return mask[ys.min():ys.max() + 1, xs.min():xs.max() + 1]


def raster(pdf, dpi, outbase):
    import subprocess
    subprocess.run(["pdftoppm", "-r", "%.3f" % dpi, "-png", "-singlefile", pdf, outbase], check=True)
    return outbase + ".png"


def iou(ours_path, pdf):
    """LibreOffice's page is rasterised so that its drawing has our page's
    size (its paper is A4, the drawing somewhere on it)."""
    import numpy as np
    from skimage import morphology, transform
    ours = crop(ink(ours_path))
    base = os.path.splitext(ours_path)[0] + ".lo"
    probe = crop(ink(raster(pdf, 72, base)))
    if ours is None or probe is None:
        return 0.0
    scale = max(ours.shape[1] / probe.shape[1], ours.shape[0] / probe.shape[0])
    theirs = crop(ink(raster(pdf, 72 * scale, base)))
    if theirs is None:
        return 0.0
    theirs = transform.resize(theirs.astype(float), ours.shape, order=0) > 0.5
    disk = morphology.disk(2)
    a = morphology.binary_dilation(np.pad(ours, 2), disk)
    b = morphology.binary_dilation(np.pad(theirs, 2), disk)
    # The two rasterisers round pixel centres differently: the best of the
    # shifts by up to one pixel counts.
    best = (0.0, 0.0)
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            m = np.roll(np.roll(b, dy, 0), dx, 1)
            t = np.roll(np.roll(np.pad(theirs, 2), dy, 0), dx, 1)
            overlap = float((a & m).sum()) / max(1, int((a | m).sum()))
            # and how much of each page's ink lies within 2 pixels of the other's
            cover = min(float((np.pad(ours, 2) & m).sum()) / max(1, int(ours.sum())),
                        float((t & a).sum()) / max(1, int(theirs.sum())))
            best = max(best, (overlap, cover))
    return best


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "make":
        make(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "iou":
        print("%.4f %.4f" % iou(sys.argv[2], sys.argv[3]))
    else:
        sys.exit("usage: dxf_lo_compare.py make OUTDIR | iou OURS PDF")
