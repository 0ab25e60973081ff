// Drawing through the SVG engine, saving, loading back and enumerating
// gives back the geometry, paint and text that were drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "SvgTestSupport.h"

namespace {

// Draws through an SVG engine and inspects the node tree it builds, either directly or after a
// save and a load. A test makes the engine and its tree with SvgEngineHolder, creates pens and
// brushes through Objects, draws, picks nodes by path with Selection and reads each one as a
// record with Element. Element order in the tree follows drawing order after a leading defs node,
// so the index checks depend on the order of the draw calls. Other tests cover refused requests,
// text measurement and the lifetimes of engine and document.
constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;

// The order of these calls fixes the node positions that the caller checks: rectangle at 1,
// ellipse at 2, line at 3, polygon at 4, polyline at 5, path at 6. A fatal assertion here leaves
// this function only; the calling test goes on.
void DrawScene(vkdrw::Engine* e, Objects& o) {
  ASSERT_EQ(e->DrawRectangle(o.Pen(kRed, 2), o.Brush(kBlue), 10, 10, 50, 30), 1);
  // A null brush asks for an outline alone; the null pen of the polygon below asks for a fill
  // alone.
  ASSERT_EQ(e->DrawEllipse(o.Pen(kGreen, 1), nullptr, 100, 20, 40, 20), 1);
  ASSERT_EQ(e->DrawLine(o.Pen(0, 3), 5, 90, 195, 90), 1);
  const vkdrw::PointD tri[3] = {{150, 50}, {190, 50}, {170, 80}};
  ASSERT_EQ(e->DrawPolygon(nullptr, o.Brush(kRed), tri, 3, vkdrw::FillWinding), 1);
  const vkdrw::PointD zig[4] = {{10, 60}, {20, 70}, {30, 60}, {40, 70}};
  ASSERT_EQ(e->DrawLines(o.Pen(kBlue, 1), zig, 4), 1);
  const vkdrw::PointD b[4] = {{60, 60}, {70, 40}, {90, 80}, {100, 60}};
  ASSERT_EQ(e->DrawBezier(o.Pen(kRed, 1), &b[0], &b[1], &b[2], &b[3]), 1);
}

// Saves to memory and parses the bytes into a second, independent tree that the caller must free.
// The checks are EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
HVKSVGNODE SaveAndLoad(HVKSVGNODE tree) {
  void* mem = nullptr;
  uint64_t bytes = 0;
  VKSVGSAVEOPTIONS opt{};
  opt.uStructSize = 26;
  EXPECT_EQ(V_SvgSaveDocumentMemoryA(tree, &opt, &mem, &bytes), 1);
  HVKSVGNODE loaded = nullptr;
  EXPECT_EQ(V_SvgLoadDocumentMemory(mem, uint32_t(bytes), &loaded, 0), 1);
  // The library allocated the buffer, so it is given back through the library; the loaded tree is
  // used after this point.
  V_SvgFreeMemory(mem);
  return loaded;
}

}  // namespace

TEST(SvgEngine, ReportsKindTenAndRefusesBadRequests) {
  SvgEngineHolder s(200, 100, 96);
  ASSERT_NE(s.e, nullptr);
  EXPECT_EQ(s.e->GetEngineKind(), 10);
  EXPECT_EQ(s.e->GetDpi(), 96);
  vkdrw::Engine* e = nullptr;
  HVKSVGNODE t = nullptr;
  // Each row spoils one field of an otherwise usable request: zero width, negative height, a width
  // that is not a number, a negative resolution, and a width of 1e300.
  const VKDRWSVGREQUEST bad[] = {{0, 0, 100, 96, 96, 256, 0}, {0, 100, -1, 96, 96, 256, 0},
                                 {0, NAN, 100, 96, 96, 256, 0}, {0, 100, 100, -5, 96, 256, 0},
                                 {0, 1e300, 100, 96, 96, 256, 0}};
  // Both pointers start null and are checked after every refusal, which shows that a refused
  // request hands out neither an engine nor a tree.
  for (const auto& r : bad) {
    EXPECT_EQ(V_Draw_ToSvg(&e, &t, &r), VK_ERR_INVALID_PARAMETER);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(t, nullptr);
  }
  EXPECT_EQ(V_Draw_ToSvg(nullptr, &t, &bad[0]), VK_ERR_INVALID_PARAMETER);
}

