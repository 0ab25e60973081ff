#!/usr/bin/python3
"""Remakes the seeds: the XMP packets of the form fixtures (ours, Adobe's
layout, pikepdf's), LibreOffice's PDF/A packet of the engine fixtures when
given, a cut copy, one without rdf:RDF and one nested 3,000 deep.
Usage: make_seeds.py [REPORT_PDFA.pdf]"""
import os
import shutil
import subprocess
import sys
import tempfile

import pikepdf

HERE = os.path.dirname(os.path.abspath(__file__))
SEEDS = os.path.join(HERE, "seeds")
work = tempfile.mkdtemp()
try:
    subprocess.run(["/usr/bin/python3", os.path.join(HERE, "../../scripts/fixtures/make_pdfforms_fixtures.py"), work],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shutil.rmtree(SEEDS, ignore_errors=True)
    os.makedirs(SEEDS)
    sources = [("info", os.path.join(work, "info.pdf")), ("adobe", os.path.join(work, "xmp-attr.pdf")),
               ("pikepdf", os.path.join(work, "xmp-pikepdf.pdf"))]
    if len(sys.argv) > 1:
        sources.append(("libreoffice", sys.argv[1]))
    packets = {}
    for name, path in sources:
        packets[name] = pikepdf.open(path).Root.Metadata.read_bytes()
        open(os.path.join(SEEDS, name + ".xmp"), "wb").write(packets[name])
    adobe = packets["adobe"]
    open(os.path.join(SEEDS, "cut.xmp"), "wb").write(adobe[:len(adobe) // 2])
    open(os.path.join(SEEDS, "no-rdf.xmp"), "wb").write(b"<x:xmpmeta xmlns:x='adobe:ns:meta/'><a/></x:xmpmeta>")
    open(os.path.join(SEEDS, "deep.xmp"), "wb").write(
        b"<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>" + b"<rdf:Description>" * 3000 +
        b"</rdf:Description>" * 3000 + b"</rdf:RDF>")
finally:
    shutil.rmtree(work, ignore_errors=True)
