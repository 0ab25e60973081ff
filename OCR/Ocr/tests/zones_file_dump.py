"""Prints a zones file as plain lines, read with Python's own XML parser:
one "page N" line per page element in file order, then per zone its field
values in order ("name=value"), with "cell" lines before each cell's values.
Anything unexpected in the structure exits non-zero."""
import sys
import xml.etree.ElementTree as ET


def values(element, out):
    found = element.findall("Values")
    if len(found) != 1:
        sys.exit("expected one Values element")
    for value in found[0]:
        if value.tag != "Value" or len(value.attrib) != 1:
            sys.exit("a Value element must carry exactly one attribute")
        (name, text), = value.attrib.items()
        out.append("%s=%s" % (name, text))


def main(path):
    root = ET.parse(path).getroot()
    if root.tag != "vorksuite_ocr_zones":
        sys.exit("wrong root " + root.tag)
    out = []
    for zones in root:
        if zones.tag != "zones":
            sys.exit("unexpected " + zones.tag)
        out.append("page " + zones.attrib["PageNumber"])
        for zone in zones:
            out.append("zone")
            values(zone, out)
            for cells in zone.findall("cells"):
                for cell in cells:
                    out.append("cell")
                    values(cell, out)
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))


main(sys.argv[1])
