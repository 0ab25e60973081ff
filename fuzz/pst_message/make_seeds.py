#!/usr/bin/env python3
"""Seeds of the message fuzzer: fixture stores whole and cut at a few points."""
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
writer = os.path.join(here, "..", "..", "scripts", "fixtures", "make_pst_fixtures.py")
out = os.path.join(here, "seeds")
os.makedirs(out, exist_ok=True)
with tempfile.TemporaryDirectory() as tmp:
    subprocess.check_call([sys.executable, writer, tmp])
    for name in ("unicode_plain.pst", "unicode_cyclic.pst", "pictures.pst", "ost2013.ost"):
        data = open(os.path.join(tmp, name), "rb").read()
        open(os.path.join(out, name), "wb").write(data)
        for cut in (len(data) // 2, len(data) - 512):
            open(os.path.join(out, "%s.cut%d" % (name, cut)), "wb").write(data[:cut])
