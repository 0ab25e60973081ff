// Paragraph shading cut round wrap areas: region to path, snapping of an
// area to the paragraph's lines, and the region of a paragraph's box.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "DocxLayout.h"
#include "DocxLetterDocument.h"
#include "DocxSection.h"
#include "DocxShading.h"
#include "DocxStructs.h"
#include "DocxWrapArea.h"
#include "vkkrn.h"
#include "vkkrn_memory.h"
#include "vkregion.h"
#include "vkstatus.h"

namespace docx_shading_test {

struct Rect {
  int32_t left, top, right, bottom;
};

HVKRGN RegionOf(const std::vector<Rect>& add, const std::vector<Rect>& cut) {
  HVKRGN region = V_WinCreateRectRgn(0, 0, 0, 0);
  for (const Rect& r : add) {
    HVKRGN piece = V_WinCreateRectRgn(r.left, r.top, r.right, r.bottom);
    V_WinCombineRgn(region, region, piece, VK_RGN_OR);
    V_WinDeleteObject(piece);
  }
  for (const Rect& r : cut) {
    HVKRGN piece = V_WinCreateRectRgn(r.left, r.top, r.right, r.bottom);
    V_WinCombineRgn(region, region, piece, VK_RGN_DIFF);
    V_WinDeleteObject(piece);
  }
  return region;
}

struct PathCase {
  const char* name;
  std::vector<Rect> add, cut;
  std::vector<Rect> figures;  // expected segments, in path order
};

}  // namespace docx_shading_test

// Each segment of the region becomes one closed figure of four points
// typed 6, 2, 2, 3, in the region's band order.
TEST(DocxShadingPath, RegionSegmentsBecomeClosedFigures) {
  using docx_shading_test::Rect;
  const std::vector<docx_shading_test::PathCase> cases = {
      {"rectangle", {{10, 20, 110, 70}}, {}, {{10, 20, 110, 70}}},
      {"hole",
       {{0, 0, 100, 60}},
       {{40, 20, 70, 40}},
       {{0, 0, 100, 20}, {0, 20, 40, 40}, {70, 20, 100, 40}, {0, 40, 100, 60}}},
      {"two bands", {{0, 0, 50, 10}, {20, 10, 80, 30}}, {}, {{0, 0, 50, 10}, {20, 10, 80, 30}}},
  };
  for (const auto& c : cases) {
    HVKRGN region = docx_shading_test::RegionOf(c.add, c.cut);
    ASSERT_NE(region, nullptr);
    vkdrw::PointD* points = nullptr;
    uint8_t* types = nullptr;
    int32_t count = -1;
    ASSERT_EQ(DocxRegion_ToPath(region, &points, &types, &count), VK_SUCCESS) << c.name;
    ASSERT_EQ(count, int32_t(c.figures.size() * 4)) << c.name;
    for (size_t i = 0; i < c.figures.size(); ++i) {
      const Rect& r = c.figures[i];
      const double want[4][2] = {{double(r.left), double(r.top)},
                                 {double(r.right), double(r.top)},
                                 {double(r.right), double(r.bottom)},
                                 {double(r.left), double(r.bottom)}};
      const uint8_t wantTypes[4] = {6, 2, 2, 3};
      for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(points[i * 4 + k].x, want[k][0]) << c.name << " figure " << i << " point " << k;
        EXPECT_EQ(points[i * 4 + k].y, want[k][1]) << c.name << " figure " << i << " point " << k;
        EXPECT_EQ(types[i * 4 + k], wantTypes[k]) << c.name << " figure " << i << " point " << k;
      }
    }
    V_LocalFree(points, VK_SRC);
    V_LocalFree(types, VK_SRC);
    DocxRegion_Free(region);
  }
}

