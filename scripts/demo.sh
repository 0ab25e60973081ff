#!/usr/bin/env bash
# Runs the command-line host on samples made here, writing into out/: first
# the main job (documents rendered to page pictures, converted to PDF, a
# page recognised into a searchable PDF), then pictures, the intermediate
# OCR document, recognition against a known truth and bad input.
set -euo pipefail
dir=${1:-build/release}
vkdoc="$dir/bin/vkdoc"
out=out
samples="$out/samples"
docs="$out/documents"
rm -rf "$docs"
mkdir -p "$samples" "$docs"

"$vkdoc" --version
run() { echo "+ vkdoc $*"; "$vkdoc" "$@"; }

# Documents written by independent tools: a PDF by reportlab, a DOCX by
# python3-docx, an XLSX by openpyxl, an XLS by xlwt, an XLSB by our
# record writer (Debian packages no XLSB writer), a PPTX, a PPT, a DOC, an
# RTF and an EPUB book by LibreOffice, a text file, a DXF drawing by ezdxf,
# a PCL job by Ghostscript's ljet4 printer, an HTML page (HTML and EPUB are
# drawn through headless Chromium) and a mail by Python's email package,
# each holding one invoice. Each is described, its pages
# drawn as PNG pictures (convert numbers them: NAME-1.png, ...) and
# converted to a PDF of page images.
/usr/bin/python3 scripts/fixtures/make_sample_documents.py "$samples"
for kind in pdf docx xlsx xls xlsb pptx doc ppt rtf txt dxf pcl html epub eml; do
  # Those by LibreOffice, ezdxf and Ghostscript are made only where they are installed.
  [ -f "$samples/sample.$kind" ] || continue
  run info "$samples/sample.$kind"
  run convert "$samples/sample.$kind" --dpi 100 -o "$docs/$kind.png"
  test -s "$docs/$kind-1.png"
  [ "$kind" = pdf ] || run convert "$samples/sample.$kind" -o "$docs/$kind.pdf"
done
# One page recognised: the DOCX's page 1 read by the OCR engine becomes a
# searchable PDF whose words pdftotext finds.
run ocr "$samples/sample.docx" --page 1 -o "$docs/docx-searchable.pdf"
echo "+ pdftotext $docs/docx-searchable.pdf -"
text=$(pdftotext "$docs/docx-searchable.pdf" -)
printf '%s\n' "$text"
for word in "quick brown fox" "Toner cartridge" "89.90"; do
  case "$text" in
    *"$word"*) ;;
    *) echo "demo: '$word' is not in the text of $docs/docx-searchable.pdf" >&2; exit 1 ;;
  esac
done
echo "demo: documents, their page pictures and PDFs in $docs/:"
ls -l "$docs"

# Sample pictures computed here: a colour page (PNG) and a three-page
# grey scan (uncompressed TIFF, one level per page).
python3 - "$samples" <<'EOF'
import struct, sys, zlib, math
folder = sys.argv[1]

def png(path, w, h, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(w)) for y in range(h))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    ihdr = struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)
    phys = struct.pack(">IIB", 5906, 5906, 1)  # 150 dpi
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"pHYs", phys) +
                chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))

def page(x, y):
    # a sky gradient, a sun and a band of text-like bars
    r, g, b = 90 + y // 3, 140 + y // 4, 230
    if (x - 250) ** 2 + (y - 80) ** 2 < 45 ** 2:
        r, g, b = 250, 210, 60
    if y > 200 and (x // 12) % 3 != 2 and (y // 8) % 2 == 0 and 30 < x < 370:
        r, g, b = 30, 30, 40
    return (min(r, 255), min(g, 255), b)

png(f"{folder}/page.png", 400, 300, page)

def tiff(path, w, h, levels):
    # little-endian, one strip per page, 8-bit grey, no compression
    entries = lambda off: [(256, 4, 1, w), (257, 4, 1, h), (258, 3, 1, 8), (259, 3, 1, 1),
                           (262, 3, 1, 1), (273, 4, 1, off), (277, 3, 1, 1), (278, 4, 1, h),
                           (279, 4, 1, w * h)]
    data = bytearray(b"II*\0" + struct.pack("<I", 0))
    prev_link = 4
    for level in levels:
        strip = len(data)
        data += bytes([level]) * (w * h)
        if len(data) % 2:
            data += b"\0"
        ifd = len(data)
        data[prev_link:prev_link + 4] = struct.pack("<I", ifd)
        items = entries(strip)
        data += struct.pack("<H", len(items))
        for tag, kind, count, value in items:
            data += struct.pack("<HHI", tag, kind, count)
            data += struct.pack("<HH", value, 0) if kind == 3 else struct.pack("<I", value)
        prev_link = len(data)
        data += struct.pack("<I", 0)
    with open(path, "wb") as f:
        f.write(data)

tiff(f"{folder}/scan.tif", 120, 80, [40, 120, 200])
EOF

run info "$samples/page.png"
run info "$samples/scan.tif"
# --page 1 names the output itself; without it pages are numbered.
run convert "$samples/page.png" --page 1 -o "$out/page.jpg"
run convert "$samples/page.png" --page 1 -o "$out/page.tif"
run convert "$samples/page.png" --page 1 -o "$out/page.gif"
run convert "$samples/page.png" -o "$out/page.bmp"
run info "$out/page.jpg"
run info "$out/page-1.bmp"
run render "$samples/scan.tif" --page 2 -o "$out/scan-page2.png"
run convert "$samples/scan.tif" -o "$out/scan.png"
run convert "$samples/page.png" -o "$out/page.pdf"
# A PNG stays lossless in the PDF: its image is not JPEG data.
echo "+ pdfimages -list $out/page.pdf"
images=$(pdfimages -list "$out/page.pdf")
printf '%s\n' "$images"
case "$images" in
  *jpeg*) echo "demo: the PNG page was stored lossy in $out/page.pdf" >&2; exit 1 ;;
