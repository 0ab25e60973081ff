#!/usr/bin/python3
"""Writes the seed corpus of the Office Math fuzzer: the main parts of the
math fixtures (scripts/fixtures/make_docx_notes_fixtures.py, without
LibreOffice) and hostile trees: nesting far past the bound, a wide matrix, a
100-byte m:chr, a 200-byte m:mathFont, many arguments of one delimiter."""
import os
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from DocxSeedScripts import fixture_folder, write_wrapped  # noqa: E402

SEEDS = os.path.join(HERE, "seeds")
M = ('<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
     'xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math"><w:body><w:p>%s</w:p></w:body>'
     '</w:document>')

HOSTILE = {
    "deep.xml": "<m:oMath>" + "<m:f><m:num>" * 3000 + "<m:r><m:t>x</m:t></m:r>" + "</m:num></m:f>" * 3000 +
                "</m:oMath>",
    "deep_para.xml": "<m:oMathPara><m:oMath>" + "<m:rad><m:e>" * 200 + "</m:e></m:rad>" * 200 +
                     "</m:oMath></m:oMathPara>",
    "matrix.xml": "<m:oMath><m:m>" + ("<m:mr>" + "<m:e/>" * 150 + "</m:mr>") * 150 + "</m:m></m:oMath>",
    "chr.xml": '<m:oMath><m:acc><m:accPr><m:chr m:val="%s"/></m:accPr><m:e/></m:acc>'
               '<m:d><m:dPr><m:begChr m:val=""/><m:sepChr m:val="\u00e9\u00e9\u00e9"/></m:dPr></m:d></m:oMath>'
               % ("c" * 100),
    "mathpr.xml": '<m:mathPr><m:mathFont m:val="%s"/><m:dispDef/><m:defJc m:val="Center"/>'
                  '<m:lMargin m:val="-99999999999"/></m:mathPr><m:oMathPara><m:oMath><m:r><m:t>y</m:t></m:r>'
                  '</m:oMath></m:oMathPara>' % ("F" * 200),
    "delimiter.xml": "<m:oMath><m:d>" + "<m:e><m:r><m:t>a</m:t></m:r></m:e>" * 6000 + "</m:d></m:oMath>",
}


def main():
    os.makedirs(SEEDS, exist_ok=True)
    with fixture_folder("make_docx_notes_fixtures.py", "omml_seeds_") as work:
        with zipfile.ZipFile(os.path.join(work, "math_own.docx")) as package:
            with open(os.path.join(SEEDS, "math_own.document.xml"), "wb") as out:
                out.write(package.read("word/document.xml"))
    write_wrapped(SEEDS, M, HOSTILE)

if __name__ == "__main__":
    main()
