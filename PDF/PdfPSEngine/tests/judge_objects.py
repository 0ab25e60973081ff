#!/usr/bin/python3
"""What independent tools read from a PDF, one record per line, for the
engine's inventory tests. Usage: judge_objects.py KIND PDF [ARGS]
  images PDF DUMPDIR  PSNR of each dumped decode (DUMPDIR/<obj>.rgb,
                      <obj>.mask, headed "w h n\\n") against pdfimages -png:
                      "psnr OBJ DB" and "mask OBJ DB"
  fitz PDF DUMPDIR    the same dumps against python3-fitz's Pixmap(doc, xref)
                      in RGB (its soft mask scaled to the image by the same
                      library): "fitz OBJ DIFFERING TOTAL", "fitzmask ...",
                      "stencil OBJ 0 0" for a stencil (no colours)
  fitzlinks PDF       python3-fitz get_links() go-to links in PDF space
                      (y flipped on the page bounds, MediaBox and CropBox
                      corner added): "goto PAGE DEST X0 Y0 X1 Y1"
  list PDF            pdfimages -list: "image PAGE W H COMP ENC OBJ"
  stext PDF PAGE      mutool draw -F stext characters in PDF space:
                      "char CODE X0 Y0 X1 Y1 SIZE"
  words PDF PAGE      pdftotext -bbox-layout words in PDF space:
                      "word X0 Y0 X1 Y1 TEXT"; lines as "line WORDCOUNT"
  fonts PDF FIRST LAST pdffonts: "font NAME|TYPE|ENCODING|EMB|SUB"
  outline PDF         pikepdf: "entry DEPTH PAGE TITLE" (URI entries too,
                      as "uri DEPTH TITLE")
  js PDF              pikepdf name tree: "js NAME<TAB>SCRIPT" (\\n escaped)
  attach PDF          pikepdf: "file NAME<TAB>DESC<TAB>SIZE"
  check PDF           qpdf --check: "ok" or "bad"
  security PDF        qpdf --show-encryption: "perm KEY 0|1" lines"""
import html
import math
import os
import re
import subprocess
import sys
import tempfile

kind, pdf = sys.argv[1], sys.argv[2]


def out(*words):
    print(" ".join(str(w) for w in words))


def squared_error(a, b):
    """The sum of squared differences of two equal-sized byte strings (exact)."""
    import numpy
    d = numpy.frombuffer(a, dtype=numpy.uint8).astype(numpy.int64) - numpy.frombuffer(b, dtype=numpy.uint8)
    return int((d * d).sum())


def count_differing(a, b):
    """How many bytes of two equal-sized byte strings differ."""
    import numpy
    return int(numpy.count_nonzero(numpy.frombuffer(a, dtype=numpy.uint8) != numpy.frombuffer(b, dtype=numpy.uint8)))


def page_height(page):
    import pikepdf
    with pikepdf.open(pdf) as doc:
        box = doc.pages[page - 1].mediabox
        crop = doc.pages[page - 1].obj.get("/CropBox", box)
        return float(box[3]), float(max(box[1], crop[1])), float(max(box[0], crop[0])), float(
            min(box[3], crop[3]) - max(box[1], crop[1]))


