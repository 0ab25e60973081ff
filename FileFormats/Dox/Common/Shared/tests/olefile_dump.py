"""Prints what Python's olefile sees in a compound file, for the interop tests.

One line per storage ("D<TAB>path") and per stream
("S<TAB>path<TAB>size<TAB>hex bytes"), then "R<TAB>root CLSID". Paths are
"/"-joined real names (leading control characters kept) as the storage's
callers give them: one byte per character (Latin-1), or UTF-8 for a name
with a character beyond U+00FF. Exits non-zero when a storage's tree is not in the
order the format lays down (shorter names first, then upper-cased
character by character).
"""
import sys

import olefile

NOSTREAM = 0xFFFFFFFF


def upper(unit):
    # Simple upper-case mapping of one UTF-16 code unit; surrogates stay.
    if 0xD800 <= unit <= 0xDFFF:
        return unit
    u = chr(unit).upper()
    return ord(u) if len(u) == 1 and ord(u) <= 0xFFFF else unit


def order_key(name):
    raw = name.encode("utf-16-le", "surrogatepass")
    units = [raw[i] | raw[i + 1] << 8 for i in range(0, len(raw), 2)]
    return (len(units), [upper(u) for u in units])


def caller_form(name):
    if all(ord(c) <= 0xFF for c in name):
        return name.encode("latin-1")
    return name.encode("utf-8", "surrogatepass")


def path_of(entry):
    return b"/".join(caller_form(n) for n in entry)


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
        lines.append(b"D\t" + path_of(entry))
    for entry in ole.listdir(streams=True, storages=False):
        data = ole.openstream(entry).read()
        size = ole.get_size("/".join(entry))
        if len(data) != size:
            raise SystemExit("short stream " + "/".join(entry))
        lines.append(b"S\t%s\t%d\t%s" % (path_of(entry), size, data.hex().encode("ascii")))
    lines.append(b"R\t" + (ole.root.clsid or "").encode("ascii"))
    ole.close()
    with open(out, "wb") as f:
        f.write(b"\n".join(lines) + b"\n")


if __name__ == "__main__":
    main()
