#!/usr/bin/env bash
# installed_example.sh <cmake> <build tree> <source tree> <cc> [<compile flags>]
# Installs the tree into a fresh prefix, builds the README's example against
# that prefix alone (pkg-config, no path into the source or build tree),
# runs it on a page drawn here with known text, and judges the PDF (by
# poppler's pdftotext) and the DOCX (its document.xml) against that text.
# The installed vkdoc reads the same page, and a page of a PDF, DOCX, XLSX,
# XLSB and XLS a script writes; a program built from the PDF engine's
# pkg-config file runs. The prefix is moved after installing and vkdoc runs
# with an emptied environment.
set -euo pipefail
cmake=$1 tree=$2 src=$3 cc=$4 flags=${5:-}
py=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
"$cmake" --install "$tree" --prefix "$work/installed" > /dev/null
mv "$work/installed" "$prefix"
# What a user's shell may not have: no library path, no data folder, no
# settings of ours (the sanitizers' own options pass, for a checked tree).
clean=(env -i PATH=/usr/bin:/bin HOME="$work" ${ASAN_OPTIONS:+ASAN_OPTIONS=$ASAN_OPTIONS}
       ${UBSAN_OPTIONS:+UBSAN_OPTIONS=$UBSAN_OPTIONS})

for f in lib/libvkocr.so lib/libvkfil.so lib/libvkkrn.so lib/libvkdocwrt.so bin/vkdoc include/vkocr.h \
         include/vkfil.h share/vkdoc/langdata/VORK.en.bin share/vkdoc/spell/VORK.en.dic \
         lib/pkgconfig/vkocr.pc lib/pkgconfig/vkfil.pc lib/pkgconfig/vkdocwrt.pc lib/pkgconfig/vkkrn.pc \
         lib/libvkpdfpsengine.so lib/pkgconfig/vkpdfpsengine.pc include/vkpdfpsengine.h; do
  [ -e "$prefix/$f" ] || { echo "not installed: $f" >&2; exit 1; }
done
# Every library of the tree is installed: the format plug-ins the file host
# loads by name among them (test modules aside).
for f in "$tree"/lib/lib*.so; do
  name=$(basename "$f")
  case "$name" in *test* | *stub*) continue ;; esac
  [ -e "$prefix/lib/$name" ] || { echo "not installed: lib/$name" >&2; exit 1; }