if kind == "images":
    from PIL import Image
    dump = sys.argv[3]
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(["pdfimages", "-png", pdf, os.path.join(tmp, "i")], check=True)
        listing = subprocess.run(["pdfimages", "-list", pdf], check=True, capture_output=True, text=True).stdout
        rows = [l.split() for l in listing.splitlines()[2:]]
        for row in rows:
            num, obj, typ = int(row[1]), row[10], row[2]
            ref = Image.open(os.path.join(tmp, "i-%03d.png" % num))
            if row[5] == "cmyk":
                # The plain conversion (no profile): R = 255 - min(255, C + K).
                import pikepdf
                with pikepdf.open(pdf) as doc:
                    raw = pikepdf.PdfImage(doc.get_object(int(obj), 0)).read_bytes()
                if len(raw) % 4 == 0:
                    import numpy
                    k = numpy.frombuffer(raw, dtype=numpy.uint8).reshape(-1, 4).astype(numpy.int32)
                    px = (255 - numpy.minimum(255, k[:, :3] + k[:, 3:])).astype(numpy.uint8).tobytes()
                else:
                    px = bytes([255 - min(255, raw[i + c] + raw[i + 3]) for i in range(0, len(raw), 4)
                                for c in range(3)])
                ref = Image.frombytes("RGB", ref.size, px)
            name = os.path.join(dump, obj + (".mask" if typ == "smask" else ".rgb"))
            if not os.path.exists(name):
                continue
            with open(name, "rb") as f:
                w, h, n = (int(v) for v in f.readline().split())
                data = f.read()
            mine = Image.frombytes("RGB" if n == 3 else "L", (w, h), data)
            if typ == "smask":
                ref = ref.convert("L").resize((w, h), Image.BILINEAR)
                mine = mine.convert("L")
            else:
                ref = ref.convert("RGB")
            a, b = ref.tobytes(), mine.tobytes()
            if len(a) != len(b):
                out("mask" if typ == "smask" else "psnr", obj, -1)
                continue
            mse = squared_error(a, b) / len(a)
            out("mask" if typ == "smask" else "psnr", obj, 99 if mse == 0 else 10 * math.log10(255 * 255 / mse))
elif kind == "fitz":
    import fitz
    dump = sys.argv[3]
    doc = fitz.open(pdf)
    for entry in sorted(os.listdir(dump)):
        obj, ext = os.path.splitext(entry)
        if ext != ".rgb":
            continue
        with open(os.path.join(dump, entry), "rb") as f:
            w, h, n = (int(v) for v in f.readline().split())
            data = f.read()
        pix = fitz.Pixmap(doc, int(obj))
        if pix.colorspace is None:
            # A stencil has no colours for the library to convert.
            out("stencil", obj, 0, 0)
            continue
        if pix.alpha:
            pix = fitz.Pixmap(pix, 0)
        if pix.colorspace.n != 3:
            # (This binding's three-argument form is broken; two arguments
            # keep the alpha, which is gone here.)
            pix = fitz.Pixmap(fitz.csRGB, pix)
        ref = pix.samples
        differing = len(ref) if len(ref) != len(data) else count_differing(ref, data)
        out("fitz", obj, differing, len(ref))
        mask_name = os.path.join(dump, obj + ".mask")
        smask = doc.xref_get_key(int(obj), "SMask")
        if os.path.exists(mask_name) and smask[0] == "xref":
            with open(mask_name, "rb") as f:
                f.readline()
                mine = f.read()
            m = fitz.Pixmap(doc, int(smask[1].split()[0]))
            if m.width != w:
                m = fitz.Pixmap(m, float(w), float(h), None)
            ref = m.samples
            differing = len(ref) if len(ref) != len(mine) else count_differing(ref, mine)
            out("fitzmask", obj, differing, len(ref))
elif kind == "fitzlinks":
    import fitz
    doc = fitz.open(pdf)
    keep = []  # this binding loses its page wrappers dropped early
    for n in range(doc.page_count):
        page = doc.load_page(n)
        keep.append(page)
        _, offy, offx, _ = page_height(n + 1)
        height = page.bound().y1
        for link in page.get_links():
            # This binding files a go-to with a fit view as a named link
            # "page=N&view=...".
            if link.get("kind") == fitz.LINK_GOTO:
                dest = link["page"] + 1
            elif link.get("kind") == fitz.LINK_NAMED and link.get("name", "").startswith("page="):
                dest = int(link["name"][5:].split("&")[0])
            else:
                continue
            r = link["from"]
            out("goto", n + 1, dest, r.x0 + offx, height - r.y1 + offy, r.x1 + offx, height - r.y0 + offy)
elif kind == "list":
    listing = subprocess.run(["pdfimages", "-list", pdf], check=True, capture_output=True, text=True).stdout
    for l in listing.splitlines()[2:]:
        r = l.split()
        if r[2] in ("image", "stencil"):
            out("image", r[0], r[3], r[4], r[6], r[8], r[10])
