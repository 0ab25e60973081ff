#!/usr/bin/python3
"""Writes the formula fixtures of the evaluator tests.

openpyxl writes a workbook of inputs and formulas; every formula cell is then
marked for recalculation (ca="1") with a deliberately stale cached value, and
the shared-formula blocks are rewritten as shared formulas (each block also
appears with every cell's own text shifted by openpyxl's Translator).
LibreOffice (a profile that always recalculates OOXML files) and, when
installed, Gnumeric's ssconvert --recalc compute every formula; their values
go into formulas_expected.tsv beside the workbook.

Usage: make_formula_fixtures.py [output directory]
"""
import calendar
import csv
import datetime
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

import openpyxl
from openpyxl.formula.translate import Translator
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.worksheet.table import Table

SHEETS = ("Data", "Other", "Blocks", "Functions", "Dates")
HERE = os.path.dirname(os.path.abspath(__file__))
STALE = "-999"

# (formula, category). "oracle": compared with the spreadsheets' value;
# "unresolved": a catalogued function the evaluator does not compute, the
# cell keeps its stored value; "rule": a text literal that holds a number
# or a boolean is that value in these formulas, unlike in the spreadsheets;
# "part=<value>": the evaluator's own rule gives <value> where spreadsheets
# differ (fixed answers, error arguments, texts where numbers are wanted).
ANCHORED = [
    # precedence, associativity, unary minus, percent
    ("1+2*3", "oracle"), ("(1+2)*3", "oracle"), ("2^3^2", "oracle"), ("-2^2", "oracle"),
    ("2*3^2", "oracle"), ("8/4/2", "oracle"), ("10-4-3", "oracle"), ("2^-1", "oracle"),
    ("-(1+2)*3", "oracle"), ("1+2*3-4/2", "oracle"), ("5%", "oracle"), ("50%*2", "oracle"),
    ("-5%", "oracle"), ("2+3%", "oracle"), ("1-2-3", "oracle"), ("2*-3", "oracle"),
    ("--1", "oracle"), ("---1", "oracle"), ("+-1", "oracle"), ("-+1", "oracle"), ("1--1", "oracle"),
    ("1---1", "oracle"), ("-A1^2", "oracle"), ("A5%", "oracle"), ("200%*A2", "oracle"),
    ("A2%+1", "oracle"), ("((((A3))))", "oracle"), ("(A1+A2)*(A3-A4)", "oracle"), ("A4*-A4", "oracle"),
    ("1 + 2", "oracle"), (" A1 * 3 ", "oracle"), ("2^0.5", "oracle"), ("A3^A2^A1", "oracle"),
    ("1E-3*1000", "oracle"), ("2.5E+3", "oracle"), ("1.5E2+A1", "oracle"), ("1e3/A2", "oracle"),
    ("(-8)^(1/3)", "oracle"), ("1E308*10", "oracle"), ("7/2", "oracle"), ("A4/A2", "oracle"), ("0.1*3", "oracle"), ("1/3*3", "oracle"),
    # concatenation
    ("\"a\"&\"b\"", "oracle"), ("A1&A2", "oracle"), ("\"x\"&1.5", "oracle"), ("\"x\"&-2", "oracle"),
    ("B4&C1", "oracle"), ("A1&\"\"", "oracle"), ("\"n=\"&A1*3", "oracle"), ("1&2&3", "oracle"),
    ("\"a\"&1/4", "oracle"), ("\"v\"&3E9", "oracle"), ("\"v\"&123456789012", "oracle"),
    ("\"v\"&A5", "oracle"), ("\"1,5\"&\"x\"", "oracle"), ("\"2024-01-31\"&\"\"", "oracle"),
    ("\"-\"&\"\"", "oracle"), ("\"1-2\"&\"!\"", "oracle"), ("B4&B5", "oracle"), ("1&2+3", "oracle"),
    ("\"say \"\"hi\"\"\"", "oracle"), ("C2&\"\"", "oracle"), ("\"t\"&(A1<A2)", "oracle"),
    # comparisons: numbers
    ("A1<A2", "oracle"), ("A2<=2", "oracle"), ("A3>A2", "oracle"), ("A1>=1", "oracle"),
    ("A1=1", "oracle"), ("A1<>1", "oracle"), ("1=1.0", "oracle"), ("-1<0", "oracle"),
    ("A4<A1", "oracle"), ("A1+1=A2", "oracle"), ("1<2=TRUE", "oracle"), ("A2*2>A3", "oracle"),
    # comparisons: texts and mixed kinds
    ("\"a\"<\"b\"", "oracle"), ("\"b\">\"a\"", "oracle"), ("\"ab\">\"z\"", "oracle"),
    ("\"ABC\"=\"abc\"", "oracle"), ("B4<B5", "oracle"), ("B4=\"ABC\"", "oracle"),
    ("\"abc\"<\"abcd\"", "oracle"), ("\"Z\">\"a\"", "oracle"), ("\"apple\"<\"Banana\"", "oracle"),
    ("B4<>B5", "oracle"), ("\"a\"=\"a \"", "oracle"), ("1<\"a\"", "oracle"), ("\"a\">1", "oracle"),
    ("A1=\"1\"", "rule"), ("TRUE>\"a\"", "oracle"), ("\"a\"<TRUE", "oracle"),
    # booleans and empty cells
    ("C1=TRUE", "oracle"), ("C1<>C2", "oracle"), ("TRUE>FALSE", "oracle"), ("C2<C1", "oracle"),
    ("TRUE=1", "oracle"), ("TRUE+TRUE", "oracle"), ("C1*5", "oracle"), ("C2+1", "oracle"),
    ("-C1", "oracle"), ("C4=0", "oracle"), ("C4=\"\"", "oracle"), ("C4+1", "oracle"),
    ("C4&\"a\"", "oracle"), ("C4<1", "oracle"), ("C4*A2", "oracle"), ("TRUE()", "oracle"),
    ("FALSE()", "oracle"), ("TRUE()+1", "oracle"), ("NOT(TRUE())=FALSE", "oracle"),
    ("\"true\"", "rule"), ("\"123\"+1", "oracle"),
    # errors
    ("1/0", "oracle"), ("A1/C4", "oracle"), ("#N/A", "oracle"), ("#DIV/0!", "oracle"),
    ("#N/A+1", "oracle"), ("1+#N/A", "oracle"), ("#REF!", "oracle"), ("#VALUE!&\"x\"", "oracle"),
    ("B4+1", "oracle"), ("-B4", "oracle"), ("\"a\"*2", "oracle"), ("E1+1", "oracle"), ("E1&\"x\"", "oracle"),
    ("A1/(A2-2)", "oracle"), ("#NAME?", "oracle"), ("#NUM!", "oracle"), ("#NULL!", "oracle"),
    ("1/0=1", "oracle"), ("1/0&\"x\"", "oracle"), ("(1/0)*0", "oracle"),
    # references
    ("A1", "oracle"), ("$A$1", "oracle"), ("A$2", "oracle"), ("$A3", "oracle"), ("$B$1+B$2+$B3", "oracle"),
    ("Data!A2", "oracle"), ("'Data'!A3", "oracle"), ("Other!A1", "unresolved"), ("Other!A1+1", "unresolved"),
    ("'Other'!A1*A2", "unresolved"), ("D1", "oracle"), ("B4", "oracle"), ("C1", "oracle"),
    # intersection
    ("A1:B3 B2", "oracle"), ("A1:C3 B2:D4 B3", "oracle"), ("A:A A2", "oracle"), ("B:B A3:C3", "oracle"),
    ("A1:A3 B1:B3", "oracle"), ("(A1:B3 B2)*2", "oracle"), ("A1:B3 B2+1", "oracle"), ("A1 B1", "oracle"),
    ("A1:B2 B2:C3", "oracle"), ("B2 A1:C3", "oracle"), ("A1:C3 (B2)", "oracle"), ("A1:B2 D1:E2", "oracle"),
    ("A2:A3 A3:B4", "oracle"), ("$A$1:$C$3 B$2", "oracle"), ("A1 A1", "oracle"),
    # names
    ("Rate", "oracle"), ("RateTwice", "oracle"), ("Rate*A2", "oracle"), ("AbsB2", "oracle"),
    ("AbsB2+RateTwice", "oracle"), ("Local", "oracle"), ("Local*Rate", "oracle"), ("Greeting&\"!\"", "oracle"),
    ("-Rate", "oracle"), ("(Rate)", "oracle"), ("RateTwice>Rate", "oracle"), ("NumText", "oracle"),
    # catalogued functions not computed yet
    ("IF(A1>0,1,#N/A)", "oracle"), ("SUM(A1:A3)", "oracle"), ("A1+ABS(-2)", "unresolved"),
    ("_xlfn.CONCAT(\"a\",\"b\")", "unresolved"), ("COUNTIF(A1:A3,1)", "part=0"),
    ("IF(ISERROR(SEARCH(\"x\",B4)),1,2)", "oracle"), ("MATCH(2,A1:A3,0)", "oracle"),
    ("INDEX(A1:A3,2)", "oracle"), ("FIND(\"b\",B4)", "unresolved"), ("LEN(B4)", "unresolved"),
]

