// Replay of recorded drawing: pixels against direct drawing, element
// round trips through a second recording engine, and malformed elements.
#include <cstdlib>
#include <cstring>

#include "../VKDocCoreRenderer.h"
#include "DrawTestSupport.h"
#include "vkbitmap.h"
#include "vkbitmap_handle.h"
#include "vkmatrix.h"

namespace {

constexpr int kW = 160, kH = 120;

// One drawing exercising pens, brushes, transforms, clips, text and images.
void DrawScene(vkdrw::Engine* e, BITMAPHANDLE* picture) {
  // Colours are given alpha first, then red, green and blue; all four are opaque.
  vkdrw::Color red{255, 220, 30, 30}, blue{255, 20, 40, 200}, green{255, 20, 160, 60}, black{255, 0, 0, 0};
  vkdrw::Pen* pen = nullptr;
  vkdrw::SolidBrush* fill = nullptr;
  vkdrw::HatchBrush* hatch = nullptr;
  vkdrw::Font* font = nullptr;
  ASSERT_EQ(e->CreatePen(&pen, &black, vkdrw::DashSolid, 3), 1);
  ASSERT_EQ(e->CreateSolidBrush(&fill, &red), 1);
  ASSERT_EQ(e->CreateHatchBrush(&hatch, vkdrw::HatchCross, &blue, &green), 1);
  ASSERT_EQ(e->CreateFont(&font, nullptr, "Liberation Sans", vkdrw::FontStyleBold, 14), 1);
  EXPECT_EQ(e->DrawRectangle(pen, fill, 5, 5, 60, 40), 1);
  EXPECT_EQ(e->DrawEllipse(pen, hatch, 80, 5, 70, 40), 1);
  vkdrw::PointD tri[3] = {{10, 110}, {60, 60}, {70, 110}};
  EXPECT_EQ(e->DrawPolygon(nullptr, fill, tri, 3, vkdrw::FillWinding), 1);
  vkdrw::PointD b[4] = {{80, 110}, {90, 50}, {130, 120}, {150, 60}};
  EXPECT_EQ(e->DrawBezier(pen, &b[0], &b[1], &b[2], &b[3]), 1);
  uint64_t state = e->SaveState();
  EXPECT_GT(state, 0u);
  vkdrw::RectD clip{100, 70, 30, 30};
  // The clip is set before the shift, so it stays at x 100 to 130, y 70 to 100. The rectangle
  // below moves from x 50..130 to 90..170 and covers the clip fully, so just that square is
  // filled; losing either the clip or the saved state shows up in the pixels.
  EXPECT_EQ(e->SetClipRect(&clip, vkdrw::CombineReplace), 1);
  VK_MATRIX m;
  V_Matrix_Set(&m, 1, 0, 0, 1, 40, 0);
  EXPECT_EQ(e->SetTransform(&m), 1);
  EXPECT_EQ(e->DrawRectangle(nullptr, fill, 50, 60, 80, 60), 1);
  EXPECT_EQ(e->RestoreState(state), 1);
  EXPECT_EQ(e->ResetTransform(), 1);
  vkdrw::PointD at{20, 50};
  EXPECT_EQ(e->DrawStringAt("Rec", -1, font, hatch, &at, nullptr), 1);
  vkdrw::RectD dest{120, 95, 20, 20}, source{0, 0, 4, 4};
  EXPECT_EQ(e->DrawImage(picture, &dest, &source, 1.0), 1);
  // The tools go before any replay starts, so recorded elements must hold all that is needed to
  // make them again.
  e->DisposeObject(pen);
  e->DisposeObject(fill);
  e->DisposeObject(hatch);
  e->DisposeObject(font);
}

// A white 24-bit bitmap with an engine drawing onto it. The constructor checks with EXPECT because
// gtest's ASSERT macros return from the function and cannot be used in a constructor.
struct Canvas {
  Canvas() {
    EXPECT_EQ(V_CreateBitmap(&bitmap, sizeof bitmap, VK_MEMORY_CONVENTIONAL, kW, kH, 24, VK_ORDER_BGR, nullptr, 1,
                             nullptr, 0), 1);
    EXPECT_EQ(V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &engine, &bitmap), 1);
    vkdrw::Color white{255, 255, 255, 255};
    engine->Clear(&white);
  }
  ~Canvas() {
    // The engine goes first because it draws into the bitmap's memory.
    V_Drw_Destroy(engine);
    V_FreeBitmap(&bitmap);
  }
  std::vector<uint8_t> Row(int y) const {
    std::vector<uint8_t> row(kW * 3);
    V_GetBitmapRow(&bitmap, row.data(), y, static_cast<uint32_t>(row.size()));
    return row;
  }
  BITMAPHANDLE bitmap{};
  vkdrw::Engine* engine = nullptr;
};

