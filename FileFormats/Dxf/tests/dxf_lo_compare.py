#!/usr/bin/python3
"""DXF drawings LibreOffice Draw also reads, and how alike two pages are.

dxf_lo_compare.py make OUTDIR      writes the fixtures (python3-ezdxf)
dxf_lo_compare.py iou OURS PDF    prints the ink IoU of our page (PNG) and
    LibreOffice's PDF rasterised at our drawing's size: each page's ink
    (pixels away from its background) cropped to its bounding box, both
    dilated by 2 pixels.
dxf_lo_compare.py ezdxf OURS DXF [LAYOUT]   the same against ezdxf's own
    drawing add-on (matplotlib) of the layout (model space by default), with
    the viewport frames drawn from ezdxf's viewport parameters.
dxf_lo_compare.py filled OURS DXF   the IoU of the filled areas alone (pixels
    inside a run of ink, lines opened away), against ezdxf's drawing.
dxf_lo_compare.py draw DXF PNG WIDTH HEIGHT   ezdxf's drawing of the model
    space as a picture of that size (to compare two drawings by it).

The lo_ fixtures hold what LibreOffice's DXF import draws as DXF defines it
(lines, circles, arcs, straight polylines, blocks inserted scaled, turned,
mirrored and nested, solid hatches of straight boundaries); bulges, widths,
meshes, curved hatch boundaries, hatch patterns, TEXT and MTEXT heights and
paper layouts it draws otherwise or not at all, so the ez_ fixtures of those
are judged against ezdxf's drawing add-on instead.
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

    doc = ezdxf.new("R2010", setup=False)
    msp = doc.modelspace()
    h = msp.add_hatch(color=1)
    h.paths.add_polyline_path([(0, 0), (60, 0), (60, 40), (0, 40)], is_closed=True)
    h = msp.add_hatch(color=3)
    h.paths.add_polyline_path([(80, 0), (140, 0), (110, 40)], is_closed=True)
    h = msp.add_hatch(color=5)
    h.paths.add_polyline_path([(0, 60), (60, 60), (60, 70), (20, 70), (20, 100), (0, 100)], is_closed=True)
    msp.add_lwpolyline([(80, 60), (140, 60), (140, 100), (80, 100)], close=True)
    save(doc, os.path.join(outdir, "lo_hatch_solid.dxf"))

    doc = ezdxf.new("R2010", setup=False)
    # One face for both renderers: a font file name is no face of ours, so
    # the kernel's renderer takes Arial, which this machine has as Liberation
    # Sans; ezdxf opens the file itself.
    doc.styles.new("SANS", dxfattribs={"font": "LiberationSans-Regular.ttf"})
    msp = doc.modelspace()
    msp.add_lwpolyline([(0, 0), (200, 0), (200, 100), (0, 100)], close=True)
    t = {"style": "SANS"}
    msp.add_text("HELLO World", dxfattribs=dict(t, height=10, insert=(10, 70)))
    msp.add_text("Text 123", dxfattribs=dict(t, height=5, insert=(10, 40)))
    msp.add_text("Turned", dxfattribs=dict(t, height=6, insert=(60, 10), rotation=30))
    msp.add_mtext("Mtext ONE\\PTwo lines", dxfattribs=dict(t, char_height=6, insert=(110, 45)))
    msp.add_mtext("Top HX", dxfattribs=dict(t, char_height=8, insert=(110, 95)))
    # Justified TEXT stands by its alignment point.
    msp.add_text("Centred", dxfattribs=dict(t, height=5)).set_pos((150, 20), align="MIDDLE_CENTER")
    msp.add_text("Right top", dxfattribs=dict(t, height=4)).set_pos((195, 62), align="TOP_RIGHT")
    save(doc, os.path.join(outdir, "ez_text.dxf"))

    # MTEXT of two lines at each of the nine attachment points.
    doc = ezdxf.new("R2010", setup=False)
    doc.styles.new("SANS", dxfattribs={"font": "LiberationSans-Regular.ttf"})
    msp = doc.modelspace()
    msp.add_lwpolyline([(0, 0), (300, 0), (300, 200), (0, 200)], close=True)
    for i in range(9):
        x, y = 50 + 100 * (i % 3), 160 - 60 * (i // 3)
        msp.add_line((x - 5, y), (x + 5, y))
        msp.add_line((x, y - 5), (x, y + 5))
        msp.add_mtext("Att %d\\PLine two" % (i + 1),
                      dxfattribs={"char_height": 6, "insert": (x, y), "attachment_point": i + 1, "style": "SANS"})
    save(doc, os.path.join(outdir, "ez_mtext.dxf"))

    doc = ezdxf.new("R2010", setup=False)
    msp = doc.modelspace()
    h = msp.add_hatch(color=1)
    h.paths.add_polyline_path([(0, 0, 0), (40, 0, 0.5), (40, 20, 0), (0, 20, -0.3)], is_closed=True)
    h = msp.add_hatch(color=3)
    e = h.paths.add_edge_path()
    # Scrambled order and direction: bottom, top the same way, right arc, left half ellipse.
    e.add_line((0, 40), (40, 40))
    e.add_line((0, 60), (40, 60))
    e.add_arc((40, 50), radius=10, start_angle=-90, end_angle=90, ccw=True)
    e.add_ellipse((0, 50), major_axis=(0, 10), ratio=0.5, start_angle=0, end_angle=180, ccw=True)
    h = msp.add_hatch(color=1)
    h.paths.add_polyline_path([(80, 40, 1), (80, 70, 1)], is_closed=True)  # a circle of vertical diameter
    h = msp.add_hatch(color=5)
    h.paths.add_polyline_path([(70, 0), (110, 0), (110, 25), (70, 25)], is_closed=True)
    save(doc, os.path.join(outdir, "ez_hatches.dxf"))

    doc = ezdxf.new("R2000", setup=False)
    doc.header["$TILEMODE"] = 0
    msp = doc.modelspace()
    for a, b in [((10, 10), (40, 10)), ((20, 0), (20, 30)), ((22, 22), (32, 27))]:
        msp.add_line(a, b)
    msp.add_circle((30, 17), 6)
    psp = doc.layout("Layout1")
    psp.add_viewport(center=(100, 100), size=(80, 60), view_center_point=(25, 15), view_height=60)
    vp = psp.add_viewport(center=(250, 100), size=(100, 100), view_center_point=(25, 15), view_height=100)
    vp.dxf.view_twist_angle = 30
    vp = psp.add_viewport(center=(400, 100), size=(80, 60), view_center_point=(25, 15), view_height=60)
    vp.dxf.flags = vp.dxf.flags | 0x20000  # off: the frame alone
    doc.saveas(os.path.join(outdir, "ez_viewports.dxf"))


def ink(path):
    import numpy as np
    from skimage import io
    a = io.imread(path)
    if a.ndim == 2:
        a = np.stack([a] * 3, -1)
    a = a[..., :3].astype(int)
    background = np.median(a.reshape(-1, 3), axis=0)
    return np.abs(a - background).sum(2) > 10


def ezdxf_ink(dxf, layout, size, outbase):
    """ezdxf's drawing add-on of the layout, black on white, about our
    page's size; viewport frames (which it leaves out) from their
    parameters, off ones included."""
    import ezdxf
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from ezdxf.addons.drawing import Frontend, RenderContext
    from ezdxf.addons.drawing.matplotlib import MatplotlibBackend
    from ezdxf.addons.drawing.properties import LayoutProperties
    doc = ezdxf.readfile(dxf)
    lay = doc.layout(layout) if layout else doc.modelspace()
    fig = plt.figure(figsize=(size[1] / 100.0, size[0] / 100.0))
    ax = fig.add_axes([0, 0, 1, 1])
    props = LayoutProperties.from_layout(lay)
    props.set_colors("#ffffff")
    # Viewports switched off show nothing of the model (ezdxf would draw it).
    def shown(e):
        return not (e.dxftype() == "VIEWPORT" and e.dxf.get("flags", 0) & 0x20000)
    Frontend(RenderContext(doc), MatplotlibBackend(ax)).draw_layout(lay, finalize=True, filter_func=shown,
                                                                     layout_properties=props)
    if layout:
        for vp in lay.query("VIEWPORT"):
            if vp.dxf.id == 1:
                continue
            cx, cy, w, h = vp.dxf.center[0], vp.dxf.center[1], vp.dxf.width, vp.dxf.height
            ax.plot([cx - w / 2, cx + w / 2, cx + w / 2, cx - w / 2, cx - w / 2],
                    [cy - h / 2, cy - h / 2, cy + h / 2, cy + h / 2, cy - h / 2], color="black", linewidth=0.7)
        ax.autoscale()
        ax.set_aspect("equal", "datalim")
    # ezdxf sizes paper layouts' figures by their paper: back to our page's.
    fig.set_size_inches(size[1] / 100.0, size[0] / 100.0)
    fig.savefig(outbase + ".png", dpi=100, facecolor="white")
    plt.close(fig)
    return outbase + ".png"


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


def overlap(ours, theirs):
    """Both masks cropped to their ink and dilated by 2 pixels."""
    import numpy as np
    from skimage import morphology, transform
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
            share = float((a & m).sum()) / max(1, int((a | m).sum()))
            # and how much of each page's ink lies within 2 pixels of the other's
            cover = min(float((np.pad(ours, 2) & m).sum()) / max(1, int(ours.sum())),
                        float((t & a).sum()) / max(1, int(theirs.sum())))
            best = max(best, (share, cover))
    return best


def iou(ours_path, pdf):
    """LibreOffice's page is rasterised so that its drawing has our page's
    size (its paper is A4, the drawing somewhere on it)."""
    ours = crop(ink(ours_path))
    base = os.path.splitext(ours_path)[0] + ".lo"
    probe = crop(ink(raster(pdf, 72, base)))
    if ours is None or probe is None:
        return (0.0, 0.0)
    scale = max(ours.shape[1] / probe.shape[1], ours.shape[0] / probe.shape[0])
    theirs = crop(ink(raster(pdf, 72 * scale, base)))
    if theirs is None:
        return (0.0, 0.0)
    return overlap(ours, theirs)


def against_ezdxf(ours_path, dxf, layout=None):
    page = ink(ours_path)
    ours = crop(page)
    theirs = crop(ink(ezdxf_ink(dxf, layout, page.shape, os.path.splitext(ours_path)[0] + ".ez")))
    if ours is None or theirs is None:
        return (0.0, 0.0)
    return overlap(ours, theirs)


def filled(mask):
    """Areas, not lines: ink left after an opening wider than a line."""
    from skimage import morphology
    return morphology.binary_opening(mask, morphology.disk(3))


def filled_iou(ours_path, dxf):
    import numpy as np
    page = ink(ours_path)
    ours = crop(page)
    theirs = crop(ink(ezdxf_ink(dxf, None, page.shape, os.path.splitext(ours_path)[0] + ".ez")))
    if ours is None or theirs is None:
        return 0.0
    from skimage import transform
    theirs = transform.resize(theirs.astype(float), ours.shape, order=0) > 0.5
    a, b = filled(ours), filled(theirs)
    best = 0.0
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            m = np.roll(np.roll(b, dy, 0), dx, 1)
            best = max(best, float((a & m).sum()) / max(1, int((a | m).sum())))
    return best


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "make":
        make(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "iou":
        print("%.4f %.4f" % iou(sys.argv[2], sys.argv[3]))
    elif len(sys.argv) in (4, 5) and sys.argv[1] == "ezdxf":
        print("%.4f %.4f" % against_ezdxf(sys.argv[2], sys.argv[3], sys.argv[4] if len(sys.argv) == 5 else None))
    elif len(sys.argv) == 6 and sys.argv[1] == "draw":
        made = ezdxf_ink(sys.argv[2], None, (int(sys.argv[5]), int(sys.argv[4])), os.path.splitext(sys.argv[3])[0])
        if made != sys.argv[3]:
            os.replace(made, sys.argv[3])
    elif len(sys.argv) == 4 and sys.argv[1] == "filled":
        print("%.4f" % filled_iou(sys.argv[2], sys.argv[3]))
    else:
        sys.exit("usage: dxf_lo_compare.py make OUTDIR | iou OURS PDF | ezdxf OURS DXF [LAYOUT] | filled OURS DXF")