# The function tables of sheet "Functions" over FUNCTION_INPUTS.
FUNCTIONS = [
    # AND, OR, NOT
    ("AND(TRUE,1)", "oracle"), ("AND(TRUE,0)", "oracle"), ("AND(1,A3)", "oracle"), ("AND(A1,A7)", "oracle"),
    ("AND(A10,A1)", "oracle"), ("AND(FALSE)", "oracle"), ("AND(1,2,3)", "oracle"), ("AND(A8)", "oracle"),
    ("AND(1,\"x\")", "part=-999"), ("AND(TRUE,A4)", "part=FALSE"), ("AND(1<2,A1=1)", "oracle"),
    ("OR(FALSE,1)", "oracle"), ("OR(0,0)", "oracle"), ("OR(A10,A3)", "oracle"), ("OR(1,\"x\")", "oracle"),
    ("OR(0,A1)", "oracle"), ("OR(A10)", "oracle"), ("OR(FALSE,A4)", "oracle"), ("OR(0,\"x\")", "oracle"),
    ("OR(1>2,A1=2)", "oracle"), ("OR(A5,1)", "part=#VALUE!"),
    ("NOT(0)", "oracle"), ("NOT(2)", "oracle"), ("NOT(A3)", "oracle"), ("NOT(A10)", "oracle"),
    ("NOT(\"x\")", "oracle"), ("NOT(A4)", "part=FALSE"), ("NOT(1>2)", "oracle"), ("NOT(A7)", "oracle"),
    # IF, IFERROR
    ("IF(1,\"a\")", "oracle"), ("IF(0,\"a\")", "oracle"), ("IF(0,\"a\",A4)", "oracle"),
    ("IF(A3,A7,A8)", "oracle"), ("IF(A10,1,2)", "oracle"), ("IF(A1>0,\"pos\",\"neg\")", "oracle"),
    ("IF(A4,1,2)", "oracle"), ("IF(A1,A3)", "oracle"), ("IF(A1=1,A6*2,0)", "oracle"), ("IF(1,#N/A)", "part=#VALUE!"),
    ("IF(-0.5,3,4)", "oracle"), ("IF(A2=\"txt\",A2,0)", "oracle"),
    ("IFERROR(1/0,\"x\")", "oracle"), ("IFERROR(A5,7)", "oracle"), ("IFERROR(A1,7)", "oracle"),
    ("IFERROR(A2,7)", "oracle"), ("IFERROR(A3,7)", "oracle"), ("IFERROR(A5,A4)", "oracle"),
    ("IFERROR(1/0,1/0)", "part=#VALUE!"), ("IFERROR(A6+1,0)", "oracle"),
    # ISERR, ISERROR
    ("ISERR(A5)", "oracle"), ("ISERR(#N/A)", "oracle"), ("ISERR(A1)", "oracle"), ("ISERR(A2)", "oracle"),
    ("ISERR(A4)", "oracle"), ("ISERR(1/0)", "oracle"), ("ISERR(A3)", "oracle"), ("ISERR(\"#DIV/0!\")", "part=TRUE"),
    ("ISERROR(A5)", "oracle"), ("ISERROR(#N/A)", "oracle"), ("ISERROR(A2)", "oracle"), ("ISERROR(1/0)", "oracle"),
    ("ISERROR(A4)", "oracle"), ("ISERROR(A6)", "oracle"), ("ISERROR(A3)", "oracle"), ("ISERROR(\"abc\")", "oracle"),
    # LEFT, CONCATENATE
    ("LEFT(\"abc\")", "oracle"), ("LEFT(\"abc\",5)", "oracle"), ("LEFT(\"abc\",0)", "oracle"),
    ("LEFT(1.5,3)", "oracle"), ("LEFT(TRUE,2)", "oracle"), ("LEFT(A2,2)", "oracle"), ("LEFT(A2,A3)", "oracle"),
    ("LEFT(A5,1)", "oracle"), ("LEFT(\"abc\",-1)", "oracle"), ("LEFT(A9,3)", "oracle"), ("LEFT(\"abc\",A4)", "oracle"),
    ("LEFT(1.5,5)&\"x\"", "part=1.500x"),
    ("CONCATENATE(\"a\",1,TRUE)", "oracle"), ("CONCATENATE(2.5)", "oracle"), ("CONCATENATE(A2,\"-\",A1)", "oracle"),
    ("CONCATENATE(A4,\"x\")", "oracle"), ("CONCATENATE(A1,A7)", "oracle"), ("CONCATENATE(\"n\",A6)", "oracle"),
    ("CONCATENATE(A3,A8)", "oracle"), ("CONCATENATE(\"a\",A5)", "oracle"),
    # COLUMN, ROW
    ("COLUMN()", "oracle"), ("ROW()", "oracle"), ("ROW(A7)", "oracle"), ("COLUMN(A7)", "oracle"),
    ("COLUMN(B2)", "oracle"), ("ROW(E3)+COLUMN(E3)", "oracle"), ("ROW()*2", "oracle"),
    # EVEN, ODD, INT, MOD
    ("EVEN(1.5)", "oracle"), ("EVEN(3)", "oracle"), ("EVEN(-1)", "oracle"), ("ODD(0)", "oracle"), ("ODD(2)", "oracle"),
    ("ODD(-2.5)", "oracle"), ("EVEN(-0.5)", "oracle"), ("ODD(1)", "oracle"), ("EVEN(3E9)", "oracle"),
    ("ODD(3E9)", "oracle"), ("EVEN(A3)", "oracle"), ("EVEN(A4)", "oracle"), ("ODD(A8)", "oracle"), ("EVEN(0)", "oracle"),
    ("ODD(-1E10-0.5)", "oracle"), ("EVEN(2^31+0.5)", "oracle"), ("EVEN(\"x\")", "oracle"),
    ("INT(-0.5)", "oracle"), ("INT(2.7)", "oracle"), ("INT(3E9)", "oracle"), ("INT(-3E9)", "oracle"),
    ("INT(2^31)", "oracle"), ("INT(A7)", "oracle"), ("INT(A3)", "oracle"), ("INT(-1E15-0.5)", "oracle"),
    ("INT(A8)", "oracle"), ("INT(A4)", "oracle"), ("INT(-0)", "oracle"), ("INT(1E308)", "oracle"),
    ("MOD(-7,3)", "oracle"), ("MOD(7,-3)", "oracle"), ("MOD(5,0)", "oracle"), ("MOD(5,A4)", "oracle"),
    ("MOD(A4,5)", "oracle"), ("MOD(\"x\",2)", "oracle"), ("MOD(A2,2)", "oracle"), ("MOD(1E10,3)", "oracle"), ("MOD(7.5,2)", "oracle"),
    ("MOD(A3,2)", "oracle"), ("MOD(-1E10,7)", "oracle"), ("MOD(A7,A8)", "oracle"), ("MOD(3E9+1,2)", "oracle"),
    ("MOD(-0,3)", "oracle"), ("MOD(6,3)", "oracle"), ("MOD(-6,3)", "oracle"),
    # SUM, AVERAGE, MIN, MAX, MEDIAN and ranges
    ("SUM(1,TRUE)", "oracle"), ("SUM(1,\"x\")", "oracle"), ("SUM(A2,1)", "part=#VALUE!"), ("SUM(A6:A10)", "oracle"), ("SUM(A1:A4)", "oracle"),
    ("AVERAGE(A6:A10)", "oracle"), ("MIN(A6:A10)", "oracle"), ("MAX(A6:A10)", "oracle"), ("MEDIAN(4,1,3,2)", "oracle"),
    ("MEDIAN(A6:A10)", "oracle"), ("MEDIAN(3,1,2)", "oracle"), ("SUM(A1:A10)", "part=#VALUE!"),
    ("AVERAGE(C20:C22)", "part=0"), ("SUM(A6,A7)", "oracle"), ("SUM(E:E)", "oracle"), ("SUM(E1:E5)*2", "oracle"),
    ("MAX(E1:E5,10)", "oracle"), ("MIN(E1:E5,-1)", "oracle"), ("SUM(F1:F3)", "oracle"), ("AVERAGE(F1:F3,E1)", "oracle"),
    ("MAX(F1:F3)", "oracle"), ("MIN(F1:F3)", "oracle"), ("MEDIAN(E1:E5,F1:F3)", "oracle"), ("SUM(E1:F3)", "oracle"),
    ("SUM($E$1:$E$2)+SUM(E4:E5)", "oracle"), ("SUM(E5:E1)", "oracle"), ("AVERAGE(1,2,TRUE)", "oracle"),
    ("SUM(G1:G3)", "oracle"), ("MAX(-5,-7)", "oracle"), ("MIN(A3,5)", "oracle"), ("SUM()", "oracle"),
    # DATEDIF, WEEKDAY: B1 15 Jan 2020, B2 10 Mar 2021, B3 20 Dec 2020, B4 10 Jan 2021, B5 1 Mar 1900,
    # B6 29 Feb 2020, B7 28 Feb 2021, B8 31 Jan 2024, B9 1 Mar 2024
    ("DATEDIF(B1,B2,\"Y\")", "oracle"), ("DATEDIF(B1,B2,\"m\")", "oracle"), ("DATEDIF(B1,B2,\"d\")", "oracle"),
    ("DATEDIF(B1,B2,\"md\")", "oracle"), ("DATEDIF(B1,B2,\"ym\")", "oracle"), ("DATEDIF(B1,B2,\"yd\")", "oracle"),
    ("DATEDIF(B3,B4,\"m\")", "oracle"), ("DATEDIF(B3,B4,\"d\")", "oracle"), ("DATEDIF(B3,B4,\"md\")", "oracle"),
    ("DATEDIF(B1,B2,\"Yd\")", "oracle"), ("DATEDIF(B1,B2,\"W\")", "oracle"), ("DATEDIF(B1,B2,5)", "oracle"),
    ("DATEDIF(B2,B1,\"d\")", "oracle"), ("DATEDIF(B5,B1,\"y\")", "oracle"), ("DATEDIF(B5,B1,\"yd\")", "oracle"),
    ("DATEDIF(B5,B6,\"m\")", "oracle"), ("DATEDIF(B6,B7,\"y\")", "oracle"), ("DATEDIF(B6,B7,\"yd\")", "oracle"),
    ("DATEDIF(B6,B7,\"md\")", "oracle"), ("DATEDIF(B8,B9,\"m\")", "oracle"), ("DATEDIF(B8,B9,\"md\")", "oracle"),
    ("DATEDIF(B8,B9,\"d\")", "oracle"), ("DATEDIF(B1,B1,\"d\")", "oracle"), ("DATEDIF(B1,B2,A2)", "oracle"),
    ("DATEDIF(A2,B2,\"d\")", "oracle"), ("DATEDIF(B1,A5,\"d\")", "part=#VALUE!"),
    ("WEEKDAY(1)", "oracle"), ("WEEKDAY(7)", "oracle"), ("WEEKDAY(8,2)", "oracle"), ("WEEKDAY(8,3)", "oracle"),
    ("WEEKDAY(8,0)", "oracle"), ("WEEKDAY(8,\"x\")", "oracle"), ("WEEKDAY(B1)", "oracle"), ("WEEKDAY(B1,2)", "oracle"),
    ("WEEKDAY(B2,11)", "oracle"), ("WEEKDAY(B2,12)", "oracle"), ("WEEKDAY(B2,13)", "oracle"),
    ("WEEKDAY(B2,14)", "oracle"), ("WEEKDAY(B2,15)", "oracle"), ("WEEKDAY(B2,16)", "oracle"),
    ("WEEKDAY(B2,17)", "oracle"), ("WEEKDAY(B5)", "oracle"), ("WEEKDAY(B5,3)", "oracle"), ("WEEKDAY(B9+0.75)", "oracle"),
    ("WEEKDAY(B1,TRUE)", "oracle"), ("WEEKDAY(B1,4)", "oracle"), ("WEEKDAY(B1,A4)", "oracle"),
]

