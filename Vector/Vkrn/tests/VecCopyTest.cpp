// A copied drawing draws like its source, transformed objects included.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "VecTestUtil.h"
#include "vkbitmap.h"

namespace {

std::vector<uint32_t> Shot(VecDrawing* d) {
  BITMAPHANDLE h{};
  V_CreateBitmap(&h, sizeof(h), VK_MEMORY_CONVENTIONAL, 120, 120, 24, VK_ORDER_BGR, nullptr, VK_VIEW_TOPLEFT, nullptr,
                 0);
  EXPECT_EQ(V_VecRealize(&h, d, 1), 1);
  std::vector<uint32_t> px;
  for (int y = 0; y < 120; y++)
    for (int x = 0; x < 120; x++) px.push_back(static_cast<uint32_t>(V_GetPixelColor(&h, y, x)) & 0xFFFFFF);
  V_FreeBitmap(&h);
  return px;
}

// What a case adds: a text (escapement in tenths, 0x20 outline), a filled
// rectangle, an elliptical arc, a raster, or a group "G" of a rectangle and
// a text shown by a clone; the arc goes into that group when `inGroup`.
enum Subject { kText, kRectangle, kArc, kRaster, kClone };

struct Case {
  const char* name;
  Subject subject;
  int32_t tenths;
  uint32_t textFlags;
  VecPoint turn, scale;  // baked into the object about (60, 60); zero scale: none
  bool wholeView;        // turned by the view transformation, then applied
  bool inGroup;
};

VecTextObject Text(double x, double y, int32_t tenths, uint32_t flags) {
  VecTextObject o{};
  V_VecInitObject(&o.header);
  o.header.uStructSize = sizeof(o);
  o.header.kind = VEC_KIND_TEXT;
  o.base = {x, y, 0, 0};
  o.text = const_cast<char*>("Turn");
  o.flags = flags;
  o.height = 14;
  o.pen = Pen(0x0000FF);
  o.brush = Brush(0x0000FF);
  o.font.uStructSize = sizeof(VecFontDesc);
  o.font.font.height = 12;
  o.font.font.escapement = o.font.font.orientation = tenths;
  std::strcpy(o.font.font.faceName, "DejaVu Sans");
  return o;
}

VecGroup NewGroup(VecDrawing* d) {
  VecGroupDesc desc{};
  desc.uStructSize = sizeof(desc);
  std::strcpy(desc.name, "G");
  VecGroup g{8, -1};
  EXPECT_EQ(V_VecAddGroupA(d, &desc, &g, 0), 1);
  return g;
}

// Adds the case's object and returns its handle.
VecObject Add(VecDrawing* d, const Case& c) {
  VecObject h{};
  switch (c.subject) {
    case kText: {
      VecTextObject t = Text(30, 60, c.tenths, c.textFlags);
      EXPECT_EQ(V_VecAddObjectA(d, nullptr, VEC_KIND_TEXT, &t, &h), 1);
      break;
    }
    case kRectangle: {
      VecRectangleObject r = Rect(20, 20, 80, 50, 0x00FF00, 0);
      EXPECT_EQ(V_VecAddObjectA(d, nullptr, VEC_KIND_RECTANGLE, &r, &h), 1);
      break;
    }
    case kArc: {
      VecEllipticalArcObject e{};
      V_VecInitObject(&e.header);
      e.header.uStructSize = sizeof(e);
      e.header.kind = VEC_KIND_ELLIPTICAL_ARC;
      e.centre = {60, 60, 0, 0};
      e.radiusX = 40, e.radiusY = 12, e.start = 10, e.sweep = 250;
      e.pen = Pen(0xFF0000);
      if (!c.inGroup) {
        EXPECT_EQ(V_VecAddObjectA(d, nullptr, VEC_KIND_ELLIPTICAL_ARC, &e, &h), 1);
        break;
      }
      const VecGroup g = NewGroup(d);
      EXPECT_EQ(V_VecAddObjectToGroupA(d, &g, VEC_KIND_ELLIPTICAL_ARC, &e, &h), 1);
      VecCloneObject cl = CloneOf(g, {0, 0, 0, 0}, 0);  // at the group's own place
      EXPECT_EQ(V_VecAddObjectA(d, nullptr, VEC_KIND_CLONE, &cl, nullptr), 1);
      break;
    }
    case kRaster: {
      VecRasterObject r{};
      V_VecInitObject(&r.header);
      r.header.uStructSize = sizeof(r);
      r.header.kind = VEC_KIND_RASTER;
      r.p1 = {20, 20, 0, 0};
      r.p2 = {80, 50, 0, 0};
      r.bitmap.uStructSize = sizeof(r.bitmap);
      V_CreateBitmap(&r.bitmap.bitmap, sizeof(BITMAPHANDLE), VK_MEMORY_CONVENTIONAL, 30, 10, 24, VK_ORDER_BGR,
                     nullptr, VK_VIEW_TOPLEFT, nullptr, 0);
      V_FillBitmap(&r.bitmap.bitmap, 0xFF0000);
      for (int x = 0; x < 10; x++) V_PutPixelColor(&r.bitmap.bitmap, 2, x, 0x0000FF);
      EXPECT_EQ(V_VecAddObjectA(d, nullptr, VEC_KIND_RASTER, &r, &h), 1);
      V_FreeBitmap(&r.bitmap.bitmap);
      break;
    }
    case kClone: {
      const VecGroup g = NewGroup(d);
      VecRectangleObject r = Rect(0, 0, 30, 10, 0x00FF00, 0);
      EXPECT_EQ(V_VecAddObjectToGroupA(d, &g, VEC_KIND_RECTANGLE, &r, nullptr), 1);
      VecTextObject t = Text(0, 20, 0, 0);
      EXPECT_EQ(V_VecAddObjectToGroupA(d, &g, VEC_KIND_TEXT, &t, nullptr), 1);
      VecCloneObject cl = CloneOf(g, {60, 60, 0, 0}, 35);
      EXPECT_EQ(V_VecAddObjectA(d, nullptr, VEC_KIND_CLONE, &cl, &h), 1);
      break;
    }
  }
  return h;
}

}  // namespace

