// Pens and brushes made from the shared line and fill style values.
#include <gtest/gtest.h>

#include "DrawObjects.h"

namespace {

struct EngineHolder {
  vkdrw::Engine* e = nullptr;
  EngineHolder() { EXPECT_EQ(V_Drw_Create(1, &e), 1); }
  ~EngineHolder() { V_Drw_Destroy(e); }
};

TEST(DrawObjects, ColorRecordTakesChannelsFromTheColourWord) {
  const vkdrw::Color c = DrawObjs_ColorRecord(0x80FF0000u);
  EXPECT_EQ(c.a, 0x80);
  EXPECT_EQ(c.r, 0);
  EXPECT_EQ(c.g, 0);
  EXPECT_EQ(c.b, 0xFF);
  const vkdrw::Color d = DrawObjs_ColorRecord(0x11223344u);
  EXPECT_EQ(d.r, 0x44);
  EXPECT_EQ(d.g, 0x33);
  EXPECT_EQ(d.b, 0x22);
}

TEST(DrawObjects, PensFollowTheLineStyle) {
  EngineHolder h;
  struct Case {
    int32_t style;
    bool made;
    int32_t dash;
  } const kCases[] = {{0, true, vkdrw::DashSolid}, {2, true, 2}, {4, true, 4},
                      {5, false, 0}, {7, true, vkdrw::DashSolid}, {1, true, vkdrw::DashDash}};
  for (const Case& c : kCases) {
    vkdrw::Pen* pen = reinterpret_cast<vkdrw::Pen*>(1);
    EXPECT_EQ(DrawObjs_MakePen(h.e, 0xFF000000, c.style, &pen, nullptr, 2), 0);
    ASSERT_EQ(pen != nullptr, c.made) << c.style;
    if (pen == nullptr) continue;
    EXPECT_EQ(pen->GetDashStyle(), c.dash) << c.style;
    EXPECT_EQ(pen->GetWidth(), 2);
    EXPECT_EQ(pen->GetColor(), 0xFFu);  // {a, r, g, b} read little-endian
    DrawObjs_DisposeIfSet(h.e, pen);
  }
  const double pattern[] = {3, 1};
  const DrawDashPattern dash{pattern, 2};
  vkdrw::Pen* custom = DrawObjs_CreatePen(h.e, 0xFF000000, 1, &dash, 2);
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(custom->GetDashStyle(), vkdrw::DashCustom);
  DrawObjs_DisposeObject(h.e, custom);
}

TEST(DrawObjects, BrushesFollowTheFillType) {
  EngineHolder h;
  vkdrw::Brush* brush = nullptr;
  DrawObjs_MakeBrush(h.e, 0xFF0000FF, kDrawFillNone, 0, &brush);
  EXPECT_EQ(brush, nullptr);
  DrawObjs_MakeBrush(h.e, 0xFF0000FF, kDrawFillHatch, 2, &brush);
  ASSERT_NE(brush, nullptr);
  EXPECT_NE(dynamic_cast<vkdrw::HatchBrush*>(brush), nullptr);
  DrawObjs_DisposeHeld(h.e, nullptr, reinterpret_cast<vkdrw::Disposable**>(&brush));
  DrawObjs_MakeBrush(h.e, 0xFF0000FF, 0, 0, &brush);
  ASSERT_NE(dynamic_cast<vkdrw::SolidBrush*>(brush), nullptr);
  EXPECT_EQ(brush->GetColor(), 0xFFFFu);  // alpha 0xFF, red 0xFF
  DrawObjs_DisposeIfSet(h.e, brush);
  EXPECT_EQ(DrawObjs_DisposeIfSet(h.e, nullptr), 1);
}

}  // namespace
