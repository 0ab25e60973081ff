#!/usr/bin/env python3
"""Seeds of fuzz_epub: the EPUB test books (without the two large ones),
each also cut in half, one with a repeated entry name and one with a
package document broken half way."""
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "seeds")
script = os.path.join(here, "..", "..", "scripts", "fixtures", "make_epub_fixtures.py")
work = tempfile.mkdtemp()
subprocess.check_call([sys.executable, script, work])
shutil.rmtree(out, ignore_errors=True)
os.makedirs(out)
for name in sorted(os.listdir(work)):
    if not name.endswith(".epub") or name in ("many_entries.epub", "bomb.epub"):
        continue
    data = open(os.path.join(work, name), "rb").read()
    open(os.path.join(out, name), "wb").write(data)
    open(os.path.join(out, "cut_" + name), "wb").write(data[: len(data) // 2])
book = os.path.join(work, "root_package.epub")
with zipfile.ZipFile(book) as z:
    entries = [(i.filename, z.read(i)) for i in z.infolist()]
import warnings
warnings.simplefilter("ignore")
with zipfile.ZipFile(os.path.join(out, "repeated_names.epub"), "w") as z:
    for name, data in entries + entries:
        z.writestr(name, data)
with zipfile.ZipFile(os.path.join(out, "broken_package.epub"), "w") as z:
    for name, data in entries:
        z.writestr(name, data[: len(data) // 2] if name == "content.opf" else data)
shutil.rmtree(work)
