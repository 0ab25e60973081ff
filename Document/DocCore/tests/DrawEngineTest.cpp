// The recording engine: creation, objects, shape elements and graphics state.
#include <cstring>

#include "DrawTestSupport.h"
#include "vkmatrix.h"

using DrawEngineTest = RecordingTest;

TEST_F(DrawEngineTest, KindsAndRefusedHandles) {
  EXPECT_EQ(engine->GetEngineKind(), 12);
  vkdrw::Engine* alias = nullptr;
  // An alias reports whatever kind it was given, here -7, in place of the 12 of a plain recording
  // engine.
  ASSERT_EQ(V_DC_CreateDrawEngineAlias(doc, -7, &alias), 1);
  EXPECT_EQ(alias->GetEngineKind(), -7);
  EXPECT_EQ(V_DC_DestroyDrawEngine(alias), 1);

  Handle edit, child;
  ASSERT_EQ(V_DCE_CreateDocument(edit.out()), 1);
  // The odd pointer value marks out as untouched: each refused creation below must leave it there,
  // which the check after them confirms.
  vkdrw::Engine* out = reinterpret_cast<vkdrw::Engine*>(0x1);
  EXPECT_EQ(V_DC_CreateDrawEngine(edit, &out), -13);
  EXPECT_EQ(V_DC_CreateDrawEngine(nullptr, &out), -13);
  vkdrw::Pen* pen = NewPen(0, 0, 0);
  // Drawing a line gives the document a child element, whose handle is then refused below: an
  // engine is made on the document itself, not on an element inside it.
  ASSERT_EQ(engine->DrawLine(pen, 0, 0, 1, 1), 1);
  Handle it;
  ASSERT_EQ(V_DC_IterateElementChildren(doc, it.out()), 1);
  ASSERT_EQ(V_DC_GetElementChild(it, child.out()), 1);
  EXPECT_EQ(V_DC_CreateDrawEngine(child, &out), -13);
  EXPECT_EQ(V_DC_CreateDrawEngine(doc, nullptr), -13);
  EXPECT_EQ(out, reinterpret_cast<vkdrw::Engine*>(0x1));
  EXPECT_EQ(V_DC_DestroyDrawEngine(nullptr), 1);

  // A real engine is left alone.
  ForeignObjects foreign;
  // The call answers 1 yet destroys nothing, so the engine can still be asked for its kind.
  EXPECT_EQ(V_DC_DestroyDrawEngine(foreign.engine), 1);
  EXPECT_EQ(foreign.engine->GetEngineKind(), 1);
}

TEST_F(DrawEngineTest, FixedSlotsAndDisposal) {
  EXPECT_EQ(engine->Slot73(nullptr, 'A', 0, 0, nullptr), 0);
  EXPECT_EQ(engine->Slot74(nullptr, nullptr, 0), -16);
  EXPECT_EQ(engine->Slot75(nullptr, 0, nullptr, 0), -16);
  EXPECT_EQ(engine->Slot76(), -16);
  EXPECT_EQ(engine->Slot77(), 0);
  EXPECT_EQ(engine->Slot78(), -16);
  EXPECT_EQ(engine->DisposeObject(nullptr), -13);
  ForeignObjects foreign;
  // An object made by another engine is accepted with status 1 but not released; reading its width
  // afterwards relies on that.
  EXPECT_EQ(engine->DisposeObject(foreign.pen), 1);
  EXPECT_EQ(foreign.pen->GetWidth(), 1.0);  // still usable
  int tag = 0;
  engine->SetUserData(&tag);
  EXPECT_EQ(engine->GetUserData(), &tag);
  // The user data is read again through the CVKDocCoreDisposable base, to show that both
  // interfaces reach one stored pointer.
  EXPECT_EQ(static_cast<CVKDocCoreDisposable*>(static_cast<CVKDocCoreDrawEngine*>(engine))->GetUserData(), &tag);
  // Forwarded slots answer as the wrapped engine does.
  EXPECT_EQ(engine->SetDpi(144), 1);
  EXPECT_EQ(engine->GetDpi(), 144);
}

