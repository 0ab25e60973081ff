// Pens and brushes made from the shared line and fill style values.
#include <vector>

#include <gtest/gtest.h>

#include "DrawObjects.h"
#include "vkstatus.h"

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

// Coded points become lines, Beziers and figures; a curve cut short at the
// end of the list is left out instead of reading past the points.
TEST(DrawObjects, PathAddPointsFollowsTheCodes) {
  vkdrw::Engine* engine = nullptr;
  ASSERT_EQ(V_Drw_Create(1, &engine), 1);
  struct Case {
    std::vector<vkdrw::PointD> points;
    std::vector<uint8_t> types;
    int32_t count;  // points the path gets
    double firstX;
  };
  const Case cases[] = {
      {{{0, 0}, {10, 0}, {10, 10}}, {6, 2, 2}, 3, 0},
      {{{0, 0}, {5, 5}, {1, 9}, {7, 3}, {0, 0}}, {6, 4, 4, 2, 2}, 5, 0},
      {{{0, 0}, {50, 50}, {10, 0}}, {6, 1, 2}, 2, 50},     // 1 moves without drawing
      {{{0, 0}, {5, 5}, {1, 9}}, {6, 4, 4}, 0, 0},        // a Bezier without its end point
      {{{0, 0}, {3, 3}, {10, 0}}, {6, 9, 2}, 2, 0},       // unknown codes are skipped
  };
  for (const Case& c : cases) {
    vkdrw::GraphicsPath* path = DrawObjs_CreatePath(engine);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(DrawObjs_PathAddPoints(engine, path, c.points.data(), c.types.data(),
                                     static_cast<int32_t>(c.points.size()), 0),
              1);
    vkdrw::PathData* data = nullptr;
    ASSERT_EQ(path->GetPathData(&data), 1);
    EXPECT_EQ(data->GetCount(), c.count);
    if (c.count > 0) {
      EXPECT_EQ(data->GetPoints()[0].x, c.firstX);
    }
    DrawObjs_DisposeIfSet(engine, data);
    DrawObjs_DisposeIfSet(engine, path);
  }
  vkdrw::GraphicsPath* path = DrawObjs_CreatePath(engine);
  const vkdrw::PointD chain[7] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}};
  EXPECT_EQ(DrawObjs_PathAddBeziers(engine, path, chain, 7), 1);
  vkdrw::PathData* data = nullptr;
  ASSERT_EQ(path->GetPathData(&data), 1);
  EXPECT_EQ(data->GetCount(), 7);  // two segments sharing a point
  DrawObjs_DisposeIfSet(engine, data);
  EXPECT_EQ(DrawObjs_PathAddBeziers(engine, path, chain, 3), 1);
  EXPECT_EQ(DrawObjs_PathAddPoints(engine, path, nullptr, nullptr, 0, 0), 1);
  EXPECT_EQ(DrawObjs_PathAddPoints(engine, nullptr, chain, nullptr, 3, 0), VK_ERR_INVALID_PARAMETER);
  DrawObjs_DisposeIfSet(engine, path);
  V_Drw_Destroy(engine);
}

}  // namespace
