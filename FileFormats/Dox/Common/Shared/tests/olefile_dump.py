"""Prints what Python's olefile sees in a compound file, for the interop tests.

One line per storage ("D<TAB>path") and per stream
("S<TAB>path<TAB>size<TAB>hex bytes"), then "R<TAB>root CLSID". Paths are
"/"-joined real names (leading control characters kept), one byte per
character (Latin-1). Exits non-zero when a storage's tree is not in the
order the format lays down (shorter names first, then upper-cased
character by character).
"""
import sys

import olefile

NOSTREAM = 0xFFFFFFFF


def upper(c):
    u = c.upper()
    return u if len(u) == 1 else c


def order_key(name):
    return (len(name.encode("utf-16-le")) // 2, [ord(upper(c)) for c in name])


def check_order(ole):
    entries = ole.direntries
    for e in entries:
        if e is None or e.entry_type not in (1, 5):
            continue
        names, stack, sid, seen = [], [], e.sid_child, set()
        while stack or sid != NOSTREAM:
            while sid != NOSTREAM and sid not in seen:
                seen.add(sid)
                stack.append(sid)
                sid = entries[sid].sid_left
            if not stack:
                break
            sid = stack.pop()
            names.append(entries[sid].name)
            sid = entries[sid].sid_right
        if names != sorted(names, key=order_key):
            raise SystemExit("storage %r out of order: %r" % (e.name, names))


def main():
    path, out = sys.argv[1], sys.argv[2]
    ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
    check_order(ole)
    lines = []
    for entry in ole.listdir(streams=False, storages=True):
        lines.append("D\t" + "/".join(entry))
    for entry in ole.listdir(streams=True, storages=False):
        data = ole.openstream(entry).read()
        size = ole.get_size("/".join(entry))
        if len(data) != size:
            raise SystemExit("short stream " + "/".join(entry))
        lines.append("S\t%s\t%d\t%s" % ("/".join(entry), size, data.hex()))
    lines.append("R\t" + (ole.root.clsid or ""))
    ole.close()
    with open(out, "w", encoding="latin-1") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
