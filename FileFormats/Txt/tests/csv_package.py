#!/usr/bin/env python3
"""CSV fixtures (written with the csv module) and the check of the XLSX
package made from one.

  write DIR            the fixtures
  check CSV XLSX       opens XLSX with openpyxl and compares every cell with
                       a reference reading of CSV: fields by the csv module's
                       quoting, numbers and booleans by the plug-in's rules;
                       prints "ok" or the first differences
"""
import csv
import io
import math
import os
import sys


def write(d):
    os.makedirs(d, exist_ok=True)

    def rows(name, data, encoding="utf-8", newline="\n"):
        buf = io.StringIO()
        w = csv.writer(buf, lineterminator=newline)
        w.writerows(data)
        with open(os.path.join(d, name), "wb") as f:
            f.write(buf.getvalue().encode(encoding))

    rows("quotes.csv", [["a", 'say "hi"', "c"], ["line\nbreak", "cr\rinside", "x,y"]])
    rows("numbers.csv", [["1234", " 12", "12 ", "1,234", "1,2345", "1.5e3", "-0.25", "1e-7", "1.23456789"]])
    rows("booleans.csv", [["TRUE", "false", "True", ""], ["", "", "end", ""]], newline="\r\n")
    rows("mark.csv", [["caf\u00e9", "\u4e2d\u6587"], ["2", "3"]], encoding="utf-8-sig")
    rows("utf16.csv", [["na\u00efve", "\u00fcber"], ["1", "x"]], encoding="utf-16")
    rows("many.csv", [[str(r * 10 + c) if c % 3 else "t%d" % (r % 50) for c in range(10)] for r in range(10000)])
    rows("big_field.csv", [["x" * (3 * 1024 * 1024), "tail"]])
    with open(os.path.join(d, "empty.csv"), "wb"):
        pass
    with open(os.path.join(d, "controls.csv"), "wb") as f:
        f.write(b"a\x01b,c\x00d,\xff\xfeok\n")


def is_number(s):
    i = 0
    while i < len(s) and s[i] == " ":
        i += 1
    if i == len(s):
        return False
    c0 = s[i]
    if not (c0.isdigit() or c0 in "+-,."):
        return False
    decimal = c0 in ",."
    exponent = sign = False
    digits = 1 if c0.isdigit() else 0
    last_comma = -1
    for k in range(i + 1, len(s)):
        c = s[k]
        if "0" <= c <= "9":
            digits += 1
        elif c == "." and not decimal and not exponent:
            decimal = True
        elif c in "Ee" and not exponent:
            exponent = True
        elif c in "+-" and exponent and not sign:
            sign = True
        elif c == "," and not decimal and not exponent and (last_comma <= 0 or k == last_comma + 4):
            last_comma = k
        else:
            return False
    return digits > 0


def expected_cell(field):
    if is_number(field):
        value = float(field.replace(",", "").strip())
        if "," in field:
            return field.replace(" ", "")
        return value
    if field in ("TRUE", "true"):
        return True
    if field in ("FALSE", "false"):
        return False
    return field if field != "" else None


def clean(text):
    return "".join(ch for ch in text if ch in "\t\n\r" or (ord(ch) >= 0x20 and ch not in "\ufffe\uffff"))


def check(csv_path, xlsx_path):
    import openpyxl
    csv.field_size_limit(sys.maxsize)
    raw = open(csv_path, "rb").read()
    if raw.startswith(b"\xff\xfe") or raw.startswith(b"\xfe\xff"):
        text = raw.decode("utf-16")
    else:
        text = raw.decode("utf-8-sig", errors="replace")
    text = clean(text)
    reference = list(csv.reader(io.StringIO(text, newline="")))
    wb = openpyxl.load_workbook(xlsx_path)
    if len(wb.worksheets) != 1:
        print("sheets:", len(wb.worksheets))
        return
    ws = wb.worksheets[0]
    problems = []
    for r, fields in enumerate(reference, 1):
        for c, field in enumerate(fields, 1):
            want = expected_cell(field)
            got = ws.cell(row=r, column=c).value
            same = (got == want) if not isinstance(want, float) else (isinstance(got, (int, float)) and not isinstance(got, bool) and got == want)
            if isinstance(want, bool):
                same = got is want
            if not same:
                problems.append("%s%d: %r != %r" % (openpyxl.utils.get_column_letter(c), r, got, want))
    if ws.max_row > max(1, len(reference)):
        problems.append("rows: %d for %d" % (ws.max_row, len(reference)))
    print("ok" if not problems else "\n".join(problems[:10]))


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "write":
        write(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "check":
        check(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)