TEST_F(DrawEngineTest, ShapeElementsAndObjectRules) {
  ForeignObjects foreign;
  vkdrw::SolidBrush* brush = NewBrush(200, 100, 50);
  // With no pen, key 27 is absent, while a solid brush puts 1 under key 34 and its colour under
  // key 35. Key 5 is absent too, as no transform is set.
  ASSERT_EQ(engine->DrawRectangle(nullptr, brush, 1, 2, 3, 4), 1);
  ElementPtr e = Last();
  ASSERT_TRUE(e);
  EXPECT_EQ(U32(e, 4), 2u);
  EXPECT_FALSE(HasKey(e, 27));
  EXPECT_EQ(U32(e, 34), 1u);
  DocCoreColor c{};
  ASSERT_EQ(e->GetCOLOR(DrawKey(35), &c), 1);
  EXPECT_EQ(c.red, 200);
  EXPECT_EQ(c.green, 100);
  EXPECT_EQ(c.blue, 50);
  double r[4];
  ASSERT_EQ(e->GetRECTD(DrawKey(13), r), 1);
  EXPECT_EQ(r[0], 1);
  EXPECT_EQ(r[3], 4);
  EXPECT_FALSE(HasKey(e, 5));

  // Foreign objects count as absent.
  EXPECT_EQ(engine->DrawRectangle(foreign.pen, foreign.brush, 1, 2, 3, 4), 1);
  // A line without a usable pen is an error, but an arc or a run of lines without one succeeds and
  // records nothing. The count therefore stays at the one rectangle drawn first.
  EXPECT_EQ(engine->DrawLine(foreign.pen, 0, 0, 1, 1), -13);
  EXPECT_EQ(engine->DrawLine(nullptr, 0, 0, 1, 1), -13);
  EXPECT_EQ(engine->DrawArc(foreign.pen, 0, 0, 1, 1, 0, 90), 1);
  EXPECT_EQ(engine->DrawLines(nullptr, nullptr, 0), 1);
  EXPECT_EQ(Count(), 1u);

  vkdrw::Pen* pen = NewPen(1, 2, 3, 2.5);
  vkdrw::PointD tri[3] = {{0, 0}, {10, 0}, {5, 5}};
  ASSERT_EQ(engine->DrawPolygon(pen, nullptr, tri, 3, 77), 1);
  // Three points of two doubles each take 3 * 16 = 48 bytes. The fill mode is stored as given,
  // even a value such as 77.
  EXPECT_EQ(BlobSize(Last(), 22), 48u);
  EXPECT_EQ(U32(Last(), 21), 77u);
  EXPECT_EQ(U32(Last(), 27), 1u);
  double width = 0;
  ASSERT_EQ(Last()->GetDOUBLE(DrawKey(29), &width), 1);
  EXPECT_EQ(width, 2.5);

  int32_t types[3] = {0, 1, 129};
  ASSERT_EQ(engine->DrawPointsWithTypes(pen, brush, tri, types, 3, 1), 1);
  EXPECT_EQ(U32(Last(), 4), 10u);
  EXPECT_EQ(BlobSize(Last(), 22), 48u);
  // The types are 32-bit integers, one for each point: 3 * 4 = 12 bytes.
  EXPECT_EQ(BlobSize(Last(), 23), 12u);

  // The point form and the coordinate form give the same element.
  vkdrw::PointD a{1, 2}, b{3, 4};
  ASSERT_EQ(engine->DrawLine(pen, 1, 2, 3, 4), 1);
  ElementPtr byValue = Last();
  ASSERT_EQ(engine->DrawLinePoints(pen, &a, &b), 1);
  ElementPtr byPoint = Last();
  double p1[2], p2[2];
  ASSERT_EQ(byPoint->GetPOINTD(DrawKey(10), p1), 1);
  ASSERT_EQ(byValue->GetPOINTD(DrawKey(10), p2), 1);
  EXPECT_EQ(std::memcmp(p1, p2, sizeof p1), 0);
  EXPECT_EQ(U32(byPoint, 4), 1u);

  EXPECT_EQ(engine->DrawPathData(pen, nullptr, nullptr, 0), -13);
  vkdrw::GraphicsPath* path = nullptr;
  ASSERT_EQ(engine->CreatePath(&path), 1);
  made.push_back(path);
  vkdrw::PathData* data = nullptr;
  ASSERT_EQ(path->GetPathData(&data), 1);
  // Path data without points is still recorded, with two empty blobs, whereas null path data is
  // refused.
  ASSERT_EQ(engine->DrawPathData(pen, nullptr, data, 0), 1);
  engine->DisposeObject(data);
  EXPECT_EQ(U32(Last(), 4), 10u);
  EXPECT_EQ(BlobSize(Last(), 22), 0u);
  EXPECT_EQ(BlobSize(Last(), 23), 0u);

  // A path drawn: its points, types and own fill mode.
  ASSERT_EQ(path->AddRectangle(0, 0, 5, 5), 1);
  ASSERT_EQ(engine->DrawPath(nullptr, brush, path), 1);
  // A point takes 16 bytes and its type 4, so the ratio of 4 means equal numbers of both. The 64
  // bytes below stand for at least the four corners of the rectangle.
  EXPECT_EQ(BlobSize(Last(), 22), BlobSize(Last(), 23) * 4);
  EXPECT_GE(BlobSize(Last(), 22), 64u);
  EXPECT_TRUE(HasKey(Last(), 21));
  EXPECT_EQ(engine->DrawPath(pen, brush, nullptr), 1);
  // Seven elements: the rectangle, the polygon, the typed points, two lines, the path data and the
  // path. The null path just above answers 1 but adds none.
  EXPECT_EQ(Count(), 7u);
}

