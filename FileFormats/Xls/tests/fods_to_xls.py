"""The flat-ODS spreadsheet around a body of tables, converted to BIFF8 by
LibreOffice headless: shared by the fixture scripts of this folder."""
import os
import shutil
import subprocess
import tempfile


NAMESPACES = {
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "draw": "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0",
    "chart": "urn:oasis:names:tc:opendocument:xmlns:chart:1.0",
    "form": "urn:oasis:names:tc:opendocument:xmlns:form:1.0",
    "svg": "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "fo": "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0",
    "xlink": "http://www.w3.org/1999/xlink",
}


def namespaces(*prefixes):
    """The xmlns attributes of the given prefixes."""
    return " ".join('xmlns:%s="%s"' % (p, NAMESPACES[p]) for p in prefixes)


def convert(namespaces, body, name, out_dir, styles=""):
    """Writes NAME.fods with the body (and automatic styles), converts it and copies NAME.xls to out_dir."""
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
