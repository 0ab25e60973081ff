"""The flat-ODS spreadsheet around a body of tables, converted to BIFF8 by
LibreOffice headless: shared by the fixture scripts of this folder."""
import os
import shutil
import subprocess
import tempfile


def convert(namespaces, body, name, out_dir, styles=""):
    """Writes NAME.fods with the body (and automatic styles), converts it and
    copies NAME.xls to out_dir."""
    fods = ('<?xml version="1.0" encoding="UTF-8"?><office:document %s office:version="1.2" '
            'office:mimetype="application/vnd.oasis.opendocument.spreadsheet">%s<office:body><office:spreadsheet>'
            '%s</office:spreadsheet></office:body></office:document>' % (namespaces, styles, body))
    work = tempfile.mkdtemp()
    try:
        source = os.path.join(work, name + ".fods")
        with open(source, "w", encoding="utf-8") as f:
            f.write(fods)
        subprocess.run(["soffice", "--headless", "--norestore", "-env:UserInstallation=file://" + work + "/p",
                        "--convert-to", "xls", "--outdir", work, source], check=True, capture_output=True)
        shutil.copy(os.path.join(work, name + ".xls"), os.path.join(out_dir, name + ".xls"))
    finally:
        shutil.rmtree(work)
