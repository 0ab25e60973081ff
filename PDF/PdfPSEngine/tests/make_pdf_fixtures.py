#!/usr/bin/env python3
"""Makes the PDF and image fixtures of the PDF adaptation tests.

Hand-written PDFs, Ghostscript pdfwrite of PostScript written here, pikepdf
edits, ImageMagick/cjpeg/opj_compress images and a LibreOffice export of a
flat ODF drawing. Usage: make_pdf_fixtures.py OUTDIR. Keeps a stamp so a
tree makes them once."""
import os
import subprocess
import sys
import zlib

OUT = sys.argv[1]
STAMP = os.path.join(OUT, "stamp-8")


def run(*cmd, **kw):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)


def path(name):
    return os.path.join(OUT, name)


# ---- a PDF writer small enough to keep every object in view ----
class PdfFile:
    def __init__(self):
        self.objects = []

    def add(self, body):
        self.objects.append(body)
        return len(self.objects)

    def stream(self, dictionary, data, compress=True):
        if compress:
            data = zlib.compress(data)
            dictionary += b" /Filter /FlateDecode"
        return self.add(b"<< " + dictionary + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream")

    def write(self, name, pages, width=612, height=792):
        """pages: list of (content bytes, resources bytes)."""
        kids = []
        pages_id = len(self.objects) + 1 + 2 * len(pages)
        for content, resources in pages:
            c = self.stream(b"", content)
            kids.append(self.add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 %d %d] /Resources << %s >> "
                                 b"/Contents %d 0 R >>" % (pages_id, width, height, resources, c)))
        got = self.add(b"<< /Type /Pages /Kids [" + b" ".join(b"%d 0 R" % k for k in kids) +
                       b"] /Count %d >>" % len(kids))
        assert got == pages_id
        root = self.add(b"<< /Type /Catalog /Pages %d 0 R >>" % pages_id)
        out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
        offsets = []
        for i, body in enumerate(self.objects):
            offsets.append(len(out))
            out += b"%d 0 obj\n" % (i + 1) + body + b"\nendobj\n"
        xref = len(out)
        out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(self.objects) + 1)
        for o in offsets:
            out += b"%010d 00000 n \n" % o
        out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(self.objects) + 1, root, xref)
        with open(path(name), "wb") as f:
            f.write(out)


