// The slot numbers of every interface are fixed: other libraries forward
// by slot. An Itanium pointer to a virtual member holds 1 + byte offset.
#include <gtest/gtest.h>

#include <cstring>

#include "vkdrw.h"

namespace {

// Gives the vtable slot of a virtual member. With 8-byte pointers a first word of 25 means (25 -
// 1) / 8 = slot 3. The member must be virtual: for any other the first word is a code address and
// the result means nothing.
template <class F>
long Slot(F f) {
  // The pointer is two 8-byte words, the second being the adjustment of this, which is not needed
  // here. Another layout stops the build instead of giving wrong numbers.
  static_assert(sizeof(F) == 16, "Itanium member pointer");
  long raw[2];
  // C++ has no cast from a member pointer to an integer, so its bytes are copied.
  std::memcpy(raw, &f, sizeof raw);
  return (raw[0] - 1) / long(sizeof(void*));
}

using namespace vkdrw;

// A virtual member inserted before CreatePen would move it from 13 to 14 and fail every later
// check as well. Checks on both sides of a gap fix how many entries lie between them, but not
// their order: Slot5 and Slot11 have five in between.
TEST(SlotOrder, Engine) {
  EXPECT_EQ(Slot(&Engine::GetUserData), 2);
  EXPECT_EQ(Slot(&Engine::SetUserData), 3);
  EXPECT_EQ(Slot(&Engine::GetEngineKind), 4);
  EXPECT_EQ(Slot(&Engine::Slot5), 5);
  EXPECT_EQ(Slot(&Engine::Slot11), 11);
  EXPECT_EQ(Slot(&Engine::DisposeObject), 12);
  EXPECT_EQ(Slot(&Engine::CreatePen), 13);
  EXPECT_EQ(Slot(&Engine::CreateLinearGradientBrushBlend), 17);
  EXPECT_EQ(Slot(&Engine::CreatePath), 19);
  EXPECT_EQ(Slot(&Engine::Slot20), 20);
  EXPECT_EQ(Slot(&Engine::CreateFont), 22);
  EXPECT_EQ(Slot(&Engine::CreateStringFormat), 23);
  EXPECT_EQ(Slot(&Engine::DrawLine), 24);
  EXPECT_EQ(Slot(&Engine::DrawRectangle), 27);
  EXPECT_EQ(Slot(&Engine::DrawPolygon), 37);
  EXPECT_EQ(Slot(&Engine::DrawBeziers), 42);
  EXPECT_EQ(Slot(&Engine::SetTransform), 43);
  EXPECT_EQ(Slot(&Engine::GetTransform), 46);
  EXPECT_EQ(Slot(&Engine::SetClipRect), 48);
  EXPECT_EQ(Slot(&Engine::SaveState), 51);
  EXPECT_EQ(Slot(&Engine::DrawImage), 53);
  EXPECT_EQ(Slot(&Engine::DrawStringInRectW), 54);
  EXPECT_EQ(Slot(&Engine::DrawStringEx), 59);
  EXPECT_EQ(Slot(&Engine::GetDpi), 60);
  EXPECT_EQ(Slot(&Engine::Slot61), 61);
  EXPECT_EQ(Slot(&Engine::SetRenderingHint), 62);
  EXPECT_EQ(Slot(&Engine::SetSmoothingMode), 64);
  EXPECT_EQ(Slot(&Engine::SetPageMode), 66);
  EXPECT_EQ(Slot(&Engine::MeasureStringLayoutW), 69);
  EXPECT_EQ(Slot(&Engine::MeasureString), 72);
  EXPECT_EQ(Slot(&Engine::Slot73), 73);
  EXPECT_EQ(Slot(&Engine::Slot78), 78);
}

// The first entry checked is slot 4 for each of these types, so a virtual member added ahead of
// it, in a base too, shows up at once.
TEST(SlotOrder, Objects) {
  EXPECT_EQ(Slot(&Pen::GetColor), 4);
  EXPECT_EQ(Slot(&Pen::SetDashPattern), 10);
  EXPECT_EQ(Slot(&Pen::Slot14), 14);
  EXPECT_EQ(Slot(&SolidBrush::GetColor), 4);
  EXPECT_EQ(Slot(&SolidBrush::Slot5), 5);
  EXPECT_EQ(Slot(&Font::Slot4), 4);
  // Swapping two neighbours such as these still compiles, and a caller that goes by number would
  // then reach the wrong one; only the number shows it.
  EXPECT_EQ(Slot(&Font::GetFamilyNameW), 5);
  EXPECT_EQ(Slot(&Font::GetFamilyName), 6);
  EXPECT_EQ(Slot(&Font::Slot10), 10);
  EXPECT_EQ(Slot(&Font::Slot17), 17);
  EXPECT_EQ(Slot(&Font::HasFamilyNameW), 18);
  EXPECT_EQ(Slot(&Font::Slot20), 20);
  EXPECT_EQ(Slot(&StringFormat::Slot4), 4);
  EXPECT_EQ(Slot(&StringFormat::Slot9), 9);
  EXPECT_EQ(Slot(&PathData::GetCount), 4);
  EXPECT_EQ(Slot(&PathData::GetTypes), 6);
  EXPECT_EQ(Slot(&GraphicsPath::GetFillMode), 4);
  EXPECT_EQ(Slot(&GraphicsPath::AddLine), 8);
  EXPECT_EQ(Slot(&GraphicsPath::AddArcRect), 11);
  EXPECT_EQ(Slot(&GraphicsPath::AddRectangle), 18);
  EXPECT_EQ(Slot(&GraphicsPath::Slot20), 20);
  EXPECT_EQ(Slot(&GraphicsPath::AddPoints), 24);
  EXPECT_EQ(Slot(&GraphicsPath::GetPathData), 26);
  EXPECT_EQ(Slot(&GraphicsPath::CombinePath), 30);
}

}  // namespace
