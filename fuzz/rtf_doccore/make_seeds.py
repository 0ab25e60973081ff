#!/usr/bin/env python3
"""Seeds of the RTF document-core fuzz target: what the emission bounds."""
import os
import sys

HEAD = r"{\rtf1\ansi\deff0{\fonttbl{\f0 Times New Roman;}{\f1 ;}}\paperw12240\paperh15840 "


def doc(body):
    return (HEAD + body + "}").encode("latin-1")


def wide_table(cells):
    row = r"\trowd" + "".join(r"\cellx%d" % (i * 20) for i in range(1, cells + 1)) + r" \intbl"
    return row + r" c\cell" * cells + r"\row\pard\par"


def nested(depth):
    body = ""
    for level in range(2, depth + 1):
        body += r"\pard\intbl\itap%d x\nestcell{\*\nesttableprops\trowd\cellx2000\nestrow}" % level
    return r"\trowd\cellx4000 \intbl a" + body + r"\cell\row\pard\par"


SEEDS = {
    "grid_150": doc(wide_table(150)),
    "grid_300": doc(wide_table(300)),
    "merge_beyond": doc(r"\trowd\clvmgf\cellx2000\clmgf\cellx4000\clmrg\cellx9000 \intbl a\cell b\cell c\cell\row"
                        r"\trowd\clvmrg\cellx2000\cellx4000 \intbl\cell d\cell\row\pard\par"),
    "nested_64": doc(nested(64)),
    "nested_80": doc(nested(80)),
    "tabs_65": doc(r"\pard" + "".join(r"\tx%d" % (i * 100) for i in range(1, 66)) + r" \tab a\tab b\par"),
    "link_1024": doc(r"{\field{\*\fldinst{HYPERLINK \"" + "a" * 1024 + r"\"}}{\fldrslt{x}}}\par"),
    "link_0": doc(r"{\field{\*\fldinst{HYPERLINK \"\"}}{\fldrslt{x}}}\par"),
    "pict_bad": doc(r"{\pict\pngblip\picw10\pich10\picwgoal200\pichgoal200 89504e470d0a1a0affff}\par"),
    "pict_cropped": doc(r"{\pict\jpegblip\piccropl100\picwgoal200\pichgoal200 ffd8ffe0}\par"),
    "field_empty": doc(r"{\field{\*\fldinst{}}{\fldrslt{}}}{\field{\*\fldinst{   }}{\fldrslt{x}}}\par"),
    "symbol": doc(r"{\field{\*\fldinst{SYMBOL 183 \\f \"Symbol\" \\s 12}}{\fldrslt{x}}}\par"),
    "checkbox": doc(r"{\field{\*\fldinst{FORMCHECKBOX {\*\formfield{\fftype1\ffdefres1}}}}{\fldrslt{}}}\par"),
    "list_text_long": doc(r"{\*\listtable{\list{\listlevel\levelnfc0{\leveltext\'03\'00.)}"
                          r"{\levelnumbers\'01\'02\'03\'04\'05\'06\'07;}}\listid1}}"
                          r"{\*\listoverridetable{\listoverride\listid1\listoverridecount0\ls1}}"
                          r"\pard\ls1 item\par"),
    "sections": doc(r"\titlepg\facingp{\headerl L\par}{\headerr R\par}{\footerf F\par}A\par\sect\sbkodd B\sect\pard\par"),
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "seeds")
    os.makedirs(out, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
