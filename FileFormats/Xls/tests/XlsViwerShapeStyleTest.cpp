// The shape style of OfficeArt shapes (anchors, rotation, fills, lines,
// colours, vertices and segments) and the object pass over sheet models the
// test builds: group frames, rounded rectangles, free-form paths, the
// visibility rule and BIFF5 lines and polygons.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Common/XlsViwerShapeStyle.h"
#include "XlsViwerModel.h"

namespace xls_viwer_shape_style_test {

// Records rectangles, rounded rectangles, paths, polygons and transforms.
class ShapePassRecorder : public XlsPaintRecorder {
 public:
  using XlsPaintRecorder::XlsPaintRecorder;
  // The transform last set, which DrawRectangle uses to find page positions. It starts as all
  // zeros, which would map every corner to 0,0, so ShapeBook::Ready sets it to identity before a
  // pass.
  VK_MATRIX current{};
  int32_t SetTransform(const vkdrw::Matrix* m) override {
    current = *m;
    return XlsPaintRecorder::SetTransform(m);
  }
  int32_t DrawRoundedRectangle(vkdrw::Pen* p, vkdrw::Brush* b, double x, double y, double w, double h, double cw,
                               double ch) override {
    calls.push_back("roundrect " + Num(w) + "x" + Num(h) + " corner " + Num(cw) + "x" + Num(ch));
    return XlsPaintRecorder::DrawRoundedRectangle(p, b, x, y, w, h, cw, ch);
  }
  int32_t DrawPath(vkdrw::Pen* p, vkdrw::Brush* b, vkdrw::GraphicsPath* path) override {
    vkdrw::PathData* data = nullptr;
    // The count stays -1 if the path data can't be read, which keeps that case apart from an empty
    // path, recorded as "path 0".
    int32_t count = -1;
    if (path->GetPathData(&data) == VK_SUCCESS && data) {
      count = data->GetCount();
      DisposeObject(data);
    }
    calls.push_back("path " + std::to_string(count));
    return XlsPaintRecorder::DrawPath(p, b, path);
  }
  int32_t DrawArc(vkdrw::Pen* p, double x, double y, double w, double h, double start, double sweep) override {
    calls.push_back("arc " + Num(x) + "," + Num(y) + " " + Num(w) + "x" + Num(h));
    return XlsPaintRecorder::DrawArc(p, x, y, w, h, start, sweep);
  }
  int32_t DrawPie(vkdrw::Pen* p, vkdrw::Brush* b, double x, double y, double w, double h, double start,
                  double sweep) override {
    // The suffixes tell a filled slice from a stroked one: a call with a brush and no pen ends in
    // " brush" only.
    calls.push_back("pie " + Num(x) + "," + Num(y) + " " + Num(w) + "x" + Num(h) + (p ? " pen" : "") +
                    (b ? " brush" : ""));
    return XlsPaintRecorder::DrawPie(p, b, x, y, w, h, start, sweep);
  }
  int32_t DrawPolygon(vkdrw::Pen* p, vkdrw::Brush* b, const vkdrw::PointD* pts, int32_t n, int32_t m) override {
    std::string s = "polygon " + std::to_string(n);
    for (int32_t i = 0; i < n; ++i) s += " " + Num(pts[i].x) + "," + Num(pts[i].y);
    calls.push_back(s);
    return XlsPaintRecorder::DrawPolygon(p, b, pts, n, m);
  }
  int32_t DrawRectangle(vkdrw::Pen* p, vkdrw::Brush* b, double x, double y, double w, double h) override {
    // Where the rectangle lands on the page.
    VK_POINTD corner{x, y};
    // Only the corner goes through the transform; width and height are recorded as passed. Under a
    // half turn the entry therefore holds the turned corner beside the unturned size.
    V_Matrix_TransformPoint(&current, &corner);
    calls.push_back("placed " + Num(corner.x) + "," + Num(corner.y) + " " + Num(w) + "x" + Num(h));
    return XlsPaintRecorder::DrawRectangle(p, b, x, y, w, h);
  }
};

// One entry of a test's property list. If data is not empty, SetProperties ignores value and
// stores the byte count in its place.
struct ShapeProperty {
  uint16_t id;
  int32_t value;
  std::vector<uint8_t> data;
};

// Shapes with their property arrays kept alive by the test.
struct ShapeBook : XlsViwerModel {
  // Shapes and property entries hold raw pointers into these two containers. A deque leaves its
  // elements in place when it grows at the end, so earlier pointers stay valid as more properties
  // are added.
  std::deque<std::vector<BiffShapeProperty>> properties;
  std::deque<std::vector<uint8_t>> blobs;
  std::vector<XlsShape> shapes;
  XlsDrawing drawing;
  ShapePassRecorder* recorder = nullptr;
  vkdrw::Engine* realEngine = nullptr;
  BITMAPHANDLE page{};

