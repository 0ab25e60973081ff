#!/usr/bin/env python3
"""Anchors for the field formula evaluator.

  eval OUT   10,000 generated arithmetic expressions and python3's value of
             each, one "text<TAB>repr(value)" a line.
  calc DIR   DIR/formulas.fods: one formula a row, its text in column A and
             the formula itself in column B, for LibreOffice Calc to compute.
"""
import random
import sys
from xml.sax.saxutils import escape, quoteattr

# Formulas on which the evaluator follows spreadsheet rules; arguments are
# separated by commas here and by semicolons in the ODF formula.
CALC_FORMULAS = [
    "1+2*3", "(1+2)*3", "10-2-3", "2*3-4/8", "-2^2", "2^-1", "2^10", "50%", "1+50%", "(2+3)%",
    "1--1", "+5", "7/2", "((1+2)*(3+4))-5", "8/2/2",
    "SUM(1,2)*3", "SUM(1,SUM(2,3))", "SUM(1+ABS(-2))", "SUM(1.5,2.25,3)",
    "PRODUCT(2,3,4)", "PRODUCT(1.5,-2)", "ABS(-3.5)", "ABS(0)",
    "INT(2.7)", "INT(-2.5)", "INT(0)", "MOD(-7,3)", "MOD(7,-3)", "MOD(7.5,2)", "MOD(1,0)",
    "ROUND(2.345,2)", "ROUND(1.005,1)", "ROUND(3.14159,3)", "ROUND(7.5,0)", "ROUND(1250,-2)",
    "ROUND(1249,-2)", "ROUND(15,-1)", "ROUND(12345.678,-2)",
    "ODD(0)", "ODD(2)", "ODD(1)", "ODD(-1.5)", "ODD(2.1)",
    "SIGN(-3)", "SIGN(0)", "SIGN(4.5)", "MIN(3,9,1)", "MAX(3,9,1)", "MIN(-1,-5)", "MAX(2.5,2.4)",
    "MEDIAN(4,1,3,2)", "MEDIAN(5,1,3)", "MEDIAN(7)", "AVERAGE(2,4,9)", "AVERAGE(1.5,2.5)",
    "IF(1,2,3)", "IF(0,2,3)", "IF(1>2,10,20)", "IF(2>1,\"yes\",\"no\")",
    "AND(1,TRUE)", "AND(1,0)", "OR(0,FALSE)", "OR(0,2)", "NOT(0)", "NOT(2)", "NOT(FALSE)",
    "CONCATENATE(1,2)", "CONCATENATE(\"ab\",\"cd\")", "CONCATENATE(\"x\",3)",
    "LEFT(1234,2)", "LEFT(\"abcdef\",3)", "LEFT(\"abc\")", "\"ab\"&\"cd\"", "3&\"x\"",
    "1/0", "\"a\"+1", "ABS(\"x\")", "1=1", "2<1", "3>=3", "1<>2",
]


def number_text(rng):
    if rng.random() < 0.5:
        return str(rng.randint(0, 999))
    return "%d.%0*d" % (rng.randint(0, 99), rng.randint(1, 3), rng.randint(0, 999) % 1000)


def expression(rng, depth):
    if depth <= 0 or rng.random() < 0.3:
        text = number_text(rng)
    else:
        text = expression(rng, depth - 1) + rng.choice("+-*/") + expression(rng, depth - 1)
    if rng.random() < 0.25:
        text = "(" + text + ")"
    if rng.random() < 0.08:
        text = "-" + ("(" + text + ")" if not text.startswith("(") else text)
    return text


def write_eval(path):
    rng = random.Random(86)
    lines = []
    while len(lines) < 10000:
        text = expression(rng, rng.randint(1, 5))
        try:
            value = eval(text)  # only digits, dots, + - * / and parentheses
        except ZeroDivisionError:
            continue
        lines.append("%s\t%r\n" % (text, float(value)))
    with open(path, "w") as out:
        out.writelines(lines)


def write_calc(directory):
    rows = []
    for formula in CALC_FORMULAS:
        odf = "of:=" + formula.replace(",", ";")
        rows.append(
            "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>%s</text:p>"
            "</table:table-cell><table:table-cell table:formula=%s/></table:table-row>"
            % (escape(formula), quoteattr(odf)))
    doc = (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\" "
        "office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">"
        "<office:body><office:spreadsheet><table:table table:name=\"Formulas\">"
        "<table:table-column table:number-columns-repeated=\"2\"/>" + "".join(rows) +
        "</table:table></office:spreadsheet></office:body></office:document>\n")
    with open(directory + "/formulas.fods", "w") as out:
        out.write(doc)


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("eval", "calc"):
        sys.exit("usage: field_formula_anchors.py eval OUT | calc DIR")
    (write_eval if sys.argv[1] == "eval" else write_calc)(sys.argv[2])
