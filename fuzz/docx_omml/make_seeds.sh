#!/bin/sh
# Rewrites the seeds from the math fixture script, plus the hostile shapes.
set -e
here=$(dirname "$0")
work=$(mktemp -d)
/usr/bin/python3 "$here/../../scripts/fixtures/make_docx_math_fixtures.py" "$work"
rm -f "$here"/seeds/*.xml
cp "$work"/seeds/*.xml "$here/seeds/"
rm -rf "$work"
/usr/bin/python3 - "$here/seeds" <<'PY'
import sys
out = sys.argv[1]
ns = 'xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math"'
def write(name, body):
    with open("%s/%s.xml" % (out, name), "w", encoding="utf-8") as f:
        f.write('<m:oMath %s>%s</m:oMath>' % (ns, body))
write("hostile_deep", "<m:box><m:e>" * 3000 + "<m:r><m:t>x</m:t></m:r>" + "</m:e></m:box>" * 3000)
write("hostile_long_run", "<m:r><m:t>" + "x+" * 50000 + "</m:t></m:r>")
write("hostile_delimiter", "<m:d>" + "<m:e><m:r><m:t>a</m:t></m:r></m:e>" * 5000 + "</m:d>")
write("hostile_sizes", '<m:r><w:rPr xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">'
      '<w:sz w:val="4294967295"/></w:rPr><m:t>a</m:t></m:r><m:r><w:rPr xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">'
      '<w:sz w:val="0"/></w:rPr><m:t>b</m:t></m:r>')
write("hostile_empty", "<m:f><m:num/><m:den/></m:f><m:rad><m:deg/><m:e/></m:rad><m:nary><m:sub/><m:sup/><m:e/></m:nary>")
with open("%s/hostile_utf8.xml" % out, "wb") as f:
    f.write(('<m:oMath %s><m:r><m:t>' % ns).encode() + b"\xc3\x28\xe2\x82\xf0\x9f" + b"</m:t></m:r></m:oMath>")
PY