TEST_F(DrawEngineTest, PenBrushFontForms) {
  vkdrw::Pen* dashed = NewPen(0, 0, 0, 1, vkdrw::DashCustom);
  // A custom dash style without a pattern can be drawn; the style is stored and key 33 is left out
  // until a pattern is set. The refused null pattern does not spoil the pen for the next call.
  ASSERT_EQ(engine->DrawLine(dashed, 0, 0, 1, 1), 1);
  EXPECT_EQ(U32(Last(), 30), 5u);
  EXPECT_FALSE(HasKey(Last(), 33));
  EXPECT_EQ(dashed->SetDashPattern(nullptr, 2), -13);
  double pattern[2] = {3, 1};
  ASSERT_EQ(dashed->SetDashPattern(pattern, 2), 1);
  ASSERT_EQ(engine->DrawLine(dashed, 0, 0, 1, 1), 1);
  // Two doubles, 2 * 8 = 16 bytes.
  EXPECT_EQ(BlobSize(Last(), 33), 16u);

  vkdrw::Color fore{255, 1, 2, 3}, back{0, 4, 5, 6};
  vkdrw::HatchBrush* hatch = nullptr;
  ASSERT_EQ(engine->CreateHatchBrush(&hatch, vkdrw::HatchVertical, &fore, &back), 1);
  made.push_back(hatch);
  ASSERT_EQ(engine->DrawEllipse(nullptr, hatch, 0, 0, 4, 4), 1);
  EXPECT_EQ(U32(Last(), 34), 2u);
  EXPECT_EQ(U32(Last(), 36), uint32_t(vkdrw::HatchVertical));
  DocCoreColor c{};
  ASSERT_EQ(Last()->GetCOLOR(DrawKey(38), &c), 1);
  EXPECT_EQ(c.blue, 6);

  vkdrw::PointD ends[2] = {{0, 0}, {10, 0}};
  uint32_t colours[3] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
  double positions[3] = {0, 0.5, 1};
  vkdrw::LinearGradientBrush* blend = nullptr;
  ASSERT_EQ(engine->CreateLinearGradientBrushBlend(&blend, ends, colours, positions, 3), 1);
  made.push_back(blend);
  ASSERT_EQ(engine->DrawPie(nullptr, blend, 0, 0, 4, 4, 0, 90), 1);
  EXPECT_EQ(U32(Last(), 34), 5u);
  // Three stops give 3 * 4 = 12 bytes of colours and 3 * 8 = 24 bytes of positions.
  EXPECT_EQ(BlobSize(Last(), 46), 12u);
  EXPECT_EQ(BlobSize(Last(), 45), 24u);

  vkdrw::Font* font = nullptr;
  ASSERT_EQ(engine->CreateFontW(&font, nullptr, L"DejaVu Sans", vkdrw::FontStyleBold, 10), 1);
  made.push_back(font);
  EXPECT_EQ(font->HasFamilyName("dejavu sans"), 0);
  vkdrw::PointD at{5, 5};
  ASSERT_EQ(engine->DrawStringAtW(L"x", 1, font, hatch, &at, nullptr), 1);
  std::string family;
  ASSERT_EQ(Last()->GetSTRING(DrawKey(48), &family), 1);
  EXPECT_EQ(family, "DejaVu Sans");
  EXPECT_EQ(U32(Last(), 50), 1u);
  EXPECT_FALSE(HasKey(Last(), 51));
}

TEST_F(DrawEngineTest, TransformIsStoredBesideUnscaledCoordinates) {
  vkdrw::Pen* pen = NewPen(0, 0, 0);
  ASSERT_EQ(engine->DrawLine(pen, 1, 1, 2, 2), 1);
  EXPECT_FALSE(HasKey(Last(), 5));
  VK_MATRIX m;
  V_Matrix_Set(&m, 2, 0, 0, 3, 0, 0);
  ASSERT_EQ(engine->SetTransform(&m), 1);
  ASSERT_EQ(engine->DrawLine(pen, 1, 1, 2, 2), 1);
  VK_MATRIX stored{};
  ASSERT_EQ(Last()->GetMATRIX(DrawKey(5), &stored), 1);
  EXPECT_EQ(stored.m11, 2);
  EXPECT_EQ(stored.m22, 3);
  double p[2];
  ASSERT_EQ(Last()->GetPOINTD(DrawKey(10), p), 1);
  // The x read back is 2, as passed for the second point; multiplied by the matrix's 2 it would be
  // 4. Whoever reads the element has to apply the stored matrix.
  EXPECT_EQ(p[0], 2);
  ASSERT_EQ(engine->ResetTransform(), 1);
  ASSERT_EQ(engine->DrawLine(pen, 1, 1, 2, 2), 1);
  EXPECT_FALSE(HasKey(Last(), 5));
}