done
# Installed binaries look for each other beside themselves, never in the tree.
if readelf -d "$prefix"/lib/*.so "$prefix/bin/vkdoc" | grep -E 'R(UN)?PATH' | grep -v '\$ORIGIN'; then
  echo "an installed binary keeps a path other than \$ORIGIN" >&2
  exit 1
fi
# Nor do the tree's own: an empty or relative entry has the loader search the
# current directory for every library it loads.
for f in "$tree"/lib/*.so "$tree/bin/vkdoc"; do
  runpath=$(readelf -d "$f" | sed -n 's/.*R\(UN\)\{0,1\}PATH.*\[\(.*\)\]/\2/p')
  [ -n "$runpath" ] || continue
  rest=$runpath
  while :; do
    entry=${rest%%:*}
    case "$entry" in
      /* | '$ORIGIN'*) ;;
      *) echo "$f: RUNPATH '$runpath' has an entry that is not absolute" >&2; exit 1 ;;
    esac
    [ "$rest" = "$entry" ] && break
    rest=${rest#*:}
  done
done

"$py" "$src/tools/ocrtruth/truth.py" page --seed 5 --out "$work/page" \
  --design '{"kind":"prose","font":"liberation-serif","size_pt":12,"dpi":300,"page_in":[4.0,2.5]}' > /dev/null

mkdir "$work/user"
cp "$src/examples/ocr_to_pdf.c" "$work/user/"
cd "$work/user"
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
# shellcheck disable=SC2046,SC2086
"$cc" $flags ocr_to_pdf.c $(pkg-config --cflags --libs vkocr vkfil) \
  -Wl,-rpath,"$(pkg-config --variable=libdir vkocr)" -o ocr_to_pdf
env -u LD_LIBRARY_PATH -u VKDOC_OCR_DATA ./ocr_to_pdf "$work/page.png" page.pdf page.docx

score() {  # <label> <text file>: the character error rate against the truth, at most 5%
  "$py" "$src/tools/ocrtruth/truth.py" score "$work/page.json" "$2" |
    "$py" -c 'import json, sys
cer = json.load(sys.stdin)["cer"]
print("%s: CER %.1f%%" % (sys.argv[1], 100 * cer))
sys.exit(0 if cer <= 0.05 else 1)' "$1"
}
pdftotext -layout page.pdf pdf.txt
score "searchable PDF" pdf.txt
"$py" - page.docx docx.txt <<'PY'
import re, sys, zipfile
xml = zipfile.ZipFile(sys.argv[1]).read("word/document.xml").decode("utf-8")
paragraphs = ["".join(re.findall(r"<w:t(?: [^>]*)?>([^<]*)</w:t>", p)) for p in re.split(r"</w:p>", xml)]
open(sys.argv[2], "w").write("\n".join(p for p in paragraphs if p.strip()))
PY
score "DOCX" docx.txt
# The image over the text: the PDF's page shows the picture.
pdfimages -list page.pdf | grep -q image || { echo "the PDF holds no page image" >&2; exit 1; }

"${clean[@]}" "$prefix/bin/vkdoc" ocr "$work/page.png" -o vkdoc.txt > /dev/null
score "installed vkdoc" vkdoc.txt

# The installed vkdoc reads every kind of document the build has a plug-in
# for (each made by an independent writer): it describes the file and draws
# its first page, which must show ink.
"$py" "$src/scripts/fixtures/make_sample_documents.py" "$work/docs"
for doc in sample.pdf sample.docx sample.xlsx sample.xlsb sample.xls sample.pptx sample.doc sample.ppt sample.rtf \
    sample.txt sample.dxf sample.pcl sample.html sample.epub sample.eml; do
  # The PPTX, DOC, RTF, PPT and EPUB are LibreOffice's, the DXF ezdxf's and the PCL Ghostscript's, made only where they are installed.
  [ -f "$work/docs/$doc" ] || continue
  "${clean[@]}" "$prefix/bin/vkdoc" info "$work/docs/$doc" > info.txt ||
    { echo "installed vkdoc cannot describe $doc" >&2; cat info.txt >&2; exit 1; }
  grep -q '^pages: *[1-9]' info.txt || { echo "$doc: no page count" >&2; cat info.txt >&2; exit 1; }
  "${clean[@]}" "$prefix/bin/vkdoc" render "$work/docs/$doc" --page 1 -o "$doc.png" ||
    { echo "installed vkdoc cannot render $doc" >&2; exit 1; }
  # Ink on the page, and the page the size info gave (one pixel of rounding).
  "$py" - "$doc.png" info.txt <<'PY'
import re, sys
from PIL import Image
page = Image.open(sys.argv[1]).convert("L")
dark = sum(page.histogram()[:128])
share = dark / (page.width * page.height)
w, h = map(int, re.search(r"page size: +(\d+) x (\d+)", open(sys.argv[2]).read()).groups())
print("%s: page 1 %dx%d (info %dx%d), %.2f%% ink" % (sys.argv[1], page.width, page.height, w, h, 100 * share))
sys.exit(0 if 0.0005 < share < 0.5 and abs(page.width - w) <= 1 and abs(page.height - h) <= 1 else 1)
PY
done
# A PDF's document properties, as pdfinfo reads them.
"${clean[@]}" "$prefix/bin/vkdoc" info "$work/docs/sample.pdf" > info.txt
title=$(pdfinfo "$work/docs/sample.pdf" | sed -n 's/^Title: *//p')
grep -q "^title: *$title\$" info.txt || { echo "no title '$title' in info" >&2; cat info.txt >&2; exit 1; }
# The input is never the output, whatever the name.
cp "$work/docs/sample.pdf" before.pdf
ln -s "$work/docs/sample.pdf" same.pdf
if "${clean[@]}" "$prefix/bin/vkdoc" convert same.pdf --page 1 -o "$work/docs/sample.pdf" 2> refused.txt; then
  echo "an output onto the input was accepted" >&2; exit 1
fi
grep -q "is the input file" refused.txt && cmp -s before.pdf "$work/docs/sample.pdf" ||
  { echo "the input was not kept" >&2; cat refused.txt >&2; exit 1; }
# The intermediate OCR document: written by ocr, made a searchable PDF later.
"${clean[@]}" "$prefix/bin/vkdoc" ocr "$work/page.png" -o page.vkd > /dev/null
"${clean[@]}" "$prefix/bin/vkdoc" convert page.vkd -o vkd.pdf > /dev/null
pdftotext -layout vkd.pdf vkd.txt
score "installed vkdoc through .vkd" vkd.txt

# The PDF engine as a library of its own: a program built from its
# pkg-config file alone opens the PDF made above.
cat > engine.c <<'C'
#include <stdio.h>
#include "vkpdfpsengine.h"
#include "vkstatus.h"
int main(int argc, char** argv) {
  char* password = (char*)1;
  int status = V_PdfEngineFindPassword(argv[1], NULL, NULL, &password);
  if (status != VK_SUCCESS || password != NULL) return printf("open: status %d\n", status), 1;
  status = V_PdfEngineFindPassword(argv[2], NULL, NULL, &password);
  if (status != VK_ERR_FILE_OPEN) return printf("not a PDF: status %d\n", status), 1;
  printf("PDF engine: %s opens, %s is refused (status %d)\n", argv[1], argv[2], status);
  return argc == 3 ? 0 : 1;
}
C
# shellcheck disable=SC2046,SC2086
"$cc" $flags engine.c $(pkg-config --cflags --libs vkpdfpsengine) \
  -Wl,-rpath,"$(pkg-config --variable=libdir vkpdfpsengine)" -o engine
env -u LD_LIBRARY_PATH ./engine "$work/docs/sample.pdf" "$work/docs/sample.docx"
