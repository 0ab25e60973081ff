#!/usr/bin/env python3
"""Seeds of fuzz/rtf_layout: RTF files that LibreOffice writes for the layout
fixtures (when soffice is there), and hand-made inputs at the limits of the
page calculation: no body, no paper, font sizes and line spacings at their
ends, grids without pitch or size, tabs of no width, huge words, many tabs,
a paragraph of a million lines, and 13 and 14 columns."""
import os
import shutil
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


def doc(body, head=""):
    return "{\\rtf1\\ansi" + head + " " + body + "}"


TEXT = "Lorem ipsum dolor sit amet, consectetur adipiscing elit.\\par " * 40

save("no_body", doc(TEXT, "\\margt31681\\margb31681"))
save("paper_height_0", doc(TEXT, "\\paperh0"))
save("paper_0", doc(TEXT, "\\paperw0\\paperh0\\margl0\\margr0"))
save("fs_0", doc("\\fs0 " + TEXT))
save("fs_32767", doc("\\fs32767 " + TEXT))
save("sl_minus_32767", doc("\\pard\\sl-32767 " + TEXT))
save("sl_0_mult", doc("\\pard\\sl0\\slmult1 " + TEXT))
save("grid_lines_no_pitch", doc(TEXT, "\\sectspecifyl"))
save("grid_pitch_0", doc(TEXT, "\\sectspecifycl\\sectlinegrid0"))
save("grid_size_0", doc("\\u26085?\\u26412?" * 200 + "\\par", "{\\stylesheet{\\fs0 Normal;}}\\sectspecifycl\\sectexpand0"))
save("deftab_0", doc("a\\tab b\\tab c\\tab d\\par" * 20, "\\deftab0"))
save("tx_minus_5", doc("\\pard\\tx-5\\tqr\\tx-5 a\\tab b\\tab c\\par"))
save("word_1e6", doc("x" * 1000000 + "\\par"))
save("charscalex_0", doc("\\charscalex0 " + TEXT))
save("tabs_1e5", doc("a" + "\\tab " * 100000 + "b\\par"))
# A million letters in a column one letter wide: a paragraph of 10^6 lines.
save("lines_1e6", doc("W" * 1000000 + "\\par", "\\paperw400\\margl100\\margr100"))
save("cols_13", doc("a\\column " * 13 + "b\\par", "\\cols13"))
save("cols_14", doc("a\\column " * 14 + "b\\par", "\\cols14"))
save("cols_balanced", doc("\\cols3 " + TEXT + "\\sect\\sectd\\sbknone after\\par"))
save("sections_mixed", doc("a\\par\\sect\\sectd\\sbkodd\\pgwsxn5000\\pghsxn5000 b\\par\\sect\\sectd\\sbkeven c\\par"
                           "\\sect\\sectd\\sbknone\\cols2 " + TEXT))
save("keep_widow", doc(("\\pard\\keep\\widctlpar " + "w " * 400 + "\\par\\pard\\pagebb x\\par") * 5))
save("tall_line", doc("{\\fs2000 X}\\par{\\fs4000 Y}\\par", "\\paperh3000"))
save("east_asian", doc("\\u26085?\\u26412?\\u35486? abc " * 500 + "\\par", "\\sectspecifycl\\sectlinegrid360"))

save("header_taller_than_page", doc("{\\header " + "Header line\\par " * 200 + "}body\\par", "\\paperh4000"))
save("footer_taller_than_page", doc("{\\footer " + "Footer line\\par " * 200 + "}body\\par\\page two\\par"))
save("titlepg_facingp", doc("{\\headerf first\\par}{\\headerl left\\par}{\\headerr right\\par}" + TEXT * 3,
                            "\\facingp\\titlepg"))
save("pgbrdropt39", doc(TEXT, "\\pgbrdropt39\\pgbrdrt\\brdrs\\brdrw30\\brsp24"))
save("border_width_32767", doc("\\pard\\brdrt\\brdrs\\brdrw32767\\brsp32767\\brdrl\\brdrs\\brdrw32767 x\\par"))

# Lists: placeholders naming no level, levels outside 0-8, starts at the
# ends of their range; numbers beyond 10^9 in roman and letters.
LISTS = ("{\\*\\listtable{\\list{\\listlevel\\levelnfc0\\levelstartat-5{\\leveltext\\'06\\'09\\'ff\\u65535 ?\\'00\\'08.;}"
         "{\\levelnumbers\\'01\\'02\\'03\\'04\\'05;}}"
         "{\\listlevel\\levelnfc1\\levelstartat2147483647{\\leveltext\\'02\\'01.;}{\\levelnumbers\\'01;}}"
         "{\\listlevel\\levelnfc4\\levelstartat2147483647{\\leveltext\\'02\\'02.;}{\\levelnumbers\\'01;}}\\listid1}}"
         "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount9"
         + "{\\lfolevel\\listoverridestartat\\levelstartat2147483647}" * 12 + "\\ls1}}")
save("list_placeholders", doc("\\pard\\ls1\\ilvl0 a\\par\\pard\\ls1\\ilvl-1 b\\par\\pard\\ls1\\ilvl100 c\\par" * 50, LISTS))
save("list_big_numbers", doc("\\pard\\ls1\\ilvl1 roman\\par\\pard\\ls1\\ilvl2 letters\\par" * 20, LISTS))
save("list_many_levels", doc("\\pard\\ls1\\ilvl0 x\\par", "{\\*\\listtable{\\list" + "{\\listlevel\\levelnfc3}" * 200
                              + "\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}"))
# Notes: ten thousand footnotes in one paragraph, one taller than the page,
# ten thousand endnotes.
save("footnotes_1e4", doc("a" + "{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} n}" * 10000 + "\\par"))
save("footnote_taller_than_page", doc("a{\\super\\chftn}{\\footnote\\pard " + "Note line\\par " * 300 + "}\\par b\\par",
                                      "\\paperh4000"))
save("endnotes_1e4", doc("a" + "{\\super\\chftn}{\\footnote\\ftnalt\\pard{\\super\\chftn} e}" * 10000 + "\\par",
                         "\\aftnnar"))

with tempfile.TemporaryDirectory() as tmp:
    if shutil.which("soffice"):
        script = os.path.join(ROOT, "scripts", "fixtures", "make_rtf_layout_fixtures.py")
        if subprocess.run([sys.executable, script, tmp]).returncode == 0:
            for name in sorted(os.listdir(tmp)):
                if name.endswith(".rtf") and name != "length_300.rtf":
                    with open(os.path.join(tmp, name), "rb") as f:
                        save("fixture_" + name[:-4], f.read())