  // Twelve rows of 20 and eight columns of 64 make a sheet of 512 x 240, which the 600 x 300
  // bitmap made in Ready covers.
  ShapeBook() : XlsViwerModel(12, 8, 64, 20) {}
  // The order matters: the recorder draws on the engine and the engine on the bitmap, so they go
  // in that order. The model's pointers are cleared last because the arrays behind them belong to
  // the test or to this object's vectors. Tests that only call Style have no engine or bitmap,
  // hence the checks.
  ~ShapeBook() {
    delete recorder;
    if (realEngine) V_Drw_Destroy(realEngine);
    if (page.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&page);
    drawing.shapes = nullptr;
    sheet.drawing = nullptr;
    sheet.objects = nullptr;
  }
  void SetProperties(XlsShape* shape, const std::vector<ShapeProperty>& list) {
    std::vector<BiffShapeProperty> out;
    for (const ShapeProperty& p : list) {
      BiffShapeProperty b{};
      b.id = p.id;
      b.value = p.value;
      if (!p.data.empty()) {
        blobs.push_back(p.data);
        b.complex = 1;
        b.data = blobs.back().data();
        // For complex data the value is the length in bytes: "small grid" has 10 characters and a
        // terminator, two bytes each, so it becomes 22.
        b.value = static_cast<int32_t>(p.data.size());
      }
      out.push_back(b);
    }
    properties.push_back(out);
    // The pointer must come from the stored copy, since out ends with this call. The shape itself
    // may be copied afterwards, as the array stays with the book.
    shape->properties = properties.back().data();
    shape->propertyCount = static_cast<int32_t>(out.size());
  }
  // Builds a shape anchored to cells. Odd positions of the array hold columns and rows, and the
  // even ones after the first hold offsets inside them, left at zero here. Corners 1,1 and 3,3
  // give x 64, y 20 and a size of 128 x 40.
  static XlsShape Client(uint16_t shapeType, uint16_t c1, uint16_t r1, uint16_t c2, uint16_t r2) {
    XlsShape s;
    s.shapeType = shapeType;
    s.hasClientAnchor = 1;
    const uint16_t a[9] = {0, c1, 0, r1, 0, c2, 0, r2, 0};
    std::copy(a, a + 9, s.clientAnchor);
    return s;
  }
  // The four numbers are edges, not a position and a size. Inside a group they are in the units of
  // its groupRect.
  static XlsShape Child(uint16_t shapeType, int32_t l, int32_t t, int32_t r, int32_t b) {
    XlsShape s;
    s.shapeType = shapeType;
    s.hasChildAnchor = 1;
    s.childAnchor[0] = l, s.childAnchor[1] = t, s.childAnchor[2] = r, s.childAnchor[3] = b;
    return s;
  }
  // Publishes the model with the shapes and an engine of the sheet's size.
  bool Ready() {
    // The drawing points straight into the shapes vector, so tests finish adding shapes before
    // this call; growth afterwards could leave the pointer dangling.
    Publish();
    drawing.shapes = shapes.data();
    drawing.capacity = static_cast<int32_t>(shapes.size());
    // The index of the last shape, or -1 for an empty list.
    drawing.current = drawing.capacity - 1;
    // Without shapes the sheet has no drawing at all, which is how the BIFF5 test reaches the pass
    // with objects alone.
    sheet.drawing = shapes.empty() ? nullptr : &drawing;
    if (V_CreateBitmap(&page, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, 600, 300, 24, 1, nullptr, 1, nullptr,
                       0) != VK_SUCCESS ||
        V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &realEngine, &page) != VK_SUCCESS)
      return false;
    recorder = new ShapePassRecorder(realEngine);
    V_Matrix_Identity(&recorder->current);
    return true;
  }
  // Reads the style without an engine or bitmap, so the style tests don't need Ready.
  XlsShapeStyle Style(const XlsShape& shape) {
    Publish(false);
    XlsShapeStyle style;
    EXPECT_EQ(XlsView_ReadShapeStyle(&style, &workbook, &shape), VK_SUCCESS);
    return style;
  }
};

