#!/usr/bin/python3
"""Writes the seeds of fuzz_dxf_read: the python3-ezdxf fixtures of
scripts/fixtures/make_dxf_fixtures.py cut at 50 places each, CR-only line
ends, lines of 1024 and 1025 characters, code lines with stray "%" and "{",
LAYER, LTYPE, BLOCK and CLASS records repeated 100,000 times, LTYPE 73 of -1
and 32767, eleven empty groups, coordinates nan, inf and 1e400, and an
extrusion of (0, 0, 0); the polyline fixture cut at 50 places, LWPOLYLINE
group 90 of 2^31-1, -1 and 5 with 3 vertices, polyface indices 0, -7 and
40,000, a 32767 x 32767 polygon mesh of 4 points, the insert fixture cut at
50 places, a 32767 x 32767 MINSERT, a block that inserts itself and ten
blocks each inserting the next ten times; and python3-ezdxf's block of a
circle and an ellipse with an extrusion, inserted once."""
import os
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
seeds = os.path.join(here, "seeds")
fixtures = os.path.join(here, "..", "..", "scripts", "fixtures", "make_dxf_fixtures.py")


def dxf(*groups, eol="\n"):
    return eol.join(str(g) for g in groups) + eol


def section(name, *body):
    return ("0", "SECTION", "2", name) + body + ("0", "ENDSEC")


def entities(*body):
    return dxf(*(section("ENTITIES", *body) + ("0", "EOF")))


def write(name, text):
    with open(os.path.join(seeds, name), "wb") as f:
        f.write(text.encode("latin-1") if isinstance(text, str) else text)


