"""Pieces the DOCX seed scripts share: a fixture script of scripts/fixtures
run into a scratch folder, and hostile seeds written as one part each."""
import contextlib
import os
import shutil
import subprocess
import sys
import tempfile

SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts", "fixtures")


@contextlib.contextmanager
def fixture_folder(script, prefix):
    """The folder the fixture script writes (without LibreOffice), removed afterwards."""
    work = tempfile.mkdtemp(prefix=prefix)
    try:
        subprocess.run([sys.executable, os.path.join(SCRIPTS, script), work, "--no-libreoffice"], check=True,
                       stdout=subprocess.DEVNULL)
        yield work
    finally:
        shutil.rmtree(work, ignore_errors=True)


def write_wrapped(seeds, template, bodies):
    """Each body of the name -> body table, wrapped in the template, as seeds/<name>."""
    for name, body in bodies.items():
        with open(os.path.join(seeds, name), "w", encoding="utf-8") as out:
            out.write(template % body)
