// Splines, multilines, leaders, hatches, solids and attributes, on files
// written here.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "DxfTestSupport.h"

using namespace vfdxf;
using dxftest::AllObjects;
using dxftest::Drawing;
using dxftest::EntitiesFile;

namespace {

using Body = std::vector<std::string>;

// Concatenates the parts in order into a new vector. The initializer list holds copies, so a body
// can be passed in and assigned from the result, as in body = Join({body, ...}).
Body Join(std::initializer_list<Body> parts) {
  Body out;
  for (const Body& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Writes x under the given code and y under code + 10, the DXF pairing: Point(11, 2, 0) gives 11,
// 2.000000, 21, 0.000000. std::to_string keeps six decimals, so finer coordinates are rounded
// before the reader sees them.
Body Point(int code, double x, double y) {
  return {std::to_string(code), std::to_string(x), std::to_string(code + 10), std::to_string(y)};
}

// Returns a pointer into the list held by all, so it must not outlive that object. It is null when
// no object has the kind, which is why callers assert on it or test it first.
const dxftest::Object* First(const AllObjects& all, uint32_t kind) {
  for (const auto& o : all.objects)
    if (o.kind == kind) return &o;
  return nullptr;
}

TEST(DxfSpline, ControlPointsAreSampledByDeBoor) {
  // A clamped cubic of four control points is the Bezier curve of them.
  const VecPoint c[4] = {{0, 0, 0, 0}, {1, 3, 0, 0}, {3, 3, 0, 0}, {4, 0, 0, 0}};
  // A degree of 3 and four control points need 4 + 3 + 1 = 8 knots. Four zeros and four ones clamp
  // both ends, so the curve begins at the first control point and ends at the last.
  Body body = {"0", "SPLINE", "71", "3", "72", "8", "73", "4"};
  for (const char* k : {"0", "0", "0", "0", "1", "1", "1", "1"}) body.insert(body.end(), {"40", k});
  for (const VecPoint& p : c) body = Join({body, Point(10, p.x, p.y)});
  Drawing d;
  ASSERT_EQ(dxftest::Read(EntitiesFile(body), d.get()), 1);
  AllObjects all(d.get());
  const auto* o = First(all, VEC_KIND_POLYLINE);
  ASSERT_NE(o, nullptr);
  const auto& pl = o->As<VecPolylineObject>();
  // The 40 samples are evenly spaced with both ends included: sample i lies at t = i / 39, so
  // sample 39 is exactly the last control point.
  ASSERT_EQ(pl.count, 40);
  EXPECT_DOUBLE_EQ(pl.points[0].x, 0);
  EXPECT_DOUBLE_EQ(pl.points[39].x, 4);
  EXPECT_DOUBLE_EQ(pl.points[39].y, 0);
  for (int i = 0; i < 40; i++) {
    const double t = i / 39.0, u = 1 - t;
    // The Bernstein form of the cubic. The term of c[0] is left out because that point is the
    // origin, and by has no c[3] term because its y is 0.
    const double bx = 3 * u * u * t * c[1].x + 3 * u * t * t * c[2].x + t * t * t * c[3].x;
    const double by = 3 * u * u * t * c[1].y + 3 * u * t * t * c[2].y;
    EXPECT_NEAR(pl.points[i].x, bx, 1e-9) << i;
    EXPECT_NEAR(pl.points[i].y, by, 1e-9) << i;
  }
}

TEST(DxfSpline, DegenerateForms) {
  struct Case {
    const char* what;
    Body body;
    uint32_t kind;
    int count;  // objects of that kind
    int points;  // of the first, when it has a point list
  } cases[] = {
      {"two control points make a line", Join({{"0", "SPLINE", "71", "3"}, Point(10, 0, 0), Point(10, 2, 1)}),
       VEC_KIND_LINE, 1, 0},
      {"one control point draws nothing", Join({{"0", "SPLINE", "71", "3"}, Point(10, 0, 0)}), VEC_KIND_LINE, 0, 0},
      {"one fit point draws nothing", Join({{"0", "SPLINE"}, Point(11, 0, 0)}), VEC_KIND_LINE, 0, 0},
      {"fit points make a spline", Join({{"0", "SPLINE", "74", "5"}, Point(11, 0, 0), Point(11, 1, 1), Point(11, 2, 0),
                                         Point(11, 3, 1), Point(11, 4, 0)}),
       VEC_KIND_SPLINE, 1, 5},
      {"degree 32767 without knots: the control polygon",
       Join({{"0", "SPLINE", "71", "32767", "72", "2", "40", "0", "40", "1", "73", "4"}, Point(10, 0, 0),
             Point(10, 1, 1), Point(10, 2, 0), Point(10, 3, 1)}),
       VEC_KIND_POLYLINE, 1, 4},
      {"knots shorter than control points + degree + 1",
       Join({{"0", "SPLINE", "71", "3", "40", "0", "40", "0", "40", "1"}, Point(10, 0, 0), Point(10, 1, 1),
             Point(10, 2, 0), Point(10, 3, 1)}),
       VEC_KIND_POLYLINE, 1, 4},
      {"counts of 2^31-1 size nothing", Join({{"0", "SPLINE", "71", "3", "72", "2147483647", "73", "2147483647",
                                               "74", "-1"}}),
       VEC_KIND_POLYLINE, 0, 0},
  };
  // A spline that cannot be evaluated still reads with status 1. What is drawn depends on the
  // points: two control points give a line, four with an unusable degree or too few knots give a
  // polyline through them, and a single point gives nothing.
  for (const Case& c : cases) {
    Drawing d;
    ASSERT_EQ(dxftest::Read(EntitiesFile(c.body), d.get()), 1) << c.what;
    AllObjects all(d.get());
    EXPECT_EQ((int)all.Count(c.kind), c.count) << c.what;
    // For the cases that draw nothing, the count of one kind is not enough. The drawing must be
    // empty, so a lone point does not turn up as an object of another kind either.
    if (c.count == 0) {
      EXPECT_TRUE(all.objects.empty()) << c.what;
      continue;
    }
    const auto* o = First(all, c.kind);
    if (c.kind == VEC_KIND_POLYLINE) EXPECT_EQ(o->As<VecPolylineObject>().count, c.points) << c.what;
    if (c.kind == VEC_KIND_SPLINE) EXPECT_EQ(o->As<VecSplineObject>().count, c.points) << c.what;
  }
}

TEST(DxfSpline, HighDegreeIsBoundedAndReachesItsEnds) {
  // Degree 25 over 30 points: the iterative evaluation stays quick.
  Body body = {"0", "SPLINE", "71", "25"};
  const int n = 30, p = 25;
  // The vector has 30 + 25 + 1 = 56 knots: 26 zeros, then 0.2, 0.4, 0.6 and 0.8 for i = 26 to 29,
  // then 26 ones. The 26 equal knots at each end clamp the curve to its end points.
  for (int i = 0; i < n + p + 1; i++) {
    const int k = i <= p ? 0 : (i >= n ? 1 : 0);
    const double v = i <= p ? 0 : (i >= n ? 1 : double(i - p) / (n - p));
    (void)k;
    body.insert(body.end(), {"40", std::to_string(v)});
  }
  // A zigzag in y with x running from 0 to 29, so the last sample has to come out at x = n - 1 =
  // 29.
  for (int i = 0; i < n; i++) body = Join({body, Point(10, i, (i % 2) * 5)});
  Drawing d;
  ASSERT_EQ(dxftest::Read(EntitiesFile(body), d.get()), 1);
  AllObjects all(d.get());
  const auto* o = First(all, VEC_KIND_POLYLINE);
  ASSERT_NE(o, nullptr);
  const auto& pl = o->As<VecPolylineObject>();
  // The number of samples is left open here. What is held is that there are at least two, and that
  // the first and last lie on the end control points.
  ASSERT_GE(pl.count, 2);
  EXPECT_NEAR(pl.points[0].x, 0, 1e-9);
  EXPECT_NEAR(pl.points[pl.count - 1].x, n - 1, 1e-9);
}

TEST(DxfLeader, PathAndArrowhead) {
  struct Case {
    double length;
    int vertices;
    size_t polylines, polygons;
  } cases[] = {{0.3, 2, 1, 0}, {0.4, 2, 1, 1}, {0.4, 1, 0, 0}, {0, 0, 0, 0}, {2, 3, 1, 1}};
  for (const Case& c : cases) {
    Body body = {"0", "LEADER", "76", std::to_string(c.vertices)};
    for (int i = 0; i < c.vertices; i++) body = Join({body, Point(10, i * c.length, 0)});
    Drawing d;
    ASSERT_EQ(dxftest::Read(EntitiesFile(body), d.get()), 1);
    AllObjects all(d.get());
    EXPECT_EQ(all.Count(VEC_KIND_POLYLINE), c.polylines) << c.length << " " << c.vertices;
    EXPECT_EQ(all.Count(VEC_KIND_POLYGON), c.polygons) << c.length << " " << c.vertices;
    if (const auto* tri = First(all, VEC_KIND_POLYGON)) {
      const auto& poly = tri->As<VecPolygonObject>();
      ASSERT_EQ(poly.count, 3);
      // The path runs from the origin along x, so this corner of the arrowhead lies 0.18 along it
      // and 0.03 to one side. The absolute value leaves open which side comes first.
      EXPECT_NEAR(poly.points[1].x, 0.18, 1e-9);
      EXPECT_NEAR(std::fabs(poly.points[1].y), 0.03, 1e-9);
    }
  }
}

TEST(DxfMline, ClosedMultilineGivesOnePolylinePerElement) {
  // Flag value 2 under 71 closes the multiline, 72 announces three vertices and 73 two elements.
  // Each vertex then carries its own direction, its mitre direction and an offset list for both
  // elements.
  Body body = {"0", "MLINE", "71", "2", "72", "3", "73", "2"};
  const double v[3][2] = {{0, 0}, {10, 0}, {10, 10}};
  for (const auto& p : v)
    body = Join({body, Point(11, p[0], p[1]), Point(12, 1, 0), Point(13, 0, 1), {"74", "2", "41", "0.5", "41", "0",
                 "75", "0", "74", "2", "41", "-0.5", "41", "0", "75", "0"}});
  Drawing d;
  ASSERT_EQ(dxftest::Read(EntitiesFile(body), d.get()), 1);
  AllObjects all(d.get());
  ASSERT_EQ(all.Count(VEC_KIND_POLYLINE), 2u);
  std::vector<double> firstY;
  for (const auto& o : all.objects) {
    const auto& pl = o.As<VecPolylineObject>();
    // Three vertices and a return to the first make four points. The closing segment is stored as
    // a repeated point.
    EXPECT_EQ(pl.count, 4);
    firstY.push_back(pl.points[0].y);
  }
  // The elements lie at offsets 0.5 and -0.5 along the mitre (0, 1), so their first points are 1.0
  // apart in y. The absolute value keeps the test independent of which element is drawn first.
  EXPECT_NEAR(std::fabs(firstY[0] - firstY[1]), 1.0, 1e-9);
}

TEST(DxfMline, HugeCountsAllocateNothingUpFront) {
  Drawing d;
  // The counts claim 32767 vertices of 32767 elements, while the file holds a single vertex. The
  // read must end normally on what is there instead of sizing storage from the claim.
  EXPECT_EQ(dxftest::Read(EntitiesFile({"0", "MLINE", "72", "32767", "73", "32767", "11", "1", "21", "1"}), d.get()),
            1);
  AllObjects all(d.get());
  EXPECT_TRUE(all.objects.empty());  // one vertex makes no line
}

// Group 70 is 1 for a solid fill and 0 for a pattern. The caller appends 91, the number of paths,
// and then the paths themselves, in that order.
Body HatchHead(int solid) { return {"0", "HATCH", "70", std::to_string(solid), "71", "0"}; }

// The 3 under 92 combines bit 1, an external path, with bit 2, a polyline path. It must stay the
// second string of the result, since a later test overwrites index 1 to clear the external bit. A
// bulge belongs to the segment that starts at its vertex, and the closing 97 says that no source
// objects follow.
Body PolylinePath(const std::vector<std::array<double, 3>>& v, bool bulges, bool closed) {
  Body b = {"92", "3", "72", bulges ? "1" : "0", "73", closed ? "1" : "0", "93", std::to_string(v.size())};
  for (const auto& p : v) {
    b = Join({b, Point(10, p[0], p[1])});
    if (bulges) b.insert(b.end(), {"42", std::to_string(p[2])});
  }
  b.insert(b.end(), {"97", "0"});
  return b;
}

TEST(DxfHatch, SolidPolylinePath) {
  Body body = Join({HatchHead(1), {"91", "1"}, PolylinePath({{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}}, false, true),
                    {"75", "0", "76", "1", "98", "0"}});
  Drawing d;
  ASSERT_EQ(dxftest::Read(EntitiesFile(body), d.get()), 1);
  AllObjects all(d.get());
  ASSERT_EQ(all.objects.size(), 1u);
  ASSERT_EQ(all.objects[0].kind, (uint32_t)VEC_KIND_POLYDRAW);
  const auto& pd = all.objects[0].As<VecPolyDrawObject>();
  // Four vertices and the closing segment back to the first.
  ASSERT_EQ(pd.count, 5);
  // The types have the values of GDI's path points: 6 is a move, 2 a line, and 3 a line that also
  // closes the figure. The outline therefore starts with a move and carries the close on its last
  // point.
  EXPECT_EQ(pd.types[0], 6);
  EXPECT_EQ(pd.types[1], 2);
  EXPECT_EQ(pd.types[4], 3);
  EXPECT_DOUBLE_EQ(pd.points[2].x, 4);
  EXPECT_DOUBLE_EQ(pd.points[2].y, 3);
  EXPECT_EQ(pd.brush.kind, 0u);
}

TEST(DxfHatch, TwoVertexCircleOfAnyDirection) {
  struct Case {
    double x0, y0, x1, y1;
  } cases[] = {{0, 0, 4, 0}, {2, -2, 2, 2}, {0, 0, 3, 4}};
  // A bulge is the tangent of a quarter of the arc's angle, so 1 is a half circle, and two of them
  // over the same chord make a full circle with the chord as diameter. From (0, 0) to (3, 4) the
  // chord is 5, giving radius 2.5 and centre (1.5, 2). The three chords are horizontal, vertical
  // and slanted.
  for (const Case& c : cases) {
    Body body = Join({HatchHead(1), {"91", "1"}, PolylinePath({{c.x0, c.y0, 1}, {c.x1, c.y1, 1}}, true, true),
                      {"75", "0", "76", "1"}});
    Drawing d;
    ASSERT_EQ(dxftest::Read(EntitiesFile(body), d.get()), 1);
    AllObjects all(d.get());
    ASSERT_EQ(all.Count(VEC_KIND_CIRCLE), 1u);
    const auto& circle = all.objects[0].As<VecCircleObject>();
    EXPECT_NEAR(circle.radius, std::hypot(c.x1 - c.x0, c.y1 - c.y0) / 2, 1e-9);
    EXPECT_NEAR(circle.centre.x, (c.x0 + c.x1) / 2, 1e-9);
    EXPECT_NEAR(circle.centre.y, (c.y0 + c.y1) / 2, 1e-9);
  }
}

TEST(DxfHatch, BulgedSegmentBulgesOutward) {
  // A half disc: the bulge of 1 from (2, 0) to (-2, 0) passes (0, 2).
  Body body = Join({HatchHead(1), {"91", "1"}, PolylinePath({{-2, 0, 0}, {2, 0, 1}}, true, true),
                    {"75", "0", "76", "1"}});
  body[body.size() - 9] = "0";  // the first bulge 0: a straight chord, then the arc back
  Drawing d;
  ASSERT_EQ(dxftest::Read(EntitiesFile(body), d.get()), 1);
  AllObjects all(d.get());
  ASSERT_EQ(all.Count(VEC_KIND_POLYDRAW), 1u);
  const auto& pd = all.objects[0].As<VecPolyDrawObject>();
  double top = -1e9;
  for (int i = 0; i < pd.count; i++) {
    top = std::fmax(top, pd.points[i].y);
    // The arc's points lie on the circle of radius 2 around the origin and the chord lies inside
    // it, so a point further out means a wrong centre or radius. The top near 2 then shows that
    // the arc went above the chord and not below it.
    EXPECT_LE(std::hypot(pd.points[i].x, pd.points[i].y), 2 + 1e-9) << i;
  }
  EXPECT_NEAR(top, 2, 1e-3);
}

TEST(DxfHatch, ScrambledEdgesAreChained) {
  // The unit square's edges, out of order and two of them reversed.
  Body edges = {"92", "1", "93", "4"};
  // Each row is one edge, x and y of its start and then of its end. Joined by their shared ends
  // they run (1, 1), (1, 0), (0, 0), (0, 1) and back to (1, 1), which is not the order or the
  // direction they are listed in.
  const double e[4][4] = {{1, 1, 1, 0}, {0, 0, 1, 0}, {0, 1, 1, 1}, {0, 0, 0, 1}};
  for (const auto& s : e) edges = Join({edges, {"72", "1"}, Point(10, s[0], s[1]), Point(11, s[2], s[3])});
  edges.insert(edges.end(), {"97", "0"});
  Drawing d;
  ASSERT_EQ(dxftest::Read(EntitiesFile(Join({HatchHead(1), {"91", "1"}, edges, {"75", "0", "76", "1"}})), d.get()),
            1);
  AllObjects all(d.get());
  ASSERT_EQ(all.Count(VEC_KIND_POLYDRAW), 1u);
  const auto& pd = all.objects[0].As<VecPolyDrawObject>();
  // Each of the four edges contributes both its ends, so the corners appear twice and the count is
  // 8 rather than 5. Points 1 and 2, 3 and 4, and 5 and 6 are the pairs that must coincide.
  ASSERT_EQ(pd.count, 8);
  EXPECT_EQ(pd.types[0], 6);
  EXPECT_EQ(pd.types[7], 3);
  for (int i = 1; i + 1 < pd.count; i += 2) {
    // Shared ends meet: each edge starts where the one before it ends.
    EXPECT_DOUBLE_EQ(pd.points[i].x, pd.points[i + 1].x) << i;
    EXPECT_DOUBLE_EQ(pd.points[i].y, pd.points[i + 1].y) << i;
  }
}

// A stadium of lines, an arc and a half ellipse, the top line given in the
// same direction as the bottom one: the chain follows the ends, not the
// order, and encloses the whole area.
TEST(DxfHatch, EdgesChainByTheirEndsWhateverTheirOrder) {
  Body edges = {"92", "1", "93", "4"};
  edges = Join({edges, {"72", "1"}, Point(10, 0, 40), Point(11, 40, 40)});
  edges = Join({edges, {"72", "1"}, Point(10, 0, 60), Point(11, 40, 60)});
  edges = Join({edges, {"72", "2"}, Point(10, 40, 50), {"40", "10", "50", "-90", "51", "90", "73", "1"}});
  // The half ellipse has its centre at (0, 50) and a major axis of (0, 10), so it starts at (0,
  // 60), bulges left to x = -5 at the ratio of 0.5, and ends at (0, 40). It closes the left side
  // between the two lines.
  edges = Join({edges, {"72", "3"}, Point(10, 0, 50), Point(11, 0, 10),
                {"40", "0.5", "50", "0", "51", "180", "73", "1"}});
  edges.insert(edges.end(), {"97", "0"});
  Drawing d;
  ASSERT_EQ(dxftest::Read(EntitiesFile(Join({HatchHead(1), {"91", "1"}, edges, {"75", "0", "76", "1"}})), d.get()),
            1);
  AllObjects all(d.get());
  ASSERT_EQ(all.Count(VEC_KIND_POLYDRAW), 1u);
  const auto& pd = all.objects[0].As<VecPolyDrawObject>();
  double area = 0, longest = 0;
  for (int i = 0; i < pd.count; i++) {
    const VecPoint& a = pd.points[i];
    const VecPoint& b = pd.points[(i + 1) % pd.count];
    // The shoelace sum: it gives twice the signed area, and its sign depends on which way round
    // the chain runs. That is why the result is halved and compared without its sign.
    area += a.x * b.y - b.x * a.y;
    longest = std::max(longest, std::hypot(b.x - a.x, b.y - a.y));
  }
  // The two straight sides are 40 long, the longest steps allowed. Joining the lines in file order
  // would add a diagonal of hypot(40, 20), about 44.7.
  EXPECT_LE(longest, 40 + 1e-9);  // no jump across the shape
  // The 40 by 20 rectangle, half a circle of radius 10 and half an ellipse of half-axes 10 and 5:
  // about 800 + 157 + 79 = 1036. The one percent allowance covers curves flattened into chords.
  const double expected = 40 * 20 + 3.14159265358979 * 10 * 10 / 2 + 3.14159265358979 * 10 * 5 / 2;
  EXPECT_NEAR(std::fabs(area) / 2, expected, 0.01 * expected);
}

TEST(DxfHatch, ArcAndEllipseEdges) {
  // A half disc of radius 2: the diameter, then the arc counter-clockwise.
  Body arc = {"92", "1", "93", "2", "72", "1"};
  arc = Join({arc, Point(10, -2, 0), Point(11, 2, 0), {"72", "2"}, Point(10, 0, 0),
              {"40", "2", "50", "0", "51", "180", "73", "1", "97", "0"}});
  // An ellipse of axes 4 and 2 whose major axis is vertical, as one full edge.
  Body ellipse = {"92", "1", "93", "1", "72", "3"};
  ellipse = Join({ellipse, Point(10, 0, 0), Point(11, 0, 4), {"40", "0.5", "50", "0", "51", "360", "73", "1", "97",
                                                              "0"}});
  struct Case {
    Body path;
    double maxX, maxY;
  } cases[] = {{arc, 2, 2}, {ellipse, 2, 4}};
  for (const Case& c : cases) {
    Drawing d;
    ASSERT_EQ(dxftest::Read(EntitiesFile(Join({HatchHead(1), {"91", "1"}, c.path, {"75", "0", "76", "1"}})), d.get()),
              1);
    AllObjects all(d.get());
    ASSERT_EQ(all.Count(VEC_KIND_POLYDRAW), 1u);
    const auto& pd = all.objects[0].As<VecPolyDrawObject>();
    double mx = -1e9, my = -1e9;
    for (int i = 0; i < pd.count; i++) mx = std::fmax(mx, pd.points[i].x), my = std::fmax(my, pd.points[i].y);
    // The curves are sampled, so a sample need not fall exactly on the extreme, hence the wide
    // tolerance. For the ellipse, 2 in x and 4 in y show that the major axis was taken as
    // vertical.
    EXPECT_NEAR(mx, c.maxX, 1e-2);
    EXPECT_NEAR(my, c.maxY, 1e-2);
  }
}

TEST(DxfHatch, PatternAndWhatIsNotDrawn) {
  const Body square = PolylinePath({{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}}, false, true);
  const Body ansi31 = {"75", "0", "76", "1", "52", "0", "41", "1", "77", "0", "78", "1", "53", "45", "43", "0",
                       "44", "0", "45", "-0.088", "46", "0.088", "79", "0"};
  // One pattern line with a dash of 10 and a gap of 1, over a boundary 4 wide and 3 high. The case
  // below expects no object at all from it, not an unfilled outline.
  const Body longDash = {"75", "0", "76", "1", "78", "1", "53", "0", "43", "0", "44", "0", "45", "0", "46", "1",
                         "79", "2", "49", "10", "49", "-1"};
  Body inner = square;
  // The value under 92 changes from 3 to 2, which drops the external bit and keeps the polyline
  // bit. With hatch style 1 under 75 this path is skipped, while the unchanged square is drawn.
  inner[1] = "2";  // a polyline path that is not external
  const std::string fillOff = dxftest::Dxf({"0", "SECTION", "2", "HEADER", "9", "$FILLMODE", "70", "0", "0", "ENDSEC"});
  struct Case {
    const char* what;
    std::string file;
    size_t objects;
    uint32_t brushKind;
  } cases[] = {
      {"ANSI31 pattern", EntitiesFile(Join({HatchHead(0), {"91", "1"}, square, ansi31})), 1, 3},
      {"dash longer than the boundary", EntitiesFile(Join({HatchHead(0), {"91", "1"}, square, longDash})), 0, 0},
      {"$FILLMODE 0", fillOff + EntitiesFile(Join({HatchHead(1), {"91", "1"}, square, {"75", "0"}})), 0, 0},
      {"outer paths only", EntitiesFile(Join({HatchHead(1), {"91", "1"}, inner, {"75", "1"}})), 0, 0},
      {"outer paths only, outer one", EntitiesFile(Join({HatchHead(1), {"91", "1"}, square, {"75", "1"}})), 1, 0},
      {"hostile counts", EntitiesFile(Join({HatchHead(1), {"91", "2147483647", "92", "2", "93", "-1", "72", "1"},
                                             {"75", "0", "78", "2147483647", "79", "-1", "98", "2147483647"}})),
       0, 0},
  };
  // Cases that draw nothing still read with status 1, even where counts are 2147483647 or -1 and
  // no data stands behind them.
  for (const Case& c : cases) {
    Drawing d;
    ASSERT_EQ(dxftest::Read(c.file, d.get()), 1) << c.what;
    AllObjects all(d.get());
    ASSERT_EQ(all.objects.size(), c.objects) << c.what;
    if (c.objects) {
      const auto& pd = all.objects[0].As<VecPolyDrawObject>();
      EXPECT_EQ(pd.brush.kind, c.brushKind) << c.what;
      // The pattern line has no dashes, and its description takes 6 slots. Dashes add one slot
      // each, as the hatch with two dashes and 8 slots in the entities tests shows.
      if (c.brushKind == 3) EXPECT_EQ(pd.brush.u.pattern.count, 6) << c.what;
      if (c.brushKind == 3) EXPECT_EQ(pd.pen.u.log.style, 5u) << "no boundary line";
    }
  }
}

TEST(DxfSolid, CornersAndThickness) {
  // Group 13 is left out, so the fourth corner falls back to the third. The polygon still has four
  // points, with the last two equal.
  const Body three = Join({{"0", "SOLID"}, Point(10, 0, 0), Point(11, 2, 0), Point(12, 1, 2)});
  {
    Drawing d;
    ASSERT_EQ(dxftest::Read(EntitiesFile(three), d.get()), 1);
    AllObjects all(d.get());
    ASSERT_EQ(all.Count(VEC_KIND_POLYGON), 1u);
    const auto& p = all.objects[0].As<VecPolygonObject>();
    ASSERT_EQ(p.count, 4);
    EXPECT_DOUBLE_EQ(p.points[2].x, p.points[3].x);
    EXPECT_DOUBLE_EQ(p.points[2].y, p.points[3].y);
  }
  {
    // Corners 1, 2, 4, 3 make the square's outline, not a bow tie.
    Drawing d;
    const Body square = Join({{"0", "SOLID"}, Point(10, 0, 0), Point(11, 1, 0), Point(12, 0, 1), Point(13, 1, 1),
                              {"39", "2"}});
    ASSERT_EQ(dxftest::Read(EntitiesFile(square), d.get()), 1);
    AllObjects all(d.get());
    // A thickness of 2 turns the square into a prism: one polygon at the base, one at the top and
    // four lines joining their corners.
    EXPECT_EQ(all.Count(VEC_KIND_POLYGON), 2u);
    EXPECT_EQ(all.Count(VEC_KIND_LINE), 4u);
    const auto& p = First(all, VEC_KIND_POLYGON)->As<VecPolygonObject>();
    EXPECT_DOUBLE_EQ(p.points[2].x, 1);
    EXPECT_DOUBLE_EQ(p.points[2].y, 1);
  }
  {
    Drawing d;
    // Two corners enclose no area, so the entity is read and nothing is drawn.
    ASSERT_EQ(dxftest::Read(EntitiesFile(Join({{"0", "SOLID"}, Point(10, 0, 0), Point(11, 2, 0)})), d.get()), 1);
    EXPECT_TRUE(AllObjects(d.get()).objects.empty());
  }
}

TEST(DxfAttrib, OnlyTheInvisibleBitHides) {
  struct Case {
    const char* entity;
    int flags;
    size_t texts;
  } cases[] = {{"ATTRIB", 0, 1}, {"ATTRIB", 1, 0}, {"ATTRIB", 8, 1}, {"ATTRIB", 2, 1}, {"ATTRIB", 9, 0},
               {"ATTDEF", 0, 1}};
  // Bit 1 under 70 is the invisible flag. The value 9 is 8 + 1 and hides the text, while 8 and 2
  // alone leave it visible, so the flags must be masked and not compared with zero.
  for (const Case& c : cases) {
    Body body = Join({{"0", c.entity, "1", "VALUE", "2", "TAG", "40", "2.5", "70", std::to_string(c.flags)},
                      Point(10, 1, 1)});
    Drawing d;
    ASSERT_EQ(dxftest::Read(EntitiesFile(body), d.get()), 1);
    AllObjects all(d.get());
    ASSERT_EQ(all.Count(VEC_KIND_TEXT), c.texts) << c.entity << " " << c.flags;
    if (!c.texts) continue;
    const auto& t = all.objects[0].As<VecTextObject>();
    EXPECT_STREQ(t.text, std::string(c.entity) == "ATTDEF" ? "TAG" : "VALUE");
    // Cap heights; the text object holds the em.
    EXPECT_NEAR(t.height * dxftest::ShapeOf(t.font).cap, std::string(c.entity) == "ATTDEF" ? 3.75 : 2.5, 1e-9);
  }
}

}  // namespace

namespace {

TEST(DxfTolerance, TextInAFrame) {
  const std::string header = dxftest::Dxf({"0", "SECTION", "2", "HEADER", "9", "$DIMTXT", "40", "2", "0", "ENDSEC"});
  Drawing d;
  ASSERT_EQ(dxftest::Read(header + EntitiesFile(Join({{"0", "TOLERANCE", "1", "{\\Fgdt;j}%%v0.5%%vA"},
                                                      Point(10, 10, 10)})),
                          d.get()),
            1);
  AllObjects all(d.get());
  ASSERT_EQ(all.Count(VEC_KIND_TEXT), 1u);
  ASSERT_EQ(all.Count(VEC_KIND_POLYDRAW), 1u);
  const auto& frame = First(all, VEC_KIND_POLYDRAW)->As<VecPolyDrawObject>();
  // The frame stands 0.75 outside the text on each side. With $DIMTXT at 2 and the insertion point
  // at (10, 10), the left edge is at 9.25, the top at 10.75, and the bottom at 10 - 3 - 0.75 =
  // 6.25.
  EXPECT_NEAR(frame.points[0].x, 10 - 0.75, 1e-9);
  EXPECT_NEAR(frame.points[0].y, 10 + 0.75, 1e-9);
  EXPECT_NEAR(frame.points[2].y, 10 - 3 - 0.75, 1e-9);
  // The right edge depends on the measured width of the text, so the test asks just that it lies
  // beyond the insertion point plus the margin, which an empty text would not reach.
  EXPECT_GT(frame.points[2].x, 10.75);
  EXPECT_NE(std::string(First(all, VEC_KIND_TEXT)->As<VecTextObject>().text).find("0.5"), std::string::npos);
}

}  // namespace