// Each byte gets a zero high byte, which is right for ASCII text only. The two zero bytes at the
// end are the terminator.
std::vector<uint8_t> Utf16(const std::string& s) {
  std::vector<uint8_t> out;
  for (char c : s) out.push_back(static_cast<uint8_t>(c)), out.push_back(0);
  out.push_back(0), out.push_back(0);
  return out;
}

// Puts the six-byte head before the data: the element count twice, then the element size, low byte
// first. The count is not compared with the bytes, so a test can claim more elements than it
// supplies.
std::vector<uint8_t> ArrayOf(uint16_t elements, uint16_t cb, std::vector<uint8_t> bytes) {
  std::vector<uint8_t> out = {static_cast<uint8_t>(elements), static_cast<uint8_t>(elements >> 8),
                              static_cast<uint8_t>(elements), static_cast<uint8_t>(elements >> 8),
                              static_cast<uint8_t>(cb), static_cast<uint8_t>(cb >> 8)};
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

std::vector<uint8_t> Words(std::vector<uint16_t> words) {
  std::vector<uint8_t> out;
  for (uint16_t w : words) out.push_back(static_cast<uint8_t>(w)), out.push_back(static_cast<uint8_t>(w >> 8));
  return out;
}

TEST(XlsShapeStyle, ClientAnchorCapsOnlyTheRightOffset) {
  ShapeBook book;
  XlsShape shape = ShapeBook::Client(1, 1, 2, 3, 4);
  shape.clientAnchor[2] = 512;   // dxL
  shape.clientAnchor[4] = 128;   // dyT
  shape.clientAnchor[6] = 2000;  // dxR: the full column
  shape.clientAnchor[8] = 300;   // dyB: as is
  const XlsShapeStyle s = book.Style(shape);
  // Columns are divided into 1024 parts and rows into 256. Left is 64 + 64 * 512 / 1024 = 96 and
  // top is 40 + 20 * 128 / 256 = 50. The right offset of 2000 is capped at the whole column, 192 +
  // 64 = 256, which leaves a width of 160. The bottom offset of 300 is not capped and reaches
  // 103.4375, past the end of its row.
  EXPECT_DOUBLE_EQ(s.x, 96);
  EXPECT_DOUBLE_EQ(s.y, 50);
  EXPECT_DOUBLE_EQ(s.width, 160);
  EXPECT_DOUBLE_EQ(s.height, 80 + 20 * 300 / 256.0 - 50);
  // Past the geometry's last column the default width counts.
  XlsShape beyond = ShapeBook::Client(1, 10, 0, 11, 1);
  // The eight columns of the model end at 512; columns 8 and 9 add 64 each, so column 10 begins at
  // 640.
  EXPECT_DOUBLE_EQ(book.Style(beyond).x, 512 + 2 * 64);
}

TEST(XlsShapeStyle, QuarterTurnsExchangeTheAnchorBox) {
  const struct {
    int32_t degrees;
    bool turned;
  } cases[] = {{90, true}, {-90, true}, {270, true}, {30, false}, {180, false}, {0, false}};
  for (const auto& c : cases) {
    ShapeBook book;
    XlsShape shape = ShapeBook::Client(1, 1, 1, 3, 2);  // 128 x 20 at 64, 20
    // The angle is a fixed-point number with 16 fractional bits, so 90 degrees is stored as
    // 5898240.
    book.SetProperties(&shape, {{4, c.degrees * 65536, {}}});
    const XlsShapeStyle s = book.Style(shape);
    EXPECT_DOUBLE_EQ(s.rotation, c.degrees) << c.degrees;
    if (c.turned) {
      // The centre of the box, 128,30, stays where it is while the sides change places: 128 - 20 /
      // 2 = 118 and 30 - 128 / 2 = -34. A negative position is valid here.
      EXPECT_DOUBLE_EQ(s.x, 118) << c.degrees;
      EXPECT_DOUBLE_EQ(s.y, -34) << c.degrees;
      EXPECT_DOUBLE_EQ(s.width, 20) << c.degrees;
      EXPECT_DOUBLE_EQ(s.height, 128) << c.degrees;
    } else {
      EXPECT_DOUBLE_EQ(s.width, 128) << c.degrees;
      EXPECT_DOUBLE_EQ(s.height, 20) << c.degrees;
    }
  }
}

// In the boolean properties 447 and 511 the upper half of the value says which bits count and the
// lower half holds their state. 0x00080008 therefore switches the line on and overrides dashing
// 11, while 0x00080000 switches it off. A width of 38100 at 12700 units to the point is 3 points,
// or 4 pixels at 96 dpi.
TEST(XlsShapeStyle, FillsLinesAndColours) {
  const struct {
    const char* label;
    std::vector<ShapeProperty> properties;
    int32_t fillKind, hatch;
    uint32_t fillColour;
    int32_t dash, width;
  } cases[] = {
      {"no properties", {}, 1, 0, 0xFFFFFFFFu, 0, 1},
      {"small grid in lower case", {{384, 1, {}}, {391, 0, Utf16("small grid")}}, 2, 4, 0xFFFFFFFFu, 0, 1},
      {"Dotted Diamond", {{384, 1, {}}, {391, 0, Utf16("Dotted Diamond")}}, 2, 5, 0xFFFFFFFFu, 0, 1},
      {"a name the table lacks", {{384, 1, {}}, {391, 0, Utf16("Checkerboard")}}, 1, 0, 0xFFFFFFFFu, 0, 1},
      {"red, no fill booleans", {{385, 0x000000FF, {}}}, 0, 0, 0xFF0000FFu, 0, 1},
      {"red, not filled", {{385, 0x000000FF, {}}, {447, 0x00100000, {}}}, 1, 0, 0xFF0000FFu, 0, 1},
      {"dashing 6", {{462, 6, {}}}, 1, 0, 0xFFFFFFFFu, 1, 1},
      {"dashing 11", {{462, 11, {}}}, 1, 0, 0xFFFFFFFFu, 5, 1},
      {"line booleans on", {{462, 11, {}}, {511, 0x00080008, {}}}, 1, 0, 0xFFFFFFFFu, 0, 1},
      {"line booleans off", {{511, 0x00080000, {}}}, 1, 0, 0xFFFFFFFFu, 5, 1},
      {"3 points wide", {{459, 38100, {}}}, 1, 0, 0xFFFFFFFFu, 0, 4},
  };
  for (const auto& c : cases) {
    // Each case gets a new book, so no property carries over into the next one.
    ShapeBook book;
    XlsShape shape = ShapeBook::Client(1, 0, 0, 1, 1);
    book.SetProperties(&shape, c.properties);
    const XlsShapeStyle s = book.Style(shape);
    EXPECT_EQ(s.fillKind, c.fillKind) << c.label;
    EXPECT_EQ(s.hatch, c.hatch) << c.label;
    EXPECT_EQ(s.fillColour, c.fillColour) << c.label;
    EXPECT_EQ(s.dashStyle, c.dash) << c.label;
    EXPECT_EQ(s.strokeWidth, c.width) << c.label;
  }
  // These colours resolve without a workbook. A plain value such as 0x00123456 keeps its bytes and
  // gets an opaque alpha.
  EXPECT_EQ(XlsView_ShapeColour(nullptr, 0x80000005u), 0xFFFFFFFFu);
  EXPECT_EQ(XlsView_ShapeColour(nullptr, 0x80000008u), 0xFF000000u);
  EXPECT_EQ(XlsView_ShapeColour(nullptr, 0x10000011u), 0xFFFFFFFFu);
  EXPECT_EQ(XlsView_ShapeColour(nullptr, 0x00123456u), 0xFF123456u);
  // Names match in any letter case, and the large grid shares number 4 with the small one. A null
  // name gives -1.
  EXPECT_EQ(XlsView_HatchOfName("LARGE GRID"), 4);
  EXPECT_EQ(XlsView_HatchOfName(nullptr), -1);
}

TEST(XlsShapeStyle, VerticesAndSegmentsStopAtTheirData) {
  std::vector<double> v;
  // The element size 0xFFF0 is a marker, not a length: each point is two 16-bit numbers, four
  // bytes in all.
  const std::vector<uint8_t> shortPair = ArrayOf(1, 0xFFF0, {0x0A, 0x00, 0x14, 0x00});
  ASSERT_EQ(XlsView_DecodeVertices(shortPair.data(), uint32_t(shortPair.size()), &v), VK_SUCCESS);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0], 10);
  EXPECT_EQ(v[1], 20);
  // A head that claims 60,000 points over one point's bytes.
  const std::vector<uint8_t> claims = ArrayOf(60000, 8, {0xFF, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0});
  // The eight bytes present hold one point of two signed 32-bit numbers, so one point comes back
  // whatever the head claims. The vector still holds the earlier result at this call; a size of 2
  // shows that decoding replaces it and doesn't append.
  ASSERT_EQ(XlsView_DecodeVertices(claims.data(), uint32_t(claims.size()), &v), VK_SUCCESS);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0], -1);
  EXPECT_EQ(v[1], 5);
  const std::vector<uint8_t> empty = ArrayOf(5, 0xFFF0, {});
  ASSERT_EQ(XlsView_DecodeVertices(empty.data(), uint32_t(empty.size()), &v), VK_SUCCESS);
  EXPECT_TRUE(v.empty());

  XlsShapeStyle style;
  // The head claims nine segments over five words, and five come back. The top three bits of a
  // word are its type: 0x4000 >> 13 is 2 and 0xAB00 >> 13 is 5. For type 5 the next five bits are
  // the escape code, here 0x0B, or 11.
  const std::vector<uint8_t> segments = ArrayOf(9, 2, Words({0x4000, 0x0001, 0xAB00, 0x6001, 0x8000}));
  ASSERT_EQ(XlsView_DecodeSegments(&style, segments.data(), uint32_t(segments.size())), VK_SUCCESS);
  ASSERT_EQ(style.segments.size(), 5u);
  EXPECT_EQ(style.segments[0].type, 2);
  EXPECT_EQ(style.segments[1].type, 0);
  EXPECT_EQ(style.segments[1].count, 1);
  EXPECT_EQ(style.segments[2].type, 5);
  EXPECT_EQ(style.segments[2].escape, 11);
  EXPECT_EQ(style.segments[3].type, 3);
  EXPECT_EQ(style.segments[4].type, 4);
  EXPECT_EQ(XlsView_ReadShapeStyle(nullptr, nullptr, nullptr), VK_ERR_INVALID_PARAMETER);
}