struct Picture {
  Picture() {
    std::vector<uint8_t> data(4 * 12);
    // The bytes step by 17 and wrap: index 15 gives 255, index 16 gives 272, stored as 16.
    // Neighbouring pixels therefore differ, and a shifted or swapped image would be noticed.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 17);
    EXPECT_EQ(V_CreateBitmap(&bitmap, sizeof bitmap, VK_MEMORY_CONVENTIONAL, 4, 4, 24, VK_ORDER_BGR, nullptr, 1,
                             data.data(), static_cast<int64_t>(data.size())), 1);
  }
  ~Picture() { V_FreeBitmap(&bitmap); }
  BITMAPHANDLE bitmap{};
};

// A renderer handle of doc's children onto target.
Handle NewRenderer(DocCoreHandle doc, vkdrw::Engine* target) {
  Handle h;
  auto renderer = CVKDocCoreRenderer::New(target, DocCoreHandle_GetDocument(doc));
  // A fatal ASSERT would not compile here, since the function returns a value.
  EXPECT_TRUE(renderer);
  EXPECT_EQ(DocCoreHandle_Store(renderer, h.out()), 1);
  return h;
}

}  // namespace

using RendererTest = RecordingTest;

TEST_F(RendererTest, ReplayedPixelsMatchDirectDrawing) {
  Picture picture;
  Canvas direct, replayed;
  DrawScene(direct.engine, &picture.bitmap);
  DrawScene(engine, &picture.bitmap);
  // Rectangle, ellipse, polygon, bezier, clipped rectangle, string and image make seven; the
  // state, clip and transform calls add no elements. An ASSERT that fails inside DrawScene leaves
  // only that function, so this also stops the test after a partial recording.
  ASSERT_EQ(Count(), 7u);
  // Declared after the canvases, so the handle is released before the engine it draws on is
  // destroyed.
  Handle renderer = NewRenderer(doc, replayed.engine);
  ASSERT_EQ(V_DC_Render(renderer), 1);

  int inked = 0, differing = 0;
  for (int y = 0; y < kH; ++y) {
    std::vector<uint8_t> a = direct.Row(y), b = replayed.Row(y);
    for (int x = 0; x < kW; ++x) {
      int worst = 0;
      bool white = true;
      for (int c = 0; c < 3; ++c) {
        // The largest channel difference decides for the whole pixel: 255 against 207 is 48 and
        // still passes, 255 against 206 counts as differing. The bytes are promoted to int before
        // the subtraction, so it cannot wrap.
        worst = std::max(worst, std::abs(a[x * 3 + c] - b[x * 3 + c]));
        white = white && a[x * 3 + c] == 255;
      }
      inked += !white;
      differing += worst > 48;
    }
  }
  // Ink is counted on the direct canvas. Without this check two blank canvases would match; more
  // than 3840 of the 19200 pixels must be inked, and at most 96 may differ.
  EXPECT_GT(inked, kW * kH / 5);  // the scene really drew
  EXPECT_LE(differing, kW * kH / 200) << "pixels beyond antialiasing tolerance";
}

