#!/usr/bin/python3
"""Seeds of fuzz/dxf_host (python3-ezdxf): drawings with paper layouts, a
layout count far past its entities, layouts cut short, and a layout whose
block record is missing. make_seeds.py OUTDIR"""
import io
import os
import sys

import ezdxf


def text(doc):
    out = io.StringIO()
    doc.write(out)
    return out.getvalue()


def main(outdir):
    os.makedirs(outdir, exist_ok=True)
    doc = ezdxf.new("R2010", setup=False)
    doc.modelspace().add_line((0, 0), (10, 10))
    doc.layouts.new("Sheet A").add_line((0, 0), (5, 0))
    doc.layouts.new("Sheet B").add_circle((3, 3), 2)
    doc.layouts.delete("Layout1")
    layouts = text(doc)
    with open(os.path.join(outdir, "layouts.dxf"), "w") as f:
        f.write(layouts)
    # Cut inside the OBJECTS section, where the LAYOUT records are.
    at = layouts.find("LAYOUT\n")
    with open(os.path.join(outdir, "layouts_cut.dxf"), "w") as f:
        f.write(layouts[: at + 200])
    # A layout pointing at a block record that is not there.
    with open(os.path.join(outdir, "layouts_orphan.dxf"), "w") as f:
        f.write(layouts.replace("*Paper_Space1", "*Paper_Gone1", 1))
    doc = ezdxf.new("R2010", setup=False)
    for i in range(40):
        doc.layouts.new("L%d" % i)
    doc.layouts.delete("Layout1")
    with open(os.path.join(outdir, "layouts_empty_many.dxf"), "w") as f:
        f.write(text(doc))


if __name__ == "__main__":
    main(sys.argv[1])
