"""Character ambiguities: read our table, check it against the character set,
write the text form and the binary form."""
import struct

MAX_COUNT = 10


class AmbigError(Exception):
    pass


def read_table(path, charset):
    """Entries (wrong tokens, correct tokens, type) of a version-1 table."""
    entries = []
    with open(path, encoding="utf-8") as f:
        lines = [line.rstrip("\n") for line in f]
    body = [(n, l) for n, l in enumerate(lines, 1) if l.strip() and not l.startswith("#")]
    if not body or body[0][1] != "v1":
        raise AmbigError(f"{path}: the first line must be v1")
    for number, line in body[1:]:
        fields = line.split("\t")
        try:
            wrong_count = int(fields[0])
            wrong = fields[1:1 + wrong_count]
            correct_count = int(fields[1 + wrong_count])
            correct = fields[2 + wrong_count:2 + wrong_count + correct_count]
            kind = int(fields[2 + wrong_count + correct_count])
        except (ValueError, IndexError):
            raise AmbigError(f"{path}:{number}: malformed entry")
        if len(fields) != 3 + wrong_count + correct_count:
            raise AmbigError(f"{path}:{number}: extra fields")
        if not (1 <= wrong_count <= MAX_COUNT and 1 <= correct_count <= MAX_COUNT):
            raise AmbigError(f"{path}:{number}: counts out of range")
        for token in wrong + correct:
            if charset.id_of(token) is None or token == "NULL":
                raise AmbigError(f"{path}:{number}: {token!r} is not a character of the set")
            if len(token.encode("utf-8")) > 4:
                raise AmbigError(f"{path}:{number}: {token!r} does not fit the binary form")
        # A correct text the set lacks would be added at load time; keep the set fixed.
        if charset.id_of("".join(correct)) is None:
            raise AmbigError(f"{path}:{number}: correct text {''.join(correct)!r} is not one character of the set")
        if kind not in (0, 1, 2):
            raise AmbigError(f"{path}:{number}: type {kind} is not 0, 1 or 2")
        entries.append((wrong, correct, kind))
    return entries


def text_form(entries):
    lines = ["v1"]
    for wrong, correct, kind in entries:
        lines.append("\t".join([str(len(wrong)), *wrong, str(len(correct)), *correct, str(kind)]))
    return ("\n".join(lines) + "\n").encode("utf-8")


def binary_form(entries):
    out = [struct.pack("<ii", 1, len(entries))]
    for wrong, correct, kind in entries:
        out.append(struct.pack("<i", len(wrong)))
        out.extend(t.encode("utf-8").ljust(4, b"\0") for t in wrong)
        out.append(struct.pack("<i", len(correct)))
        out.extend(t.encode("utf-8").ljust(4, b"\0") for t in correct)
        out.append(struct.pack("<i", kind))
    return b"".join(out)
