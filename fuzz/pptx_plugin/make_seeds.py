#!/usr/bin/env python3
"""Seeds of fuzz/pptx_plugin: the packages of scripts/fixtures/make_pptx_fixtures.py
in their seed sizes (the hostile cases of the plug-in's bad-input list among
them) and the protected presentations of the decrypter's fixtures."""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "seeds")
DECRYPT = os.path.join(ROOT, "FileFormats", "Dox", "Common", "Shared", "tests", "fixtures", "decrypt")

os.makedirs(OUT, exist_ok=True)
work = tempfile.mkdtemp(prefix="pptx_seeds_")
try:
    subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "fixtures", "make_pptx_fixtures.py"), work,
                    "--seeds"], check=True)
    for name in sorted(os.listdir(work)):
        if name.endswith(".pptx"):
            shutil.copy(os.path.join(work, name), os.path.join(OUT, name))
finally:
    shutil.rmtree(work, ignore_errors=True)
# Protected decks (password Secret-42), and a protected package of another
# kind, which the plug-in refuses once decrypted.
for name in ("agile.pptx", "standard.pptx", "plain.pptx", "agile.docx"):
    shutil.copy(os.path.join(DECRYPT, name), os.path.join(OUT, "protected_" + name.replace(".", "_") + ".pptx"))
