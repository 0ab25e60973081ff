/*
 * Draws small drawings into bitmaps and compares single pixels, then drives the renderer class
 * directly. Most tests set up a Drawing with FitView and a layer, add objects, call V_VecRealize
 * on a Bitmap and read colours back with At. Tests that need the renderer itself put an engine on
 * the bitmap, call Begin, draw, and Release the renderer before the engine is destroyed. Two
 * subclasses of DRWRender count pens and tiles while still drawing. In these views device y is the
 * view height minus logical y, so expected rows look mirrored.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "DRWRender.h"
#include "VecDumpStreams.h"
#include "VecTestUtil.h"
#include "vkbitmap.h"

namespace {
// Owns a 24-bit bitmap whose first row is the top one, so At can use device coordinates directly.
struct Bitmap {
  BITMAPHANDLE h{};
  Bitmap(int w, int h_) { EXPECT_EQ(V_CreateBitmap(&h, sizeof(h), VK_MEMORY_CONVENTIONAL, w, h_, 24, VK_ORDER_BGR, nullptr, VK_VIEW_TOPLEFT, nullptr, 0), 1); }
  ~Bitmap() { V_FreeBitmap(&h); }
  uint32_t At(int x, int y) const { return static_cast<uint32_t>(V_GetPixelColor(&h, y, x)) & 0xFFFFFF; }
};

// Red sits in the low byte and blue in the high byte of the 24-bit value.
constexpr uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00, kWhite = 0xFFFFFF, kBlack = 0;
}  // namespace

TEST(VecRender, EraseThenFilledRectangleAndLine) {
  Drawing d;
  FitView(d.get(), 100, 100);
  AddLayer(d.get(), "A");
  V_VecSetBackgroundColor(d.get(), kWhite);
  VecRectangleObject r = Rect(20, 20, 60, 60, kRed, kBlue);
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, 3, &r, nullptr), 1);
  VecLineObject l = Line(0, 90, 99, 90, kGreen, 3);
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, 2, &l, nullptr), 1);
  Bitmap bm(100, 100);
  ASSERT_EQ(V_VecRealize(&bm.h, d.get(), 1), 1);
  // Row 60 of 100 is logical y 40, inside the 20 to 60 rectangle.
  EXPECT_EQ(bm.At(40, 60), kRed);       // inside (logical y 40)
  EXPECT_EQ(bm.At(5, 5), kWhite);       // erased background
  EXPECT_EQ(bm.At(19, 60), kBlue);      // left outline, on the pixel before the fill
  EXPECT_EQ(bm.At(50, 10), kGreen);     // the wide line at logical y 90
  // Row 30 is logical y 70, between the rectangle's top at 60 and the line at 90.
  EXPECT_EQ(bm.At(50, 30), kWhite);
}

TEST(VecRender, HiddenExcludedAndInvisibleLayersDrawNothing) {
  Drawing d;
  FitView(d.get(), 50, 50);
  VecLayer a = AddLayer(d.get(), "A");
  // The three rectangles do not overlap, so each sample below belongs to one of them: row 40 is
  // logical y 10, and row 15 is logical y 35.
  VecRectangleObject hidden = Rect(0, 0, 20, 20, kRed, kRed), excluded = Rect(25, 25, 45, 45, kRed, kRed);
  hidden.header.flags = VEC_OBJ_HIDDEN;
  excluded.header.flags = VEC_OBJ_EXCLUDED;
  V_VecAddObjectA(d.get(), nullptr, 3, &hidden, nullptr);
  V_VecAddObjectA(d.get(), nullptr, 3, &excluded, nullptr);
  VecLayer b = AddLayer(d.get(), "B");
  VecRectangleObject shown = Rect(0, 25, 20, 45, kGreen, kGreen);
  V_VecAddObjectA(d.get(), &b, 3, &shown, nullptr);
  // No background colour is set, so the white expected below is the drawing's default.
  Bitmap bm(50, 50);
  ASSERT_EQ(V_VecRealize(&bm.h, d.get(), 1), 1);
  EXPECT_EQ(bm.At(10, 40), kWhite);
  EXPECT_EQ(bm.At(35, 15), kWhite);
  EXPECT_EQ(bm.At(10, 15), kGreen);
  VecLayerDesc desc;
  V_VecGetLayerA(d.get(), &b, &desc);
  // The layer is also locked, but being invisible is what removes it: a locked layer that is
  // visible still draws.
  desc.visible = 0;
  desc.locked = 1;
  V_VecSetLayerA(d.get(), &b, &desc);
  Bitmap bm2(50, 50);
  ASSERT_EQ(V_VecRealize(&bm2.h, d.get(), 1), 1);
  EXPECT_EQ(bm2.At(10, 15), kWhite);
  (void)a;
}

TEST(VecRender, SelectedObjectsDrawLastWithMarkerPen) {
  Drawing d;
  FitView(d.get(), 60, 60);
  AddLayer(d.get(), "A");
  VecRectangleObject first = Rect(10, 10, 40, 40, kRed, kRed);
  VecObject h;
  V_VecAddObjectA(d.get(), nullptr, 3, &first, &h);
  VecRectangleObject second = Rect(20, 20, 50, 50, kGreen, kGreen);
  V_VecAddObjectA(d.get(), nullptr, 3, &second, nullptr);
  // The red rectangle was added first and would lie under the green one. Selecting it moves it to
  // the end of the drawing order.
  V_VecSelectObject(d.get(), &h, 1);
  d->polygonMode = 1;  // hollow brushes: outlines only
  Bitmap bm(60, 60);
  ASSERT_EQ(V_VecRealize(&bm.h, d.get(), 1), 1);
  // The sample lies inside both rectangles and on neither outline, so hollow brushes leave it
  // white.
  EXPECT_EQ(bm.At(30, 30), kWhite);
  d->polygonMode = 2;
  Bitmap bm2(60, 60);
  ASSERT_EQ(V_VecRealize(&bm2.h, d.get(), 1), 1);
  // The selected red rectangle is drawn over the green one; the marker hatch
  // (style 2) replaces its solid fill, so its inside is not plain green.
  EXPECT_NE(bm2.At(30, 30), kGreen);
}

TEST(VecRender, DrawWithoutEraseKeepsTargetAndTinyObjectIsOnePixel) {
  Drawing d;
  FitView(d.get(), 40, 40);
  AddLayer(d.get(), "A");
  // Both ends coincide, so the line has no length. Logical 10.2, 29.8 maps to device 10.2, 10.2
  // and must mark pixel 10, 10 alone.
  VecLineObject dot = Line(10.2, 29.8, 10.2, 29.8, kBlack);
  V_VecAddObjectA(d.get(), nullptr, 2, &dot, nullptr);
  Bitmap bm(40, 40);
  V_FillBitmap(&bm.h, kBlue);
  // The last argument 0 skips the erase, so the blue put there beforehand must survive around the
  // dot.
  ASSERT_EQ(V_VecRealize(&bm.h, d.get(), 0), 1);
  EXPECT_EQ(bm.At(0, 0), kBlue);
  EXPECT_EQ(bm.At(10, 10), kBlack);
  EXPECT_EQ(bm.At(12, 10), kBlue);
}

// A filled rectangle that projects to one device pixel or less is filled
// with its brush as a larger one is; only its pen, when it outlines, makes
// the one-pixel dot.
TEST(VecRender, FilledObjectsOfAPixelOrLessTakeTheirBrush) {
  struct Case {
    const char* name;
    double x1, y1, x2, y2;
    uint32_t brushStyle, penStyle;
    uint32_t ink;   // the colour of every pixel drawn (white: none)
    int pixels;          // how many (rectangle kind)
    int polygonPixels;   // a path fill keeps to pixel centres
  };
  constexpr uint32_t kGrey = 0x808080;
  // Polygon counts differ because a path fill needs a pixel centre inside the shape. From 10.1 to
  // 10.4 no centre at .5 is covered, so the count is 0, while 10 to 11 covers one. The rectangle
  // kind marks the pixels it touches, so the row from 10.1 to 14.4 gives 4 even though it is a
  // third of a pixel tall.
  const Case cases[] = {
      {"grey dot, null pen", 10.1, 10.1, 10.4, 10.4, 0, 5, kGrey, 1, 0},
      {"grey one pixel, null pen", 10, 10, 11, 11, 0, 5, kGrey, 1, 1},
      {"grey row a third of a pixel tall", 10.1, 10.1, 14.4, 10.4, 0, 5, kGrey, 4, 0},
      {"grey dot, black pen", 10.1, 10.1, 10.4, 10.4, 0, 0, kBlack, 1, 1},
      {"hollow dot, null pen", 10.1, 10.1, 10.4, 10.4, 1, 5, kWhite, 0, 0},
      {"hollow dot, black pen", 10.1, 10.1, 10.4, 10.4, 1, 0, kBlack, 1, 1},
  };
  for (const Case& c : cases) {
    // The same shape and styles go in as both kinds, so any difference comes from the fill method.
    for (uint32_t kind : {uint32_t(VEC_KIND_RECTANGLE), uint32_t(VEC_KIND_POLYGON)}) {
      Drawing d;
      FitView(d.get(), 40, 40);
      AddLayer(d.get(), "A");
      VecRectangleObject r = Rect(c.x1, c.y1, c.x2, c.y2, kGrey);
      r.pen = Pen(kBlack, 1, c.penStyle);
      r.brush = Brush(kGrey, c.brushStyle);
      // The corners run around the rectangle; listing them in another order could make the outline
      // cross itself.
      VecPoint corners[4] = {r.p1, {c.x1, c.y2, 0, 0}, r.p2, {c.x2, c.y1, 0, 0}};
      VecPolygonObject poly{};
      V_VecInitObject(&poly.header);
      poly.header.uStructSize = sizeof(poly);
      poly.header.kind = VEC_KIND_POLYGON;
      poly.points = corners;
      poly.count = 4;
      poly.pen = r.pen;
      poly.brush = r.brush;
      void* object = kind == VEC_KIND_RECTANGLE ? static_cast<void*>(&r) : static_cast<void*>(&poly);
      ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, kind, object, nullptr), 1);
      Bitmap bm(40, 40);
      // The target is filled white and drawn without erasing, so any other colour must come from
      // the object.
      V_FillBitmap(&bm.h, kWhite);
      ASSERT_EQ(V_VecRealize(&bm.h, d.get(), 0), 1);
      int inked = 0;
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
          if (bm.At(x, y) != kWhite) {
            ++inked;
            EXPECT_EQ(bm.At(x, y), c.ink) << c.name << " kind " << kind;
          }
      // A hollow shape with a null pen never reaches the colour check above; this count of 0 is
      // what tests it.
      EXPECT_EQ(inked, kind == VEC_KIND_POLYGON ? c.polygonPixels : c.pixels) << c.name << " kind " << kind;
    }
  }
}

TEST(VecRender, DrawPaintClipsToTheTarget) {
  Drawing d;
  FitView(d.get(), 100, 100);
  AddLayer(d.get(), "A");
  VecRectangleObject r = Rect(0, 0, 100, 100, kRed, kRed);
  V_VecAddObjectA(d.get(), nullptr, 3, &r, nullptr);
  Bitmap bm(100, 100);
  V_FillBitmap(&bm.h, kWhite);
  vkdrw::Engine* e = nullptr;
  ASSERT_EQ(V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &e, &bm.h), 1);
  // The clip covers the left half, so x = 25 turns red and x = 75 stays white although the
  // rectangle spans the whole view.
  VecRect src{0, 0, 100, 100}, clip{0, 0, 50, 100};
  // Painting is given its own size and source rectangle. This copy lets the end of the test
  // confirm that the drawing's viewport is unchanged afterwards.
  VecRect viewport = d->viewport;
  ASSERT_EQ(V_VecDrawPaint(e, d.get(), 100, 100, nullptr, nullptr, &src, &clip, 0), 1);
  VecRect away{200, 200, 300, 300};
  // A clip wholly outside the target is not an error. Had it been ignored, the right half would be
  // red below.
  EXPECT_EQ(V_VecDrawPaint(e, d.get(), 100, 100, nullptr, nullptr, &src, &away, 0), 1);
  V_Drw_Destroy(e);
  EXPECT_EQ(bm.At(25, 50), kRed);
  EXPECT_EQ(bm.At(75, 50), kWhite);
  EXPECT_EQ(0, std::memcmp(&viewport, &d->viewport, sizeof(viewport)));
}

TEST(VecRender, BadArgumentsAndDegenerateViews) {
  Drawing d;
  Bitmap bm(10, 10);
  EXPECT_EQ(V_VecDraw(nullptr, d.get(), 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_VecRealize(nullptr, d.get(), 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_VecDrawRealize(&bm.h, nullptr, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_VecDrawPaint(nullptr, d.get(), 1, 1, nullptr, nullptr, nullptr, nullptr, 0), VK_ERR_INVALID_PARAMETER);
  AddLayer(d.get(), "A");
  VecRectangleObject r = Rect(0, 0, 5, 5, kRed);
  V_VecAddObjectA(d.get(), nullptr, 3, &r, nullptr);
  // Zero-size viewport and empty extent.
  EXPECT_EQ(V_VecRealize(&bm.h, d.get(), 1), 1);
  // Singular view transformation.
  FitView(d.get(), 10, 10);
  VecPoint zero{0, 0, 0, 0};
  V_VecSetScale(d.get(), &zero, nullptr, nullptr, 0);
  EXPECT_EQ(V_VecRealize(&bm.h, d.get(), 1), 1);
  // Perspective camera with the eye inside the drawing.
  VecPoint one{1, 1, 1, 0};
  // The scale is put back to 1 so that the perspective case is not masked by the singular one.
  V_VecSetScale(d.get(), &one, nullptr, nullptr, 0);
  VecCamera cam;
  V_VecGetCamera(d.get(), &cam);
  cam.perspective = 1;
  cam.distance = 0;
  V_VecSetCamera(d.get(), &cam);
  EXPECT_EQ(V_VecRealize(&bm.h, d.get(), 1), 1);
}

TEST(VecRender, RendererFactoryAndDefaultFace) {
  int status = 0;
  DRWRender* r = CreateRenderer(&status);
  ASSERT_EQ(status, 1);
  ASSERT_NE(r, nullptr);
  char face[32];
  r->GetDefaultFace(face, sizeof(face), 0);
  EXPECT_NE(face[0], 0);
  DestroyRenderer(r);
  // An unknown engine number gives no renderer and a negative status.
  EXPECT_EQ(CreateRendererOnEngine(77, &status), nullptr);
  EXPECT_LT(status, 0);
}

TEST(VecRender, RendererPrimitivesOnAnEngine) {
  Bitmap bm(60, 40);
  V_FillBitmap(&bm.h, kWhite);
  vkdrw::Engine* e = nullptr;
  ASSERT_EQ(V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &e, &bm.h), 1);
  Drawing d;
  FitView(d.get(), 60, 40);
  {
    DRWRender r;
    ASSERT_EQ(r.Begin(e, d.get(), 0), 1);
    VecRect rc{0, 0, 30, 20};
    EXPECT_EQ(r.GradientFill(nullptr, 0, 0, 0, 10), VK_ERR_INVALID_PARAMETER);
    // One colour step is too few for a gradient, and a null rectangle is refused as well.
    EXPECT_EQ(r.GradientFill(&rc, 0, 0, 0, 1), VK_ERR_INVALID_PARAMETER);
    EXPECT_EQ(r.GradientFillRect(&rc, kRed, kBlue, 64), 1);
    EXPECT_NE(bm.At(2, 10), kWhite);
    // Two samples near the left and right ends must differ, which a flat fill would fail.
    EXPECT_NE(bm.At(2, 10), bm.At(27, 10));

    ASSERT_EQ(r.BeginPath(), 1);
    r.MoveTo(40, 5, nullptr);
    r.LineTo(55, 5);
    r.LineTo(55, 30);
    r.EndPath();
    // Called without buffers, GetPath returns the number of points; with buffers of that size it
    // returns a status of 1. The move and two lines give at least 3 points.
    int n = r.GetPath(nullptr, nullptr, 0);
    EXPECT_GE(n, 3);
    std::vector<VecDevicePoint> pts(n);
    std::vector<uint8_t> types(n);
    EXPECT_EQ(r.GetPath(pts.data(), types.data(), n), 1);
    EXPECT_EQ(pts[0].x, 40);
    EXPECT_EQ(r.AbortPath(), 1);
    // The first abort discards the path. A second one finds none and returns 0, while ending a
    // path that was never begun is an error.
    EXPECT_EQ(r.AbortPath(), 0);
    EXPECT_EQ(r.EndPath(), VK_ERR_INVALID_PARAMETER);

    // PolyDrawPath skips unknown type bytes and draws lines.
    RenderPen* pen = r.CreatePen(0, 1, kBlack);
    ASSERT_NE(pen, nullptr);
    r.SetPen(pen);
    VecDevicePoint poly[3] = {{35, 33}, {35, 39}, {55, 33}};
    uint8_t ptypes[3] = {6, 9, 2};
    r.PolyDrawPath(poly, ptypes, 3);
    // With the middle point skipped, the line runs straight from 35, 33 to 55, 33. Either
    // neighbouring row is accepted for it.
    EXPECT_TRUE(bm.At(45, 32) == kBlack || bm.At(45, 33) == kBlack);
    EXPECT_EQ(bm.At(36, 37), kWhite);  // the point typed 9 was skipped
    r.Release();
  }
  V_Drw_Destroy(e);
}

TEST(VecRender, TextMeasuresAndFontFittingKeepsCloseFonts) {
  int status = 0;
  DRWRender* r = CreateRenderer(&status);
  ASSERT_NE(r, nullptr);
  VecLogFont lf{};
  lf.height = -20;
  std::strcpy(lf.faceName, "DejaVu Sans");
  RenderFont* f = r->CreateFontIndirect(&lf);
  ASSERT_NE(f, nullptr);
  r->SetFont(f);
  int32_t size[2];
  ASSERT_EQ(r->GetTextExtent("Hello", -1, size), 1);
  EXPECT_GT(size[0], 20);
  EXPECT_GT(size[1], 10);
  int space = r->SpaceWidth(f);
  EXPECT_GT(space, 0);
  r->SetFont(nullptr);  // fitting replaces the font it is given
  RenderFont* kept = f;
  VecLogFont before = lf;
  // Half a unit off is close enough, so neither the font nor its description may change.
  r->FitFontToSpaceWidth(&f, &lf, space + 0.5);
  EXPECT_EQ(f, kept);
  EXPECT_EQ(0, std::memcmp(&before, &lf, sizeof(lf)));
  // Twice the width forces a new font, stored through the pointer. After this call f is the font
  // to delete, and kept must no longer be used.
  r->FitFontToSpaceWidth(&f, &lf, space * 2.0);
  EXPECT_GT(r->SpaceWidth(f), space);
  r->DeleteFont(f);
  DestroyRenderer(r);
}

TEST(VecRender, LaterLayersDrawOverEarlierOnesAndLockedLayersDraw) {
  Drawing d;
  FitView(d.get(), 40, 40);
  VecLayer bottom = AddLayer(d.get(), "bottom"), top = AddLayer(d.get(), "top");
  VecRectangleObject over = Rect(10, 10, 30, 30, kGreen, kGreen), under = Rect(0, 0, 40, 40, kRed, kRed);
  // The top layer's object is added first: slot order inside a layer does not
  // beat layer order.
  V_VecAddObjectA(d.get(), &top, 3, &over, nullptr);
  V_VecAddObjectA(d.get(), &bottom, 3, &under, nullptr);
  VecLayerDesc desc;
  V_VecGetLayerA(d.get(), &top, &desc);
  // Locking must not stop drawing, so the green rectangle is still expected on top.
  desc.locked = 1;
  V_VecSetLayerA(d.get(), &top, &desc);
  Bitmap bm(40, 40);
  ASSERT_EQ(V_VecRealize(&bm.h, d.get(), 1), 1);
  EXPECT_EQ(bm.At(20, 20), kGreen);
  EXPECT_EQ(bm.At(5, 5), kRed);
}

namespace {
// Counts the engine pens the selection makes.
class CountingRender : public DRWRender {
 public:
  int pensMade = 0;
  RenderPen* CreatePenIndirect(unsigned style, unsigned width, const VecLogBrush* brush, unsigned count,
                               const unsigned* dashes) override {
    pensMade++;
    return DRWRender::CreatePenIndirect(style, width, brush, count, dashes);
  }
};
}  // namespace

TEST(VecRender, EqualPensInARowShareOneEnginePen) {
  Drawing d;
  FitView(d.get(), 40, 40);
  AddLayer(d.get(), "A");
  // Width 0 counts as one pixel, so these three lines need a single pen. Comparing the raw widths
  // would make a new pen at each change, 1, 0, 1 and then 3, giving 4 instead of 2.
  for (int w : {1, 0, 1}) {
    VecLineObject l = Line(0, 5 + w, 30, 5 + w, kBlack, w);
    V_VecAddObjectA(d.get(), nullptr, 2, &l, nullptr);
  }
  // These follow the thin lines directly and share one width, so the second can reuse the pen of
  // the first.
  for (int i = 0; i < 2; i++) {
    VecLineObject l = Line(0, 20 + i, 30, 20 + i, kBlack, 3);
    V_VecAddObjectA(d.get(), nullptr, 2, &l, nullptr);
  }
  Bitmap bm(40, 40);
  vkdrw::Engine* e = nullptr;
  ASSERT_EQ(V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &e, &bm.h), 1);
  {
    CountingRender r;
    ASSERT_EQ(r.Begin(e, d.get(), 1), 1);
    ASSERT_EQ(r.DrawLayers(0), 1);
    // Widths 1, 0 and 1 are one 1-pixel pen; the two wide pens one more.
    EXPECT_EQ(r.pensMade, 2);
    r.Release();
  }
  V_Drw_Destroy(e);
  // Row 34 is logical y 6, where the lines of width 1 lie; sharing the pen must not lose them.
  EXPECT_EQ(bm.At(15, 34), kBlack);
}

TEST(VecRender, NonFiniteViewsDrawNothingHarmful) {
  Drawing d;
  FitView(d.get(), 30, 30);
  AddLayer(d.get(), "A");
  VecLineObject l = Line(0, 0, 30, 30, kBlack, 4);
  V_VecAddObjectA(d.get(), nullptr, 2, &l, nullptr);
  VecRectangleObject r = Rect(5, 5, 25, 25, kRed);
  V_VecAddObjectA(d.get(), nullptr, 3, &r, nullptr);
  Bitmap bm(30, 30);
  // Each scale replaces the one before. The values cover not-a-number, overflow in both directions
  // and a collapsed view; drawing and measuring must both still return 1.
  for (double bad : {std::nan(""), 1e300, -1e300, 0.0}) {
    VecPoint scale{bad, bad, 1, 0};
    V_VecSetScale(d.get(), &scale, nullptr, nullptr, 0);
    EXPECT_EQ(V_VecRealize(&bm.h, d.get(), 1), 1) << bad;
    VecRect rc;
    EXPECT_EQ(V_VecGetObjectRect(d.get(), nullptr, &rc, 0), 1);
  }
}

namespace {
// Counts the bitmap tiles a fill draws.
class TileCountingRender : public DRWRender {
 public:
  int tiles = 0;
  int DrawBitmap(BITMAPHANDLE* bitmap, const VecRect* source, const VecRect* destination) override {
    tiles++;
    return DRWRender::DrawBitmap(bitmap, source, destination);
  }
};
}  // namespace

TEST(VecRender, BitmapTilesStayWithinTheTarget) {
  // Drawings whose own viewport is a million and 800 million pixels wide,
  // filled with 4 x 4 tiles, drawn on a 16 x 16 target.
  for (const int wide : {1000000, 800000000}) {
    Drawing d;
    FitView(d.get(), wide, 40);
    AddLayer(d.get(), "A");
    V_VecSetBackgroundColor(d.get(), kWhite);
    VecRectangleObject r = Rect(0, 0, wide, 40, 0);
    // The brush made by Rect is cleared before the kind changes, because the bitmap shares the
    // union u with the other brush data.
    r.brush = VecBrushDesc{};
    r.brush.uStructSize = sizeof(r.brush);
    r.brush.kind = 1;
    Bitmap tile(4, 4);
    V_FillBitmap(&tile.h, kRed);
    r.brush.u.bitmap = tile.h;
    ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_RECTANGLE, &r, nullptr), 1);
    Bitmap bm(16, 16);
    vkdrw::Engine* e = nullptr;
    ASSERT_EQ(V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &e, &bm.h), 1);
    {
      TileCountingRender tr;
      ASSERT_EQ(tr.Begin(e, d.get(), 1), 1);
      ASSERT_EQ(tr.DrawLayers(0), 1);
      // 4 x 4 cells cover the target, with at most one more on each side.
      EXPECT_GE(tr.tiles, 16) << wide;
      EXPECT_LE(tr.tiles, 36) << wide;
      tr.Release();
    }
    V_Drw_Destroy(e);
    // The drawing engine's clip holds outlines up to a few million pixels
    // across; there the tiles must cover the whole target.
    if (wide == 1000000) {
      EXPECT_EQ(bm.At(0, 0), kRed);
      EXPECT_EQ(bm.At(15, 15), kRed);
      EXPECT_EQ(bm.At(7, 9), kRed);
      // Wiped to white so that red after the second draw comes from V_VecRealize and not from the
      // renderer above.
      V_FillBitmap(&bm.h, kWhite);
      ASSERT_EQ(V_VecRealize(&bm.h, d.get(), 1), 1);
      EXPECT_EQ(bm.At(8, 8), kRed);
      continue;
    }
    // For the 800 million width just the status is checked, not the colours.
    ASSERT_EQ(V_VecRealize(&bm.h, d.get(), 1), 1);
    // VK_VECDUMP_SEEDS=<dir> keeps the drawing as a seed of the dump fuzz target.
    if (const char* dir = std::getenv("VK_VECDUMP_SEEDS")) {
      DumpSink sink("vec-render-huge-viewport");
      ASSERT_EQ(V_VecDumpSaveVector(sink.h, d.get()), 1);
      const std::vector<uint8_t> bytes = sink.Finish();
      std::ofstream(std::string(dir) + "/bitmap-brush-huge-viewport.vecdump", std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
  }
}