FUNCTION_INPUTS = {
    "A1": 1, "A2": "txt", "A3": True, "A5": "=1/0", "A6": "=A1*2", "A7": 3.5, "A8": -2.5, "A9": "TRUE",
    "A10": 0, "E1": 1, "E2": 2, "E3": 3, "E4": 4, "E5": 5, "F1": "=E1*10", "F2": "=E2*10", "F3": "=F1+F2",
    "G1": "=G2+1", "G2": "=G3*2", "G3": "=E5",
}
DATE_INPUTS = [(2020, 1, 15), (2021, 3, 10), (2020, 12, 20), (2021, 1, 10), (1900, 3, 1), (2020, 2, 29),
               (2021, 2, 28), (2024, 1, 31), (2024, 3, 1)]
# Lower case: Gnumeric takes no other.
DATEDIF_UNITS = ["y", "m", "d", "md", "ym", "yd"]
DATEDIF_PAIRS = 500


def serial(y, m, d):
    """The 1900 date system's serial of a date from 1 March 1900 on."""
    return (datetime.date(y, m, d) - datetime.date(1899, 12, 30)).days


def random_date(rng):
    """Dates that favour month ends, leap days and the first day of March."""
    y = rng.choice([rng.randint(1900, 2100), rng.choice([1900, 1904, 2000, 2020, 2023, 2024, 2100])])
    m = rng.randint(1, 12)
    last = calendar.monthrange(y, m)[1]
    d = rng.choice([1, last, last - 1, rng.randint(1, last), 28, 29, 30, 31])
    d = min(max(d, 1), last)
    if y == 1900 and m < 3:
        m, d = 3, 1
    return y, m, d


