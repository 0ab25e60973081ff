#!/usr/bin/env python3
"""Seeds of the MIME fuzzer: our fixtures whole and cut, and hostile messages."""
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
writer = os.path.join(here, "..", "..", "scripts", "fixtures", "make_mime_fixtures.py")
out = os.path.join(here, "seeds")
os.makedirs(out, exist_ok=True)
with tempfile.TemporaryDirectory() as tmp:
    subprocess.check_call([sys.executable, writer, tmp])
    for name in ("nested.eml", "nested_lf.eml", "related_cid.eml", "rfc822.eml", "qp_base64.eml",
                 "plain_iso-2022-jp.eml", "html_windows-1251_meta.eml", "utf7.eml"):
        data = open(os.path.join(tmp, name), "rb").read()
        open(os.path.join(out, name), "wb").write(data)
        open(os.path.join(out, name + ".cut"), "wb").write(data[:len(data) * 2 // 3])

deep = b"From: a@b\r\nContent-Type: multipart/mixed; boundary=\"b0\"\r\n\r\n"
for i in range(1, 200):
    deep += b"--b%d\r\nContent-Type: multipart/mixed; boundary=\"b%d\"\r\n\r\n" % (i - 1, i)
hostile = {
    "deep": deep,
    "unclosed": b"From: a@b\r\nContent-Type: multipart/mixed; boundary=x\r\n\r\n--x\r\n--x\r\n\r\n--x",
    "junk_base64": b"From: a@b\r\nContent-Type: multipart/mixed; boundary=x\r\n\r\n--x\r\n"
                   b"Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename*=utf-8''%e9%\r\n"
                   b"\r\n!!!!\r\n--x\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\nab=",
    "jis_end": b"From: =?iso-2022-jp?B?GyRCMCEw?=\r\nContent-Type: text/plain; charset=iso-2022-jp\r\n\r\n\x1b$B0!0",
    "html_body": b"From: a@b\r\nContent-Type: text/html; charset=big5\r\n\r\n<html><body",
}
for name, data in hostile.items():
    open(os.path.join(out, name), "wb").write(data)
