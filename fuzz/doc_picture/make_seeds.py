#!/usr/bin/env python3
"""Copies the picture seeds of scripts/fixtures/make_doc_officeart_fixtures.py here."""
import os
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
script = os.path.join(here, '..', '..', 'scripts', 'fixtures', 'make_doc_officeart_fixtures.py')
prefix = sys.argv[1] if len(sys.argv) > 1 else 'picture-'
target = os.path.join(here, 'seeds')
with tempfile.TemporaryDirectory() as out:
    subprocess.run([sys.executable, script, out], check=True)
    os.makedirs(target, exist_ok=True)
    for name in sorted(os.listdir(os.path.join(out, 'seeds'))):
        if name.startswith(prefix):
            shutil.copy(os.path.join(out, 'seeds', name), os.path.join(target, name[len(prefix):]))