TEST(DocxShadingPath, EmptyAndBadRegions) {
  HVKRGN empty = V_WinCreateRectRgn(5, 5, 5, 5);
  vkdrw::PointD* points = reinterpret_cast<vkdrw::PointD*>(1);
  uint8_t* types = reinterpret_cast<uint8_t*>(1);
  int32_t count = -1;
  EXPECT_EQ(DocxRegion_ToPath(empty, &points, &types, &count), VK_SUCCESS);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(points, nullptr);
  EXPECT_EQ(types, nullptr);
  DocxRegion_Free(empty);
  EXPECT_EQ(DocxRegion_ToPath(nullptr, &points, &types, &count), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(count, 0);
  HVKRGN one = V_WinCreateRectRgn(0, 0, 4, 4);
  EXPECT_EQ(DocxRegion_ToPath(one, nullptr, &types, &count), VK_ERR_INVALID_PARAMETER);
  DocxRegion_Free(one);
  DocxRegion_Free(nullptr);
}

// Lines of 20, 30 (moved down 10 first), 20 and 25 pixels from y = 100:
// they span 100-120, 130-160, 160-180 and 180-205.
TEST(DocxShadingSnap, AreaEdgesMoveOutToTheLinesTheyCross) {
  const DocxShadingLine lines[] = {{20, 0, 0}, {30, 10, 1}, {20, 0, 0}, {25, 0, 0}};
  const DocxShadingLines paragraph{lines, 4, 100};
  struct Case {
    const char* name;
    double top, bottom;
    double wantTop, wantBottom;
  } cases[] = {
      {"inside one line", 105, 115, 100, 120},
      {"across lines", 110, 170, 100, 180},
      {"on line edges", 120, 160, 120, 160},
      {"in the move's gap", 122, 128, 122, 128},
      {"top above the paragraph", 60, 140, 60, 160},
      {"bottom below the paragraph", 150, 260, 130, 260},
      {"above the paragraph", 10, 50, 10, 50},
  };
  for (const Case& c : cases) {
    DocxShadingRect rect{0, c.top, 50, c.bottom};
    DocxParser_SnapRectToLines(paragraph, &rect, paragraph.top);
    EXPECT_EQ(rect.top, c.wantTop) << c.name;
    EXPECT_EQ(rect.bottom, c.wantBottom) << c.name;
    EXPECT_EQ(rect.left, 0) << c.name;
    EXPECT_EQ(rect.right, 50) << c.name;
  }
  // The walk covers the given lines only.
  DocxShadingRect rect{0, 185, 50, 195};
  DocxParser_SnapRectToLines({lines, 3, 100}, &rect, 100);
  EXPECT_EQ(rect.top, 185);
  EXPECT_EQ(rect.bottom, 195);
}

namespace docx_shading_test {

struct AreaDocument : DocxTestLetterDocument {
  AreaDocument() : DocxTestLetterDocument(150, 0) {}
  void Area(double x, double y, double width, double height) {
    ASSERT_EQ(DocxLayout_InsertWrapArea(document, 0, 0, x, y, height, width), VK_SUCCESS);
    document->wrapAreasActive = 1;
  }
};

bool RegionIs(HVKRGN region, const std::vector<Rect>& add, const std::vector<Rect>& cut) {
  HVKRGN want = RegionOf(add, cut);
  const bool same = V_WinEqualRgn(region, want) == 1;
  V_WinDeleteObject(want);
  return same;
}

}  // namespace docx_shading_test

// The box less each area over it, its top and bottom moved out to the lines
// it crosses; areas over each other cut once, areas past the box cut their
// part inside it only, areas beside other lines cut nothing.
TEST(DocxShadingRegion, BoxLessTheAreasBesideItsLines) {
  const DocxShadingLine lines[] = {{25, 0, 0}, {25, 0, 0}, {25, 0, 0}, {25, 0, 0}};
  const DocxShadingLines paragraph{lines, 4, 200};
  const DocxShadingRect box{150, 200, 1125, 300};
  {
    docx_shading_test::AreaDocument d;
    HVKRGN region = reinterpret_cast<HVKRGN>(1);
    ASSERT_EQ(DocxParser_BuildShadingRegion(d.document, box, paragraph, &region), VK_SUCCESS);
    EXPECT_TRUE(docx_shading_test::RegionIs(region, {{150, 200, 1125, 300}}, {}));
    DocxRegion_Free(region);
  }
  {
    docx_shading_test::AreaDocument d;
    d.Area(500, 230, 200, 40);   // lines 2 and 3: 225-275
    d.Area(600, 240, 200, 20);   // over the first one
    d.Area(1000, 150, 400, 60);  // above and right of the box: line 1
    d.Area(300, 400, 100, 100);  // below the paragraph
    HVKRGN region = nullptr;
    ASSERT_EQ(DocxParser_BuildShadingRegion(d.document, box, paragraph, &region), VK_SUCCESS);
    EXPECT_TRUE(docx_shading_test::RegionIs(region, {{150, 200, 1125, 300}},
                                            {{500, 225, 700, 275}, {600, 225, 800, 275}, {1000, 200, 1125, 225}}));
    DocxRegion_Free(region);
  }
  docx_shading_test::AreaDocument d;
  HVKRGN region = nullptr;
  EXPECT_EQ(DocxParser_BuildShadingRegion(nullptr, box, paragraph, &region), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(region, nullptr);
  EXPECT_EQ(DocxParser_BuildShadingRegion(d.document, {0, std::nan(""), 10, 10}, paragraph, &region),
            VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(DocxParser_BuildShadingRegion(d.document, box, paragraph, nullptr), VK_ERR_INVALID_PARAMETER);
}

// Without memory for the path or the holes the calls answer -1, hand back
// nothing and leave no kernel block behind, at every step they can fail.
TEST(DocxShadingRegion, MemoryFailuresAreReturned) {
  // A comb of 200 teeth: 201 segments, 804 points.
  std::vector<docx_shading_test::Rect> teeth;
  for (int32_t i = 0; i < 200; ++i) teeth.push_back({i * 10, 10, i * 10 + 5, 20});
  HVKRGN comb = docx_shading_test::RegionOf({{0, 0, 2000, 10}}, {});
  HVKRGN extra = docx_shading_test::RegionOf(teeth, {});
  V_WinCombineRgn(comb, comb, extra, VK_RGN_OR);
  V_WinDeleteObject(extra);
  const DocxShadingLine lines[] = {{25, 0, 0}, {25, 0, 0}};
  const DocxShadingLines paragraph{lines, 2, 0};
  docx_shading_test::AreaDocument d;
  for (int32_t i = 0; i < 40; ++i) d.Area(100 + i * 20, 5, 10, 30);
  const int64_t limit = V_GetMemoryLimit();
  int failures = 0;
  for (const int64_t room : {int64_t(0), int64_t(64), int64_t(2048), int64_t(8192), int64_t(16384), int64_t(1) << 20}) {
    const int64_t blocks = V_GetMemoryBlockCount();
    vkdrw::PointD* points = nullptr;
    uint8_t* types = nullptr;
    int32_t count = 0;
    HVKRGN region = nullptr;
    V_SetMemoryLimit(V_GetMemoryInUse() + V_GetMemoryReserved() + room);
    const int path = DocxRegion_ToPath(comb, &points, &types, &count);
    const int built = DocxParser_BuildShadingRegion(d.document, {0, 0, 1275, 50}, paragraph, &region);
    V_SetMemoryLimit(limit);
    EXPECT_TRUE(path == VK_SUCCESS || path == VK_ERR_NO_MEMORY) << room;
    EXPECT_TRUE(built == VK_SUCCESS || built == VK_ERR_NO_MEMORY) << room;
    if (room == int64_t(1) << 20) { EXPECT_TRUE(path == VK_SUCCESS && built == VK_SUCCESS); }
    if (path == VK_SUCCESS) { EXPECT_EQ(count, 804); }
    if (path != VK_SUCCESS) { EXPECT_TRUE(points == nullptr && types == nullptr && count == 0) << room; }
    if (built != VK_SUCCESS) { EXPECT_EQ(region, nullptr) << room; }
    failures += (path != VK_SUCCESS) + (built != VK_SUCCESS);
    V_LocalFree(points, VK_SRC);
    V_LocalFree(types, VK_SRC);
    DocxRegion_Free(region);
    EXPECT_EQ(V_GetMemoryBlockCount(), blocks) << room;
  }
  EXPECT_GT(failures, 0);
  DocxRegion_Free(comb);
}
