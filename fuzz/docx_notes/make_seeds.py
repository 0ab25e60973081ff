#!/usr/bin/python3
"""Writes the seed corpus of the notes fuzzer: each seed holds word/
document.xml, word/footnotes.xml, word/endnotes.xml and word/header1.xml,
each part ending at a line "@@PART@@". From the note fixtures of
scripts/fixtures/make_docx_notes_fixtures.py (notes, a note referring to
itself and two to each other, a separator without w:separator) and hostile
ones: a thousand references to one note, a header whose paragraphs hold note
references, missing parts."""
import os
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from DocxSeedScripts import fixture_folder  # noqa: E402

SEEDS = os.path.join(HERE, "seeds")
W_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
SEPARATOR = "\n@@PART@@\n"
HEADER = ('<w:hdr xmlns:w="%s"><w:p><w:r><w:t>Header</w:t></w:r><w:r><w:footnoteReference w:id="1"/></w:r></w:p>'
          '<w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl><w:ins><w:r><w:t>in</w:t></w:r></w:ins>'
          '<w:sdt><w:sdtContent><w:p><w:r><w:t>tag</w:t></w:r></w:p></w:sdtContent></w:sdt></w:hdr>' % W_NS)


def seed(parts):
    return SEPARATOR.join(parts)


def from_fixture(path):
    with zipfile.ZipFile(path) as package:
        names = package.namelist()
        read = lambda name: package.read(name).decode("utf-8") if name in names else ""
        return seed([read("word/document.xml"), read("word/footnotes.xml"), read("word/endnotes.xml"), HEADER])


def main():
    os.makedirs(SEEDS, exist_ok=True)
    with fixture_folder("make_docx_notes_fixtures.py", "docx_notes_seeds_") as work:
        for name in ("notes", "notes_selfref", "notes_nosep", "notes_bigroman", "hdr_missing"):
            with open(os.path.join(SEEDS, name + ".parts"), "w", encoding="utf-8") as out:
                out.write(from_fixture(os.path.join(work, name + ".docx")))
    document = ('<w:document xmlns:w="%s"><w:body><w:p>%s</w:p></w:body></w:document>'
                % (W_NS, '<w:r><w:footnoteReference w:id="1"/><w:endnoteReference w:id="1"/></w:r>' * 1000))
    footnotes = ('<w:footnotes xmlns:w="%s"><w:footnote w:id="1"><w:p><w:r><w:footnoteReference w:id="1"/>'
                 '<w:endnoteReference w:id="1"/></w:r></w:p></w:footnote></w:footnotes>' % W_NS)
    endnotes = ('<w:endnotes xmlns:w="%s"><w:endnote w:id="1"><w:p><w:r><w:endnoteReference w:id="1"/>'
                '<w:footnoteReference w:id="1"/></w:r></w:p></w:endnote></w:endnotes>' % W_NS)
    with open(os.path.join(SEEDS, "many_references.parts"), "w", encoding="utf-8") as out:
        out.write(seed([document, footnotes, endnotes, HEADER]))
    with open(os.path.join(SEEDS, "no_parts.parts"), "w", encoding="utf-8") as out:
        out.write(seed([document]))


if __name__ == "__main__":
    main()
