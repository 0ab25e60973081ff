"""The floor: Debian's ocrad and gocr on our pages, scored like our engine."""
import json
import os
import re
import shlex
import shutil
import subprocess
import tempfile

from PIL import Image


def _orf(path):
    """Lines (boxes of their characters) and blocks of an ocrad results file."""
    lines, blocks, cur = [], [], None
    with open(path, encoding="utf-8", errors="replace") as f:
        for raw in f:
            s = raw.strip()
            if s.startswith("text block"):
                p = s.split()
                x, y, w, h = (int(v) for v in p[3:7])
                blocks.append({"box": [x, y, x + w, y + h]})
            elif s.startswith("line ") and " chars " in s:
                cur = {"boxes": []}
                lines.append(cur)
            elif cur is not None and ";" in s and s[0].isdigit():
                head, guesses = s.split(";", 1)
                x, y, w, h = (int(v) for v in head.split())
                g = guesses.split(",", 1)
                if not (len(g) > 1 and g[1].strip().startswith("' '")):  # spaces are not ink
                    cur["boxes"].append([x, y, x + w, y + h])
    out = []
    for l in lines:
        if l["boxes"]:
            b = l["boxes"]
            out.append({"box": [min(v[0] for v in b), min(v[1] for v in b), max(v[2] for v in b), max(v[3] for v in b)]})
    return out, blocks


def run_ocrad(image, work):
    if not shutil.which("ocrad"):
        return None
    orf = os.path.join(work, "out.orf")
    p = subprocess.run(["ocrad", "-q", "-l", "-F", "utf8", "-x", orf, image],
                       capture_output=True, timeout=600)
    text = p.stdout.decode("utf-8", "replace")
    lines, blocks = _orf(orf) if os.path.exists(orf) else ([], [])
    return {"text": text, "lines": lines, "blocks": blocks, "status": p.returncode}


def run_gocr(image, work):
    if not shutil.which("gocr"):
        return None
    pgm = os.path.join(work, "page.pgm")
    Image.open(image).convert("L").save(pgm)
    p = subprocess.run(["gocr", "-f", "UTF8", "-i", pgm], capture_output=True, timeout=600)
    # Its XML form carries the boxes; its text is read from the plain form,
    # which is what a user of gocr gets.
    x = subprocess.run(["gocr", "-f", "XML", "-i", pgm], capture_output=True, timeout=600)
    return {"text": p.stdout.decode("utf-8", "replace"), "status": p.returncode,
            "lines": _gocr_lines(x.stdout.decode("utf-8", "replace"))}


_ATTR = re.compile(r'(\w+)="([^"]*)"')


def _gocr_lines(xml):
    """Line boxes of gocr's XML: the union of each line's character boxes."""
    lines, cur = [], None
    for raw in xml.splitlines():
        s = raw.strip()
        if s.startswith("<line"):
            cur = []
            lines.append(cur)
        elif s.startswith("<box") and cur is not None:
            a = dict(_ATTR.findall(s))
            if a.get("value") == "(PICTURE)":
                continue
            try:
                x, y, dx, dy = (int(a[k]) for k in ("x", "y", "dx", "dy"))
            except (KeyError, ValueError):
                continue
            if dx > 0 and dy > 0:
                cur.append([x, y, x + dx, y + dy])
    out = []
    for b in lines:
        if b:
            out.append({"box": [min(v[0] for v in b), min(v[1] for v in b), max(v[2] for v in b), max(v[3] for v in b)]})
    return out


ENGINES = {"ocrad": run_ocrad, "gocr": run_gocr}


def run_command(template, image, dpi=None):
    """Our engine through a command: {image} is the page, {out} the result it
    writes, plain text or result JSON (see README); {dpi} the page's
    resolution when known."""
    with tempfile.TemporaryDirectory(prefix="ocrours") as work:
        out = os.path.join(work, "result")
        argv = [a.replace("{image}", image).replace("{out}", out).replace("{dpi}", str(dpi or 300))
                for a in shlex.split(template)]
        p = subprocess.run(argv, capture_output=True, timeout=600)
        if p.returncode != 0 or not os.path.exists(out):
            raise RuntimeError("%s failed (%d): %s" % (argv[0], p.returncode, p.stderr.decode(errors="replace")[-400:]))
        with open(out, encoding="utf-8", errors="replace") as f:
            data = f.read()
        if data.lstrip().startswith("{"):
            return json.loads(data)
        return data


def recognise(engine, image):
    """The engine's result for one page image, or None when it is not installed."""
    with tempfile.TemporaryDirectory(prefix="ocrfloor") as work:
        return ENGINES[engine](image, work)


def command(engine):
    return {"ocrad": "ocrad -q -l -F utf8 -x out.orf PAGE.png",
            "gocr": "gocr -f UTF8 -i PAGE.pgm (text), gocr -f XML -i PAGE.pgm (line boxes)"}[engine]
