#!/usr/bin/env python3
"""Seeds of the XLSB record fuzzer: the binary parts of the fixture script's
workbook and the hostile cases the reader must refuse cleanly."""
import os
import struct
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts", "fixtures"))
import make_xlsb as mx  # noqa: E402

out = os.path.join(HERE, "seeds")
os.makedirs(out, exist_ok=True)
work = tempfile.mkdtemp()
sys.argv = ["make_xlsb.py", work]
mx.main()
with zipfile.ZipFile(os.path.join(work, "xlsb_basic.xlsb")) as z:
    for name in z.namelist():
        if name.endswith(".bin"):
            with open(os.path.join(out, "part_" + os.path.basename(name)), "wb") as f:
                f.write(z.read(name))
# Page setup, views, a defined print area, shared and array formulas.
with zipfile.ZipFile(os.path.join(work, "xlsb_pages.xlsb")) as z:
    for name in ("xl/workbook.bin", "xl/worksheets/sheet1.bin", "xl/worksheets/sheet2.bin", "xl/worksheets/sheet3.bin"):
        with open(os.path.join(out, "pages_" + os.path.basename(name)), "wb") as f:
            f.write(z.read(name))
u32 = mx.u32
cases = {
    "header_cut": b"\x13\x85",
    "declared_2p28": bytes([60, 0xFF, 0xFF, 0xFF, 0x7F]) + b"\x01\x02\x03",
    "wide_0x80000001": mx.rec(156, u32(0) + u32(1) + u32(0x80000001) + b"ab"),
    "extern_overflow": mx.rec(357) + mx.rec(362, u32(0x15555556)),
    "merge_count_2p31": mx.rec(177, u32(0x80000000)) + mx.rec(176, u32(0) * 4),
    "xf_count_2p31": mx.rec(617, u32(0x80000000)) + mx.rec(47, b"\x00" * 16),
    "cce_beyond": mx.rec(9, u32(0) + u32(0) + mx.f64(1) + mx.u16(0) + u32(5000) + b"\x24"),
    "token_cut": mx.rec(9, u32(0) + u32(0) + mx.f64(1) + mx.u16(0) + u32(3) + b"\x24\x00\x00"),
    "paren_deep": mx.rec(39, u32(0) + b"\x00" + u32(0) + mx.wide("N") +
                         mx.formula(mx.int_(1), *([mx.PAREN] * 200000))),
    "row_far": mx.rec(0, u32(0xFFFFFFF0) + u32(0) + mx.u16(300) + b"\x00\x00\x00"),
    "cell_far": mx.rec(5, u32(0xFFFFFFF0) + u32(0) + mx.f64(1)),
    # Compact cells (no column of their own) after the last column, and one cut short.
    "short_past_last_column": mx.rec(0, u32(0) + u32(0) + mx.u16(300) + b"\x00\x00\x00") +
                              mx.rec(5, u32(16383) + u32(0) + mx.f64(1)) + mx.rec(16, u32(0) + mx.f64(2)) +
                              mx.rec(13, u32(0) + u32(2)),
    "short_cut": mx.rec(0, u32(0) + u32(0) + mx.u16(300) + b"\x00\x00\x00") + mx.rec(18, b"\x00\x00"),
    # Range formulas past the sheet, cut short, and PtgExp cells without one.
    "shared_far": mx.rec(0, u32(0) + u32(0) + mx.u16(300) + b"\x00\x00\x00") +
                  mx.rec(9, u32(0) + u32(0) + mx.f64(0) + mx.u16(2) + u32(5) + b"\x01" + u32(0) + u32(4) + u32(0)) +
                  mx.rec(427, u32(0) + u32(0xFFFFFFF0) + u32(0) + u32(3) + mx.formula(mx.int_(1))),
    "shared_cut": mx.rec(0, u32(0) + u32(0) + mx.u16(300) + b"\x00\x00\x00") +
                  mx.rec(9, u32(0) + u32(0) + mx.f64(0) + mx.u16(2) + u32(5) + b"\x01" + u32(0) + u32(4) + u32(0)) +
                  mx.rec(427, u32(0) + u32(0) + u32(0) + u32(0) + u32(400) + b"\x24") +
                  mx.rec(426, u32(0) + u32(0) + u32(0) + u32(0)),
    "page_setup_cut": mx.rec(147, b"\x00") + mx.rec(137, b"") + mx.rec(478, u32(1) + b"\x32"),
    # Macro-command calls: the first, the last, an unassigned and the highest index.
    "macro_calls": b"".join(mx.rec(9, u32(c) + u32(0) + mx.f64(0) + mx.u16(0) + mx.formula(mx.int_(1), mx.funcvar(1, i)))
                            for c, i in enumerate((0x8000, 0x8000 | 808, 0x8000 | 141, 0xFFFF))),
}
chain = mx.rec(357) + mx.rec(362, u32(1) + u32(0) + u32(0) + u32(0))
for i in range(1, 3001):
    chain += mx.rec(39, u32(0) + b"\x00" + u32(0xFFFFFFFF) + mx.wide("N%d" % i) + mx.formula(mx.name(i + 1)) +
                    mx.NULL_WIDE)
cases["name_chain"] = chain
for name, data in cases.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