esac

# Searchable PDF: a page drawn here with Liberation Sans, saved as an
# intermediate OCR document carrying the words and boxes a recognition engine
# would have found, becomes a PDF whose page image lies over that text.
rm -f "$out/searchable.pdf"
"$dir/bin/vkdoc_make_ocr_sample" "$samples/sample.vkd"
run info "$samples/sample.vkd"
run convert "$samples/sample.vkd" -o "$out/searchable.pdf"
echo "+ pdftotext $out/searchable.pdf -"
text=$(pdftotext "$out/searchable.pdf" -)
printf '%s\n' "$text"
flat=$(printf '%s' "$text" | tr -s ' \n\t\f' '    ' | tr -s ' ')
for line in "Searchable PDF from the vkdoc writer" "The quick brown fox jumps over the lazy dog." \
            "Invoice 2026-0417 total 1234.56 EUR"; do
  case "$flat" in
    *"$line"*) ;;
    *) echo "demo: '$line' is not in the text of $out/searchable.pdf" >&2; exit 1 ;;
  esac
done
echo "demo: the words of the recognised page come back from $out/searchable.pdf"
# The same road from a recognised page: vkdoc ocr writes the intermediate
# document, which convert turns into a searchable PDF later.
rm -f "$out/recognised.vkd" "$out/recognised.pdf"
run ocr "$samples/sample.docx" --page 1 -o "$out/recognised.vkd"
run info "$out/recognised.vkd"
run convert "$out/recognised.vkd" -o "$out/recognised.pdf"
case "$(pdftotext "$out/recognised.pdf" -)" in
  *"Toner cartridge"*) echo "demo: the recognised words come back from $out/recognised.pdf" ;;
  *) echo "demo: 'Toner cartridge' is not in the text of $out/recognised.pdf" >&2; exit 1 ;;
esac

# Recognition: a page drawn by the OCR test-page tool (its truth known) read
# by `vkdoc ocr`, its character error rate beside ocrad's on the same page.
ocrpage="$samples/ocrpage"
/usr/bin/python3 tools/ocrtruth/truth.py page --seed 3 --out "$ocrpage" \
  --design '{"kind":"prose","font":"liberation-serif","size_pt":12,"dpi":300,"page_in":[4.0,2.5]}'
rm -f "$out/ocrpage.txt"
run ocr "$ocrpage.png" -o "$out/ocrpage.txt"
cat "$out/ocrpage.txt"; echo
cer=$(/usr/bin/python3 tools/ocrtruth/truth.py score "$ocrpage.json" "$out/ocrpage.txt" |
      /usr/bin/python3 -c 'import json, sys; print("%.1f%%" % (100 * json.load(sys.stdin)["cer"]))')
echo "demo: vkdoc ocr  CER $cer"
if command -v ocrad > /dev/null; then
  /usr/bin/python3 tools/ocrtruth/truth.py floor "$ocrpage.json" --engine ocrad | sed 's/^/demo: /'
fi

# The Java road, when the tree has the binding (a JDK was found): the SDK
# installed into out/sdk, the example compiled against its vkocr.jar and
# run on its libraries alone, reading the same page.
if [ -f "$dir/Java/vkocr.jar" ] && command -v javac > /dev/null && command -v java > /dev/null; then
  echo "+ cmake --install $dir --prefix $out/sdk"
  cmake --install "$dir" --prefix "$out/sdk" > /dev/null
  jar="$out/sdk/share/java/vkocr.jar"
  rm -rf "$out/java"
  echo "+ javac -cp $jar -d $out/java Java/examples/OcrToPdf.java"
  javac -encoding UTF-8 -cp "$jar" -d "$out/java" Java/examples/OcrToPdf.java
  echo "+ java -Djava.library.path=$out/sdk/lib -cp $out/java:$jar vorksuite.ocr.OcrToPdf ..."
  java -Djava.library.path="$out/sdk/lib" -cp "$out/java:$jar" vorksuite.ocr.OcrToPdf \
    "$ocrpage.png" "$out/ocrpage-java.pdf"
  pdftotext "$out/ocrpage-java.pdf" - | head -3
else
  echo "demo: no JDK, so no Java binding in this tree (scripts/deps/java.txt installs one)"
fi

# Bad input: a clear message and a non-zero exit, nothing written.
head -c 64 "$samples/page.png" > "$samples/cut.png"
if run convert "$samples/cut.png" -o "$out/cut.png"; then
  echo "demo: a truncated file was accepted" >&2
  exit 1
fi
test ! -e "$out/cut.png" && test ! -e "$out/cut-1.png"
if run info "$samples"; then
  echo "demo: a directory was read as a document" >&2
  exit 1
fi
echo "demo: outputs in $out/"
ls -l "$out"