TEST(SvgEngine, ShapesComeBackWithTheirGeometryAndPaint) {
  SvgEngineHolder s(200, 100, 150);
  Objects o(s.e);
  DrawScene(s.e, o);
  Doc d;
  // The loaded copy is held by its own Doc, apart from the holder's tree, so the two are freed
  // separately.
  d.h = SaveAndLoad(s.tree);
  ASSERT_NE(d.h, nullptr);

  VKSVGBOUNDS b{};
  ASSERT_EQ(V_SvgGetBounds(d.h, &b, 0), 1);
  EXPECT_EQ(b.bValid, 1u);
  EXPECT_DOUBLE_EQ(b.dWidth, 200);
  EXPECT_DOUBLE_EQ(b.dHeight, 100);
  EXPECT_NEAR(b.dXResolution, 150, 1e-9);
  EXPECT_NEAR(b.dYResolution, 150, 1e-9);
  // The page size is in inches: 200 units at 150 to the inch make 1.333.
  EXPECT_NEAR(b.dPageWidth, 200.0 / 150, 1e-12);
  static_assert(sizeof(VKSVGBOUNDS) == 60, "bounds record");

  std::vector<int32_t> types;
  // The callback captures nothing so that it can convert to a plain function pointer; the vector
  // reaches it through the context argument. Its return value of 1 lets the enumeration go on.
  ASSERT_EQ(V_SvgEnumerateElements(d.h, 0, [](HVKSVGNODE n, void* c) {
              static_cast<std::vector<int32_t>*>(c)->push_back(V_SvgGetElementType(n));
              return 1;
            }, &types), 1);
  // The defs node comes first although no call in the scene drew it; the six shapes follow in
  // drawing order.
  const std::vector<int32_t> expected{VKSVG_DEFS, VKSVG_RECT, VKSVG_ELLIPSE, VKSVG_LINE,
                                      VKSVG_POLYGON, VKSVG_POLYLINE, VKSVG_PATH};
  ASSERT_EQ(types, expected);

  Selection all(d.h, "*");
  // Fatal, since the blocks below index nodes 1 to 6.
  ASSERT_EQ(all.nodes.size(), expected.size());
  {
    Element r(all.nodes[1]);
    ASSERT_EQ(r.rc, 1);
    EXPECT_EQ(r.e.nTransforms, 0);
    EXPECT_EQ(r.e.pszClipRef, nullptr);
    const double want[4] = {10, 10, 50, 30};
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(r.e.dGeometry[i], want[i]);
    VKSVGLOGPEN pen{};
    VKSVGLOGBRUSH brush{};
    ASSERT_EQ(V_SvgGetLogPen(&r.e, &pen), 1);
    ASSERT_EQ(V_SvgGetLogBrush(&r.e, &brush), 1);
    EXPECT_EQ(pen.lopnStyle, 0u);
    EXPECT_EQ(pen.lopnWidthX, 2);
    // Colours are drawn as 0xRRGGBB but come back in the pen record with the bytes reversed, so
    // kRed, 0xFF0000, is read as 0x0000FF.
    EXPECT_EQ(pen.lopnColor, 0x0000FFu);  // red as 0x00BBGGRR
    EXPECT_EQ(brush.lbStyle, 0u);
    EXPECT_EQ(brush.lbColor, 0xFF0000u);  // blue
    // Not a number, rather than 1, is what an element drawn without an opacity reports.
    EXPECT_TRUE(std::isnan(r.e.Style.dOpacity));
  }
  {
    Element el(all.nodes[2]);
    // An ellipse is drawn by its box and comes back as centre and radii: 100 + 40 / 2 = 120, 20 +
    // 20 / 2 = 30, then 40 / 2 = 20 and 20 / 2 = 10.
    const double want[4] = {120, 30, 20, 10};
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(el.e.dGeometry[i], want[i]);
    VKSVGLOGBRUSH brush{};
    ASSERT_EQ(V_SvgGetLogBrush(&el.e, &brush), 1);
    EXPECT_EQ(brush.lbStyle, 1u);  // hollow
  }
  {
    Element l(all.nodes[3]);
    const double want[4] = {5, 90, 195, 90};
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(l.e.dGeometry[i], want[i]);
  }
  {
    Element p(all.nodes[4]);
    ASSERT_EQ(p.e.nPoints, 3);
    EXPECT_DOUBLE_EQ(p.e.pPoints[2].x, 170);
    EXPECT_DOUBLE_EQ(p.e.pPoints[2].y, 80);
    VKSVGLOGPEN pen{};
    ASSERT_EQ(V_SvgGetLogPen(&p.e, &pen), 1);
    EXPECT_EQ(pen.lopnStyle, 5u);  // no outline
    // Drawn with FillWinding, so the even-odd flag must be clear.
    EXPECT_EQ(p.e.Style.bEvenOdd, 0);
  }
  {
    Element p(all.nodes[5]);
    ASSERT_EQ(p.e.nPoints, 4);
    EXPECT_DOUBLE_EQ(p.e.pPoints[3].x, 40);
  }
  {
    Element p(all.nodes[6]);
    // A Bezier becomes a move to its start point and one cubic segment, whose three points are the
    // two control points and the end: (70, 40), (90, 80), (100, 60).
    ASSERT_EQ(p.e.nSegments, 2);
    EXPECT_EQ(p.e.pSegments[0].nType, VKSVG_SEG_MOVE);
    EXPECT_EQ(p.e.pSegments[1].nType, VKSVG_SEG_CUBIC);
    EXPECT_DOUBLE_EQ(p.e.pSegments[1].Points[0].x, 70);
    EXPECT_DOUBLE_EQ(p.e.pSegments[1].Points[1].y, 80);
    EXPECT_DOUBLE_EQ(p.e.pSegments[1].Points[2].x, 100);
  }
}

