// LWPOLYLINE and POLYLINE on files written here.
#include <gtest/gtest.h>

#include "DxfTestSupport.h"

using dxftest::AllObjects;
using dxftest::Drawing;
using dxftest::EntitiesFile;

namespace {

// The extra pairs go ahead of the first vertex because values such as the constant width, code 43,
// belong to the whole polyline. Flag 1 in code 70 closes it, so four vertices give four sides.
std::vector<std::string> Square(std::vector<std::string> extra) {
  std::vector<std::string> l = {"0", "LWPOLYLINE", "90", "4", "70", "1"};
  l.insert(l.end(), extra.begin(), extra.end());
  const char* xy[4][2] = {{"0", "0"}, {"10", "0"}, {"10", "10"}, {"0", "10"}};
  for (auto& p : xy) l.insert(l.end(), {"10", p[0], "20", p[1]});
  return l;
}

// A bulge is the tangent of a quarter of the arc's angle, so 1 means 4 x 45 = 180 degrees and each
// side of 10 becomes a half circle of radius 5. Code 42 follows the point it belongs to and bends
// the side that starts there.
std::vector<std::string> BulgedSquare() {
  std::vector<std::string> l = {"0", "LWPOLYLINE", "90", "4", "70", "1"};
  const char* xy[4][2] = {{"0", "0"}, {"10", "0"}, {"10", "10"}, {"0", "10"}};
  for (auto& p : xy) l.insert(l.end(), {"10", p[0], "20", p[1], "42", "1"});
  return l;
}

// Each entry of vertices is the full set of values for one VERTEX record, so the same helper
// writes plain points, mesh points and polyface faces. Header values such as default widths or
// mesh sizes must come before the first VERTEX, and SEQEND closes the run.
std::vector<std::string> Polyline(const char* flags, std::vector<std::vector<std::string>> vertices,
                                  std::vector<std::string> header = {}) {
  std::vector<std::string> l = {"0", "POLYLINE", "66", "1", "70", flags};
  l.insert(l.end(), header.begin(), header.end());
  for (auto& v : vertices) {
    l.insert(l.end(), {"0", "VERTEX"});
    l.insert(l.end(), v.begin(), v.end());
  }
  l.insert(l.end(), {"0", "SEQEND"});
  return l;
}

// Makes m rows of n points with the column running fastest, the order in which a mesh lists its
// vertices. Flag 64 marks each one as a mesh point.
std::vector<std::vector<std::string>> Grid(int m, int n) {
  std::vector<std::vector<std::string>> v;
  for (int i = 0; i < m; i++)
    for (int j = 0; j < n; j++) v.push_back({"10", std::to_string(j), "20", std::to_string(i), "70", "64"});
  return v;
}

// A mesh of 3 x 4 points has 2 x 3 = 6 quadrilaterals; closing it in M adds a row of 3, which
// makes 9. In the polyface face 1, 2, -3 the minus hides the edge that starts at point 3, so two
// of its three edges are drawn. Faces that name points outside the list draw nothing.
TEST(DxfPolylines, ObjectCounts) {
  struct Case {
    const char* what;
    std::vector<std::string> body;
    uint32_t kind;
    // count covers the expected kind and total covers everything, so stray objects of another kind
    // fail the case. The nearly straight bulge has 1 line but a total of 2, since its second
    // segment has a bulge of 0.5 and isn't a line.
    size_t count, total;
  } cases[] = {
      {"closed square", Square({}), VEC_KIND_POLYLINE, 1, 1},
      {"constant width 0", Square({"43", "0"}), VEC_KIND_POLYLINE, 1, 1},
      {"constant width 2", Square({"43", "2"}), VEC_KIND_POLYGON, 4, 4},
      {"bulge 1 on every vertex", BulgedSquare(), VEC_KIND_ARC, 4, 4},
      {"bulge 0.00005 is straight", {"0", "LWPOLYLINE", "10", "0", "20", "0", "42", "0.00005", "10", "5", "20", "0",
                                     "42", "0.5", "10", "5", "20", "5"}, VEC_KIND_LINE, 1, 2},
      {"announced count past the vertices", {"0", "LWPOLYLINE", "90", "2147483647", "10", "0", "20", "0", "10", "1",
                                             "20", "0", "10", "1", "20", "1"}, VEC_KIND_POLYLINE, 1, 1},
      {"negative count, closed", {"0", "LWPOLYLINE", "90", "-1", "70", "1", "10", "0", "20", "0", "10", "1", "20", "0"},
       VEC_KIND_POLYLINE, 1, 1},
      {"2-D POLYLINE", Polyline("0", {{"10", "0", "20", "0"}, {"10", "3", "20", "4"}, {"20", "9"}}), VEC_KIND_POLYLINE,
       1, 1},
      {"3-D POLYLINE", Polyline("8", {{"10", "0", "20", "0", "30", "1"}, {"10", "3", "20", "4", "30", "2"}}),
       VEC_KIND_POLYLINE, 1, 1},
      {"widths from the header", Polyline("0", {{"10", "0", "20", "0", "40", "-1", "41", "-1"}, {"10", "3", "20", "0"}},
                                          {"40", "1", "41", "1"}), VEC_KIND_POLYGON, 1, 1},
      {"mesh 3 x 4", Polyline("16", Grid(3, 4), {"71", "3", "72", "4"}), VEC_KIND_POLYGON, 6, 6},
      {"mesh 3 x 4 closed in M", Polyline("17", Grid(3, 4), {"71", "3", "72", "4"}), VEC_KIND_POLYGON, 9, 9},
      // Its four points fill part of the first row: no quadrilateral, quickly.
      {"mesh 32767 x 32767 of 4 points", Polyline("16", Grid(2, 2), {"71", "32767", "72", "32767"}), VEC_KIND_POLYGON,
       0, 0},
      {"polyface 1, 2, -3, 0", Polyline("64", {{"10", "0", "20", "0", "70", "192"}, {"10", "1", "20", "0", "70", "192"},
                                               {"10", "1", "20", "1", "70", "192"},
                                               {"70", "128", "10", "0", "71", "1", "72", "2", "73", "-3"}}),
       VEC_KIND_LINE, 2, 2},
      {"polyface quad and faces past the points", Polyline("64", {{"10", "0", "20", "0", "70", "192"},
                                                                  {"10", "1", "20", "0", "70", "192"},
                                                                  {"10", "1", "20", "1", "70", "192"},
                                                                  {"10", "0", "20", "1", "70", "192"},
                                                                  {"10", "0", "70", "128", "71", "1", "72", "2", "73",
                                                                   "3", "74", "4"},
                                                                  {"10", "0", "70", "128", "71", "1", "72", "2", "73",
                                                                   "40000"},
                                                                  {"10", "0", "70", "128", "71", "-7", "72", "2"}}),
       VEC_KIND_POLYGON, 1, 1},
  };
  for (const Case& c : cases) {
    Drawing d;
    // The read must succeed even where the announced vertex count is negative or far beyond the
    // points given; the objects follow from the vertices found.
    ASSERT_EQ(dxftest::Read(EntitiesFile(c.body), d.get()), 1) << c.what;
    AllObjects all(d.get());
    EXPECT_EQ(all.Count(c.kind), c.count) << c.what;
    EXPECT_EQ(all.objects.size(), c.total) << c.what;
  }
}

TEST(DxfPolylines, ClosedBulgedSquareEndsAtItsFirstVertex) {
  Drawing d;
  ASSERT_EQ(dxftest::Read(EntitiesFile(BulgedSquare()), d.get()), 1);
  AllObjects all(d.get());
  ASSERT_EQ(all.objects.size(), 4u);
  // Objects come in vertex order, so the fourth is the side that closes the square. Its bulge is
  // the one given with the last vertex, and its centre is the midpoint (0, 5) because a half
  // circle's chord is its diameter.
  const auto& last = all.objects[3].As<VecArcObject>();
  EXPECT_NEAR(last.centre.x, 0, 1e-9);  // from (0, 10) back to (0, 0)
  EXPECT_NEAR(last.centre.y, 5, 1e-9);
  EXPECT_NEAR(last.radius, 5, 1e-9);
  EXPECT_NEAR(last.sweep, 180, 1e-9);
}

TEST(DxfPolylines, WideArcSteps) {
  // Bulge tan(90 / 4 degrees): a quarter circle of width 1.
  Drawing d;
  // The arc runs from (10, 0) to (0, 10) around the origin with radius 10. The constant width
  // turns it into one filled outline instead of an arc object.
  ASSERT_EQ(dxftest::Read(EntitiesFile({"0", "LWPOLYLINE", "43", "1", "10", "10", "20", "0", "42",
                                        "0.41421356237309503", "10", "0", "20", "10"}), d.get()), 1);
  AllObjects all(d.get());
  ASSERT_EQ(all.Count(VEC_KIND_POLYDRAW), 1u);
  // This pins how finely the outline is stepped: a change to the number of steps per angle shows
  // up here.
  EXPECT_EQ(all.objects[0].As<VecPolyDrawObject>().count, 24);
}

TEST(DxfPolylines, UnexpectedRecordInsidePolyline) {
  Drawing d;
  // The LINE arrives before any SEQEND. The reader must report a format error and not end the
  // polyline quietly at the last vertex.
  EXPECT_EQ(dxftest::Read(EntitiesFile({"0", "POLYLINE", "70", "0", "0", "VERTEX", "10", "0", "0", "LINE", "10",
                                        "1"}), d.get()),
            VK_ERR_FORMAT);
}

TEST(DxfPolylines, WideSegmentCorners) {
  Drawing d;
  // Codes 40 and 41 are the start and end widths of the segment that leaves the first vertex, so
  // the outline tapers.
  ASSERT_EQ(dxftest::Read(EntitiesFile({"0", "LWPOLYLINE", "10", "0", "20", "0", "40", "2", "41", "4", "10", "10",
                                        "20", "0"}), d.get()), 1);
  AllObjects all(d.get());
  ASSERT_EQ(all.Count(VEC_KIND_POLYGON), 1u);
  const auto& p = all.objects[0].As<VecPolygonObject>();
  // Half of each width lies on either side of the centre line: 1 at x = 0 and 2 at x = 10. The
  // corners go out along the upper side and back along the lower one, so their order is checked as
  // well.
  const double want[4][2] = {{0, 1}, {10, 2}, {10, -2}, {0, -1}};
  for (int i = 0; i < 4; i++) {
    EXPECT_NEAR(p.points[i].x, want[i][0], 1e-12);
    EXPECT_NEAR(p.points[i].y, want[i][1], 1e-12);
  }
}

}  // namespace
