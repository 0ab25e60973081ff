#!/usr/bin/env python3
"""Seeds of fuzz/rtf_parse: the RTF fixtures of make_rtf_fixtures.py whole
and cut at every 997th byte, and hand-made hostile inputs (limits of words
and parameters, deep and unbalanced groups, Unicode and hexadecimal escapes,
binary data, long runs, many tab stops, column counts)."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "seeds")
os.makedirs(OUT, exist_ok=True)


def save(name, data):
    if isinstance(data, str):
        data = data.encode("latin-1")
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def doc(body):
    return "{\\rtf1\\ansi " + body + "}"


with tempfile.TemporaryDirectory() as tmp:
    subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "fixtures", "make_rtf_fixtures.py"), tmp],
                   check=True)
    for name in sorted(os.listdir(tmp)):
        if not name.endswith(".rtf"):
            continue
        with open(os.path.join(tmp, name), "rb") as f:
            data = f.read()
        stem = name[:-4]
        save("fixture_" + stem, data)
        for cut in range(997, len(data), 997):
            save("fixture_%s_cut%d" % (stem, cut), data[:cut])

save("word_29_letters", doc("\\" + "q" * 29 + " x"))
save("word_30_letters", doc("\\" + "q" * 30 + " x"))
save("param_19_digits", doc("\\li" + "9" * 19 + " x"))
save("param_20_digits", doc("\\li" + "9" * 20 + " x"))
save("param_min_int64", doc("\\li-9223372036854775808 \\fs-9223372036854775808 x"))
save("nested_open_1e6", "{\\rtf1 " + "{" * 1000000)
save("close_1e6", "{\\rtf1 x" + "}" * 1000000)
save("uc_huge", doc("\\uc1000000\\u233 abc{x}y"))
save("uc_negative", doc("\\uc-1\\u233 abc"))
save("u_min", doc("\\u-32768?\\u-1?\\u-10179?"))
save("u_max", doc("\\u65535?\\u65536?\\u2147483647?"))
save("hex_bad", doc("\\'zz"))
save("hex_short", "{\\rtf1 \\'e")
save("bin_huge", doc("\\bin2147483647 x"))
save("bin_negative", doc("\\bin-5 x"))
save("ignorable_unknown", doc("".join("{\\*\\unknown%d text}" % i for i in range(100)) + "kept"))
save("one_run_2mb", doc("a" * (2 * 1024 * 1024)))
save("tabs_1e5", doc("\\tx720" * 100000 + " x\\par"))
for count in ("0", "14", "32767"):
    save("cols_" + count, doc("\\cols%s\\colsx720 a\\sect b\\sect c" % count))
save("sections_many", doc("\\sect" * 20000))
save("info_only_early", doc("\\pgwsxn1\\pghsxn1 a\\sect\\pgwsxn-1\\pghsxn-1 b"))
save("paper_limits", doc("\\paperw-5\\paperh-5\\margl99999\\margr-99999 x"))
save("ansicpg_mixed", doc("\\ansicpg932 \\'82\\'a0\\'81a\\'81{\\cpg1251 \\'e0}\\ansicpg65001 \\'c3\\'a9"))

# Tables, fields, notes, pictures and shapes.
save("itap_huge", doc("\\intbl\\itap1000000000 x\\nestcell\\nestrow\\cell\\row"))
save("itap_negative", doc("\\itap-5 x\\cell\\row"))
save("nest_words_low_levels", doc("\\nestrow\\nestcell\\itap1\\nestrow\\nestcell\\cell\\row"))
save("cellx_1e5", doc("\\trowd" + "\\cellx100" * 100000 + "\\intbl a\\cell\\row"))
save("fields_nested_instruction_1e5", doc("{\\field{\\*\\fldinst " * 100000))
save("fldrslt_nested_1e4", doc("{\\field{\\*\\fldinst A}{\\fldrslt " * 10000))
save("shpgrp_nested_1e4", doc("{\\shpgrp" * 10000))
save("shp_in_shptxt_in_shp", doc("{\\shp{\\*\\shpinst{\\shptxt {\\shp{\\*\\shpinst{\\shptxt x}}}}}}"))
save("sn_1000_bytes", doc("{\\shp{\\*\\shpinst{\\sp{\\sn " + "n" * 1000 + "}{\\sv v}}}}"))
save("sn_without_sv", doc("{\\shp{\\*\\shpinst{\\sp{\\sn fillColor}}{\\sp{\\sv 3}}}}"))
save("colortbl_1e6", "{\\rtf1{\\colortbl" + ";" * 1000000 + "}x}")
save("font_name_1e4", "{\\rtf1{\\fonttbl{\\f0 " + "F" * 10000 + ";}}x}")
save("falt_without_text", "{\\rtf1{\\fonttbl{\\f0 Arial{\\*\\falt};}{\\f1{\\*\\falt}}}x}")
save("ffl_1e5", doc("{\\field{\\*\\fldinst FORMDROPDOWN{\\*\\formfield" + "{\\*\\ffl x}" * 100000 + "}}{\\fldrslt x}}"))
save("stylesheet_1e5", "{\\rtf1{\\stylesheet" + "{\\s1 S;}" * 100000 + "}x}")
save("stylesheet_words_1e5", "{\\rtf1{\\stylesheet" + "{\\s1\\b S;}" * 100000 + "}x}")
save("listtable_1e5", "{\\rtf1{\\*\\listtable" + "{\\list}" * 100000 + "}x}")
save("bin_beyond_pict", doc("{\\pict\\pngblip\\bin99999999 ab}"))
save("bin_beyond_datafield", doc("{\\field{\\*\\fldinst {\\*\\datafield\\bin99999 x}}{\\fldrslt y}}"))
save("headers_nested", doc("{\\header " * 200 + "x" + "}" * 200))
save("footnotes_everywhere", doc("a{\\footnote b{\\footnote c}}{\\header d{\\footnote e}}"))
save("toc_hyperlink_style", doc("{\\stylesheet{\\*\\cs15\\ul\\cf1 Hyperlink;}}{\\field{\\*\\fldinst TOC}{\\fldrslt "
                                  + "{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt {\\cs15\\ul\\cf1\\ulc1 e}}}" * 50
                                  + "{\\field{\\*\\fldinst TOC}{\\fldrslt {\\field{\\*\\fldinst HYPERLINK}{\\fldrslt y}}}}}}"))
save("box_borders", doc("\\box\\brdrs\\brdrw15\\brsp20{\\box\\brdrdb}\\brdrb\\box\\brdrw-5 x\\par"))

# Inputs that fuzzing found (kept as found, in found/).
FOUND = os.path.join(HERE, "found")
for name in sorted(os.listdir(FOUND)) if os.path.isdir(FOUND) else []:
    with open(os.path.join(FOUND, name), "rb") as f:
        save("found_" + name, f.read())
