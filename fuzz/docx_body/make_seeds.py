#!/usr/bin/python3
"""Writes the seed corpus of the DOCX body fuzzer: the main parts of the body
fixtures (scripts/fixtures/make_docx_body_fixtures.py, without LibreOffice)
and hostile bodies: deep run, smart-tag, hyperlink and content-tag nesting,
a long w:t, odd w:sym codes, a line of many tabs, one of many absolute tabs
of every and unknown value, and a wide paragraph."""
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from DocxSeedScripts import fixture_folder, write_wrapped  # noqa: E402

SEEDS = os.path.join(HERE, "seeds")
W = ('<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
     'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" '
     'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><w:body>%s</w:body></w:document>')


def nested(open_tag, close_tag, depth, inner):
    return open_tag * depth + inner + close_tag * depth


HOSTILE = {
    "deep_runs.xml": "<w:p>" + nested("<w:r>", "</w:r>", 5000, "<w:t>deep</w:t>") + "</w:p>",
    "deep_smarttags.xml": "<w:p>" + nested("<w:smartTag>", "</w:smartTag>", 2000, "<w:r><w:t>x</w:t></w:r>") + "</w:p>",
    "deep_links.xml": "<w:p>" + nested("<w:hyperlink>", "</w:hyperlink>", 2000, "<w:r><w:t>x</w:t></w:r>") + "</w:p>",
    "deep_sdt.xml": "<w:p>" + nested("<w:sdt><w:sdtContent>", "</w:sdtContent></w:sdt>", 1000,
                                     "<w:r><w:t>x</w:t></w:r>") + "</w:p>",
    "long_text.xml": "<w:p><w:r><w:t>" + "word " * 5000 + "</w:t></w:r></w:p>",
    "symbols.xml": "<w:p><w:r>" + "".join('<w:sym w:font="Symbol" w:char="%s"/>' % c for c in
                                         ("F0B7", "zz", "0001F600", "DE00D83D", "", "123456789", "D800")) + "</w:r></w:p>",
    "tabs.xml": "<w:p><w:r>" + "<w:tab/>" * 10000 + "</w:r></w:p>",
    "ptabs.xml": "<w:p><w:r>" + "".join('<w:ptab w:alignment="%s" w:relativeTo="%s" w:leader="%s"/><w:t>p</w:t>'
                                        % (a, r, l) for a in ("left", "center", "right", "", "x" * 300)
                                        for r in ("margin", "indent", "") for l in ("dot", "middleDot", "9"))
                 * 10 + "</w:r></w:p>",
    "wide.xml": "<w:p>" + "<w:r><w:t>w</w:t></w:r>" * 5000 + "</w:p>",
    # Alternate content whose choices name understood, unknown, blank and
    # endless namespace lists, many choices, empty drawings and nested content.
    "alternate.xml": "<w:p><w:r>" + "".join(
        '<mc:AlternateContent><mc:Choice Requires="%s"><w:drawing>%s</w:drawing></mc:Choice>'
        '<mc:Fallback><w:pict/></mc:Fallback></mc:AlternateContent>' % (r, d)
        for r in ("wps", " wpg\twpc ", "wps w14", "", "wps " * 2000, "wpsx")
        for d in ("", "<wp:anchor/>", "<wp:inline><a:graphic/></wp:inline>")) + "".join(
        '<mc:AlternateContent><mc:Choice Requires="x%d"/></mc:AlternateContent>' % i for i in range(300)) +
        "</w:r></w:p>",
    # Framed paragraphs stacked in one frame, and paragraphs without lines
    # whose marks carry borders, with sizes far out of range.
    "frames_marks.xml": "".join('<w:p><w:pPr><w:framePr w:w="3000" w:h="%s" w:hRule="exact" w:y="%s"/></w:pPr>'
                                '<w:r><w:t>f</w:t></w:r></w:p>' % (h, y)
                                for h, y in (("600", "0"), ("600", "0"), ("-600", "99999999999"),
                                             ("99999999999", "-99999999999"), ("0", "0"), ("0", "0")))
                        + '<w:p><w:pPr><w:pBdr><w:top w:val="double" w:sz="2147483647" w:space="2147483647"/>'
                          '<w:bottom w:val="single" w:sz="-8" w:space="-2147483648"/></w:pBdr></w:pPr></w:p>' * 3,
    "fields.xml": "<w:p><w:r><w:instrText> FORMTEXT </w:instrText><w:t>hidden</w:t></w:r></w:p>"
                  "<w:p><w:r><w:instrText>TOC \\o</w:instrText><w:t>toc</w:t><w:br/><w:cr/></w:r></w:p>",
}


def main():
    os.makedirs(SEEDS, exist_ok=True)
    with fixture_folder("make_docx_body_fixtures.py", "docx_body_seeds_") as work:
        for name in os.listdir(work):
            if name.endswith(".document.xml"):
                shutil.copyfile(os.path.join(work, name), os.path.join(SEEDS, name))
    write_wrapped(SEEDS, W, HOSTILE)

if __name__ == "__main__":
    main()