TEST(XlsShapeStyle, FlipsComeBeforeTheRotation) {
  XlsShapeStyle s;
  s.x = 0, s.y = 0, s.width = 100, s.height = 50;  // centre 50, 25
  s.rotation = 90;
  s.shapeFlags = 0x40;
  VK_MATRIX m;
  V_Matrix_Identity(&m);
  // From the centre, 100,0 lies at 50,-25; a quarter turn clockwise makes that 25,50, so the point
  // ends at 75,75. With the rotation first it would end at 25,-25, so this point tells the two
  // orders apart.
  XlsView_ApplyShapeTransform(&s, &m);
  // (0, 0) flips to (100, 0), which turns a quarter clockwise about the centre.
  VK_POINTD p{0, 0};
  V_Matrix_TransformPoint(&m, &p);
  EXPECT_NEAR(p.x, 75, 1e-9);
  EXPECT_NEAR(p.y, 75, 1e-9);
}

TEST(XlsShapePass, NestedGroupsPushAndPopTheirFrames) {
  ShapeBook book;
  XlsShape patriarch;
  patriarch.isGroup = 1;
  XlsShape outer = ShapeBook::Client(0, 1, 1, 3, 3);  // 64, 20, 128 x 40
  // The count covers direct children only: the inner group is one of the three, and its own three
  // children are counted by the inner group.
  outer.isGroup = 1, outer.childCount = 3;
  outer.groupRect[2] = outer.groupRect[3] = 1000;
  XlsShape inner = ShapeBook::Child(0, 500, 500, 1000, 1000);  // 128, 40, 64 x 20
  inner.isGroup = 1, inner.childCount = 3;
  inner.groupRect[2] = inner.groupRect[3] = 100;
  book.shapes = {patriarch,
                 outer,
                 ShapeBook::Child(1, 0, 0, 500, 500),
                 inner,
                 ShapeBook::Child(1, 0, 0, 50, 50),
                 ShapeBook::Child(1, 50, 50, 100, 100),
                 ShapeBook::Child(1, 0, 50, 50, 100),
                 ShapeBook::Child(1, 0, 500, 500, 1000),
                 ShapeBook::Client(1, 5, 5, 6, 6)};
  ASSERT_TRUE(book.Ready());
  ASSERT_EQ(XlsView_DrawSheetObjects(&book.workbook, book.recorder), VK_SUCCESS);
  // The outer frame maps 1000 units to 128 x 40, so its first child is 64 x 20 at 64,20. The inner
  // frame maps 100 units to 64 x 20 at 128,40, which makes its children 32 x 10. The fifth entry,
  // at 64,40, is back in the outer frame, and the last one, at 320,100, is outside both groups. A
  // frame popped too early or too late would shift these two.
  const std::vector<std::string> expected = {"placed 64,20 64x20",   "placed 128,40 32x10", "placed 160,50 32x10",
                                             "placed 128,50 32x10",  "placed 64,40 64x20",  "placed 320,100 64x20"};
  EXPECT_EQ(book.recorder->With("placed "), expected);
}