// Each case draws one transformed object; its copy must draw pixel for
// pixel the same. Elliptical arcs and outline texts keep turns their
// descriptors cannot express in their cached outlines.
TEST(VecCopy, TransformedObjectsDrawAsTheirSources) {
  const VecPoint none{0, 0, 0, 0}, z40{0, 0, 40, 0};
  const Case cases[] = {
      {"text escapement", kText, 300, 0, none, none, false, false},
      {"outline text escapement", kText, 300, 0x20, none, none, false, false},
      {"text turned", kText, 0, 0, z40, none, false, false},
      {"outline text turned", kText, 0, 0x20, z40, none, false, false},
      {"text mirrored", kText, 0, 0, {0, 180, 0, 0}, none, false, false},
      {"text upside down", kText, 0, 0, {180, 0, 0, 0}, none, false, false},
      {"text widened", kText, 0, 0, none, {2, 1, 1, 0}, false, false},
      {"text turned and widened", kText, 0, 0, {0, 0, 20, 0}, {1.5, 1, 1, 0}, false, false},
      {"text under an applied view turn", kText, 0, 0, {0, 0, 30, 0}, none, true, false},
      {"outline text under an applied view turn", kText, 0, 0x20, {0, 0, 30, 0}, none, true, false},
      {"rectangle turned", kRectangle, 0, 0, {0, 0, 30, 0}, none, false, false},
      {"elliptical arc turned", kArc, 0, 0, {0, 0, 30, 0}, none, false, false},
      {"elliptical arc turned in a group", kArc, 0, 0, {0, 0, 50, 0}, none, false, true},
      {"raster turned", kRaster, 0, 0, {0, 0, 90, 0}, none, false, false},
      {"clone turned", kClone, 0, 0, {0, 0, 20, 0}, none, false, false},
  };
  for (const Case& c : cases) {
    Drawing d;
    FitView(d.get(), 120, 120);
    AddLayer(d.get(), "A");
    V_VecSetBackgroundColor(d.get(), 0xFFFFFF);
    VecObject h = Add(d.get(), c);
    const VecPoint centre{60, 60, 0, 0};
    if (c.wholeView) {
      EXPECT_EQ(V_VecSetRotation(d.get(), &c.turn, nullptr, nullptr, 0), 1);
      EXPECT_EQ(V_VecApplyTransformation(d.get()), 1);
    } else {
      if (c.turn.x != 0 || c.turn.y != 0 || c.turn.z != 0)
        EXPECT_EQ(V_VecSetRotation(d.get(), &c.turn, &h, &centre, 0), 1) << c.name;
      if (c.scale.x != 0) EXPECT_EQ(V_VecSetScale(d.get(), &c.scale, &h, &centre, 0), 1) << c.name;
    }
    Drawing copy;
    ASSERT_EQ(V_VecCopy(copy.get(), d.get(), 0), 1);
    const std::vector<uint32_t> before = Shot(d.get()), after = Shot(copy.get());
    int inked = 0, differing = 0;
    for (size_t i = 0; i < before.size(); i++) {
      inked += before[i] != 0xFFFFFF;
      differing += before[i] != after[i];
    }
    EXPECT_GT(inked, 20) << c.name;  // the case draws something
    EXPECT_EQ(differing, 0) << c.name;
  }
}

TEST(VecCopy, ACopyKeepsItsSourcesLock) {
  // The copy is the source's replica, lock included: it draws but refuses
  // edits and freeing until its owner unlocks it.
  Drawing src;
  AddLayer(src.get(), "A");
  V_VecSetLocked(src.get(), 1);
  Drawing copy;
  ASSERT_EQ(V_VecCopy(copy.get(), src.get(), 0), VK_SUCCESS);
  EXPECT_EQ(V_VecIsLocked(copy.get()), 1);
  EXPECT_EQ(V_VecGetLayerCount(copy.get()), 1);
  EXPECT_EQ(V_VecFree(copy.get()), VK_ERR_VEC_LOCKED);
  EXPECT_EQ(V_VecSetLocked(copy.get(), 0), VK_SUCCESS);
  EXPECT_EQ(V_VecFree(copy.get()), VK_SUCCESS);
  EXPECT_EQ(V_VecGetLayerCount(copy.get()), 0);
  // The source keeps its own.
  EXPECT_EQ(V_VecIsLocked(src.get()), 1);
  V_VecSetLocked(src.get(), 0);
}