TEST(SvgEngine, TransformAndClipTravelWithTheElement) {
  SvgEngineHolder s(200, 100, 96);
  Objects o(s.e);
  // Doubles x, triples y and shifts by (7, 9). The first six numbers are the ones expected back
  // from the element's matrix.
  const vkdrw::Matrix m{2, 0, 0, 3, 7, 9, 0, 0};
  ASSERT_EQ(s.e->SetTransform(&m), 1);
  // Set after the transform, so it is measured in transformed units. On the page its far corner
  // lies at 2 x 20 + 7 = 47 and 3 x 10 + 9 = 39, yet the stored path must still end at 20 and 10.
  const vkdrw::RectD clip{0, 0, 20, 10};
  ASSERT_EQ(s.e->SetClipRect(&clip, vkdrw::CombineReplace), 1);
  ASSERT_EQ(s.e->DrawRectangle(nullptr, o.Brush(kRed), 1, 2, 3, 4), 1);
  Doc d;
  d.h = SaveAndLoad(s.tree);
  Selection rects(d.h, "//rect");
  ASSERT_EQ(rects.nodes.size(), 1u);
  Element r(rects.nodes[0]);
  ASSERT_EQ(r.e.nTransforms, 1);
  EXPECT_EQ(r.e.pTransforms[0].nType, VKSVG_TF_MATRIX);
  const double want[6] = {2, 0, 0, 3, 7, 9};
  for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(r.e.pTransforms[0].dValues[i], want[i]);
  ASSERT_NE(r.e.pszClipRef, nullptr);
  Selection clips(d.h, "//clipPath");
  ASSERT_EQ(clips.nodes.size(), 1u);
  char id[64];
  ASSERT_EQ(V_SvgGetNodeAttrValue(clips.nodes[0], "id", id, sizeof id), 1);
  // The element finds its clip by id, and the record gives that id bare, as the clipPath's own
  // attribute holds it.
  EXPECT_STREQ(id, r.e.pszClipRef);
  // The clip path is in the element's user space: the world rectangle.
  Selection kids(clips.nodes[0], "*");
  ASSERT_EQ(kids.nodes.size(), 1u);
  Element cp(kids.nodes[0]);
  ASSERT_EQ(cp.e.nType, VKSVG_PATH);
  // The box starts inside out, so the first point read sets both its low and its high edges. Close
  // segments are passed over because they bring no point of their own.
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  for (int i = 0; i < cp.e.nSegments; ++i)
    if (cp.e.pSegments[i].nType != VKSVG_SEG_CLOSE) {
      x0 = std::fmin(x0, cp.e.pSegments[i].Points[0].x); x1 = std::fmax(x1, cp.e.pSegments[i].Points[0].x);
      y0 = std::fmin(y0, cp.e.pSegments[i].Points[0].y); y1 = std::fmax(y1, cp.e.pSegments[i].Points[0].y);
    }
  EXPECT_NEAR(x0, 0, 0.01);
  EXPECT_NEAR(y0, 0, 0.01);
  EXPECT_NEAR(x1, 20, 0.01);
  EXPECT_NEAR(y1, 10, 0.01);
}

