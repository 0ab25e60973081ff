#!/usr/bin/python3
"""Writes a sheet of (value, format code) cells with openpyxl for LibreOffice
to convert to CSV as shown, and cases.tsv describing every cell:
kind (number/date), table (compare/own), code, value (repr), openpyxl's
is_date_format, our expected text (own table only) and the reason."""
import random
import sys

from openpyxl import Workbook
from openpyxl.styles.numbers import is_date_format

rng = random.Random(84)

NUMBER_CODES = [
    "0", "0.00", "#,##0", "#,##0.00", "0.0", "000", "#,##0.000", "#.00", "00.0",
    '"$"#,##0.00', "\\$#,##0", "0.00;(0.00)", '#,##0;-#,##0;"zero"', "0;-0;\\-",
    "[Red]0.00;[Blue]-0.00", "[>0]0;[<0]-0;0",
    "0.00_);(0.00)", "#,##0_);[Red](#,##0)", "_-* #,##0.00_-;-* #,##0.00_-;_-* \"-\"??_-;_-@_-",
    '0 "kg"', '"Total: "0.0', "\\+0.0", "0\\%", "General",
    "0%", "0.00%", "0.0%", "#,##0.0%",
]
PERCENT_CODES = {"0%", "0.00%", "0.0%", "#,##0.0%"}

DATE_CODES = ["yyyy-mm-dd", "d-mmm-yy", "mmmm yyyy", "mm/dd/yyyy", "h:mm AM/PM", "hh:mm:ss",
              "mm:ss.0", "dddd", "d mmm yyyy hh:mm"]

# Codes we render otherwise on purpose, with our text and the reason.
OWN = [
    ("number", "#,##0,", 1234567.0, "1,234,567", "a trailing comma groups; there is no scaling by 1,000"),
    ("number", "0.0,,", 7654321.0, "7,654,321.0,", "scaling commas group the digits (the second stays as text)"),
    ("number", "[>0]0.0;[=0]0", 0.0, "0.0", "conditions are not evaluated: a zero of two sections takes the first"),
    ("number", "[>0]0.0;[=0]0", -985.23, "985", "conditions are not evaluated: a negative takes the second section"),
    ("number", "[>0]0;0", 0.0, "", "a zero under a >0 condition without =0 is empty"),
    ("number", "0", -0.3, "-0", "a negative value rounded to zero keeps its minus sign"),
    ("number", "#.00", 0.31, "0.31", "the integer digit 0 of a value below 1 always shows"),
    ("number", '_-* #,##0.00_-;-* #,##0.00_-;_-* "-"??_-;_-@_-', 0.0, " - 0 ", "the zero's 0 fills a ? placeholder"),
    ("number", "General", 0.123456789, "0.1234568", "General shows at most seven decimals"),
    ("number", "General", 1234.56789012, "1234.5678901", "General shows at most seven decimals"),
    ("number", "0.00E+00", 12345.0, "12345.00+00", "scientific codes are formatted by the caller"),
    ("number", "# ?/?", 2.5, "  /3", "fraction codes are formatted by the caller"),
    ("number", "# ??/??", 0.75, "   / 1", "fraction codes are formatted by the caller"),
    ("date", "yyyy-mm-dd", 1.0, "1900-01-01", "serials below 61 count from 1 January 1900 with 29 February 1900"),
    ("date", "yyyy-mm-dd", 60.0, "1900-02-29", "serial 60 is 29 February 1900"),
    ("date", "yyyy-mm-dd", 59.0, "1900-02-28", "serials below 61 count from 1 January 1900"),
    ("date", "[h]:mm", 1.25, ":01", "elapsed time in brackets prints nothing; the mm is then a month"),
    ("date", "[mm]:ss", 0.5, ":00", "elapsed time in brackets prints nothing"),
    ("date", "dddd, mmmm dd, yyyy", 45000.0, "March 15, 2023", "a code with dddd, mmmm and yyyy is the locale's long date"),
    ("date", "ss.00", 45000 + 12.34 / 86400, "12.3", "only the tenth follows s."),
]


def number_value(code):
    # Below 1, '#' and '?' placeholders and negatives rounded to zero are in
    # the second table; here values of those codes stay at 1 and above.
    small_ok = not code.startswith("#.") and not code.startswith("_-")
    r = rng.random()
    if r < 0.08 and small_ok:
        return 0.0
    digits = rng.choice([0, 0, 1, 2, 3, 4, 5, 6])
    magnitude = 10 ** rng.uniform(-2, 9)
    negative = rng.random() < 0.35
    if (negative or not small_ok) and magnitude < 1:
        magnitude += 1
    value = round(magnitude, digits)
    if negative:
        value = -value
    return float(value)


def date_value(code):
    day = rng.randint(61, 2958465) if rng.random() < 0.7 else rng.choice(
        [61, 73109, 73110, 73111, 109634, 146157, 2958465, rng.randint(60000, 80000)])
    if code in ("yyyy-mm-dd", "d-mmm-yy", "mmmm yyyy", "mm/dd/yyyy", "dddd"):
        seconds = rng.randint(0, 86399) if rng.random() < 0.5 else 0
        return day + seconds / 86400
    if code == "mm:ss.0":
        return day + rng.randint(0, 863999) / 864000
    if day == 2958465:
        day -= 1
    return day + rng.randint(0, 86399) / 86400


def main():
    out = sys.argv[1]
    cases = []
    for i in range(500):
        code = NUMBER_CODES[i % len(NUMBER_CODES)]
        value = number_value(code)
        if code in PERCENT_CODES:
            # value x 100 is what we format: keep it off exact halves, where
            # the binary product decides the rounding.
            shown = code.split(".")[1].count("0") if "." in code else 0
            text = repr(value)
            if "." in text and len(text.split(".")[1]) > shown and text.endswith("5"):
                text = text[:-1] + "4"
            value = float(text) / 100
        if code == "General":
            value = round(value, 4)
        cases.append(("number", "compare", code, value, "", ""))
    for i in range(200):
        code = DATE_CODES[i % len(DATE_CODES)]
        cases.append(("date", "compare", code, date_value(code), "", ""))
    for kind, code, value, text, reason in OWN:
        cases.append((kind, "own", code, value, text, reason))

    wb = Workbook()
    ws = wb.active
    with open(out + "/cases.tsv", "w", encoding="utf-8") as f:
        for row, (kind, table, code, value, text, reason) in enumerate(cases, start=1):
            cell = ws.cell(row=row, column=1, value=value)
            cell.number_format = code
            f.write("\t".join([kind, table, code, repr(value), "1" if is_date_format(code) else "0",
                               text, reason]) + "\n")
    wb.save(out + "/numfmt.xlsx")


main()
