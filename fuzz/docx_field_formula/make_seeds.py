#!/usr/bin/env python3
"""Writes the seeds of the field formula fuzz target: formulas of the case
table and hostile texts (deep nesting, long literals, stray bytes)."""
import os

SEEDS = [
    b"1+2*3", b"(1+2)*3", b"2^3^2", b"-2^2", b"50%", b"1--1", b"SUM(1,2)*3", b"SUM(1,SUM(2,3))",
    b"SUM(1+ABS(-2))", b"_xlfn.SUM(1)", b"sum(1)", b"A1+1", b"Sheet1!A1:B2", b"a1+1", b"\"12\"+1",
    b"1e-5", b"#N/A", b"(1,2)", b"SUM((1,2))", b"1+*2", b"()", b"AVERAGE(2,,4)", b"MOD(-7,3)",
    b"ROUND(-2.5,0)", b"LEFT(1234,2)", b"CONCATENATE(7)", b"1+NOW()", b"\"1\"&2.5", b"1 2",
    b"'My Sheet'!A1", b"\"a\"\"b\"", b"\"abc", b"'abc", b"1E308&\"\"", b"INT(1E20)", b"ROUND(1,400)",
    b"MOD(1E300,3)", b"IF(1>2,\"a\",IFERROR(1/0,ISERR(#REF!)))", b"1\x00+2", b"\xff\xfe\xc3(",
    b"(" * 2000 + b"1" + b")" * 2000, b"ABS(" * 2000 + b"1" + b")" * 2000, b"\"" + b"x" * 5000 + b"\"",
    b"SUM(" + b"," * 300 + b")",
]

here = os.path.dirname(os.path.abspath(__file__))
os.makedirs(os.path.join(here, "seeds"), exist_ok=True)
for i, seed in enumerate(SEEDS):
    with open(os.path.join(here, "seeds", "seed-%02d.bin" % i), "wb") as out:
        out.write(seed)
