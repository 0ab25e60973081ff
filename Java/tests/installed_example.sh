#!/usr/bin/env bash
# installed_example.sh <cmake> <build tree> <source tree>
# The Java binding's form of the README's example (Java/examples/OcrToPdf.java):
# compiled against the installed share/java/vkocr.jar and run by the JVM on
# the installed lib/ alone, from a prefix moved after installing, with an
# emptied environment, on a page drawn here with known text; the searchable
# PDF it writes is judged by poppler's pdftotext.
# Environment: VK_JAVAC, VK_JAVA, and VK_JAVA_LD_PRELOAD /
# VK_JAVA_ASAN_OPTIONS for a sanitized tree.
set -euo pipefail
cmake=$1 tree=$2 src=$3
py=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
"$cmake" --install "$tree" --prefix "$work/installed" > /dev/null
mv "$work/installed" "$prefix"
jar=$prefix/share/java/vkocr.jar
test -f "$jar" || { echo "no $jar installed" >&2; exit 1; }
"$py" "$src/tools/ocrtruth/truth.py" page --seed 5 --out "$work/page" \
  --design '{"kind":"prose","font":"liberation-serif","size_pt":12,"dpi":300,"page_in":[4.0,2.5]}' > /dev/null
cd "$work"
"$VK_JAVAC" -encoding UTF-8 -cp "$jar" -d java "$src/Java/examples/OcrToPdf.java"
env -i PATH=/usr/bin:/bin HOME="$work" ${VK_JAVA_LD_PRELOAD:+LD_PRELOAD=$VK_JAVA_LD_PRELOAD} \
  ${VK_JAVA_ASAN_OPTIONS:+ASAN_OPTIONS=$VK_JAVA_ASAN_OPTIONS} \
  "$VK_JAVA" -Xcheck:jni -Djava.library.path="$prefix/lib" -cp "java:$jar" \
  vorksuite.ocr.OcrToPdf "$work/page.png" java.pdf
pdftotext -layout java.pdf java.txt
# The character error rate against the truth, at most 5%.
"$py" "$src/tools/ocrtruth/truth.py" score "$work/page.json" java.txt |
  "$py" -c 'import json, sys
cer = json.load(sys.stdin)["cer"]
print("Java binding: CER %.1f%%" % (100 * cer))
sys.exit(0 if cer <= 0.05 else 1)'
