#!/usr/bin/python3
"""make_bench_dxf.py OUT.dxf: 50,000 entities (lines, arcs, circles and
3DFACEs) on 50 layers, written by python3-ezdxf as AC1024.
make_bench_dxf.py --time FILE: prints the best of three in-process
ezdxf.readfile times of FILE in milliseconds."""
import random
import sys
import time

import ezdxf


def make(path):
    random.seed(7)
    doc = ezdxf.new("R2010", setup=False)
    for i in range(50):
        doc.layers.add("L%02d" % i, color=1 + i % 250)
    msp = doc.modelspace()
    for n in range(50000):
        layer = {"layer": "L%02d" % (n % 50)}
        x, y = random.uniform(0, 1000), random.uniform(0, 1000)
        kind = n % 4
        if kind == 0:
            msp.add_line((x, y), (x + random.uniform(-50, 50), y + random.uniform(-50, 50)), dxfattribs=layer)
        elif kind == 1:
            msp.add_arc((x, y), random.uniform(1, 30), random.uniform(0, 360), random.uniform(0, 360), dxfattribs=layer)
        elif kind == 2:
            msp.add_circle((x, y), random.uniform(1, 30), dxfattribs=layer)
        else:
            msp.add_3dface([(x, y), (x + 5, y), (x + 5, y + 5), (x, y + 5)], dxfattribs=layer)
    doc.saveas(path)


def timed(path):
    best = 1e9
    for _ in range(3):
        t = time.perf_counter()
        ezdxf.readfile(path)
        best = min(best, time.perf_counter() - t)
    print("%.3f" % (best * 1000))


if __name__ == "__main__":
    if sys.argv[1] == "--time":
        timed(sys.argv[2])
    else:
        make(sys.argv[1])