elif kind == "stext":
    page = int(sys.argv[3])
    H, oy, ox, _ = page_height(page)
    xml = subprocess.run(["mutool", "draw", "-F", "stext", "-o", "-", pdf, str(page)], check=True,
                         capture_output=True, text=True).stdout
    size = 0
    for m in re.finditer(r'<font [^>]*size="([^"]+)"|<char quad="([^"]+)"[^>]*c="([^"]*)"', xml):
        if m.group(1):
            size = float(m.group(1))
            continue
        q = [float(v) for v in m.group(2).split()]
        xs, ys = q[0::2], q[1::2]
        c = m.group(3)
        c = html.unescape(c)
        height = float(re.search(r'<page [^>]*height="([^"]+)"', xml).group(1))
        out("char", ord(c) if c else 0, min(xs) + ox, height - max(ys) + oy, max(xs) + ox, height - min(ys) + oy,
            size)
elif kind == "words":
    page = int(sys.argv[3])
    html = subprocess.run(["pdftotext", "-bbox-layout", "-f", str(page), "-l", str(page), pdf, "-"], check=True,
                          capture_output=True, text=True).stdout
    m = re.search(r'<page width="([^"]+)" height="([^"]+)"', html)
    height = float(m.group(2))
    _, oy, ox, _ = page_height(page)
    for line in re.findall(r"<line[^>]*>(.*?)</line>", html, re.S):
        words = re.findall(r'<word xMin="([^"]+)" yMin="([^"]+)" xMax="([^"]+)" yMax="([^"]+)">([^<]*)</word>', line)
        out("line", len(words))
        for x0, y0, x1, y1, text in words:
            out("word", float(x0) + ox, height - float(y1) + oy, float(x1) + ox, height - float(y0) + oy, text)
elif kind == "fonts":
    text = subprocess.run(["pdffonts", "-f", sys.argv[3], "-l", sys.argv[4], pdf], check=True, capture_output=True,
                          text=True).stdout
    lines = text.splitlines()
    cols = [m.span() for m in re.finditer(r"-+", lines[1])]
    for l in lines[2:]:
        f = [l[a:b + 1].strip() for a, b in cols]
        out("font", "|".join(f[:5]))
elif kind == "outline":
    import pikepdf
    with pikepdf.open(pdf) as doc:
        pages = {p.objgen: i + 1 for i, p in enumerate(doc.pages)}
        with doc.open_outline() as ol:
            def walk(items, depth):
                for it in items:
                    dest = it.destination
                    if dest is None and it.action is not None and it.action.get("/S") == "/GoTo":
                        dest = it.action.D
                    if isinstance(dest, (pikepdf.String, str)) or isinstance(dest, pikepdf.Name):
                        dest = doc.Root.Names.Dests  # not used by the fixtures
                    if it.action is not None and it.action.get("/S") == "/URI":
                        out("uri", depth, it.title)
                    else:
                        page = pages.get(dest[0].objgen, 0) if isinstance(dest, pikepdf.Array) else 0
                        out("entry", depth, page, it.title)
                    walk(it.children, depth + 1)
            walk(ol.root, 0)
elif kind == "js":
    import pikepdf
    with pikepdf.open(pdf) as doc:
        if "/Names" in doc.Root and "/JavaScript" in doc.Root.Names:
            tree = pikepdf.NameTree(doc.Root.Names.JavaScript)
            for name, action in tree.items():
                js = action.JS
                script = js.read_bytes().decode("latin-1") if isinstance(js, pikepdf.Stream) else str(js)
                out("js", name + "\t" + script.replace("\n", "\\n"))
        else:
            out("none")
elif kind == "attach":
    import pikepdf
    with pikepdf.open(pdf) as doc:
        for name, attached in doc.attachments.items():
            f = attached.get_file()
            out("file", "%s\t%s\t%d" % (attached.filename, attached.description or "", len(f.read_bytes())))
elif kind == "check":
    r = subprocess.run(["qpdf", "--check", pdf], capture_output=True, text=True)
    out("ok" if r.returncode == 0 else "bad")
elif kind == "security":
    text = subprocess.run(["qpdf", "--show-encryption", pdf], capture_output=True, text=True).stdout
    for l in text.splitlines():
        m = re.match(r"(.+): (allowed|not allowed)$", l)
        if m:
            out("perm", m.group(1).replace(" ", "_"), 1 if m.group(2) == "allowed" else 0)
        m = re.match(r"R = (\d+)", l)
        if m:
            out("R", m.group(1))