# Names: relative references count from A1.
NAMES = [
    ("Rate", "0.25", None),
    ("RateTwice", "Rate*2", None),
    ("AbsB2", "Data!$B$2", None),
    ("Greeting", "\"hello\"", None),
    ("NumText", "\"12\"&\"3\"", None),
    ("Local", "Data!$A$3", 0),
    ("OtherLocal", "Other!$A$1", 1),
    ("SalesUnits", "Sales[Units]", None),
    ("SalesPrice", "Sales[Price]", None),
]

INPUTS = {
    "A1": 1, "A2": 2, "A3": 3, "A4": -4, "A5": 0.5,
    "B1": 10, "B2": 20, "B3": 30, "B4": "abc", "B5": "ABD",
    "C1": True, "C2": False, "C3": "x",
    "D1": 100, "E1": "=1/0",
}


def expression(rng, depth=0):
    """A random formula of refs, numbers, + - * / %, unary minus, parentheses
    and the computed worksheet functions (ranges among their arguments)."""
    def cell():
        return rng.choice("ABCD") + str(rng.randint(1, 4))

    def area():
        first, last = sorted(rng.sample("ABCD", 2)), sorted([rng.randint(1, 4), rng.randint(1, 4)])
        return "%s%d:%s%d" % (first[0], last[0], first[1], last[1])

    def function():
        name = rng.choice(["SUM", "AVERAGE", "MIN", "MAX", "MEDIAN", "IF", "MOD", "INT", "EVEN", "ODD", "AND",
                           "OR", "NOT", "IFERROR", "ROW", "COLUMN"])
        if name in ("SUM", "AVERAGE", "MIN", "MAX", "MEDIAN"):
            return "%s(%s,%s)" % (name, area(), cell())
        if name == "IF":
            return "IF(%s>%d,%s,%s)" % (cell(), rng.randint(1, 15), cell(), cell())
        if name == "MOD":
            return "MOD(%s,%d)" % (cell(), rng.randint(2, 7))
        if name in ("INT", "EVEN", "ODD"):
            return "%s(%s/%d)" % (name, cell(), rng.randint(2, 5))
        if name in ("AND", "OR"):
            return "%s(%s>%d,%s<%d)" % (name, cell(), rng.randint(1, 15), cell(), rng.randint(1, 15))
        if name == "NOT":
            return "NOT(%s>%d)" % (cell(), rng.randint(1, 15))
        if name == "IFERROR":
            return "IFERROR(%s/(%s-%s),0)" % (cell(), cell(), cell())
        return "%s(%s)" % (name, cell())

    def term():
        r = rng.random()
        if depth < 2 and r < 0.2:
            return "(" + expression(rng, depth + 1) + ")"
        if r < 0.3:
            return "-" + term()
        if r < 0.4:
            return str(rng.randint(1, 9))
        if r < 0.47:
            return "$" + rng.choice("ABCD") + "$" + str(rng.randint(1, 4))
        if r < 0.6:
            return function()
        col = rng.choice("ABCD")
        ref = col + str(rng.randint(1, 3))
        return ref + ("%" if rng.random() < 0.1 else "")
    parts = [term()]
    for _ in range(rng.randint(1, 3)):
        parts.append(rng.choice("+-*/"))
        parts.append(term())
    return "".join(parts)


