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
# Footnotes numbered again on every page once the pages are known (lengths
# of the marks change, the pages are laid out again); endnotes closing each
# of many sections, some of them balanced columns.
NOTE = "{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} n}"
save("footnotes_per_page_2e3", doc("a" + NOTE * 2000 + "\\par", "\\ftnrstpg"))
save("footnotes_per_page_paragraphs", doc(("Words of a line " * 20 + NOTE + "\\par ") * 400, "\\ftnrstpg\\ftnnauc"))
ENDNOTE = "{\\super\\chftn}{\\footnote\\ftnalt\\pard{\\super\\chftn} e}"
save("endnotes_per_section", doc(("a" + ENDNOTE * 3 + "\\par\\sect\\sectd\\sbknone\\cols2 ") * 300, "\\aendnotes"))

# Tables: many rows and cells, odd \cellx, extreme heights, rows of no
# cell, long vertical merges, merges without a start, deep nesting, header
# rows and kept rows taller than the page.
def row(cells, defs="", words="", text="c"):
    out = "\\trowd" + words
    for i in range(cells):
        out += defs + "\\cellx%d" % (200 * (i + 1))
    out += " " + "".join("\\pard\\intbl %s\\cell " % text for _ in range(cells))
    return out + "\\row "


save("table_rows_1e4", doc(row(3) * 10000 + "\\pard after\\par"))
save("table_cells_150", doc(row(150) * 5 + "\\pard after\\par"))
save("table_cellx_odd", doc("\\trowd\\cellx3000\\cellx2000\\cellx2000\\cellx-5000 \\pard\\intbl a\\cell b\\cell c\\cell d\\cell \\row"
                            "\\pard after\\par"))
save("table_trrh_min", doc(row(2, words="\\trrh-32768") + row(2, words="\\trrh32767") + "\\pard after\\par"))
save("table_no_cell", doc("\\trowd\\trrh500 \\row " * 50 + "\\pard after\\par"))
save("table_vmerge_1e4", doc("\\trowd\\clvmgf\\cellx2000\\cellx4000 \\pard\\intbl " + "w " * 3000 + "\\cell b\\cell \\row "
                             + "\\trowd\\clvmrg\\cellx2000\\cellx4000 \\pard\\intbl \\cell b\\cell \\row " * 10000
                             + "\\pard after\\par"))
save("table_vmerge_no_start", doc("\\trowd\\clvmrg\\cellx2000 \\pard\\intbl a\\cell \\row " * 20 + "\\pard after\\par"))
NEST = "\\trowd\\cellx6000 \\pard\\intbl\\itap1 outer "
for level in range(2, 66):
    NEST += "\\pard\\intbl\\itap%d level%d\\nestcell{\\*\\nesttableprops\\trowd\\cellx%d\\nestrow}" % (level, level, 6000 - level * 50)
save("table_nested_64", doc(NEST + "\\pard\\intbl\\itap1 \\cell \\row \\pard after\\par"))
save("table_header_taller_than_page", doc(row(2, words="\\trhdr", text="head\\line " * 200) + row(2) * 200
                                          + "\\pard after\\par", "\\paperh4000"))
save("table_keep_row_first", doc(row(2, words="\\trkeep", text="tall\\line " * 300) + row(2) * 20 + "\\pard after\\par",
                                 "\\paperh4000"))
save("table_cell_pages", doc(row(2, text="word " * 20000) + "\\pard after\\par"))
save("table_positioned", doc(("\\trowd\\tphpg\\tposxc\\tpvpara\\tposy-32768\\tposx32767\\tabsnoovrlp\\cellx2000 "
                              "\\pard\\intbl p\\cell \\row \\pard text\\par ") * 50))