TEST(XlsShapePass, AGroupTurnsItsChildrenAboutItsCentre) {
  ShapeBook book;
  XlsShape patriarch;
  patriarch.isGroup = 1;
  XlsShape group = ShapeBook::Client(0, 1, 1, 3, 5);  // 64, 20, 128 x 80: centre 128, 60
  group.isGroup = 1, group.childCount = 1;
  group.groupRect[2] = group.groupRect[3] = 100;
  // A half turn doesn't exchange the sides of the anchor box, so the child is laid out at 64,20 as
  // usual and only the transform moves it.
  book.SetProperties(&group, {{4, 180 * 65536, {}}});
  book.shapes = {patriarch, group, ShapeBook::Child(1, 0, 0, 50, 50)};  // 64, 20, 64 x 40
  ASSERT_TRUE(book.Ready());
  ASSERT_EQ(XlsView_DrawSheetObjects(&book.workbook, book.recorder), VK_SUCCESS);
  // The child's top-left corner lands at the group's bottom-right.
  EXPECT_EQ(book.recorder->With("placed "), std::vector<std::string>{"placed 192,100 64x40"});
}

TEST(XlsShapePass, RoundedCornersPathsAndVisibility) {
  auto freeForm = [](ShapeBook* book, std::vector<uint16_t> segments) {
    XlsShape shape = ShapeBook::Client(0, 0, 0, 2, 5);
    book->SetProperties(&shape, {{322, 100, {}},
                                 {323, 100, {}},
                                 {325, 0, ArrayOf(3, 0xFFF0, Words({0, 0, 100, 0, 50, 100}))},
                                 {326, 0, ArrayOf(uint16_t(segments.size()), 2, Words(segments))}});
    return shape;
  };
  {
    ShapeBook book;
    XlsShape patriarch;
    patriarch.isGroup = 1;
    XlsShape rounded = ShapeBook::Client(2, 0, 0, 0, 0);
    // The start point and two lines make the three points of the first path. The second list has
    // escape 11 after its start and still reaches DrawPath, with no points. The third lacks the
    // closing 0x8000 word and records no path.
    book.shapes = {patriarch, rounded, freeForm(&book, {0x4000, 0x0001, 0x0001, 0x6001, 0x8000}),
                   freeForm(&book, {0x4000, 0xAB00, 0x0001, 0x0001, 0x8000}),
                   freeForm(&book, {0x4000, 0x0001, 0x0001})};
    // A 120 x 60 rounded rectangle: a sixth of the shorter side as radius.
    book.shapes[1].hasClientAnchor = 0;
    // The first shape changes from a cell anchor to a child anchor. It stands in no group with a
    // frame of its own, so the numbers are taken as page units.
    book.shapes[1].hasChildAnchor = 1;
    book.shapes[1].childAnchor[2] = 120, book.shapes[1].childAnchor[3] = 60;
    ASSERT_TRUE(book.Ready());
    ASSERT_EQ(XlsView_DrawSheetObjects(&book.workbook, book.recorder), VK_SUCCESS);
    // The radius is 60 / 6 = 10. The recorded corner is the full width and height of the corner
    // ellipse, hence 20 x 20.
    EXPECT_EQ(book.recorder->With("roundrect "), std::vector<std::string>{"roundrect 120x60 corner 20x20"});
    // The closed triangle, a path whose pen is up, and none without an end.
    EXPECT_EQ(book.recorder->With("path "), (std::vector<std::string>{"path 3", "path 0"}));
  }
  // The same shape is drawn twice, outside a view of 100 x 100. It is left out with the flag at 0
  // and drawn with it at 1, so the position alone doesn't decide.
  for (int32_t fit : {0, 1}) {
    ShapeBook book;
    book.shapes = {ShapeBook::Client(1, 6, 9, 7, 10)};  // 384, 180 and beyond the view
    ASSERT_TRUE(book.Ready());
    book.workbook.viewRegion[2] = 100, book.workbook.viewRegion[3] = 100;
    book.workbook.layoutMode = 0;
    book.workbook.fitFlag = fit;
    ASSERT_EQ(XlsView_DrawSheetObjects(&book.workbook, book.recorder), VK_SUCCESS);
    EXPECT_EQ(book.recorder->With("placed ").size(), fit ? 1u : 0u) << fit;
  }
}