def build(path):
    rng = random.Random(105)
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Data"
    other = wb.create_sheet("Other")
    blocks = wb.create_sheet("Blocks")
    other["A1"] = 7
    for ref, value in INPUTS.items():
        ws[ref] = value
    rows = []
    for i, (formula, category) in enumerate(ANCHORED):
        ref = "H%d" % (i + 1)
        ws[ref] = "=" + formula
        rows.append(("Data", ref, formula, category))
    # Relative defined names used from other cells.
    ws["J5"] = "=RelB1"
    rows.append(("Data", "J5", "RelB1", "oracle"))
    ws["J6"] = "=RelB1*2"
    ws["K5"], ws["K6"] = 42, 43
    rows.append(("Data", "J6", "RelB1*2", "oracle"))
    # A table with a header and a totals row.
    ws["L1"], ws["M1"], ws["N1"] = "Region", "Units", "Price"
    for r in range(2, 5):
        ws["L%d" % r] = "R%d" % r
        ws["M%d" % r] = r * 3
        ws["N%d" % r] = r * 1.5
    ws["L5"] = "Total"
    table = Table(displayName="Sales", ref="L1:N5")
    table.totalsRowCount = 1
    ws.add_table(table)
    for name, text, local in NAMES:
        wb.defined_names.append(DefinedName(name, attr_text=text, localSheetId=local))
    wb.defined_names.append(DefinedName("RelB1", attr_text="Data!B1"))
    ws.print_area = "A1:E5"
    other.print_area = "A1:B2"
    # Shared-formula blocks on their own sheet: inputs A1:D12.
    for r in range(1, 13):
        for c in "ABCD":
            blocks["%s%d" % (c, r)] = rng.randint(1, 20)
    shared = []
    for b in range(20):
        text = expression(rng)
        col_shared = openpyxl.utils.get_column_letter(6 + 2 * b)
        col_plain = openpyxl.utils.get_column_letter(7 + 2 * b)
        for r in range(1, 9):
            blocks["%s%d" % (col_shared, r)] = "=" + text if r == 1 else "=0"
            shifted = Translator("=" + text, origin="%s1" % col_shared).translate_formula("%s%d" % (col_shared, r))
            blocks["%s%d" % (col_plain, r)] = shifted
            rows.append(("Blocks", "%s%d" % (col_shared, r), text, "shared"))
            rows.append(("Blocks", "%s%d" % (col_plain, r), shifted[1:], "shifted"))
        shared.append((col_shared, b))
    functions = wb.create_sheet("Functions")
    for ref, value in FUNCTION_INPUTS.items():
        functions[ref] = value
    for i, (y, m, d) in enumerate(DATE_INPUTS):
        functions["B%d" % (i + 1)] = serial(y, m, d)
    for i, (formula, category) in enumerate(FUNCTIONS):
        ref = "H%d" % (i + 1)
        functions[ref] = "=" + formula
        rows.append(("Functions", ref, formula, category))
    # DATEDIF over random pairs, start not after end, in all six units.
    dates = wb.create_sheet("Dates")
    for r in range(1, DATEDIF_PAIRS + 1):
        a, b = sorted([serial(*random_date(rng)), serial(*random_date(rng))])
        dates["A%d" % r], dates["B%d" % r] = a, b
        for u, unit in enumerate(DATEDIF_UNITS):
            ref = "%s%d" % ("CDEFGH"[u], r)
            dates[ref] = '=DATEDIF(A%d,B%d,"%s")' % (r, r, unit)
            rows.append(("Dates", ref, "DATEDIF(%d,%d,\"%s\")" % (a, b, unit), "datedif"))
    wb.save(path)
    return rows, shared