# Floating tables: placed by the paragraph past the page end again and again,
# a thousand rows of one, and over text already laid out.
save("table_floating_page_ends", doc(("\\pard " + "x\\line " * 7 + "\\par " + "\\trowd\\tphmrg\\tposx0\\tpvpara"
                                      "\\tposyt\\tdfrmtxtBottom32767\\cellx2000 \\pard\\intbl f\\cell \\row " * 4) * 40
                                     + "\\trowd\\tphpg\\tposxr\\tpvmrg\\tposy0\\tdfrmtxtLeft-32768\\cellx3000 "
                                       "\\pard\\intbl g\\cell \\row " * 1000 + "\\pard\\keep after\\par", "\\paperh4000"))
save("table_borders_all", doc("".join(row(3, defs="\\clbrdrt\\%s\\brdrw%d\\clbrdrb\\%s\\brdrw%d\\clshdng%d\\clvertalc"
                                             % (style, w, style, w, w * 10)) for style, w in
                                      [("brdrs", 15), ("brdrdb", 30), ("brdrwavy", 60), ("brdrtriple", 32767),
                                       ("brdrengrave", 0), ("brdrnone", 10)]) + "\\pard after\\par"))
save("table_vertical_text", doc(row(2, defs="\\cltxbtlr\\clvmgf", words="\\trrh-2000", text="up " * 50)
                                + row(2, defs="\\cltxtbrl\\clvmrg", words="\\trrh2000") + "\\pard after\\par"))
# Nested rows cut at page ends: 64 levels each taller than the short page,
# a nested row of 10^4 lines, 10^3 nested rows of one line, a kept nested row
# taller than the page, and rows with vertical text at the page end.
DEEP = "\\trowd\\cellx6000 \\pard\\intbl\\itap1 outer "
# The deepest cell first: each level holds the table of the level below.
for level in range(65, 1, -1):
    DEEP += "\\pard\\intbl\\itap%d " % level + "deep\\line " * 30 + "\\nestcell{\\*\\nesttableprops\\trowd\\cellx%d\\nestrow}" % (
        6000 - level * 50)
save("table_nested_cut_64", doc(DEEP + "\\pard\\intbl\\itap1 \\cell \\row \\pard after\\par", "\\paperh4000"))
save("table_nested_cut_lines", doc("\\trowd\\cellx6000 \\pard\\intbl\\itap2 " + "n\\line " * 10000
                                   + "\\nestcell{\\*\\nesttableprops\\trowd\\trhdr\\cellx3000\\nestrow}"
                                   "\\pard\\intbl\\itap1 \\cell \\row \\pard after\\par", "\\paperh4000"))
save("table_nested_cut_rows", doc("\\trowd\\cellx6000 \\pard\\intbl\\itap1 o\\par "
                                  + "\\pard\\intbl\\itap2 r\\nestcell{\\*\\nesttableprops\\trowd\\trhdr\\cellx3000\\nestrow}" * 1000
                                  + "\\pard\\intbl\\itap1 \\cell \\row \\pard after\\par", "\\paperh4000"))
save("table_nested_keep_tall", doc("\\trowd\\cellx6000 \\pard\\intbl\\itap2 " + "k\\line " * 300
                                   + "\\nestcell{\\*\\nesttableprops\\trowd\\trkeep\\trrh400\\cellx3000\\nestrow}"
                                   "\\pard\\intbl\\itap1 \\cell \\row \\pard after\\par", "\\paperh4000"))
save("table_vertical_page_end", doc("\\pard " + "x\\line " * 40 + "\\par "
                                    + row(2, defs="\\cltxbtlr", text="v\\line " * 30) * 30
                                    + row(2, defs="\\cltxtbrl", text="t\\line " * 300) + "\\pard after\\par",
                                    "\\paperh4000"))
