#!/usr/bin/python3
"""Writes the seeds of fuzz_dxf_plugin for hatches, splines, multilines,
leaders, solids and attributes: a stack of dense pattern hatches (and the
same in a block inserted as an array, nested), HATCH counts (78, 79, 91, 93, 95, 96, 98) of
2^31-1 and -1, MLINE 72 and 73 of 32767, a SPLINE of degree 32767 with four
control points, knot lists shorter than control points + degree + 1, LEADERs
of 0 and 1 vertices, a model-space block that inserts itself and
VIEWPORTs of view height 0 and lens length 0 onto such a model space."""
import os

here = os.path.dirname(os.path.abspath(__file__))
seeds = os.path.join(here, "seeds")


def dxf(*groups):
    return "\n".join(str(g) for g in groups) + "\n"


def entities(*body):
    return dxf("0", "SECTION", "2", "ENTITIES", *body, "0", "ENDSEC", "0", "EOF")


def square_path(flags=3):
    return ("92", flags, "72", 0, "73", 1, "93", 4, "10", 0, "20", 0, "10", 4, "20", 0, "10", 4, "20", 3,
            "10", 0, "20", 3, "97", 0)


def hatch(counts):
    c = dict(counts)
    spline_edge = ("72", 4, "94", 3, "73", 0, "74", 0, "95", c.get(95, 8), "96", c.get(96, 4),
                   *sum((("40", k) for k in (0, 0, 0, 0, 1, 1, 1, 1)), ()),
                   *sum((("10", x, "20", y) for x, y in ((0, 0), (1, 2), (3, 2), (4, 0))), ()))
    return ("0", "HATCH", "70", 0, "91", c.get(91, 2), *square_path(),
            "92", 1, "93", c.get(93, 2), "72", 1, "10", 0, "20", 0, "11", 4, "21", 0, *spline_edge, "97", 0,
            "75", 0, "76", 1, "78", c.get(78, 1), "53", 45, "43", 0, "44", 0, "45", -0.1, "46", 0.1,
            "79", c.get(79, 2), "49", 0.2, "49", -0.1, "98", c.get(98, 1), "10", 1, "20", 1)


