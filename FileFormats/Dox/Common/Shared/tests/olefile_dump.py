"""Prints what Python's olefile sees in a compound file, for the interop tests.

One line per storage ("D<TAB>path") and per stream
("S<TAB>path<TAB>size<TAB>hex bytes"), then "R<TAB>root CLSID". Paths are
"/"-joined; a leading control character of a name (as in property-set
streams) is dropped, as the storage reader does.
"""
import sys

import olefile


def clean(name):
    return name[1:] if name and ord(name[0]) < 32 else name


def main():
    path, out = sys.argv[1], sys.argv[2]
    ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
    lines = []
    for entry in ole.listdir(streams=False, storages=True):
        lines.append("D\t" + "/".join(clean(n) for n in entry))
    for entry in ole.listdir(streams=True, storages=False):
        data = ole.openstream(entry).read()
        size = ole.get_size("/".join(entry))
        if len(data) != size:
            raise SystemExit("short stream " + "/".join(entry))
        lines.append("S\t%s\t%d\t%s" % ("/".join(clean(n) for n in entry), size, data.hex()))
    lines.append("R\t" + (ole.root.clsid or ""))
    ole.close()
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