def gradient_rgb(w, h):
    return bytes(v for y in range(h) for x in range(w)
                 for v in ((x * 255) // max(w - 1, 1), (y * 255) // max(h - 1, 1), ((x + y) * 7) & 255))


def pack(samples, bpc, w):
    """Packs rows of samples (lists) at bpc bits into bytes."""
    out = bytearray()
    for row in samples:
        bits = 0
        count = 0
        for s in row:
            if bpc == 16:
                out += bytes((s >> 8, s & 255))
                continue
            bits = (bits << bpc) | s
            count += bpc
            while count >= 8:
                count -= 8
                out.append((bits >> count) & 255)
        if count:
            out.append((bits << (8 - count)) & 255)
    return bytes(out)


def mixed_pdf():
    """Text, paths, gradients, images of several depths, masks, transparency."""
    pdf = PdfFile()
    font = pdf.add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    img = pdf.stream(b"/Type /XObject /Subtype /Image /Width 64 /Height 48 /ColorSpace /DeviceRGB "
                     b"/BitsPerComponent 8", gradient_rgb(64, 48))
    soft = pdf.stream(b"/Type /XObject /Subtype /Image /Width 32 /Height 32 /ColorSpace /DeviceGray "
                      b"/BitsPerComponent 8", bytes((x * 8) & 255 for y in range(32) for x in range(32)))
    simg = pdf.stream(b"/Type /XObject /Subtype /Image /Width 32 /Height 32 /ColorSpace /DeviceRGB "
                      b"/BitsPerComponent 8 /SMask %d 0 R" % soft, gradient_rgb(32, 32))
    mask = pdf.stream(b"/Type /XObject /Subtype /Image /Width 16 /Height 16 /ImageMask true "
                      b"/BitsPerComponent 1", bytes(((0xAA if (y // 2) % 2 else 0x55) for y in range(16) for _ in range(2))))
    lut = bytes(v for i in range(4) for v in ((i * 85), 255 - i * 85, (i * 40) & 255))
    indexed = pdf.stream(b"/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace [/Indexed /DeviceRGB 3 <%s>] "
                         b"/BitsPerComponent 2" % lut.hex().encode(),
                         pack([[(x + y) % 4 for x in range(8)] for y in range(8)], 2, 8))
    deep = {}
    for bpc in (1, 2, 4, 16):
        top = (1 << bpc) - 1
        rows = [[(x * top) // 15 for x in range(16)] for y in range(12)]
        deep[bpc] = pdf.stream(b"/Type /XObject /Subtype /Image /Width 16 /Height 12 /ColorSpace /DeviceGray "
                               b"/BitsPerComponent %d /Decode [1 0]" % bpc, pack(rows, bpc, 16))
    cmyk = pdf.stream(b"/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceCMYK "
                      b"/BitsPerComponent 8", bytes(v for y in range(16) for x in range(16)
                                                   for v in (x * 16, y * 16, 0, (x * y) & 255)))
    fn = pdf.add(b"<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>")
    axial = pdf.add(b"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 0] /Function %d 0 R "
                    b"/Extend [true true] >>" % fn)
    radial = pdf.add(b"<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [100 100 10 100 100 90] /Function %d 0 R >>" % fn)
    gs = pdf.add(b"<< /Type /ExtGState /ca 0.5 /CA 0.7 /BM /Multiply >>")
    res = (b"/Font << /F1 %d 0 R >> /XObject << /Im %d 0 R /Sm %d 0 R /Mk %d 0 R /Ix %d 0 R /D1 %d 0 R /D2 %d 0 R "
           b"/D4 %d 0 R /D16 %d 0 R /Ck %d 0 R >> /Shading << /Ax %d 0 R /Ra %d 0 R >> /ExtGState << /G %d 0 R >>"
           % (font, img, simg, mask, indexed, deep[1], deep[2], deep[4], deep[16], cmyk, axial, radial, gs))
    pages = []
    for p in range(20):
        c = bytearray()
        c += b"BT /F1 %d Tf 72 720 Td (Page %d: the quick brown fox jumps over the lazy dog) Tj ET\n" % (12 + p % 5, p + 1)
        c += b"BT /F1 10 Tf 72 700 Td 14 TL (Mixed fixture text line one) ' (and a second line) ' ET\n"
        c += b"q 1 0 0 1 72 450 cm 0 0 200 200 re W n /Ax sh Q\n"
        c += b"q 1 0 0 1 320 450 cm /Ra sh Q\n"
        c += b"q 0.2 0.6 0.3 rg 5 w 72 420 m 300 300 l 540 420 l S 0 0 1 RG 100 100 150 80 re B Q\n"
        c += b"q 160 0 0 120 330 250 cm /Im Do Q\n"
        c += b"q /G gs 1 0 0 rg 300 100 200 120 re f 0 1 0 rg 350 150 200 120 re f Q\n"
        c += b"q 96 0 0 96 72 250 cm /Sm Do Q\n"
        c += b"q 0.8 0.1 0.5 rg 48 0 0 48 190 250 cm /Mk Do Q\n"
        c += b"q 64 0 0 64 250 150 cm /Ix Do Q\n"
        for i, name in enumerate((b"D1", b"D2", b"D4", b"D16")):
            c += b"q 64 0 0 48 %d 40 cm /%s Do Q\n" % (72 + i * 80, name)
        c += b"q 48 0 0 48 420 40 cm /Ck Do Q\n"
        c += b"q 0.5 0 0 0.5 %d %d cm 0 0 0 rg 0 0 m 50 80 l 100 0 l h f Q\n" % (20 + p * 25, 600)
        pages.append((bytes(c), res))
    pdf.write("mixed.pdf", pages)


def huge_pdf():
    """One page large enough that its RGB pixmap passes 2 GiB at 72 dpi."""
    pdf = PdfFile()
    fn = pdf.add(b"<< /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 0.5 1] /N 1 >>")
    axial = pdf.add(b"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 30000 25000] /Function %d 0 R "
                    b"/Extend [true true] >>" % fn)
    content = b"/Ax sh 0 0 0 rg " + b"".join(b"%d %d 600 400 re " % (x, y) for x in range(0, 30000, 3000)
                                               for y in range(0, 25000, 2500)) + b"f"
    pdf.write("huge.pdf", [(content, b"/Shading << /Ax %d 0 R >>" % axial)], 30000, 25000)


def shading_ps():
    """Shading types 1-7, image masks, Decode, Indexed, DeviceN and 1/2/4/16-bit samples through Ghostscript."""
    ps = r"""%!PS-Adobe-3.0
<< /PageSize [612 792] >> setpagedevice
/F1 { << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> } def
gsave 20 600 translate
<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Matrix [120 0 0 120 0 0]
   /Function << /FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Size [2 2] /BitsPerSample 8
      /DataSource <FF000000FF000000FFFFFF00> >> >> shfill grestore
gsave 160 600 translate 0 0 120 120 rectclip
<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 120 120] /Function F1 /Extend [true true] >> shfill grestore
gsave 300 600 translate 0 0 120 120 rectclip
<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [60 60 5 60 60 60] /Function F1 /Extend [false true] >> shfill grestore
gsave 440 600 translate
<< /ShadingType 4 /ColorSpace /DeviceRGB
   /DataSource [0 0 0 1 0 0  0 120 0 0 1 0  0 60 120 0 0 1  0 120 120 1 1 0] >> shfill grestore
gsave 20 440 translate
<< /ShadingType 5 /ColorSpace /DeviceRGB /VerticesPerRow 2
   /DataSource [0 0 1 0 0  120 0 0 1 0  0 60 0 0 1  120 60 1 1 0  0 120 1 0 1  120 120 0 1 1] >> shfill grestore
gsave 160 440 translate
<< /ShadingType 6 /ColorSpace /DeviceRGB
   /DataSource [0 0 0  0 40  0 80  0 120  40 120  80 120  120 120  120 80  120 40  120 0  80 0  40 0
                1 0 0  0 1 0  0 0 1  1 1 0] >> shfill grestore
gsave 300 440 translate
<< /ShadingType 7 /ColorSpace /DeviceRGB
   /DataSource [0 0 0  0 40  0 80  0 120  40 120  80 120  120 120  120 80  120 40  120 0  80 0  40 0
                40 40  40 80  80 80  80 40
                1 0 0  0 1 0  0 0 1  1 1 0] >> shfill grestore
gsave 440 440 translate 120 120 scale 1 0 0.5 setrgbcolor
16 16 true [16 0 0 -16 0 16] {<F0F00F0FF0F00F0F>} imagemask grestore
gsave 20 280 translate 120 120 scale
[/Indexed /DeviceRGB 3 <FF0000 00FF00 0000FF FFFF00>] setcolorspace
<< /ImageType 1 /Width 4 /Height 4 /BitsPerComponent 8 /Decode [0 3]
   /ImageMatrix [4 0 0 -4 0 4] /DataSource <00010203010203000203000103000102> >> image grestore
gsave 160 280 translate 120 120 scale
[/DeviceN [/Cyan /Magenta] /DeviceCMYK { 0 0 } ] setcolorspace
<< /ImageType 1 /Width 4 /Height 4 /BitsPerComponent 8 /Decode [0 1 0 1] /ImageMatrix [4 0 0 -4 0 4]
   /DataSource <00FF40C080A0C0406020E0A0103070F0 FF00C040A080C0402060A0E03010F070> >> image grestore
gsave 300 280 translate 120 120 scale /DeviceGray setcolorspace
<< /ImageType 1 /Width 8 /Height 2 /BitsPerComponent 1 /Decode [1 0] /ImageMatrix [8 0 0 -2 0 2]
   /DataSource <A55A> >> image grestore
gsave 440 280 translate 120 120 scale /DeviceGray setcolorspace
<< /ImageType 1 /Width 4 /Height 2 /BitsPerComponent 2 /Decode [0 1] /ImageMatrix [4 0 0 -2 0 2]
   /DataSource <1BE4> >> image grestore
gsave 20 120 translate 120 120 scale /DeviceRGB setcolorspace
<< /ImageType 1 /Width 2 /Height 2 /BitsPerComponent 4 /Decode [0 1 0 1 0 1] /ImageMatrix [2 0 0 -2 0 2]
   /DataSource <F00F0FF00FF0> >> image grestore
gsave 160 120 translate 120 120 scale /DeviceGray setcolorspace
<< /ImageType 1 /Width 2 /Height 2 /BitsPerComponent 16 /Decode [0 1] /ImageMatrix [2 0 0 -2 0 2]
   /DataSource <0000FFFF80004000> >> image grestore
/Helvetica findfont 14 scalefont setfont 300 150 moveto (Shadings and images) show
showpage
"""
    with open(path("shadings.ps"), "w") as f:
        f.write(ps)
    run("gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-dCompressPages=true",
        "-sOutputFile=" + path("shadings.pdf"), path("shadings.ps"))


def base_image():
    w, h = 61, 43
    with open(path("base.ppm"), "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h) + gradient_rgb(w, h))


def image_files():
    """BMP, GIF, PNG, PNM and JPEG variants for the image loaders."""
    base = path("base.ppm")
    im = lambda *a: run("convert", *a)
    for depth, opts in (("1", ["-colors", "2", "-type", "Palette", "-depth", "1"]),
                        ("4", ["-colors", "16", "-type", "Palette", "-depth", "4"]),
                        ("8", ["-colors", "200", "-type", "Palette"]),
                        ("24", ["-type", "TrueColor"])):
        im(base, *opts, "bmp3:" + path("bmp%s.bmp" % depth))
    im(base, "-colors", "16", "-type", "Palette", "-compress", "RLE", "bmp3:" + path("bmp4rle.bmp"))
    im(base, "-colors", "200", "-type", "Palette", "-compress", "RLE", "bmp3:" + path("bmp8rle.bmp"))
    im(base, "-alpha", "set", "-channel", "A", "-fx", "i/w", "-define", "bmp:format=bmp4", path("bmp32.bmp"))
    im(base, "-define", "bmp:subtype=RGB565", path("bmp16.bmp"))
    im(base, "-interlace", "GIF", path("interlaced.gif"))
    im(base, "-transparent", "black", "-fuzz", "20%", path("transparent.gif"))
    # PNG: every colour type and depth, some with tRNS.
    for name, opts in (("g1", ["-colorspace", "Gray", "-depth", "1", "-define", "png:color-type=0"]),
                       ("g2", ["-colorspace", "Gray", "-depth", "2", "-define", "png:color-type=0"]),
                       ("g4", ["-colorspace", "Gray", "-depth", "4", "-define", "png:color-type=0"]),
                       ("g8", ["-colorspace", "Gray", "-depth", "8", "-define", "png:color-type=0"]),
                       ("g16", ["-colorspace", "Gray", "-depth", "16", "-define", "png:color-type=0"]),
                       ("rgb8", ["-depth", "8", "-define", "png:color-type=2"]),
                       ("rgb16", ["-depth", "16", "-define", "png:color-type=2"]),
                       ("pal", ["-colors", "32", "-define", "png:color-type=3"]),
                       ("ga8", ["-colorspace", "Gray", "-alpha", "set", "-channel", "A", "-fx", "i/w",
                                "-define", "png:color-type=4"]),
                       ("rgba8", ["-alpha", "set", "-channel", "A", "-fx", "j/h", "-define", "png:color-type=6"]),
                       ("rgba16", ["-alpha", "set", "-channel", "A", "-fx", "j/h", "-depth", "16",
                                   "-define", "png:color-type=6"]),
                       ("trns", ["-transparent", "black", "-fuzz", "15%", "-define", "png:color-type=2"])):
        im(base, *opts, path("png_%s.png" % name))
    im(base, "-colorspace", "Gray", "-threshold", "50%", "-compress", "none", "pbm:" + path("p1.pbm"))
    im(base, "-colorspace", "Gray", "-compress", "none", "pgm:" + path("p2.pgm"))
    im(base, "-compress", "none", "ppm:" + path("p3.ppm"))
    im(base, "-colorspace", "Gray", "-threshold", "50%", "pbm:" + path("p4.pbm"))
    im(base, "-colorspace", "Gray", "pgm:" + path("p5.pgm"))
    im(base, "ppm:" + path("p6.ppm"))
    im(base, "-depth", "16", "ppm:" + path("p6_16.ppm"))
    im(base, "pam:" + path("p7.pam"))
    with open(path("baseline.jpg"), "wb") as f:
        subprocess.run(["cjpeg", "-quality", "90", base], check=True, stdout=f)
    with open(path("progressive.jpg"), "wb") as f:
        subprocess.run(["cjpeg", "-progressive", "-quality", "90", base], check=True, stdout=f)
    im(base, "-colorspace", "CMYK", path("cmyk.jpg"))
    run("opj_compress", "-i", path("base.ppm").replace(".ppm", ".ppm"), "-o", path("base.jp2"))


def set_keys(obj, **keys):
    import pikepdf
    for k, v in keys.items():
        obj[pikepdf.Name("/" + k)] = v


def tiff_strip(name):
    """The one strip of a little-endian single-strip TIFF, with its size."""
    import struct
    data = open(name, "rb").read()
    assert data[:2] == b"II"
    ifd = struct.unpack_from("<I", data, 4)[0]
    tags = {}
    for i in range(struct.unpack_from("<H", data, ifd)[0]):
        tag, kind, count, value = struct.unpack_from("<HHII", data, ifd + 2 + 12 * i)
        if kind == 3 and count == 1:
            value &= 0xFFFF
        tags[tag] = value
    return data[tags[273]:tags[273] + tags[279]], tags[256], tags[257]


def pikepdf_edits():
    """Colour keys, /Matte soft masks, CCITT and JPX images set into a PDF with pikepdf."""
    import pikepdf
    im = lambda *a: run("convert", *a)
    im(path("base.ppm"), "-colorspace", "Gray", "-threshold", "50%", "-compress", "Group4",
       "-define", "tiff:rows-per-strip=10000", path("ccitt.tif"))
    pdf = pikepdf.new()
    w, h = 32, 24
    rgb = gradient_rgb(w, h)
    keyed = pikepdf.Stream(pdf, zlib.compress(rgb))
    set_keys(keyed, Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Image, Width=w, Height=h,
                 ColorSpace=pikepdf.Name.DeviceRGB, BitsPerComponent=8, Filter=pikepdf.Name.FlateDecode,
                 Mask=pikepdf.Array([0, 120, 0, 255, 0, 255]))
    alpha = bytes((x * 255) // (w - 1) for y in range(h) for x in range(w))
    matte_mask = pikepdf.Stream(pdf, zlib.compress(alpha))
    set_keys(matte_mask, Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Image, Width=w, Height=h,
                      ColorSpace=pikepdf.Name.DeviceGray, BitsPerComponent=8, Filter=pikepdf.Name.FlateDecode,
                      Matte=pikepdf.Array([1, 1, 1]))
    # Samples premultiplied against white, as /Matte says.
    pre = bytes(255 - ((255 - c) * alpha[i // 3]) // 255 for i, c in enumerate(rgb))
    matted = pikepdf.Stream(pdf, zlib.compress(pre))
    set_keys(matted, Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Image, Width=w, Height=h,
                  ColorSpace=pikepdf.Name.DeviceRGB, BitsPerComponent=8, Filter=pikepdf.Name.FlateDecode,
                  SMask=matte_mask)
    # JBIG2 from the file host's writer, when the tree built it.
    jbig2 = None
    tool = os.environ.get("VK_PDF_JBIG2_TOOL")
    if tool:
        run(tool, path("bilevel.jb2"), "96", "64")
        jbig2 = pikepdf.Stream(pdf, open(path("bilevel.jb2"), "rb").read())
        set_keys(jbig2, Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Image, Width=96, Height=64,
                 ColorSpace=pikepdf.Name.DeviceGray, BitsPerComponent=1, Filter=pikepdf.Name.JBIG2Decode)
    jpx = pikepdf.Stream(pdf, open(path("base.jp2"), "rb").read())
    set_keys(jpx, Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Image, Width=61, Height=43,
               Filter=pikepdf.Name.JPXDecode)
    fax, cw, ch = tiff_strip(path("ccitt.tif"))
    ccitt = pikepdf.Stream(pdf, fax)
    set_keys(ccitt, Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Image, Width=cw, Height=ch,
                 ColorSpace=pikepdf.Name.DeviceGray, BitsPerComponent=1, Filter=pikepdf.Name.CCITTFaxDecode,
                 DecodeParms=pikepdf.Dictionary(K=-1, Columns=cw, Rows=ch, BlackIs1=True))
    content = (b"q 200 0 0 150 50 600 cm /K Do Q q 200 0 0 150 300 600 cm /M Do Q "
               b"q 200 0 0 150 50 400 cm /J Do Q q 200 0 0 150 300 400 cm /C Do Q")
    xobjects = dict(K=keyed, M=matted, J=jpx, C=ccitt)
    if jbig2 is not None:
        content += b" q 192 0 0 128 50 200 cm /B Do Q"
        xobjects["B"] = jbig2
    page = pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, 612, 792],
                              Resources=pikepdf.Dictionary(XObject=pikepdf.Dictionary(**xobjects)),
                              Contents=pikepdf.Stream(pdf, content))
    pdf.pages.append(pikepdf.Page(page))
    pdf.save(path("pikepdf_images.pdf"))


def strip_sources():
    """Raw compressed strips for image XObjects: CCITT G4 and LZW from TIFF writers."""
    from PIL import Image
    run("convert", path("base.ppm"), "-colorspace", "Gray", "-threshold", "50%", "-compress", "Group4",
        "-define", "tiff:rows-per-strip=10000", path("ccitt.tif"))
    fax, w, h = tiff_strip(path("ccitt.tif"))
    open(path("ccitt_g4.bin"), "wb").write(fax)
    img = Image.open(path("base.ppm")).convert("RGB")
    img.save(path("lzw.tif"), compression="tiff_lzw", rowsperstrip=10000)
    lzw, w, h = tiff_strip(path("lzw.tif"))
    open(path("lzw_rgb.bin"), "wb").write(lzw)


def libreoffice_export():
    """A flat ODF drawing with text, shapes, JPEG and PNG pictures and transparency, exported by LibreOffice."""
    import base64
    png = base64.b64encode(open(path("png_rgba8.png"), "rb").read()).decode()
    jpg = base64.b64encode(open(path("baseline.jpg"), "rb").read()).decode()
    fodg = f"""<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.graphics">
 <office:automatic-styles>
  <style:style style:name="gr1" style:family="graphic"><style:graphic-properties draw:fill="solid" draw:fill-color="#3366cc" draw:opacity="50%"/></style:style>
  <style:style style:name="gr2" style:family="graphic"><style:graphic-properties draw:fill="solid" draw:fill-color="#cc3300"/></style:style>
 </office:automatic-styles>
 <office:body><office:drawing><draw:page draw:name="p1">
  <draw:rect draw:style-name="gr2" svg:x="2cm" svg:y="2cm" svg:width="8cm" svg:height="4cm"/>
  <draw:ellipse draw:style-name="gr1" svg:x="5cm" svg:y="3cm" svg:width="8cm" svg:height="6cm"/>
  <draw:frame svg:x="2cm" svg:y="11cm" svg:width="6cm" svg:height="4cm"><draw:text-box><text:p>LibreOffice text in a frame</text:p></draw:text-box></draw:frame>
  <draw:frame svg:x="2cm" svg:y="16cm" svg:width="6cm" svg:height="4cm"><draw:image><office:binary-data>{jpg}</office:binary-data></draw:image></draw:frame>
  <draw:frame svg:x="10cm" svg:y="16cm" svg:width="6cm" svg:height="4cm"><draw:image><office:binary-data>{png}</office:binary-data></draw:image></draw:frame>
 </draw:page></office:drawing></office:body></office:document>
"""
    with open(path("drawing.fodg"), "w") as f:
        f.write(fodg)
    profile = "file://" + path("lo-profile")
    run("soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to", "pdf", "--outdir", OUT,
        path("drawing.fodg"), timeout=180)


def main():
    if os.path.exists(STAMP):
        return 0
    os.makedirs(OUT, exist_ok=True)
    base_image()
    mixed_pdf()
    huge_pdf()
    shading_ps()
    image_files()
    pikepdf_edits()
    strip_sources()
    libreoffice_export()
    open(STAMP, "w").close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
