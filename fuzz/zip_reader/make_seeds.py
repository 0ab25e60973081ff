#!/usr/bin/env python3
"""Writes the seeds of fuzz_zip_reader: the zip fixtures of the common code's
tests (readable packages from Python's zipfile and the zip tool, and hostile
variants), minus the large stored one, plus a small package with XML parts."""
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

here = os.path.dirname(os.path.abspath(__file__))
fixtures = os.path.join(here, "..", "..", "Common", "tests", "make_zip_fixtures.py")
seeds = os.path.join(here, "seeds")

with tempfile.TemporaryDirectory() as tmp:
    subprocess.run([sys.executable, fixtures, "write", tmp], check=True)
    shutil.rmtree(seeds, ignore_errors=True)
    os.makedirs(seeds)
    for name in sorted(os.listdir(tmp)):
        path = os.path.join(tmp, name)
        if os.path.getsize(path) <= 64 * 1024:
            shutil.copy(path, os.path.join(seeds, name))

with zipfile.ZipFile(os.path.join(seeds, "xml-parts.zip"), "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr(zipfile.ZipInfo("[Content_Types].xml", (2024, 1, 1, 0, 0, 0)),
               '<?xml version="1.0"?><Types><Default Extension="xml" ContentType="application/xml"/></Types>')
    z.writestr(zipfile.ZipInfo("pages.xml", (2024, 1, 1, 0, 0, 0)),
               "<pages><page w='40' h='30' color='FF0000'/><!-- c --><![CDATA[x]]></pages>")
    z.writestr(zipfile.ZipInfo("broken.xml", (2024, 1, 1, 0, 0, 0)), "<a><b></a>")
