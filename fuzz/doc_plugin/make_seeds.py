#!/usr/bin/python3
"""Seeds of fuzz/doc_plugin and fuzz/doc_doccore: LibreOffice's DOC files
of scripts/fixtures/make_doc_page_fixtures.py (columns, an inline picture, a table with a
repeated header row and page fields), one whose line is taller than the
page body, and those of scripts/fixtures/make_doc_table_fixtures.py (rows
split over pages, tables of every kind, form fields and a floating
picture, a positioned table, a wide table whose row ends keep their
properties in the Data stream), of scripts/fixtures/make_doc_text_page_fixtures.py (a Word frame
away from the left margin, a box that the text passes above and below) and of
scripts/fixtures/make_doc_notes_lists_fixtures.py (endnotes that go on over a page of
their own, a long endnote that gives way to the text after it, an endnote line taller
than the page) and of scripts/fixtures/make_doc_vmerge_fixtures.py (vertical merges
whose lines go on past a page break),
each also cut short and behind option bytes that ask for pages
0, -5, 32000 and pages past the laid-out ones; for doc_doccore also those
of scripts/fixtures/make_doc_doccore_fixtures.py (row heights and cell
alignments, a turned, flipped and cropped floating picture, a formula
object), whole and cut.

Usage: make_seeds.py  (writes doc_plugin/seeds and doc_doccore/seeds)
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "scripts", "fixtures"))
import make_doc_page_fixtures as pages  # noqa: E402
import make_doc_table_fixtures as tables  # noqa: E402
import make_doc_text_page_fixtures as text_pages  # noqa: E402
import make_doc_doccore_fixtures as doccore_fixtures  # noqa: E402
import make_doc_notes_lists_fixtures as notes_lists  # noqa: E402
import make_doc_vmerge_fixtures as vmerges  # noqa: E402


def tall_doc():
    body = ['<text:p text:style-name="Standard">before</text:p>',
            '<text:p text:style-name="Tall">W</text:p>',
            '<text:p text:style-name="Standard">after</text:p>']
    style = ('<style:style style:name="Tall" style:family="paragraph" style:parent-style-name="Standard">'
             '<style:text-properties fo:font-size="900pt"/></style:style>')
    return pages.document(body, extra_styles=style)


def main():
    work = tempfile.mkdtemp(prefix="doc-seeds-")
    pages.main(work)
    tables.main(work)
    text_pages.main(work)
    doccore_fixtures.main(work)
    notes_lists.main(work)
    vmerges.main(work)
    with open(os.path.join(work, "tall.fodt"), "w", encoding="utf-8") as f:
        f.write(tall_doc())
    office = ["soffice", "-env:UserInstallation=file://" + work + "/profile", "--headless", "--convert-to",
              "doc:MS Word 97", "--outdir", work, os.path.join(work, "tall.fodt")]
    subprocess.run(office, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    plugin = os.path.join(HERE, "seeds")
    doccore = os.path.join(os.path.dirname(HERE), "doc_doccore", "seeds")
    os.makedirs(plugin, exist_ok=True)
    os.makedirs(doccore, exist_ok=True)
    # Option byte: low bits the info page, next bits the load page
    # (1, 0, -5, 32000, 3, 50, 2, 7).
    requests = {"p0": 1 | (1 << 3), "pminus5": 2 | (2 << 3), "p32000": 3 | (3 << 3), "resume50": 4 | (5 << 3)}
    for name in ("flow", "columns", "tall", "picture", "split", "grid", "objects", "framed", "topbottom",
                 "positioned", "wide", "overrun", "giveway", "tallnote", "vmergecut"):
        data = open(os.path.join(work, name + ".doc"), "rb").read()
        for folder in (plugin, doccore):
            open(os.path.join(folder, name + ".doc"), "wb").write(data)
            open(os.path.join(folder, name + "_cut.bin"), "wb").write(bytes([0]) + data[:len(data) * 2 // 3])
        for label, option in requests.items():
            open(os.path.join(plugin, "%s_%s.bin" % (name, label)), "wb").write(bytes([option]) + data)
    for name in ("cells", "turned", "formula"):
        data = open(os.path.join(work, name + ".doc"), "rb").read()
        open(os.path.join(doccore, name + ".doc"), "wb").write(data)
        open(os.path.join(doccore, name + "_cut.bin"), "wb").write(bytes([0]) + data[:len(data) * 2 // 3])


if __name__ == "__main__":
    main()