TEST(SvgEngine, TextComesBackWithMeasuredGlyphs) {
  SvgEngineHolder s(400, 100, 96);
  Objects o(s.e);
  vkdrw::Font* f = o.Font("Liberation Sans", 24);
  ASSERT_NE(f, nullptr);
  // The first number is the record's size in bytes, three values of four bytes. The second comes
  // back below as the vork:zone attribute. A record that gives its size as 8 is refused further
  // down.
  const int32_t extra[3] = {12, 4, 17};
  ASSERT_EQ(V_Draw_SetTextExtraParams(extra), 1);
  const vkdrw::PointD at{20, 30};
  // The o with two dots takes two bytes in UTF-8, so the string is 12 bytes long but has 11
  // characters, and 11 glyphs are expected below.
  ASSERT_EQ(s.e->DrawStringAt("Hello W\xC3\xB6rld", -1, f, o.Brush(kBlue), &at, nullptr), 1);
  // The extra values are set without naming an engine, so they are cleared here before any other
  // text is drawn.
  ASSERT_EQ(V_Draw_SetTextExtraParams(nullptr), 1);
  const int32_t wrong[3] = {8, 0, 0};
  EXPECT_EQ(V_Draw_SetTextExtraParams(wrong), VK_ERR_RECORD_SIZE);

  const std::string path = TempPath("text.svg");
  ASSERT_EQ(V_SvgSaveDocumentA(path.c_str(), s.tree, 0), 1);
  Doc d;
  ASSERT_EQ(V_SvgLoadDocument(path.c_str(), &d.h, 0), 1);
  std::remove(path.c_str());
  Selection texts(d.h, "//text");
  ASSERT_EQ(texts.nodes.size(), 1u);
  Element t(texts.nodes[0]);
  ASSERT_EQ(t.e.nType, VKSVG_TEXT);
  EXPECT_STREQ(t.e.pszText, "Hello W\xC3\xB6rld");
  char zone[16];
  ASSERT_EQ(V_SvgGetElementAttributeValueA(&t.e, "vork:zone", zone, sizeof zone), 1);
  EXPECT_STREQ(zone, "4");
  // One byte has room for the terminating zero but not for the digit before it.
  EXPECT_EQ(V_SvgGetElementAttributeValueA(&t.e, "vork:zone", zone, 1), VK_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(V_SvgGetElementAttributeValueA(&t.e, "missing", zone, sizeof zone), VK_ERR_ATTRIBUTE_ABSENT);

  VKSVGLOGFONT lf{};
  ASSERT_EQ(V_SvgGetLogFont(&t.e, &lf), 1);
  EXPECT_STREQ(lf.pszFaceName, "Liberation Sans");
  // 24 x 96 / 72 = 32. The minus sign follows the LOGFONT convention for a character height as
  // opposed to a cell height.
  EXPECT_EQ(lf.lfHeight, -32);  // 24 pt at 96 dpi
  V_SvgFreeLogFontData(&lf);
  VKSVGLOGPEN pen{};
  ASSERT_EQ(V_SvgGetLogPen(&t.e, &pen), 1);
  EXPECT_EQ(pen.lopnColor, 0xFF0000u);  // the text colour travels in the pen

  // Measured with a separate engine, the glyphs sit where the SVG engine put them.
  vkdrw::Engine* m = nullptr;
  ASSERT_EQ(V_Drw_Create(1, &m), 1);
  VKSVGTEXTDATA data{};
  data.uStructSize = sizeof data;
  ASSERT_EQ(V_SvgGetTextElementData(&t.e, m, &data), 1);
  ASSERT_EQ(data.nGlyphs, 11);
  EXPECT_STREQ(data.pszText, "Hello W\xC3\xB6rld");
  Objects mo(m);
  vkdrw::Font* mf = mo.Font("Liberation Sans", 24);
  double whole[2], prefix[2];
  ASSERT_EQ(m->MeasureString("Hello W\xC3\xB6rld", -1, mf, whole), 1);
  ASSERT_EQ(m->MeasureString("Hello", -1, mf, prefix), 1);
  EXPECT_NEAR(data.pGlyphs[0].dX, 20, 2.5);
  // Glyph 5 is the space after "Hello", so its distance from glyph 0 must equal the measured width
  // of those five letters.
  EXPECT_NEAR(data.pGlyphs[5].dX - data.pGlyphs[0].dX, prefix[0], 0.01);
  const auto& last = data.pGlyphs[10];
  EXPECT_NEAR(last.dX + last.dWidth - data.pGlyphs[0].dX, whole[0], 1.0);
  EXPECT_GT(data.pGlyphs[0].dY, 30);  // baseline below the top-left origin
  for (int i = 1; i < data.nGlyphs; ++i) EXPECT_DOUBLE_EQ(data.pGlyphs[i].dY, data.pGlyphs[0].dY);
  EXPECT_EQ(V_SvgFreeTextElementData(&data), 1);
  EXPECT_EQ(data.pGlyphs, nullptr);
  // The font is disposed by hand while its engine still exists. Left in the list, it would be
  // disposed again by the destructor of Objects, which runs after the engine is destroyed.
  mo.kept.clear();
  m->DisposeObject(mf);
  V_Drw_Destroy(m);
}

TEST(SvgEngine, DocumentOutlivesEngineAndTheOtherWayRound) {
  vkdrw::Engine* e = nullptr;
  HVKSVGNODE t = nullptr;
  VKDRWSVGREQUEST r{0, 50, 50, 96, 96, 256, 0};
  ASSERT_EQ(V_Draw_ToSvg(&e, &t, &r), 1);
  // First order: the tree's handle is freed while the engine lives, and drawing must still
  // succeed.
  V_SvgFreeNode(t);
  {
    // The inner block ends the brush before its engine is destroyed.
    Objects o(e);
    EXPECT_EQ(e->DrawRectangle(nullptr, o.Brush(kRed), 1, 1, 5, 5), 1);
  }
  V_Draw_DestroySvgEngine(e);
  // Second order: the engine goes first, and the tree must still be there to select from.
  ASSERT_EQ(V_Draw_ToSvg(&e, &t, &r), 1);
  V_Draw_DestroySvgEngine(e);
  Selection s(t, "*");
  EXPECT_EQ(s.nodes.size(), 1u);  // the defs
  V_SvgFreeNode(t);
}

TEST(SvgEngine, PaintsPatternsDashesPageUnitsAndClear) {
  SvgEngineHolder s(300, 200, 100);
  Objects o(s.e);
  // Colours list alpha first, so fore is opaque black and back is opaque yellow.
  const vkdrw::Color white{255, 255, 255, 255}, fore{255, 0, 0, 0}, back{255, 255, 255, 0};
  ASSERT_EQ(s.e->Clear(&white), 1);
  vkdrw::HatchBrush* hatch = nullptr;
  ASSERT_EQ(s.e->CreateHatchBrush(&hatch, vkdrw::HatchHorizontal, &fore, &back), 1);
  // Made directly on the engine, so it is added to the list by hand to be disposed with the rest.
  o.kept.push_back(hatch);
  ASSERT_EQ(s.e->DrawEllipse(o.Pen(kRed, 4, vkdrw::DashDashDot), hatch, 0, 0, 10, 10), 1);
  ASSERT_EQ(s.e->SetPageMode(vkdrw::PageInch), 1);
  ASSERT_EQ(s.e->DrawRectangle(nullptr, o.Brush(kBlue), 1, 0.5, 1, 1), 1);
  ASSERT_EQ(s.e->SetPageMode(vkdrw::PageWorld), 1);
  // A refused call must add nothing to the tree; the count of four nodes below confirms it.
  EXPECT_EQ(s.e->DrawRectangle(nullptr, nullptr, NAN, 0, 1, 1), VK_ERR_INVALID_PARAMETER);

  Selection all(s.tree, "*");
  ASSERT_EQ(all.nodes.size(), 4u);  // defs, cleared page, ellipse, rectangle
  {
    Element page(all.nodes[1]);
    ASSERT_EQ(page.e.nType, VKSVG_POLYGON);
    ASSERT_EQ(page.e.nPoints, 4);
    // The third corner is the page's far one, so Clear covered the whole 300 by 200 page.
    EXPECT_DOUBLE_EQ(page.e.pPoints[2].x, 300);
    EXPECT_DOUBLE_EQ(page.e.pPoints[2].y, 200);
    EXPECT_EQ(page.e.Style.uFillColor, 0xFFFFFFu);
  }
  {
    Element el(all.nodes[2]);
    EXPECT_EQ(el.e.Style.nFillKind, VKSVG_PAINT_URL);
    EXPECT_EQ(el.e.Style.bDashed, 1);
    char dash[64];
    ASSERT_EQ(V_SvgGetElementAttributeValueA(&el.e, "stroke-dasharray", dash, sizeof dash), 1);
    // In pen widths the pattern is 3 1 1 1; a pen 4 wide turns it into 12 4 4 4.
    EXPECT_STREQ(dash, "12 4 4 4");  // pen widths x 4
    Selection pattern(s.tree, "defs/pattern");
    EXPECT_EQ(pattern.nodes.size(), 1u);
  }
  {
    Element r(all.nodes[3]);
    ASSERT_EQ(r.e.nTransforms, 1);
    // The coordinates stay in inches and the element's matrix scales them: y remains 0.5 in the
    // record and lands at 50 on the page.
    EXPECT_DOUBLE_EQ(r.e.pTransforms[0].dValues[0], 100);  // one inch at 100 dpi
    EXPECT_DOUBLE_EQ(r.e.dGeometry[1], 0.5);
  }
}
