#!/usr/bin/python3
"""Writes the seeds of the formula fuzz target: the formula texts of the
evaluator's test tables and fixture, plus hostile texts (longest formula,
deep nesting, unterminated quotes, every byte value, references past the
last cell)."""
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.join(HERE, "..", "..", "FileFormats", "Xlx", "Formula", "tests")


def table_formulas():
    out = []
    for name in ("FormulaEvaluateTest.cpp", "FormulaCompileTest.cpp", "FormulaFunctionsTest.cpp"):
        with open(os.path.join(TESTS, name), encoding="utf-8") as f:
            for m in re.finditer(r'^\s*\{"((?:[^"\\]|\\.)*)",', f.read(), re.M):
                out.append(m.group(1).encode().decode("unicode_escape").encode("latin-1"))
    with open(os.path.join(TESTS, "fixtures", "formulas_expected.tsv"), encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            # The random DATEDIF pairs differ only in their numbers: a few suffice.
            if line.startswith("#") or fields[2] == "shifted":
                continue
            if fields[2] == "datedif" and int(re.sub(r"\D", "", fields[1])) > 5:
                continue
            out.append(fields[5].encode("utf-8"))
    return out


def hostile():
    longest = b"1" + b"+1" * 16383
    return [
        longest, longest + b"+1", b"(" * 10000 + b"1" + b")" * 10000, b"SUM(" * 10000 + b"1",
        b"(A1+" * 70 + b"1" + b")" * 70, b'"abc', b"'Sheet", b"\"a\"\"", b"_xlfn.", b"_xlfn.(1)",
        b"1\x002", bytes(range(1, 256)), b"Self", b"PingA+1", b"Units", b"XFD1048576+XFE1+A1048577",
        b"$XFD$1048576:A1 B2", b"#DIV/0!+#N/A", b"1E-3+2.5E+3", b"A1:C3 B2:D4 B3",
        b"SUM(A:XFD)+MEDIAN(A1:XFD1048576)", b"SUM(C1:C3)", b"SUM(" + b"A1:C3," * 254 + b"1)",
        b"INT(-1E308)+MOD(1E308,-3E-308)+EVEN(-0)+ODD(1E308)", b"WEEKDAY(-1E308,2)+WEEKDAY(3E9,16)",
        b'DATEDIF(-0,1E308,"yd")', b"LEFT(1E308,99999)", b"CONCATENATE(" + b'"ab",' * 254 + b"1)",
        b"IF(IFERROR(1/0,ISERR(B2)),AND(A1:C3,1),OR(A2,C1))",
    ]


def main():
    seeds = os.path.join(HERE, "seeds")
    os.makedirs(seeds, exist_ok=True)
    for old in os.listdir(seeds):
        os.remove(os.path.join(seeds, old))
    unique = []
    for s in table_formulas() + hostile():
        if s not in unique:
            unique.append(s)
    for i, s in enumerate(unique):
        with open(os.path.join(seeds, "seed_%03d" % i), "wb") as f:
            f.write(s)


if __name__ == "__main__":
    main()