def main():
    shutil.rmtree(seeds, ignore_errors=True)
    os.makedirs(seeds)
    tmp = tempfile.mkdtemp()
    try:
        subprocess.check_call([sys.executable, fixtures, tmp])
        for acad in ("AC1009", "AC1015", "AC1018", "AC1021", "AC1024"):
            data = open(os.path.join(tmp, "simple_%s.dxf" % acad), "rb").read()
            for i in range(50):
                write("cut_%s_%02d.dxf" % (acad, i), data[: len(data) * i // 50])
        data = open(os.path.join(tmp, "polylines_AC1024.dxf"), "rb").read()
        for i in range(50):
            write("cut_polylines_%02d.dxf" % i, data[: len(data) * i // 50])
        data = open(os.path.join(tmp, "inserts_AC1024.dxf"), "rb").read()
        for i in range(50):
            write("cut_inserts_%02d.dxf" % i, data[: len(data) * i // 50])
        data = open(os.path.join(tmp, "simple_AC1015.dxf"), "rb").read()
        write("cr_only.dxf", data.replace(b"\r\n", b"\n").replace(b"\n", b"\r"))
        write("ac1006.dxf", open(os.path.join(tmp, "ac1006.dxf"), "rb").read())
    finally:
        shutil.rmtree(tmp)
    line = ("0", "LINE", "8", "0", "10", "1", "20", "2", "11", "3", "21", "4")
    write("line_1024.dxf", entities("999", "c" * 1024, *line))
    write("line_1025.dxf", entities("999", "c" * 1025, *line))
    write("value_1024.dxf", entities("0", "LINE", "8", "L" * 1024, "10", "1", "11", "2"))
    write("stray_codes.dxf", entities("%%d", "0", "LINE", "{ACAD", "8", "0", "10", "1", "(x)", "11", "2"))
    write("stray_last.dxf", "0\nSECTION\n2\nENTITIES\n{")
    for table, record in (("LAYER", "LAYER"), ("LTYPE", "LTYPE")):
        body = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\n%s\n" % table + ("0\n%s\n" % record) * 100000
        write("repeat_%s.dxf" % table.lower(), body + "0\nENDTAB\n0\nENDSEC\n0\nEOF\n")
    write("repeat_block.dxf", "0\nSECTION\n2\nBLOCKS\n" + "0\nBLOCK\n2\nB\n" * 100000 + "0\nENDSEC\n0\nEOF\n")
    write("repeat_class.dxf", "0\nSECTION\n2\nCLASSES\n" + "0\nCLASS\n" * 100000 + "0\nENDSEC\n0\nEOF\n")
    for count in ("-1", "32767"):
        write("ltype_73_%s.dxf" % count, dxf(*(section("TABLES", "0", "TABLE", "2", "LTYPE", "0", "LTYPE", "2", "D",
                                                        "72", "65", "73", count, "49", "1", "49", "-1", "73", "2",
                                                        "0", "ENDTAB") + section("ENTITIES", "0", "LINE", "6", "D",
                                                                                 "11", "1") + ("0", "EOF"))))
    write("empty_groups.dxf", entities(*(("1", "") * 11)))
    for i, v in enumerate(("nan", "inf", "1e400", "-1e400")):
        write("number_%d.dxf" % i, entities("0", "CIRCLE", "10", v, "20", "0", "40", v, "0", "ARC", "10", "0",
                                            "40", "1", "50", v, "51", "1e99", "0", "ELLIPSE", "11", "1", "40", v))
    write("extrusion_zero.dxf", entities("0", "CIRCLE", "40", "2", "210", "0", "220", "0", "230", "0", "0",
                                         "ELLIPSE", "11", "3", "40", "0.5", "210", "0", "220", "0", "230", "0"))
    three = ("10", "0", "20", "0", "42", "0.5", "40", "1", "10", "1", "20", "0", "10", "1", "20", "1")
    for count in ("2147483647", "-1", "5"):
        write("lwpolyline_90_%s.dxf" % count, entities("0", "LWPOLYLINE", "90", count, "70", "1", *three))
    vertex = lambda *g: ("0", "VERTEX") + g
    mesh_points = sum((vertex("10", str(i % 2), "20", str(i // 2), "70", "192") for i in range(4)), ())
    faces = sum((vertex("10", "0", "70", "128", "71", a, "72", b, "73", c) for a, b, c in
                 (("0", "1", "2"), ("-7", "2", "3"), ("1", "40000", "2"), ("1", "2", "-3"))), ())
    write("polyface_indices.dxf", entities("0", "POLYLINE", "70", "64", *(mesh_points + faces), "0", "SEQEND"))
    grid = sum((vertex("10", str(i % 2), "20", str(i // 2), "70", "64") for i in range(4)), ())
    write("mesh_32767.dxf", entities("0", "POLYLINE", "70", "49", "71", "32767", "72", "32767", *grid, "0", "SEQEND"))
    line = ("0", "LINE", "10", "0", "20", "0", "11", "1", "21", "0")
    block = lambda name, *body: ("0", "BLOCK", "2", name, "10", "0", "20", "0") + body + ("0", "ENDBLK")
    insert = lambda name, *g: ("0", "INSERT", "2", name, "10", "1", "20", "1") + g
    blocks = lambda *b: section("BLOCKS", *sum(b, ()))
    write("minsert_32767.dxf", dxf(*(blocks(block("M", *line)) + section("ENTITIES", *insert("M", "70", "32767", "71",
                                                                                            "32767", "44", "1", "45", "1"))
                                     + ("0", "EOF"))))
    write("insert_self.dxf", dxf(*(blocks(block("S", *(line + insert("S")))) + section("ENTITIES", *insert("S")) +
                                   ("0", "EOF"))))
    fan = [block("B9", *line)] + [block("B%d" % i, *sum((insert("B%d" % (i + 1)) for _ in range(10)), ()))
                                  for i in range(8, -1, -1)]
    write("insert_fan_out.dxf", dxf(*(blocks(*fan) + section("ENTITIES", *insert("B0")) + ("0", "EOF"))))
    write("text_codes.dxf", entities("0", "TEXT", "1", "%%UA%%d%%\\U+00E9\\U+zz\xe9%%", "41", "0.8", "50", "30",
                                     "71", "6", "0", "MTEXT", "41", "5", "3", "{\\S1#" + "x" * 1000, "1",
                                     "\\fA|c999999;\\P{\\U+2205\\S;\\", "71", "99", "11", "0", "21", "1"))
    write("mtext_long.dxf", entities("0", "MTEXT", "40", "1", "41", "0.2", *sum((("3", "w " * 500),) * 50, ())))
    write("extrusion_odd.dxf", entities("0", "ELLIPSE", "11", "3", "40", "0.5", "210", "1", "220", "1", "230", "1",
                                        "0", "CIRCLE", "40", "2", "39", "5", "210", "1e-300", "220", "0", "230", "0"))
    extruded_block()
    drawing_codes()


def drawing_codes():
    """True colours, MTEXT height and bold runs, and pattern hatches with
    hostile spacing and dashes."""
    write("true_colour.dxf", entities("0", "CIRCLE", "40", "2", "62", "1", "420", "51200", "0", "LINE", "11", "1",
                                      "420", "-5", "0", "ARC", "40", "1", "420", "99999999999"))
    write("mtext_runs.dxf", entities("0", "MTEXT", "40", "2", "41", "50", "71", "5", "1",
                                     "a\\H3x;b{\\fArial|b1|i1;c\\H0;d\\H1e300x;e}\\Pf" + "{\\H2x;" * 200 + "g"))
    square = ("92", "2", "72", "0", "73", "1", "93", "4", "10", "0", "20", "0", "10", "4", "20", "0", "10", "4",
              "20", "3", "10", "0", "20", "3")
    for name, line in (("tiny_offset", ("53", "45", "43", "0", "44", "0", "45", "1e-9", "46", "1e-9", "79", "0")),
                       ("dash_dots", ("53", "0", "43", "0", "44", "0", "45", "0", "46", "0.01", "79", "3", "49",
                                      "0", "49", "-1e-9", "49", "1e-9")),
                       ("nan_angle", ("53", "nan", "43", "inf", "44", "0", "45", "0", "46", "1", "79", "0"))):
        write("hatch_%s.dxf" % name, entities("0", "HATCH", "70", "0", "71", "0", "91", "1", *square, "75", "0",
                                                "76", "1", "78", "1", *line))


def extruded_block():
    import ezdxf
    doc = ezdxf.new("R2010")
    block = doc.blocks.new("TILTED")
    tilt = {"extrusion": (0, 1, 1), "color": 1}
    block.add_circle((5, 0), 2, dxfattribs=tilt)
    block.add_ellipse((0, 5), major_axis=(3, 0, 0), ratio=0.5, dxfattribs=tilt)
    doc.modelspace().add_blockref("TILTED", (10, 10))
    doc.saveas(os.path.join(seeds, "ezdxf_extruded_block.dxf"))


if __name__ == "__main__":
    main()