def main():
    os.makedirs(seeds, exist_ok=True)
    out = {}
    for code in (78, 79, 91, 93, 95, 96, 98):
        for value in (2**31 - 1, -1):
            out["hatch_%d_%s.dxf" % (code, "max" if value > 0 else "neg")] = entities(*hatch({code: value}))
    out["hatch_plain.dxf"] = entities(*hatch({}))
    out["mline_huge.dxf"] = entities("0", "MLINE", "71", 2, "72", 32767, "73", 32767,
                                     *sum((("11", x, "21", y, "12", 1, "22", 0, "13", 0, "23", 1,
                                            "74", 2, "41", 0.5, "41", 0, "75", 0) for x, y in ((0, 0), (5, 0))), ()))
    ctrl = sum((("10", x, "20", y) for x, y in ((0, 0), (1, 2), (3, 2), (4, 0))), ())
    out["spline_degree_max.dxf"] = entities("0", "SPLINE", "71", 32767, "72", 8, "73", 4,
                                            *sum((("40", k) for k in (0, 0, 0, 0, 1, 1, 1, 1)), ()), *ctrl)
    out["spline_short_knots.dxf"] = entities("0", "SPLINE", "71", 3, "72", 3, "73", 4, "40", 0, "40", 0.5,
                                             "40", 1, *ctrl)
    out["spline_fit.dxf"] = entities("0", "SPLINE", "74", 5,
                                     *sum((("11", x, "21", x % 2) for x in range(5)), ()))
    out["tolerance.dxf"] = dxf("0", "SECTION", "2", "HEADER", "9", "$DIMTXT", "40", 2.5, "0", "ENDSEC") + entities(
        "0", "TOLERANCE", "1", "{\\Fgdt;j}%%v0.5%%v%%vA%%", "3", "Standard", "10", 1, "20", 1)
    out["leader_0.dxf"] = entities("0", "LEADER", "76", 0)
    out["leader_1.dxf"] = entities("0", "LEADER", "76", 1, "10", 1, "20", 1)
    out["leader_2.dxf"] = entities("0", "LEADER", "76", 2, "10", 0, "20", 0, "10", 3, "20", 1)
    out["solid_attrib.dxf"] = entities("0", "SOLID", "10", 0, "20", 0, "11", 1, "21", 0, "12", 0, "22", 1,
                                       "39", 2, "0", "ATTRIB", "1", "V", "2", "T", "40", 1, "70", 8,
                                       "0", "ATTDEF", "1", "V", "2", "T", "40", 1, "70", 0)
    out["self_insert_model_space.dxf"] = dxf(
        "0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "2", "*Model_Space", "70", 0, "10", 0, "20", 0,
        "0", "INSERT", "2", "*Model_Space", "10", 1, "20", 1, "0", "LINE", "10", 0, "20", 0, "11", 1, "21", 1,
        "0", "ENDBLK", "0", "ENDSEC", "0", "SECTION", "2", "ENTITIES", "0", "INSERT", "2", "*Model_Space",
        "0", "ENDSEC", "0", "EOF")
    # A paper layout chosen by $TILEMODE 0 with one LAYOUT object, model
    # space inserting itself, and viewports of view height 0 and lens 0.
    objects = dxf("0", "SECTION", "2", "OBJECTS", "0", "LAYOUT", "1", "Layout1", "70", 0, "71", 1, "0", "ENDSEC")
    header = dxf("0", "SECTION", "2", "HEADER", "9", "$TILEMODE", "70", 0, "0", "ENDSEC")
    blocks = dxf("0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "2", "*Model_Space", "70", 0, "10", 0, "20", 0,
                 "0", "LINE", "10", 0, "20", 0, "11", 1, "21", 1, "0", "INSERT", "2", "*Model_Space", "10", 1, "20", 1,
                 "0", "ENDBLK", "0", "ENDSEC")
    for name, vh, lens in (("viewport_height0.dxf", 0, 50), ("viewport_lens0.dxf", 10, 0)):
        ents = dxf("0", "SECTION", "2", "ENTITIES",
                   *sum((("0", "VIEWPORT", "67", 1, "10", 50, "20", 50, "40", 100, "41", 100, "12", 0, "22", 0,
                          "45", vh, "42", lens, "51", 30, "69", i, "90", 1) for i in (1, 2, 3)), ()),
                   "0", "LINE", "10", 0, "20", 0, "11", 2, "21", 2, "0", "ENDSEC")
        out[name] = header + blocks + ents + objects + dxf("0", "EOF")
    # Twenty hatches over one another, each of lines a thousandth of the
    # square apart: a small page refuses them before drawing (solid lines,
    # as the R12 save of dashed ones writes millions of LINEs).
    pattern = ("0", "HATCH", "8", "0", "62", 1, "2", "P", "70", 0, "71", 0, "91", 1, "92", 3, "72", 0, "73", 1,
               "93", 4, "10", 0, "20", 0, "10", 1e6, "20", 0, "10", 1e6, "20", 1e6, "10", 0, "20", 1e6, "97", 0,
               "75", 0, "76", 2, "52", 0, "41", 1, "77", 0, "78", 1, "53", 30, "43", 0, "44", 0, "45", 0,
               "46", 667, "79", 0, "98", 0)
    out["hatch_pattern_stack.dxf"] = entities(*(pattern * 20))
    # The same hatches in a block, inserted as a 40 x 25 array through a
    # block that inserts it twice, once turned and scaled.
    out["hatch_pattern_inserts.dxf"] = dxf(
        "0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "2", "H", "10", 0, "20", 0, *(pattern * 20), "0", "ENDBLK",
        "0", "BLOCK", "2", "N", "10", 0, "20", 0, "0", "INSERT", "2", "H", "10", 0, "20", 0,
        "0", "INSERT", "2", "H", "10", 5e5, "20", 0, "41", 3, "42", 3, "50", 30, "0", "ENDBLK", "0", "ENDSEC",
        "0", "SECTION", "2", "ENTITIES", "0", "INSERT", "2", "N", "62", 0, "10", 0, "20", 0, "70", 40, "71", 25,
        "44", 1e6, "45", 1e6, "0", "ENDSEC", "0", "EOF")
    # External references and pictures that name files out of the folder.
    for i, path in enumerate(("..\\..\\etc\\passwd.dxf", "/dev/zero", ".\\" + "a" * 4000 + ".dxf",
                              ".\\self.dxf")):
        out["xref_%d.dxf" % i] = dxf(
            "0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "2", "XR", "70", 4, "10", 0, "20", 0, "1", path,
            "0", "ENDBLK", "0", "ENDSEC", "0", "SECTION", "2", "ENTITIES", "0", "INSERT", "2", "XR", "10", 1, "20", 1,
            "0", "INSERT", "2", "XR", "10", 2, "20", 2, "41", 2, "0", "ENDSEC", "0", "EOF")
    for name, text in out.items():
        with open(os.path.join(seeds, name), "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
