#!/usr/bin/env python3
"""Seeds for fuzz_html_prep: pages of the tools' test corpus cut at every
97th byte, and hostile texts. Run from anywhere; writes ./seeds beside it."""
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "scripts", "fixtures"))
import make_html_prep_fixtures as fixtures  # noqa: E402

out = os.path.join(here, "seeds")
os.makedirs(out, exist_ok=True)
for name in os.listdir(out):
    os.remove(os.path.join(out, name))


def write(name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)


corpus = fixtures.corpus()
keep = ["page.html", "utf16le_bom.html", "utf16be.html", "xhtml.xhtml", "mail_html.eml", "split_1023.txt",
        "divs_lines.txt", "body_names.txt"]
for name in keep:
    data = corpus[name]
    write("whole_" + name, data)
    for cut in range(97, len(data), 97):
        write(f"cut{cut:05d}_{name}", data[:cut])
tail = b"<p>" + b"words " * 5 + b"</p>"
write("unterminated_comment.html", b"<html><body><!-- <img src=a.png> " + b"x" * 200)
write("unterminated_quote.html", b"<html><body><img alt=\"never closed src=b.png>" + tail)
write("unterminated_tag.html", b"<html><body><p>x</p><img src=\"c.png\" width=1")
write("long_value.html", b"<html><body><img src=\"" + b"a" * 65536 + b".png\">" + tail)
write("long_host.html", b"<html><body><img src=\"http://" + b"h" * 65536 + b"/p.png\">" + tail)
write("lone_surrogate.html", b"\xff\xfe" + "<html><body>".encode("utf-16-le") + b"\x00\xd8" +
      "</body></html>".encode("utf-16-le"))
write("lone_low_surrogate_be.html", "<html>".encode("utf-16-be") + b"\xdc\x00" + "x".encode("utf-16-be"))
write("pct20_tail.html", b"<html><body>" + tail + b"<img src=\"a%20b%20c%2")
write("pct20_last.html", b"<html><body>" + tail + b"<img src=a%20%20%%")
write("svg_wrap.html", b"<html><body><svg width=\"2\"><image width=\"1\" xlink:href=\"p%20q.png\"/></svg>" + tail)
write("svg_nested.html", b"<svg <svg <image " * 50 + b"/svg>" + tail)
write("page_class.html", b"<html><head><style>\ndiv.a\n  page:a\n@page a\n  size: A4\n</style></head>"
      b"<body><div class = 'a'>x</div>" + tail + b"</body></html>")
write("hosts.html", b"<html><body><img src=\"http://www.allowed.example/a.png\"><img src=\"//x.cdn.example/b\">"
      b"<img src=\"https://user@other.example:8080/c\"><img src=\"http://tracker.example/d\">" + tail)
write("many_lt.html", b"<" * 4096)
write("many_quotes.html", b"\"'" * 2048)
write("mail.eml", b"From: a\r\nTo: b\r\nSubject: c\r\n\r\n<html><body>x</body></html>")