TEST_F(RendererTest, ReplayOntoARecordingEngineGivesTheSameElements) {
  Picture picture;
  DrawScene(engine, &picture.bitmap);
  Handle copy;
  ASSERT_EQ(V_DC_CreateDocument(copy.out()), 1);
  vkdrw::Engine* target = nullptr;
  ASSERT_EQ(V_DC_CreateDrawEngine(copy, &target), 1);
  {
    // The inner block releases the renderer before its target engine is destroyed at the end.
    Handle renderer = NewRenderer(doc, target);
    ASSERT_EQ(V_DC_Render(renderer), 1);
  }
  auto original = Elements();
  auto doc2 = DocCoreHandle_GetDocument(copy);
  std::vector<ElementPtr> replayed(doc2->ChildItems().begin(), doc2->ChildItems().end());
  ASSERT_EQ(replayed.size(), original.size());
  for (size_t i = 0; i < original.size(); ++i) {
    EXPECT_EQ(U32(replayed[i], 4), U32(original[i], 4));
    // For these keys only presence is compared, not the value; key 4 is compared by value and blob
    // 56 by size.
    for (int key : {5, 13, 22, 24, 27, 28, 34, 35, 36, 55}) {
      EXPECT_EQ(HasKey(replayed[i], key), HasKey(original[i], key)) << "element " << i << " key " << key;
    }
    EXPECT_EQ(BlobSize(replayed[i], 56), BlobSize(original[i], 56));
  }
  V_DC_DestroyDrawEngine(target);
}

TEST_F(RendererTest, BaseTransformAppliesAfterTheElementsOwn) {
  vkdrw::Pen* pen = NewPen(0, 0, 0);
  VK_MATRIX scale;
  V_Matrix_Set(&scale, 2, 0, 0, 2, 0, 0);
  ASSERT_EQ(engine->SetTransform(&scale), 1);
  ASSERT_EQ(engine->DrawLine(pen, 1, 1, 2, 2), 1);
  Handle copy;
  ASSERT_EQ(V_DC_CreateDocument(copy.out()), 1);
  vkdrw::Engine* target = nullptr;
  ASSERT_EQ(V_DC_CreateDrawEngine(copy, &target), 1);
  // Made directly rather than through NewRenderer, because the test sets a key on the renderer
  // itself.
  auto renderer = CVKDocCoreRenderer::New(target, DocCoreHandle_GetDocument(doc));
  VK_MATRIX shift;
  V_Matrix_Set(&shift, 1, 0, 0, 1, 10, 0);
  ASSERT_EQ(renderer->SetMATRIX(DrawKey(60), &shift), 1);
  ASSERT_EQ(renderer->Render(), 1);
  auto doc2 = DocCoreHandle_GetDocument(copy);
  ASSERT_EQ(doc2->ChildItems().size(), 1u);
  VK_MATRIX got{};
  ASSERT_EQ(doc2->ChildItems().front()->GetMATRIX(DrawKey(5), &got), 1);
  EXPECT_EQ(got.m11, 2);
  // The point (1,1) scales to (2,2) and then shifts to (12,2). The opposite order would double the
  // shift and give dx 20.
  EXPECT_EQ(got.dx, 10);  // scale first, then the shift: the shift is not scaled
  renderer.reset();
  V_DC_DestroyDrawEngine(target);
}

