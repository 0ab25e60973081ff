"""The English base character set: order from eng_charset_order.tsv,
properties, scripts and other-case partners, in the text and binary forms."""
import struct
import unicodedata

MAX_TEXT = 24
MAX_SIZE = 8192
PROP_ALPHA, PROP_LOWER, PROP_UPPER, PROP_DIGIT, PROP_PUNCT = 1, 2, 4, 8, 16


class CharsetError(Exception):
    pass


def read_order(path):
    """Rows of the order table as dicts, in id order; checks the ids run 0..n-1."""
    rows = []
    header = None
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            if header is None:
                header = fields
                continue
            if len(fields) != len(header):
                raise CharsetError(f"{path}:{number}: {len(fields)} fields, want {len(header)}")
            row = dict(zip(header, fields))
            if int(row["id"]) != len(rows):
                raise CharsetError(f"{path}:{number}: id {row['id']} out of order")
            rows.append(row)
    return rows


class Charset:
    def __init__(self, texts):
        if not texts or texts[0] != "NULL":
            raise CharsetError("id 0 must be the blank, written NULL")
        if len(texts) > MAX_SIZE:
            raise CharsetError(f"{len(texts)} characters, more than {MAX_SIZE}")
        seen = set()
        for text in texts:
            if not text or any(c.isspace() for c in text):
                raise CharsetError(f"text {text!r} is empty or holds white space")
            if len(text.encode("utf-8")) > MAX_TEXT:
                raise CharsetError(f"text {text!r} is longer than {MAX_TEXT} bytes")
            if text in seen:
                raise CharsetError(f"text {text!r} twice")
            seen.add(text)
        self.texts = list(texts)
        self.ids = {text: i for i, text in enumerate(texts)}

    @classmethod
    def from_order_table(cls, path):
        return cls([row["character"] for row in read_order(path)])

    def __len__(self):
        return len(self.texts)

    def properties(self, i):
        if i == 0:
            return 0
        text = self.texts[i]
        bits = 0
        if all(c.isalpha() for c in text):
            bits |= PROP_ALPHA
            # Ligatures have no case mapping of their own; they are lower-case letters.
            if text.islower() or (text.lower() == text and text.upper() != text):
                bits |= PROP_LOWER
            elif text.isupper():
                bits |= PROP_UPPER
        elif len(text) == 1 and text.isdigit():
            bits |= PROP_DIGIT
        elif all(unicodedata.category(c).startswith("P") for c in text):
            bits |= PROP_PUNCT
        return bits

    def script(self, i):
        if i == 0:
            return "NULL"
        text = self.texts[i]
        if all(c.isalpha() and "LATIN" in unicodedata.name(c, "") for c in text):
            return "Latin"
        return "Common"

    def other_case(self, i):
        text = self.texts[i]
        if i == 0 or len(text) != 1 or not text.isalpha():
            return i
        other = text.lower() if text.isupper() else text.upper()
        return self.ids.get(other, i) if other != text else i

    def id_of(self, ch):
        return self.ids.get(ch)

    def encode_word(self, word):
        """Character ids of a word taken character by character, None when one is missing."""
        out = []
        for ch in word:
            i = self.ids.get(ch)
            if i is None or i == 0:
                return None
            out.append(i)
        return out

    def text_form(self):
        lines = [str(len(self.texts))]
        for i, text in enumerate(self.texts):
            lines.append(f"{text} {self.properties(i):x} {self.script(i)} {self.other_case(i)}")
        return ("\n".join(lines) + "\n").encode("utf-8")

    def binary_form(self):
        out = [struct.pack("<i", len(self.texts))]
        for i, text in enumerate(self.texts):
            out.append(text.encode("utf-8").ljust(MAX_TEXT, b"\0"))
            out.append(struct.pack("<I", self.properties(i)))
            out.append(self.script(i).encode("ascii").ljust(63, b"\0"))
            out.append(struct.pack("<i", self.other_case(i)))
        return b"".join(out)