TEST_F(DrawEngineTest, ClipAndSavedStates) {
  vkdrw::Pen* pen = NewPen(0, 0, 0);
  EXPECT_EQ(engine->ResetClip(), 1);
  vkdrw::RectD clip{10, 10, 20, 20};
  ASSERT_EQ(engine->SetClipRect(&clip, vkdrw::CombineIntersect), 1);  // first one replaces
  ASSERT_EQ(engine->DrawLine(pen, 0, 0, 1, 1), 1);
  EXPECT_EQ(U32(Last(), 55), 1u);
  // The size is kept to compare with the clip after a restore, further down.
  size_t points = BlobSize(Last(), 56);
  EXPECT_GE(points, 64u);
  EXPECT_EQ(points / 16, BlobSize(Last(), 57) / 4);

  // Ids count up from 1. Restoring id 1 below also discards id 2, which was saved after it.
  uint64_t first = engine->SaveState();
  EXPECT_EQ(first, 1u);
  ASSERT_EQ(engine->ResetClip(), 1);
  ASSERT_EQ(engine->DrawLine(pen, 0, 0, 1, 1), 1);
  EXPECT_FALSE(HasKey(Last(), 55));
  EXPECT_EQ(engine->SaveState(), 2u);
  ASSERT_EQ(engine->RestoreState(first), 1);
  ASSERT_EQ(engine->DrawLine(pen, 0, 0, 1, 1), 1);
  EXPECT_EQ(BlobSize(Last(), 56), points);
  // The later save went with the earlier one; unknown ids change nothing.
  EXPECT_EQ(engine->RestoreState(2), 1);
  EXPECT_EQ(engine->RestoreState(0), 1);
  EXPECT_EQ(engine->RestoreState(12345), 1);
  ASSERT_EQ(engine->DrawLine(pen, 0, 0, 1, 1), 1);
  EXPECT_TRUE(HasKey(Last(), 55));
  EXPECT_EQ(engine->SaveState(), 3u);  // ids are never reused

  // Save without a clip, set one, restore: the clip is gone.
  ASSERT_EQ(engine->ResetClip(), 1);
  // A state saved without a clip has to bring back that absence, not just leave the current clip
  // alone.
  uint64_t bare = engine->SaveState();
  ASSERT_EQ(engine->SetClipRect(&clip, 0), 1);
  ASSERT_EQ(engine->RestoreState(bare), 1);
  ASSERT_EQ(engine->DrawLine(pen, 0, 0, 1, 1), 1);
  EXPECT_FALSE(HasKey(Last(), 55));
  // States left on the stack with clips are released with the engine.
  ASSERT_EQ(engine->SetClipRect(&clip, 0), 1);
  EXPECT_GT(engine->SaveState(), 0u);
}

TEST_F(DrawEngineTest, FailedCallLeavesNoTraceAndEnginesOutliveNothing) {
  vkdrw::Pen* pen = NewPen(0, 0, 0);
  ASSERT_EQ(engine->DrawLine(pen, 0, 0, 1, 1), 1);
  // The negative count makes the call fail before an element is added; the good line after it
  // brings the count to 2, not 3.
  EXPECT_EQ(engine->DrawLines(pen, nullptr, -1), -13);
  ASSERT_EQ(engine->DrawLine(pen, 0, 0, 2, 2), 1);
  EXPECT_EQ(Count(), 2u);
}

// This test uses the plain document fixture and makes its own engine, so that it can destroy the
// engine midway and still read the document.
TEST_F(PlainDocumentTest, RecordedElementsOutliveTheEngine) {
  vkdrw::Engine* engine = nullptr;
  ASSERT_EQ(V_DC_CreateDrawEngine(doc, &engine), 1);
  vkdrw::Color c{255, 0, 0, 0};
  vkdrw::Pen* pen = nullptr;
  ASSERT_EQ(engine->CreatePen(&pen, &c, 0, 1), 1);
  ASSERT_EQ(engine->DrawLine(pen, 0, 0, 5, 5), 1);
  engine->DisposeObject(pen);
  ASSERT_EQ(V_DC_DestroyDrawEngine(engine), 1);
  Handle it, child;
  ASSERT_EQ(V_DC_IterateElementChildren(doc, it.out()), 1);
  ASSERT_EQ(V_DC_MoreElementChildren(it), 1);
  ASSERT_EQ(V_DC_GetElementChild(it, child.out()), 1);
  uint32_t kind = 0;
  // The text "#4" names integer key 4, the one read through DrawKey(4) elsewhere; a line stores 1
  // there.
  ASSERT_EQ(V_DC_GetUINT32(child, "#4", &kind), 1);
  EXPECT_EQ(kind, 1u);
}