def mark_formulas(path, shared):
    """ca="1" and a stale value on every formula; shared blocks as shared formulas."""
    tmp = path + ".tmp"
    with zipfile.ZipFile(path) as src, zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED) as dst:
        for item in src.infolist():
            data = src.read(item.filename)
            if item.filename.startswith("xl/worksheets/sheet"):
                xml = data.decode("utf-8")
                if item.filename.endswith("sheet3.xml"):
                    for col, si in shared:
                        def master(m):
                            return '<c r="%s1"%s><f t="shared" ref="%s1:%s8" si="%d">%s</f><v></v></c>' % (
                                col, m.group(1), col, col, si, m.group(2))
                        xml = re.sub(r'<c r="%s1"([^>]*)><f>([^<]*)</f><v\s*/?>(</v>)?</c>' % col, master, xml)
                        for r in range(2, 9):
                            xml = re.sub(r'<c r="%s%d"([^>]*)><f>0</f><v\s*/?>(</v>)?</c>' % (col, r),
                                         lambda m, r=r: '<c r="%s%d"%s><f t="shared" si="%d"/><v></v></c>' % (
                                             col, r, m.group(1), si), xml)
                xml = re.sub(r"<f([ >/])", r'<f ca="1"\1', xml)
                xml = re.sub(r"<v\s*/>|<v></v>", "<v>%s</v>" % STALE, xml)
                data = xml.encode("utf-8")
            dst.writestr(item, data)
    os.replace(tmp, path)