TEST_F(RendererTest, MalformedElementsAndHandles) {
  Canvas canvas;
  auto document = DocCoreHandle_GetDocument(doc);
  // Appends an element with the given integer keys and returns it, so that keys of other types can
  // be added while it is already in the document.
  auto add = [&](std::initializer_list<std::pair<int, uint32_t>> keys) {
    ElementPtr e = CVKDocCoreElement::NewElementSharingContext(*document);
    for (auto& k : keys) e->SetUINT32(DrawKey(k.first), k.second);
    document->AppendChild(e);
    return e;
  };
  auto renderer = CVKDocCoreRenderer::New(canvas.engine, document);
  EXPECT_EQ(renderer->Render(), 1);  // nothing at all

  // Kinds 0 and 15 and an element without key 4 do not stop the replay: it still returns 1 with a
  // complete rectangle after them.
  add({{4, 0}});
  add({{4, 15}});
  add({});
  // Serves as a rectangle, and as two points through r and r + 2: (0,0) and (10,10).
  double r[4] = {0, 0, 10, 10};
  ElementPtr rect = add({{4, 2}, {34, 1}});
  rect->SetRECTD(DrawKey(13), r);
  rect->SetCOLOR(DrawKey(35), DocCoreColor{255, 1, 2, 3});
  EXPECT_EQ(renderer->Render(), 1);

  // A path whose counts differ draws nothing and the playback goes on.
  ElementPtr path = add({{4, 10}, {34, 1}});
  // Six doubles make three points, against two types.
  double pts[6] = {0, 0, 1, 1, 2, 2};
  int32_t types[2] = {0, 1};
  path->SetBLOB(DrawKey(22), pts, sizeof pts);
  path->SetBLOB(DrawKey(23), types, sizeof types);
  EXPECT_EQ(renderer->Render(), 1);

  // This text has a string, font, size and colour but no point or rectangle, and unlike the path
  // it ends the replay with an error.
  ElementPtr text = add({{4, 12}, {47, 1}, {34, 1}});
  text->SetSTRING(DrawKey(24), "x");
  text->SetSTRING(DrawKey(48), "Liberation Sans");
  text->SetDOUBLE(DrawKey(49), 10);
  text->SetCOLOR(DrawKey(35), DocCoreColor{255, 0, 0, 0});
  EXPECT_EQ(renderer->Render(), -1860);
  // Emptied after each failing case, or the old element would fail first and hide the next result.
  document->RemoveAllChildren();

  // Apart from its colour, this differs from the rectangle that rendered earlier only by key 55,
  // so the error comes from that key.
  ElementPtr clip = add({{4, 2}, {34, 1}, {55, 2}});
  clip->SetRECTD(DrawKey(13), r);
  clip->SetCOLOR(DrawKey(35), DocCoreColor{255, 0, 0, 0});
  EXPECT_EQ(renderer->Render(), -13);
  document->RemoveAllChildren();

  ElementPtr grad = add({{4, 2}, {34, 5}});
  grad->SetRECTD(DrawKey(13), r);
  // Three colours against two positions: here a count mismatch is an error, not a skipped element.
  uint32_t colours[3] = {0, 0, 0};
  double positions[2] = {0, 1};
  grad->SetBLOB(DrawKey(46), colours, sizeof colours);
  grad->SetBLOB(DrawKey(45), positions, sizeof positions);
  grad->SetPOINTD(DrawKey(40), r);
  grad->SetPOINTD(DrawKey(41), r + 2);
  EXPECT_EQ(renderer->Render(), -13);
  document->RemoveAllChildren();

  // A custom dash without its pattern is made solid.
  ElementPtr dashed = add({{4, 1}, {27, 1}, {30, 5}});
  dashed->SetCOLOR(DrawKey(28), DocCoreColor{255, 0, 0, 0});
  dashed->SetDOUBLE(DrawKey(29), 1);
  dashed->SetPOINTD(DrawKey(9), r);
  dashed->SetPOINTD(DrawKey(10), r + 2);
  vkdrw::Pen* made = nullptr;
  // Called directly so the dash style can be read; the caller owns the pen and disposes of it
  // through the engine.
  ASSERT_EQ(renderer->MakePen(dashed.get(), &made), 1);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetDashStyle(), vkdrw::DashSolid);
  canvas.engine->DisposeObject(made);
  EXPECT_EQ(renderer->Render(), 1);

  DocCoreHandle h = nullptr;
  ASSERT_EQ(DocCoreHandle_Store(renderer, &h), 1);
  // A live handle of another type is refused just like null, whereas destroying null succeeds.
  EXPECT_EQ(V_DC_Render(doc), -13);
  EXPECT_EQ(V_DC_Render(nullptr), -13);
  EXPECT_EQ(V_DC_DestroyRenderer(doc), -13);
  EXPECT_EQ(V_DC_DestroyRenderer(nullptr), 1);
  uint32_t dummy;
  EXPECT_EQ(V_DC_GetUINT32(doc, "#4", &dummy), -1860);  // the document handle still works
  EXPECT_EQ(V_DC_DestroyRenderer(h), 1);
}
