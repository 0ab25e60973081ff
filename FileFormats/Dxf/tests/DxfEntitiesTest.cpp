// The entity loop, the common groups and the simple entities, on files
// written here.
#include <gtest/gtest.h>

#include <cmath>

#include "DxfTestSupport.h"

using namespace vfdxf;
using dxftest::AllObjects;
using dxftest::Drawing;
using dxftest::EntitiesFile;

namespace {

TEST(DxfEntities, EmptyGroupsAreCounted) {
  // Ten empty groups in a row are accepted and the eleventh fails the read, so the two values of n
  // stand on either side of the limit.
  for (int n : {10, 11}) {
    std::vector<std::string> body;
    for (int i = 0; i < n; i++) body.insert(body.end(), {"1", ""});
    Drawing d;
    EXPECT_EQ(dxftest::Read(EntitiesFile(body), d.get()), n > 10 ? VK_ERR_FILE_READ : 1) << n;
  }
}

TEST(DxfEntities, ObjectCountsByEntity) {
  struct Case {
    const char* what;
    std::vector<std::string> body;
    uint32_t kind;
    size_t count, total;
  } cases[] = {
      {"line", {"0", "LINE", "10", "0", "20", "0", "11", "3", "21", "4"}, VEC_KIND_LINE, 1, 1},
      {"line with thickness", {"0", "LINE", "11", "3", "39", "2"}, VEC_KIND_LINE, 4, 4},
      {"invisible line", {"0", "LINE", "11", "3", "60", "1"}, VEC_KIND_LINE, 0, 0},
      {"point", {"0", "POINT", "10", "1", "20", "2"}, VEC_KIND_VERTEX, 1, 1},
      {"point with thickness", {"0", "POINT", "10", "1", "39", "2"}, VEC_KIND_LINE, 1, 1},
      {"circle", {"0", "CIRCLE", "10", "1", "40", "2"}, VEC_KIND_CIRCLE, 1, 1},
      {"circle with thickness", {"0", "CIRCLE", "10", "1", "40", "2", "39", "1"}, VEC_KIND_LINE, 16, 18},
      {"circle extruded (1,1,1)", {"0", "CIRCLE", "40", "2", "210", "1", "220", "1", "230", "1"}, VEC_KIND_POLYDRAW,
       1, 1},
      {"3DFACE flags 5", {"0", "3DFACE", "10", "0", "11", "1", "12", "1", "22", "1", "13", "0", "23", "1", "70", "5"},
       VEC_KIND_LINE, 2, 2},
      {"3DFACE", {"0", "3DFACE", "10", "0", "11", "1", "12", "1", "22", "1", "13", "0", "23", "1"}, VEC_KIND_POLYGON,
       1, 1},
      {"paper space entity", {"0", "LINE", "67", "1", "11", "3"}, VEC_KIND_LINE, 0, 0},
      {"unknown entities are skipped", {"0", "WIDGET", "8", "0", "10", "1", "0", "LINE", "11", "1"}, VEC_KIND_LINE,
       1, 1},
      {"ENDSEC under another code", {"8", "ENDSEC", "0", "LINE", "11", "1"}, VEC_KIND_LINE, 1, 1},
  };
  // The kind's count and the total are checked together, so extra objects of another kind are
  // caught. The thick circle gives 16 lines and 18 objects: the other two are its base and its
  // top.
  for (const Case& c : cases) {
    Drawing d;
    ASSERT_EQ(dxftest::Read(EntitiesFile(c.body), d.get()), 1) << c.what;
    AllObjects all(d.get());
    // For the 3DFACE with flags 5, bits 1 and 4 hide the first and third edges. The two visible
    // ones come out as lines, where a face without flags is a single polygon.
    EXPECT_EQ(all.Count(c.kind), c.count) << c.what;
    EXPECT_EQ(all.objects.size(), c.total) << c.what;
  }
}

TEST(DxfEntities, ArcAngles) {
  struct Case {
    std::vector<std::string> body;
    double cx, start, sweep;
  } cases[] = {
      {{"0", "ARC", "10", "0", "40", "1", "50", "350", "51", "10"}, 0, 350, 20},
      {{"0", "ARC", "10", "0", "40", "1", "50", "90", "51", "90"}, 0, 90, 0},
      {{"0", "ARC", "10", "5", "40", "1", "50", "0", "51", "90", "210", "0", "220", "0", "230", "-1"}, -5, 180, -90},
  };
  // An arc runs counter-clockwise from start to end, so 350 to 10 passes through 0 and sweeps 10 -
  // 350 + 360 = 20 degrees. Equal angles give a sweep of 0, not a full turn. An extrusion of (0,
  // 0, -1) mirrors x: the centre 5 becomes -5, an angle a becomes 180 - a, and 0 to 90 turns into
  // 180 with a sweep of -90.
  for (const Case& c : cases) {
    Drawing d;
    ASSERT_EQ(dxftest::Read(EntitiesFile(c.body), d.get()), 1);
    AllObjects all(d.get());
    ASSERT_EQ(all.Count(VEC_KIND_ARC), 1u);
    const auto& a = all.objects[0].As<VecArcObject>();
    EXPECT_DOUBLE_EQ(a.centre.x, c.cx);
    EXPECT_DOUBLE_EQ(a.start, c.start);
    EXPECT_DOUBLE_EQ(a.sweep, c.sweep);
  }
}

TEST(DxfEntities, EllipseKinds) {
  struct Case {
    const char* params;
    uint32_t kind;
    double sweep;
  } cases[] = {{"0", VEC_KIND_ELLIPSE, 360}, {"pi", VEC_KIND_ELLIPTICAL_ARC, 180}};
  for (const Case& c : cases) {
    // Groups 41 and 42 are parameters in radians. From 0 to 2 pi is the whole curve and gives an
    // ellipse object, while ending at pi gives an elliptical arc whose sweep is in degrees, 180.
    const std::string end = std::string(c.params) == "pi" ? "3.141592653589793" : "6.283185307179586";
    Drawing d;
    ASSERT_EQ(dxftest::Read(EntitiesFile({"0", "ELLIPSE", "10", "0", "11", "10", "21", "0", "40", "0.5", "41", "0",
                                          "42", end}), d.get()), 1);
    AllObjects all(d.get());
    ASSERT_EQ(all.objects.size(), 1u);
    EXPECT_EQ(all.objects[0].kind, c.kind);
    if (c.kind == VEC_KIND_ELLIPTICAL_ARC) {
      EXPECT_NEAR(all.objects[0].As<VecEllipticalArcObject>().sweep, c.sweep, 1e-9);
    }
  }
}

// A full ellipse turned by its major axis: every outline point satisfies the
// ellipse's equation in the turned frame.
TEST(DxfEntities, RotatedFullEllipseLiesAlongItsMajorAxis) {
  const double a = 60 * M_PI / 180, R = 40, ratio = 0.3;
  Drawing d;
  // Group 11 and 21 hold the major axis as a vector from the centre, here about (20, 34.64) for a
  // length of 40 at 60 degrees. Groups 41 and 42 are left out, and the ellipse must then come out
  // whole.
  ASSERT_EQ(dxftest::Read(EntitiesFile({"0", "ELLIPSE", "10", "100", "20", "50", "11", std::to_string(R * cos(a)),
                                        "21", std::to_string(R * sin(a)), "40", "0.3"}), d.get()), 1);
  AllObjects all(d.get());
  ASSERT_EQ(all.objects.size(), 1u);
  const auto outline = dxftest::Outline(d.get(), all.objects[0]);
  // Makes sure there are points to test, since the loop below would pass on an empty outline.
  ASSERT_GT(outline.size(), 8u);
  for (const VecPoint& p : outline) {
    const double dx = p.x - 100, dy = p.y - 50;
    // Turns the offset from the centre back by 60 degrees, so u runs along the major axis and v
    // along the minor one. The half-axes are then 40 and 40 * 0.3 = 12. Had the rotation been
    // dropped, the points would miss the equation by far more than 0.02.
    const double u = dx * cos(a) + dy * sin(a), v = -dx * sin(a) + dy * cos(a);
    EXPECT_NEAR(u * u / (R * R) + v * v / (R * R * ratio * ratio), 1.0, 0.02) << p.x << "," << p.y;
  }
}

TEST(DxfEntities, TraceCornersRunAroundTheOutline) {
  Drawing d;
  ASSERT_EQ(dxftest::Read(EntitiesFile({"0", "TRACE", "10", "0", "20", "0", "11", "1", "21", "0", "12", "0", "22",
                                        "1", "13", "1", "23", "1"}), d.get()), 1);
  AllObjects all(d.get());
  ASSERT_EQ(all.Count(VEC_KIND_POLYGON), 1u);
  const auto& p = all.objects[0].As<VecPolygonObject>();
  ASSERT_EQ(p.count, 4);
  // The file gives the corners in zigzag order, (0, 0), (1, 0), (0, 1), (1, 1). The outline takes
  // them as 1, 2, 4, 3, because joining them as listed would cross the shape.
  const double want[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; i++) {
    EXPECT_DOUBLE_EQ(p.points[i].x, want[i][0]);
    EXPECT_DOUBLE_EQ(p.points[i].y, want[i][1]);
  }
}

TEST(DxfEntities, ColourResolution) {
  const std::vector<std::string> tables = {"0", "SECTION", "2", "TABLES", "0", "TABLE", "2", "LAYER", "0", "LAYER",
                                           "2", "0", "62", "7", "0", "LAYER", "2", "RED", "62", "1", "0", "ENDTAB",
                                           "0", "ENDSEC"};
  struct Case {
    std::vector<std::string> line;
    uint32_t colour;
  } cases[] = {
      {{"8", "RED"}, ColourOfIndex(1)},            // by layer
      {{"8", "RED", "62", "3"}, ColourOfIndex(3)},  // its own
      {{"8", "RED", "62", "0"}, ColourOfIndex(7)},  // by block, outside a block
      // A true colour (0x00RRGGBB) wins over the index and the layer; the pen holds red low.
      {{"8", "RED", "62", "1", "420", std::to_string(0x00C800)}, 0x00C800u},
      {{"8", "RED", "420", std::to_string(0x123456)}, 0x563412u},
  };
  // The colour is looked up from the strongest source down: group 420, then 62, then the layer.
  // The last case fixes the byte order: 0x123456 has red 0x12, which must end up in the lowest
  // byte, giving 0x563412. In the case before it red and blue are both 0, so it says nothing about
  // the order.
  for (const Case& c : cases) {
    std::vector<std::string> l = tables;
    l.insert(l.end(), {"0", "SECTION", "2", "ENTITIES", "0", "LINE", "11", "1"});
    l.insert(l.end(), c.line.begin(), c.line.end());
    l.insert(l.end(), {"0", "ENDSEC", "0", "EOF"});
    Drawing d;
    ASSERT_EQ(dxftest::Read(dxftest::Dxf(l), d.get()), 1);
    AllObjects all(d.get());
    ASSERT_EQ(all.objects.size(), 1u);
    EXPECT_EQ(all.objects[0].As<VecLineObject>().pen.u.log.colour, c.colour);
  }
}

// Reads with the host's load options: byte 15, bit 0x10 asks for drawing units.
struct UnitsRead {
  // The reader points at load and load points at options, all members of this same object. They
  // must live as long as the reader uses them, and a copied or moved UnitsRead would still point
  // into the old one.
  Drawing d;
  dxftest::Reader reader;
  FilterLoadOptions options = {};
  FilterLoadRecord load = {};
  int status;
  UnitsRead(const std::string& text, bool units) {
    options.uStructSize = sizeof(options);
    if (units) reinterpret_cast<uint8_t*>(&options)[15] |= 0x10;
    load.Options = &options;
    // Set before the read starts, because the conversion to drawing units depends on the option
    // reached through this record.
    reader.r.loadRecord = &load;
    status = dxftest::ReadBytes(text, d.get(), &reader.r);
  }
};

std::string UnitsFile(int insunits, const char* lineWeight) {
  return dxftest::Dxf({"0", "SECTION", "2", "HEADER", "9", "$INSUNITS", "70", std::to_string(insunits), "9", "$EXTMIN",
                       "10", "0", "20", "0", "30", "0", "9", "$EXTMAX", "10", "2778.125", "20", "10", "30", "0", "0",
                       "ENDSEC", "0", "SECTION", "2", "ENTITIES", "0", "LINE", "10", "1", "20", "2", "11", "3", "21",
                       "4", "370", lineWeight, "0", "ENDSEC", "0", "EOF"});
}

TEST(DxfEntities, DrawingUnits) {
  struct Case {
    int insunits;
    bool option;
    double factor;
  } cases[] = {{4, true, 1000}, {13, true, 1}, {4, false, 1}, {6, true, 1e6}};
  // With the option set, coordinates come out in micrometres: $INSUNITS 4 is millimetres (1000),
  // 13 is microns (1) and 6 is metres (1000000). Without the option the factor stays 1 whatever
  // the header says. The tolerance grows with the factor, so the check is a relative one.
  for (const Case& c : cases) {
    UnitsRead r(UnitsFile(c.insunits, "0"), c.option);
    ASSERT_EQ(r.status, 1);
    AllObjects all(r.d.get());
    ASSERT_EQ(all.objects.size(), 1u);
    const auto& l = all.objects[0].As<VecLineObject>();
    EXPECT_NEAR(l.p1.x, 1 * c.factor, 1e-9 * c.factor) << c.insunits;
    EXPECT_NEAR(l.p2.y, 4 * c.factor, 1e-9 * c.factor) << c.insunits;
  }
}

// A patterned hatch read in drawing units keeps its pattern in step with
// its points: base point, offsets and dashes scaled alike, angles kept.
TEST(DxfEntities, DrawingUnitsScaleHatchPatterns) {
  const std::string text = dxftest::Dxf(
      {"0", "SECTION", "2", "HEADER", "9", "$INSUNITS", "70", "4", "9", "$EXTMIN", "10", "0", "20", "0", "30", "0", "9",
       "$EXTMAX", "10", "10", "20", "10", "30", "0", "0", "ENDSEC", "0", "SECTION", "2", "ENTITIES", "0", "HATCH", "70",
       "0", "71", "0", "91", "1", "92", "3", "72", "0", "73", "1", "93", "4", "10", "0", "20", "0", "10", "10",
       "20", "0", "10", "10", "20", "10", "10", "0", "20", "10", "97", "0", "75", "1", "76", "1", "52", "0", "41",
       "1", "77", "0", "78", "1", "53", "45", "43", "1", "44", "2", "45", "-0.5", "46", "0.5", "79", "2", "49",
       "0.25", "49", "-0.125", "0", "ENDSEC", "0", "EOF"});
  std::vector<double> plain, scaled;
  for (bool units : {false, true}) {
    UnitsRead r(text, units);
    ASSERT_EQ(r.status, 1);
    AllObjects all(r.d.get());
    ASSERT_EQ(all.Count(VEC_KIND_POLYDRAW), 1u);
    const auto& p = all.objects[0].As<VecPolyDrawObject>();
    ASSERT_EQ(p.brush.kind, 3u);
    ASSERT_EQ(p.brush.u.pattern.count, 8);
    // The slots belong to the drawing inside r, which is destroyed at the end of each pass, so the
    // values are copied out. Slot 0 is not compared. The next seven are the angle, the base point,
    // the offset and the two dashes, and a boundary point is added behind them as a reference.
    const auto* slots = static_cast<const double*>(p.brush.u.pattern.slots);
    (units ? scaled : plain).assign(slots + 1, slots + 8);
    (units ? scaled : plain).push_back(p.points[1].x);
  }
  EXPECT_NEAR(scaled[0], plain[0], 1e-12);  // the angle
  // Starts at 1 because the angle must not be scaled. The added boundary point goes from 10 to
  // 10000, and the pattern's lengths have to grow by the same 1000 or the hatch would drift from
  // its outline.
  for (size_t k = 1; k < plain.size(); k++) EXPECT_NEAR(scaled[k], plain[k] * 1000, 1e-6) << k;
}

TEST(DxfEntities, LineWeights) {
  struct Case {
    const char* weight;
    bool option;
    int width;
  } cases[] = {{"0", true, 1}, {"-1", true, 1}, {"25", false, 1}, {"5", true, 1}, {"25", true, 12},
               {"211", true, 41}};
  // Without the option the width is 1 whatever the weight. With it, weights -1, 0 and 5 still give
  // 1, and the rest do not grow in proportion: 25 gives 12, but 211 gives 41 and not about 101.
  for (const Case& c : cases) {
    DxfEntityProps props;
    InitEntityProps(&props);
    props.lineWeight = (int16_t)atoi(c.weight);
    FilterLoadOptions options = {};
    FilterLoadRecord load = {};
    if (c.option) reinterpret_cast<uint8_t*>(&options)[15] |= 0x10;
    load.Options = &options;
    DxfReader reader;
    reader.loadRecord = &load;
    EXPECT_EQ(LineWeightToPenWidth(&reader, &props), c.width) << c.weight;
  }
  // Drawn with the option, the pen width is scaled by the extents (2778.125
  // units wide, in millimetres here: 1000 times that in micrometres).
  UnitsRead r(UnitsFile(4, "25"), true);
  ASSERT_EQ(r.status, 1);
  AllObjects all(r.d.get());
  ASSERT_EQ(all.objects.size(), 1u);
  // The weight of 25 that gives 12 in the table above comes out as 12 * 1000 = 12000 here, so the
  // pen keeps its thickness relative to the scaled line.
  EXPECT_EQ(all.objects[0].As<VecLineObject>().pen.u.log.widthX, 12000);
}

TEST(DxfEntities, PolygonsBeyondTheExtentsAreDropped) {
  // The extents end at x = 10. A corner at 10.0005 is still accepted and one at 10.002 drops the
  // whole polygon, so the margin lies between 0.0005 and 0.002.
  for (const char* reach : {"10.002", "10.0005"}) {
    const std::string text = dxftest::Dxf(
        {"0", "SECTION", "2", "HEADER", "9", "$EXTMIN", "10", "0", "20", "0", "30", "0", "9", "$EXTMAX", "10", "10",
         "20", "10", "30", "0", "0", "ENDSEC", "0", "SECTION", "2", "ENTITIES", "0", "3DFACE", "10", "0", "20", "0",
         "11", reach, "21", "0", "12", "5", "22", "5", "13", "0", "23", "5", "0", "ENDSEC", "0", "EOF"});
    Drawing d;
    ASSERT_EQ(dxftest::Read(text, d.get()), 1);
    AllObjects all(d.get());
    EXPECT_EQ(all.Count(VEC_KIND_POLYGON), std::string(reach) == "10.002" ? 0u : 1u) << reach;
  }
}

TEST(DxfEntities, ExtrusionTest) {
  // Directions that need no transformation: the plain z axis, deviations from it of about 1e-7,
  // and vectors with practically no length. A direction of (0, 0, -1) does count as an extrusion,
  // since it mirrors x as the arc test shows.
  const VecPoint none[] = {{0, 0, 1e-7, 0}, {1e-7, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}};
  for (const VecPoint& p : none) EXPECT_FALSE(IsArbitraryExtrusion(&p));
  const VecPoint some[] = {{0, 0, -1, 0}, {1, 1, 1, 0}};
  for (const VecPoint& p : some) EXPECT_TRUE(IsArbitraryExtrusion(&p));
}

// Curves with an extrusion inside a block (as ezdxf writes them) go into the
// block's group as flattened copies; the copies the reader made are freed
// (the sanitizer's leak check holds it to that).
TEST(DxfEntities, ExtrudedCurvesInsideABlock) {
  const std::vector<std::string> extruded = {"210", "0", "220", "1", "230", "1"};
  std::vector<std::string> lines = {"0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "2", "B", "70", "0", "10", "0",
                                    "20", "0", "0", "CIRCLE", "8", "0", "62", "1", "10", "5", "20", "0", "40", "2"};
  lines.insert(lines.end(), extruded.begin(), extruded.end());
  lines.insert(lines.end(), {"0", "ELLIPSE", "8", "0", "10", "0", "20", "5", "11", "3", "21", "0", "40", "0.5"});
  lines.insert(lines.end(), extruded.begin(), extruded.end());
  lines.insert(lines.end(), {"0", "ENDBLK", "0", "ENDSEC", "0", "SECTION", "2", "ENTITIES", "0", "INSERT", "2", "B",
                             "0", "ENDSEC", "0", "EOF"});
  Drawing d;
  ASSERT_EQ(dxftest::Read(dxftest::Dxf(lines), d.get()), 1);
  VecGroup g;
  ASSERT_EQ(V_VecGetGroupByNameA(d.get(), "B", &g), 1);
  auto inBlock = dxftest::ObjectsOf(d.get(), nullptr, &g);
  ASSERT_EQ(inBlock.size(), 2u);
  // Both curves are flattened because a circle or ellipse tilted by (0, 1, 1) no longer lies in
  // the drawing plane. For the circle of radius 2, tilted by 45 degrees, z reaches 2 * 0.707 =
  // 1.41, which is why the bound is 1.
  for (const auto& o : inBlock) {
    EXPECT_EQ(o.kind, (uint32_t)VEC_KIND_POLYDRAW);
    // Tilted out of the plane: points leave z = 0.
    const auto& pd = o.As<VecPolyDrawObject>();
    double maxZ = 0;
    for (int i = 0; i < pd.count; i++) maxZ = std::fmax(maxZ, std::fabs(pd.points[i].z));
    EXPECT_GT(maxZ, 1);
  }
  // The objects were fetched into a plain vector, so the test releases them itself, after the last
  // use of their point lists.
  dxftest::FreeObjects(inBlock);
  AllObjects all(d.get());
  // The INSERT adds a single clone object to the drawing, standing for the block's group instead
  // of repeating its curves.
  EXPECT_EQ(all.Count(VEC_KIND_CLONE), 1u);
}

}  // namespace
