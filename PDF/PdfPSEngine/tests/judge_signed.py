#!/usr/bin/env python3
"""Judges a signed PDF with independent tools: pdfsig's verdict, qpdf
--check, and `openssl cms -verify` over the ByteRange bytes and the
extracted Contents. Prints one line per check ("name value") and the names
of the signature fields. Usage: judge_signed.py FILE"""
import re
import subprocess
import sys
import tempfile

name = sys.argv[1]
data = open(name, "rb").read()


def run(*cmd):
    p = subprocess.run(cmd, capture_output=True)
    return p.returncode, (p.stdout + p.stderr).decode("latin-1")


rc, out = run("pdfsig", name)
print("pdfsig_valid", int("Signature is Valid." in out))
print("pdfsig_detached", int("adbe.pkcs7.detached" in out))
rc, out = run("qpdf", "--check", name)
print("qpdf_check", int(rc == 0))
ranges = re.findall(rb"/ByteRange\s*\[\s*(\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s*\]", data)
a, b, c, d = map(int, ranges[-1])
contents = data[a + b:c]
print("covers_all_but_contents", int(a == 0 and c + d == len(data) and contents[:1] == b"<" and contents[-1:] == b">"))
der = bytes.fromhex(contents[1:-1].decode())
# The padding after a definite-length structure is cut; BER's indefinite
# form keeps it (its end marker is zeros too).
if len(der) > 4 and der[1] & 0x80 and der[1] != 0x80:
    n = der[1] & 0x7F
    der = der[:2 + n + int.from_bytes(der[2:2 + n], "big")]
with tempfile.NamedTemporaryFile(suffix=".der") as sig, tempfile.NamedTemporaryFile(suffix=".bin") as signed:
    sig.write(der)
    sig.flush()
    signed.write(data[a:a + b] + data[c:c + d])
    signed.flush()
    rc, out = run("openssl", "cms", "-verify", "-inform", "DER", "-binary", "-noverify", "-in", sig.name,
                  "-content", signed.name, "-out", "/dev/null")
    print("cms_verify", int(rc == 0))
    rc, out = run("openssl", "cms", "-cmsout", "-print", "-inform", "DER", "-in", sig.name)
    print("sha256", int("sha256" in out))
rc, out = run("qpdf", "--json", "--json-key=acroform", name)
for field in re.findall(r'"fullname":\s*"([^"]*)"', out):
    print("field", field)
