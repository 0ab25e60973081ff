// Curved, free-path, text and clone objects of vector drawings, converted to
// documents and replayed onto a raster engine: the pixels land where the
// drawing put its shapes.
#include <cstring>
#include <memory>

#include "../VKDocCoreRenderer.h"
#include "DrawTestSupport.h"
#include "vkbitmap.h"
#include "VectorTestSupport.h"

namespace {

constexpr int kSide = 200;

VecBrushDesc Brush(uint32_t bgr) {
  VecBrushDesc b{};
  b.uStructSize = sizeof b;
  b.u.plain.style = 0;
  b.u.plain.colour = bgr;
  return b;
}

template <class T>
void Init(T& object, uint32_t kind) {
  V_Call_VecInitObject(&object.header);
  object.header.uStructSize = sizeof object;
  object.header.kind = kind;
}

// Drawing extent (0, 0)-(100, 100) on a 200 x 200 page: drawing point (x, y)
// lands on page pixel (2x, 200 - 2y).
struct PageDrawing : VectorDrawing {
  PageDrawing() { SetExtent(0, 0, 100, 100); }
};

// The converted document replayed onto a white 24-bit page.
struct Page {
  explicit Page(DocCoreHandle doc) {
    EXPECT_EQ(V_CreateBitmap(&bitmap, sizeof bitmap, VK_MEMORY_CONVENTIONAL, kSide, kSide, 24, VK_ORDER_BGR, nullptr,
                             1, nullptr, 0), 1);
    EXPECT_EQ(V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &engine, &bitmap), 1);
    vkdrw::Color white{255, 255, 255, 255};
    engine->Clear(&white);
    auto renderer = CVKDocCoreRenderer::New(engine, DocCoreHandle_GetDocument(doc));
    EXPECT_TRUE(renderer);
    if (renderer) {
      EXPECT_EQ(renderer->Render(), 1);
    }
  }
  ~Page() {
    V_Drw_Destroy(engine);
    V_FreeBitmap(&bitmap);
  }
  // Red, green, blue of page pixel (x, y).
  uint32_t Rgb(int x, int y) const {
    uint8_t row[kSide * 3];
    V_GetBitmapRow(&bitmap, row, y, sizeof row);
    return static_cast<uint32_t>(row[x * 3 + 2]) << 16 | row[x * 3 + 1] << 8 | row[x * 3];
  }
  BITMAPHANDLE bitmap{};
  vkdrw::Engine* engine = nullptr;
};

Handle Convert(VecDrawing* d) {
  Handle doc;
  EXPECT_EQ(V_DC_DocumentFromVector(d, kSide, kSide, nullptr, doc.out(), nullptr), 1);
  return doc;
}

size_t ElementCount(DocCoreHandle doc) { return DocCoreHandle_GetDocument(doc)->ChildItems().size(); }


}  // namespace

TEST_F(DocCoreTest, ConvertedCircleIsFilledWhereTheDrawingPutIt) {
  PageDrawing v;
  VecCircleObject circle{};
  Init(circle, VEC_KIND_CIRCLE);
  circle.centre = {50, 50, 0, 0};
  circle.radius = 20;
  circle.pen = VecTestPen(0x000000, 1);
  circle.brush = Brush(0x0000FF);  // red
  ASSERT_EQ(V_Call_VecAddObjectA(v.d.get(), nullptr, VEC_KIND_CIRCLE, &circle, nullptr), 1);
  Handle doc = Convert(v.d.get());
  ASSERT_EQ(ElementCount(doc), 1u);
  Page page(doc);
  EXPECT_EQ(page.Rgb(100, 100), 0xFF0000u);  // centre
  EXPECT_EQ(page.Rgb(100, 70), 0xFF0000u);   // inside, radius 40 on the page
  EXPECT_EQ(page.Rgb(100, 50), 0xFFFFFFu);   // beyond the top
  EXPECT_EQ(page.Rgb(5, 5), 0xFFFFFFu);
}

TEST_F(DocCoreTest, ConvertedPolyDrawKeepsMovesLinesAndFill) {
  PageDrawing v;
  // A closed triangle, then a separate open line figure.
  VecPoint points[5] = {{10, 10, 0, 0}, {60, 10, 0, 0}, {10, 60, 0, 0}, {70, 90, 0, 0}, {90, 90, 0, 0}};
  uint8_t types[5] = {VEC_PT_MOVETO, VEC_PT_LINETO, VEC_PT_LINETO | VEC_PT_CLOSE, VEC_PT_MOVETO, VEC_PT_LINETO};
  VecPolyDrawObject poly{};
  Init(poly, VEC_KIND_POLYDRAW);
  poly.points = points;
  poly.types = types;
  poly.count = 5;
  poly.pen = VecTestPen(0x000000, 1);
  poly.brush = Brush(0x00FF00);  // green
  ASSERT_EQ(V_Call_VecAddObjectA(v.d.get(), nullptr, VEC_KIND_POLYDRAW, &poly, nullptr), 1);
  Handle doc = Convert(v.d.get());
  ASSERT_EQ(ElementCount(doc), 1u);
  Page page(doc);
  EXPECT_EQ(page.Rgb(40, 160), 0x00FF00u);  // drawing (20, 20), inside the triangle
  EXPECT_EQ(page.Rgb(100, 100), 0xFFFFFFu);  // beyond its long side
  // The second figure: a hairline at drawing y 90, page row 20, between x 140 and 180.
  int line = 0;
  for (int y = 18; y <= 21; ++y) line += page.Rgb(160, y) != 0xFFFFFFu;
  EXPECT_GT(line, 0);
  EXPECT_EQ(page.Rgb(120, 20), 0xFFFFFFu);  // no line joins the two figures
}