# Frames: a hundred anchored below text on one page, heights and places at
# their ends, stacked frames and drop caps.
FRAME = "\\pard\\absw2000\\phmrg\\posx1000\\pvmrg\\posy0\\wraparound f\\par "
save("frames_100_below_text", doc("\\pard " + "x " * 200 + "\\par " + (FRAME + "\\pard t\\par ") * 100))
# Frames over text on pages of many continuous sections and of columns: each
# page is laid out again from the section it began in.
save("frames_over_sections_columns", doc(("\\pard " + "x " * 300 + "\\par \\sect\\sectd\\sbknone\\cols%d "
                                          "\\pard " + "y " * 200 + "\\par " + FRAME.replace("posy0", "posy%d")) * 60
                                         % tuple(v for k in range(60) for v in (1 + k % 4, k * 97 % 9000))))
save("frame_absh_min", doc("\\pard\\absw2000\\absh-32768 f\\par\\pard " + "x " * 500 + "\\par"))
save("frame_posx_max", doc("\\pard\\absw32767\\posx32767\\posy32767\\pvpg f\\par\\pard " + "x " * 500 + "\\par"))
save("frames_stacked", doc(FRAME * 300 + "\\pard " + "x " * 500 + "\\par"))
save("frame_drop_cap", doc("\\pard\\dropcapli3\\dropcapt1\\pvpara\\wraparound{\\fs96 D}\\par\\pard " + "x " * 500 + "\\par"))

# East-Asian characters in a \dbch font: missing, negative, alternating with
# Latin character by character, and with a character border.
CJK = "\\u26085?a\\u26412?b" * 2000
save("dbch_font_missing", doc("\\pard\\dbch\\af99 " + CJK + "\\par", "{\\fonttbl{\\f0 Liberation Serif;}}"))
save("dbch_font_negative", doc("\\pard\\dbch\\af-5\\hich\\af-3\\loch\\af-1 " + CJK + "\\par"))
save("dbch_bordered", doc("\\pard\\chbrdr\\brdrs\\brdrw32767\\dbch\\af1 " + CJK + "\\par",
                          "{\\fonttbl{\\f0 Liberation Serif;}{\\f1 Noto Sans CJK JP;}}"))

# Footnotes in table cells (many, and one taller than the page), on pages of
# 13 columns with breaks in the last column, and a chain of \keepn
# paragraphs longer than a page.
NOTE = "{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} n}"
CELLS = "\\trowd\\cellx2000\\cellx4000\\cellx6000 " + ("\\pard\\intbl c" + NOTE * 20 + "\\cell ") * 3 + "\\row "
save("cell_notes_many", doc(CELLS * 50))
save("cell_note_taller_than_page", doc("\\trowd\\cellx4000\\pard\\intbl c{\\super\\chftn}{\\footnote\\pard "
                                       + "tall\\line " * 300 + "}\\cell\\row "))
save("column_notes_breaks", doc("\\sectd\\cols13 " + ("\\pard w" + NOTE + " w\\column " * 3) * 700))
save("keepn_chain", doc(("\\pard\\keepn " + "k\\line " * 3 + "k\\par ") * 500))

with tempfile.TemporaryDirectory() as tmp:
    if shutil.which("soffice"):
        script = os.path.join(ROOT, "scripts", "fixtures", "make_rtf_layout_fixtures.py")
        if subprocess.run([sys.executable, script, tmp]).returncode == 0:
            for name in sorted(os.listdir(tmp)):
                if name.endswith(".rtf") and name != "length_300.rtf":
                    with open(os.path.join(tmp, name), "rb") as f:
                        save("fixture_" + name[:-4], f.read())
    with tempfile.TemporaryDirectory() as tables:
        script = os.path.join(ROOT, "scripts", "fixtures", "make_rtf_table_fixtures.py")
        if shutil.which("soffice") and subprocess.run([sys.executable, script, tables]).returncode == 0:
            for name in sorted(os.listdir(tables)):
                if name.endswith(".rtf") and name != "tbl_long_header.rtf":
                    with open(os.path.join(tables, name), "rb") as f:
                        save("fixture_" + name[:-4], f.read())