// A group whose FSPGR is one unit wide over a wide anchor scales its child
// far past any page: nothing is drawn and the page goes on.
TEST(XlsShapePass, ShapesFarPastAnyPageAreLeftOut) {
  ShapeBook book;
  XlsShape patriarch;
  patriarch.isGroup = 1;
  XlsShape group = ShapeBook::Client(0, 0, 0, 7, 11);
  group.isGroup = 1, group.childCount = 2;
  // One group unit covers the whole anchor of 448 x 220. The first child would be 2000000000 * 448
  // units wide and is skipped, while the second, one unit square, fills the anchor exactly.
  group.groupRect[2] = group.groupRect[3] = 1;
  book.shapes = {patriarch, group, ShapeBook::Child(3, 0, 0, 2000000000, 2000000000),
                 ShapeBook::Child(1, 0, 0, 1, 1)};
  ASSERT_TRUE(book.Ready());
  book.workbook.layoutMode = 0, book.workbook.fitFlag = 1;  // everything counts as visible
  EXPECT_EQ(XlsView_DrawSheetObjects(&book.workbook, book.recorder), VK_SUCCESS);
  EXPECT_EQ(book.recorder->With("placed "), std::vector<std::string>{"placed 0,0 448x220"});
  // A null workbook is refused with an error, but a sheet that isn't a chart sheet is no failure:
  // the chart pass returns success.
  EXPECT_EQ(XlsView_DrawSheetObjects(nullptr, book.recorder), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(XlsView_DrawChartSheet(&book.workbook, book.recorder), VK_SUCCESS);  // not a chart sheet
}

// An arc without vertices or angles: a quarter of the ellipse about the
// anchor's bottom-left corner, its slice filled first, then stroked.
TEST(XlsShapePass, ArcsFromTheirAnchor) {
  ShapeBook book;
  XlsShape arc = ShapeBook::Client(19, 1, 1, 3, 3);  // 64, 20, 128 x 40
  book.SetProperties(&arc, {{385, 0x000000FF, {}}});
  book.shapes = {arc};
  ASSERT_TRUE(book.Ready());
  ASSERT_EQ(XlsView_DrawSheetObjects(&book.workbook, book.recorder), VK_SUCCESS);
  // The ellipse box from 0,20 to 128,100 has its centre at 64,60, the bottom-left corner of the
  // anchor. The slice has a brush and no pen, so its straight sides get no outline; the curve is
  // stroked by the separate arc call.
  EXPECT_EQ(book.recorder->With("pie "), std::vector<std::string>{"pie 0,20 128x80 brush"});
  EXPECT_EQ(book.recorder->With("arc "), std::vector<std::string>{"arc 0,20 128x80"});
}

// A WordArt text stands in for a text box without text; the model keeps
// its empty text box.
TEST(XlsShapePass, WordArtTextIsDrawnWithoutWritingTheModel) {
  ShapeBook book;
  XlsTextBox box;
  XlsShape shape = ShapeBook::Client(136, 1, 1, 4, 3);
  shape.textBox = &box;
  book.SetProperties(&shape, {{192, 0, Utf16("Curved")}});
  book.shapes = {shape};
  ASSERT_TRUE(book.Ready());
  ASSERT_EQ(XlsView_DrawSheetObjects(&book.workbook, book.recorder), VK_SUCCESS);
  const std::vector<std::string> texts = book.recorder->With("text '");
  ASSERT_EQ(texts.size(), 1u);
  // Only the first 13 characters are compared, since the entry goes on after the closing quote.
  EXPECT_EQ(texts[0].compare(0, 13, "text 'Curved'"), 0) << texts[0];
  EXPECT_EQ(box.text, nullptr);
  // The box is declared after the book and so is destroyed first; clearing the pointer keeps the
  // book's copy of the shape from outliving its target.
  book.shapes[0].textBox = nullptr;
}

TEST(XlsShapePass, Biff5LinesAndPolygons) {
  ShapeBook book;
  // Polygon points are fractions of the anchor box in units of 1/16384. 8192 is half the width, 64
  // + 64 = 128, and 16384 is the full height, 20 + 40 = 60.
  uint16_t points[2] = {8192, 16384};
  XlsPolygon polygon;
  polygon.pointCount = 1;
  polygon.points = points;
  std::vector<XlsObject5> objects(3);
  const uint16_t anchor[8] = {1, 0, 1, 0, 3, 0, 3, 0};  // 64, 20, 128 x 40
  for (XlsObject5& o : objects) {
    o.visible = 1;
    o.lineStyle = 0;
    o.lineWidth = 1;
    o.lineColour = 0xFF000000u;
    std::copy(anchor, anchor + 8, o.anchor);
  }
  // With extra at 1 the line runs from the bottom-left corner of the anchor, 64,60, to the
  // top-right one, 192,20.
  objects[0].objectType = 1, objects[0].extra = 1;
  objects[1].objectType = 9, objects[1].polygon = &polygon;
  // This line is hidden. If the pass ignored the visible flag, a second polyline would show up in
  // the list below.
  objects[2].objectType = 1, objects[2].extra = 0, objects[2].visible = 0;
  ASSERT_TRUE(book.Ready());
  book.sheet.objects = objects.data();
  book.sheet.objectCount = 3;
  ASSERT_EQ(XlsView_DrawSheetObjects(&book.workbook, book.recorder), VK_SUCCESS);
  EXPECT_EQ(book.recorder->With("polyline "), std::vector<std::string>{"polyline 2 64,60 192,20"});
  EXPECT_EQ(book.recorder->With("polygon "), std::vector<std::string>{"polygon 1 128,60"});
  // The polygon is a local of this test, so the object lets go of it before teardown.
  objects[1].polygon = nullptr;
}

}  // namespace xls_viwer_shape_style_test
