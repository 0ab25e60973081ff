#!/usr/bin/python3
"""judge_xmp.py IN.pdf: the metadata stream must be well-formed (xmllint)
and, read by pikepdf's XMP model, agree with every Info entry it mirrors.
Prints one line per disagreement, then "checked N"."""
import datetime
import subprocess
import sys

import pikepdf
from pikepdf.models.metadata import decode_pdf_date

MIRRORED = [("/Title", "dc:title"), ("/Author", "dc:creator"), ("/Subject", "dc:description"),
            ("/Keywords", "pdf:Keywords"), ("/Creator", "xmp:CreatorTool"), ("/Producer", "pdf:Producer"),
            ("/CreationDate", "xmp:CreateDate"), ("/ModDate", "xmp:ModifyDate")]


def main():
    pdf = pikepdf.open(sys.argv[1])
    raw = pdf.Root.Metadata.read_bytes()
    lint = subprocess.run(["xmllint", "--noout", "-"], input=raw, capture_output=True)
    if lint.returncode != 0:
        print("not well-formed:", lint.stderr.decode(errors="replace").strip().splitlines()[0])
        return
    checked = 0
    meta = pdf.open_metadata(set_pikepdf_as_editor=False, update_docinfo=False)
    for key, name in MIRRORED:
        if key not in pdf.docinfo:
            continue
        want = str(pdf.docinfo[key])
        got = meta.get(name)
        if isinstance(got, list):
            got = "; ".join(got)
        if key.endswith("Date"):
            same = got is not None and decode_pdf_date(want) == datetime.datetime.fromisoformat(got)
        else:
            same = got == want
        if not same:
            print("%s: Info %r, XMP %r" % (name, want, got))
        checked += 1
    print("checked", checked)


if __name__ == "__main__":
    main()
