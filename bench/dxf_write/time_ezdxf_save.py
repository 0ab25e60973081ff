#!/usr/bin/python3
"""time_ezdxf_save.py IN.dxf OUT.dxf: reads IN with python3-ezdxf and prints
the best of three in-process doc.saveas(OUT) times in milliseconds."""
import sys
import time

import ezdxf


def main():
    doc = ezdxf.readfile(sys.argv[1])
    best = 1e9
    for _ in range(3):
        t = time.perf_counter()
        doc.saveas(sys.argv[2])
        best = min(best, time.perf_counter() - t)
    print("%.3f" % (best * 1000))


if __name__ == "__main__":
    main()