TEST_F(DocCoreTest, ConvertedTextIsRecordedWithItsString) {
  PageDrawing v;
  static char text[] = "Vector";
  VecTextObject t{};
  Init(t, VEC_KIND_TEXT);
  t.base = {20, 50, 0, 0};
  t.text = text;
  t.pen = VecTestPen(0x000000, 1);
  t.font.uStructSize = sizeof t.font;
  t.font.font.height = -24;
  t.font.font.weight = 700;
  std::strcpy(t.font.font.faceName, "Liberation Sans");
  ASSERT_EQ(V_Call_VecAddObjectA(v.d.get(), nullptr, VEC_KIND_TEXT, &t, nullptr), 1);
  Handle doc = Convert(v.d.get());
  auto document = DocCoreHandle_GetDocument(doc);
  ASSERT_EQ(document->ChildItems().size(), 1u);
  ElementPtr e = document->ChildItems().front();
  std::string recorded;
  ASSERT_EQ(e->GetSTRING(DrawKey(24), &recorded), 1);
  EXPECT_EQ(recorded, "Vector");
  Page page(doc);
  int inked = 0;
  for (int y = 60; y < 140; ++y)
    for (int x = 40; x < 200; ++x) inked += page.Rgb(x, y) != 0xFFFFFFu;
  EXPECT_GT(inked, 50);  // the glyphs were drawn near the base point
}

TEST_F(DocCoreTest, ConvertedCloneShowsItsGroupMovedAndImposesItsBrush) {
  VecGroupDesc desc{};
  desc.uStructSize = sizeof desc;
  std::strcpy(desc.name, "tile");
  VecRectangleObject rect{};
  Init(rect, VEC_KIND_RECTANGLE);
  rect.p1 = {0, 0, 0, 0};
  rect.p2 = {10, 10, 0, 0};
  rect.pen = VecTestPen(0x000000, 1);
  rect.brush = Brush(0x0000FF);

  struct Case {
    uint32_t flags;
    bool drawn;
    uint32_t fill;
  } cases[] = {{4, true, 0xFF0000u}, {4 | 2, true, 0x00FF00u}, {0, false, 0}};
  for (const Case& c : cases) {
    PageDrawing w;
    VecGroup g{};
    g.uStructSize = sizeof g;
    ASSERT_EQ(V_Call_VecAddGroupA(w.d.get(), &desc, &g, 0), 1);
    ASSERT_EQ(V_Call_VecAddObjectToGroupA(w.d.get(), &g, VEC_KIND_RECTANGLE, &rect, nullptr), 1);
    VecCloneObject clone{};
    Init(clone, VEC_KIND_CLONE);
    clone.position = {50, 50, 0, 0};
    clone.group = g;
    clone.cloneFlags = c.flags;
    clone.pen = VecTestPen(0x000000, 1);
    clone.brush = Brush(0x00FF00);
    clone.scale = {2, 2, 1, 0};
    ASSERT_EQ(V_Call_VecAddObjectA(w.d.get(), nullptr, VEC_KIND_CLONE, &clone, nullptr), 1);
    Handle doc = Convert(w.d.get());
    Page page(doc);
    // The 10 x 10 tile, doubled and moved to (50, 50): drawing (50..70, 50..70).
    const uint32_t inside = page.Rgb(120, 80);  // drawing (60, 60)
    SCOPED_TRACE(c.flags);
    if (c.drawn)
      EXPECT_EQ(inside, c.fill);
    else
      EXPECT_EQ(inside, 0xFFFFFFu);
    EXPECT_EQ(page.Rgb(160, 40), 0xFFFFFFu);  // drawing (80, 80): beyond the tile
  }
}

TEST_F(DocCoreTest, CloneOfItsOwnGroupStopsNesting) {
  PageDrawing v;
  VecGroupDesc desc{};
  desc.uStructSize = sizeof desc;
  std::strcpy(desc.name, "self");
  VecGroup group{};
  group.uStructSize = sizeof group;
  ASSERT_EQ(V_Call_VecAddGroupA(v.d.get(), &desc, &group, 0), 1);
  VecCloneObject clone{};
  Init(clone, VEC_KIND_CLONE);
  clone.group = group;
  clone.cloneFlags = 4;
  clone.scale = {1, 1, 1, 0};
  // The kernel may refuse a clone inside the group it shows; when it takes
  // one, the conversion must still end.
  V_Call_VecAddObjectToGroupA(v.d.get(), &group, VEC_KIND_CLONE, &clone, nullptr);
  ASSERT_EQ(V_Call_VecAddObjectA(v.d.get(), nullptr, VEC_KIND_CLONE, &clone, nullptr), 1);
  Handle doc;
  EXPECT_EQ(V_DC_DocumentFromVector(v.d.get(), kSide, kSide, nullptr, doc.out(), nullptr), 1);
}
