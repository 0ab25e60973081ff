#!/usr/bin/env python3
"""Inputs of bench_rtf_parse: make_bench_rtf.py OUTDIR MEGABYTES writes
OUTDIR/lo.rtf (LibreOffice's RTF of a flat ODT of formatted paragraphs,
about MEGABYTES large) and OUTDIR/unicode.rtf (the same words, every letter
beyond ASCII as \\uN with a fallback)."""
import html
import os
import shutil
import subprocess
import sys

WORDS = ('Grüße déjà vu naïve façade Ελληνικά кириллица résumé œuvre straße ' * 2).split()


def paragraph(i):
    words = [WORDS[(i * 7 + k) % len(WORDS)] for k in range(14)]
    return '%d %s' % (i, ' '.join(words))


def main():
    outdir, megabytes = sys.argv[1], float(sys.argv[2])
    os.makedirs(outdir, exist_ok=True)
    # LibreOffice writes about 640 bytes of RTF per paragraph here.
    count = int(megabytes * 1024 * 1024 / 640)
    body = []
    for i in range(count):
        text = html.escape(paragraph(i))
        body.append('<text:p text:style-name="P%d">%s <text:span text:style-name="B">bold</text:span></text:p>'
                    % (i % 2, text))
    fodt = ('<?xml version="1.0" encoding="UTF-8"?><office:document '
            'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
            'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
            'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
            'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.2" '
            'office:mimetype="application/vnd.oasis.opendocument.text"><office:automatic-styles>'
            '<style:style style:name="P0" style:family="paragraph"><style:paragraph-properties fo:text-align="justify"/>'
            '</style:style><style:style style:name="P1" style:family="paragraph"><style:text-properties '
            'fo:font-style="italic"/></style:style><style:style style:name="B" style:family="text">'
            '<style:text-properties fo:font-weight="bold"/></style:style></office:automatic-styles>'
            '<office:body><office:text>' + ''.join(body) + '</office:text></office:body></office:document>')
    src = os.path.join(outdir, 'lo.fodt')
    with open(src, 'w', encoding='utf-8') as f:
        f.write(fodt)
    profile = 'file:///tmp/lo_rtf_bench_%d' % os.getpid()
    subprocess.run([shutil.which('soffice'), '-env:UserInstallation=' + profile, '--headless', '--convert-to', 'rtf',
                    '--outdir', outdir, src], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shutil.rmtree(profile[len('file://'):], ignore_errors=True)
    with open(os.path.join(outdir, 'unicode.rtf'), 'w', encoding='ascii') as f:
        f.write('{\\rtf1\\ansi\\uc1 ')
        for i in range(count):
            text = paragraph(i) + ' bold'
            f.write(''.join(c if ord(c) < 128 else '\\u%d?' % ord(c) for c in text) + '\\par\n')
        f.write('}')


if __name__ == '__main__':
    main()
