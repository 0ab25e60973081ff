#!/usr/bin/env python3
"""Prints, one line per page, the keys of the page's image XObject as pikepdf reads them."""
import sys
import pikepdf

pdf = pikepdf.open(sys.argv[1])
for page in pdf.pages:
    image = page.Resources.XObject.Im
    def show(key):
        value = image.get(key)
        if value is None:
            return "-"
        if isinstance(value, pikepdf.Dictionary):
            return "{" + ",".join("%s=%s" % (k[1:], value[k]) for k in sorted(value.keys())) + "}"
        if key == "/SMask":
            return "stream"
        return str(value)
    print(" ".join(show(k) for k in ("/Filter", "/DecodeParms", "/BitsPerComponent", "/ColorSpace", "/ImageMask", "/SMask")))