def run_libreoffice(path, outdir):
    profile = tempfile.mkdtemp(prefix="formula_lo_")
    user = os.path.join(profile, "user")
    os.makedirs(user)
    with open(os.path.join(user, "registrymodifications.xcu"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<oor:items xmlns:oor="http://openoffice.org/2001/registry" '
                'xmlns:xs="http://www.w3.org/2001/XMLSchema" '
                'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">\n'
                '<item oor:path="/org.openoffice.Office.Calc/Formula/Load">'
                '<prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>0</value></prop></item>\n'
                '</oor:items>\n')
    try:
        subprocess.run(["soffice", "-env:UserInstallation=file://" + profile, "--headless", "--convert-to",
                        "csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,false,false,false,-1",
                        "--outdir", outdir, path], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=300)
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    stem = os.path.splitext(os.path.basename(path))[0]
    return {s: read_csv(os.path.join(outdir, "%s-%s.csv" % (stem, s))) for s in SHEETS}


def run_gnumeric(path, outdir):
    if not shutil.which("ssconvert"):
        return None
    target = os.path.join(outdir, "gnumeric_%s.csv")
    subprocess.run(["ssconvert", "--recalc", "-S", path, target], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=300)
    return {s: read_csv(target % s) for s in SHEETS}


def read_csv(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.reader(f))


def cell_value(table, ref):
    m = re.match(r"([A-Z]+)(\d+)$", ref)
    col = openpyxl.utils.column_index_from_string(m.group(1)) - 1
    row = int(m.group(2)) - 1
    if table is None or row >= len(table) or col >= len(table[row]):
        return ""
    return table[row][col]


def write_names(path, target):
    """What openpyxl reads back: names (first occurrence), print areas, table columns' data rows."""
    wb = openpyxl.load_workbook(path)
    seen = set()
    with open(target, "w", encoding="utf-8") as f:
        f.write("# kind\tkey\ttext\n")
        for dn in wb.defined_names.definedName:
            if dn.name == "_xlnm.Print_Area" or dn.name in seen:
                continue
            seen.add(dn.name)
            if "[" in (dn.attr_text or ""):
                continue
            f.write("name\t%s\t%s\n" % (dn.name, dn.attr_text))
        for index, ws in enumerate(wb.worksheets):
            area = ws.print_area
            if area:
                ranges = area if isinstance(area, (list, tuple)) else [area]
                text = ",".join(r if "!" in r else "'%s'!%s" % (ws.title, r) for r in ranges)
                f.write("print\t%d\t%s\n" % (index, text))
            for table in ws.tables.values():
                first, last = table.ref.split(":")
                m1 = re.match(r"([A-Z]+)(\d+)$", first)
                m2 = re.match(r"([A-Z]+)(\d+)$", last)
                top = int(m1.group(2)) + (table.headerRowCount if table.headerRowCount is not None else 1)
                bottom = int(m2.group(2)) - (table.totalsRowCount or 0)
                start = openpyxl.utils.column_index_from_string(m1.group(1))
                for i, column in enumerate(table.tableColumns):
                    letter = openpyxl.utils.get_column_letter(start + i)
                    f.write("table\t%s[%s]\t%s!$%s$%d:$%s$%d\n" % (table.displayName, column.name, ws.title, letter,
                                                                  top, letter, bottom))


def main():
    outdir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "fixtures")
    os.makedirs(outdir, exist_ok=True)
    path = os.path.join(outdir, "formulas.xlsx")
    rows, shared = build(path)
    mark_formulas(path, shared)
    work = tempfile.mkdtemp(prefix="formula_fix_")
    try:
        lo = run_libreoffice(path, work)
        gn = run_gnumeric(path, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    write_names(path, os.path.join(outdir, "names_expected.tsv"))
    with open(os.path.join(outdir, "formulas_expected.tsv"), "w", encoding="utf-8") as f:
        f.write("# sheet\tcell\tcategory\tlibreoffice\tgnumeric\tformula\n")
        for sheet, ref, formula, category in rows:
            g = cell_value(gn[sheet], ref) if gn else "(none)"
            f.write("\t".join([sheet, ref, category, cell_value(lo[sheet], ref), g, formula]) + "\n")


if __name__ == "__main__":
    main()
