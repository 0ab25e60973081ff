#!/usr/bin/env python3
"""The URI links of a PDF as qpdf reads them: "page uri x0 y0 x1 y1" in PDF user
space (y upwards), links without a rectangle left out. Usage: read_uri_links.py FILE"""
import json
import subprocess
import sys

out = subprocess.run(["qpdf", "--json=1", "--json-key=pages", "--json-key=objects", sys.argv[1]],
                     capture_output=True, text=True).stdout
d = json.loads(out)
objs = d["objects"]
for n, p in enumerate(d["pages"], 1):
    page = objs.get(p["object"])
    if not isinstance(page, dict):
        continue
    for a in page.get("/Annots", []):
        o = objs.get(a) if isinstance(a, str) else a
        if not isinstance(o, dict):
            continue
        action = o.get("/A", {})
        uri = action.get("/URI") if isinstance(action, dict) else None
        r = o.get("/Rect", [0, 0, 0, 0])
        if uri and any(r):
            print(n, uri, min(r[0], r[2]), min(r[1], r[3]), max(r[0], r[2]), max(r[1], r[3]))
