// The slide walk as the recording stand-in of the drawers sees it: drawing
// order, the placeholder and hidden-shape rules, showMasterSp, group frames,
// graphic frames, diagrams, and failing drawers that are passed over.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PptxFilter.h"
#include "PptxRecordingDrawers.h"
#include "PptxTestSupport.h"
#include "PptxView.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace {

// The lines one page load records (no kept block: the load parses).
std::vector<std::string> Walk(const std::string& file, int32_t page, int* status = nullptr,
                              const char* failKind = nullptr, int failStatus = 0, bool hidden = false) {
  FilterFileInfo described{};
  described.uStructSize = VK_FILEINFO_SIZE;
  described.Width = 960;
  described.Height = 720;
  described.TotalPages = 100;
  const std::string path = PptxTest_Fixture(file);
  PptxLoadCall load(path.c_str(), nullptr, described, page, 96, hidden);
  PptxRecording_Start();
  if (failKind) PptxRecording_Fail(failKind, failStatus);
  const int result = fltLoad(&load.record);
  std::vector<std::string> lines = PptxRecording_Stop();
  if (status) *status = result;
  else EXPECT_EQ(result, VK_SUCCESS);
  return lines;
}

TEST(PptxWalk, DrawingOrderAndTheShapeRules) {
  const std::vector<std::string> expected = {
      "bg:L2", "bg:L1", "bg:L0", "charts:L4",
      // Master: its title placeholder is left out; a group holding a shape
      // of its own draws its placeholder too.
      "shape:MasterLogo:L2:top", "shape:MasterGroupPh:L2:top", "shape:MasterGroupShape:L2:top",
      "shape:LayoutBand:L1:top",
      // Slide: hidden="1" and hidden="true" are hidden, the connector is drawn.
      "shape:Visible:L0:top", "shape:Connector:L0:top", "pic:Pic:L0",
      // A group turned by 90 degrees, two by one, and a group inside it.
      "shape:InGroup:L0:96,96,192,96", "shape:Deepest:L0:96,96,96,48",
      // The hidden table is left out; the OLE frames in pixels.
      "table:Table:L0", "pic:FallbackPic:L0", "vml:_x0000_s1025:L0:96,48,192,96",
      // The diagram's drawing, where hidden is not tested.
      "shape:DiagramShape:L5:top"};
  EXPECT_EQ(Walk("pk_walk.pptx", 1), expected);
}

TEST(PptxWalk, ShowMasterSpDecidesTheTreesDrawn) {
  // Slide / layout showMasterSp: 1/1, 0/1, 1/0, 0/0, 1/false.
  const struct {
    int32_t page;
    bool master, layout;
  } cases[] = {{1, true, true}, {2, false, false}, {3, false, true}, {4, false, false}, {5, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    const std::vector<std::string> lines = Walk("pk_showmaster.pptx", c.page);
    const auto has = [&lines](const char* line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_EQ(has("shape:Logo:L2:top"), c.master);
    EXPECT_EQ(has("shape:Band:L1:top"), c.layout);
    EXPECT_TRUE(has("shape:T:L0:top"));
    EXPECT_FALSE(has("shape:Title:L2:top")) << "master placeholders are never drawn";
  }
}

TEST(PptxWalk, RootsNamedWithoutRegardToCase) {
  const std::vector<std::string> lines = Walk("pk_upper_root.pptx", 1);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "shape:Text:L0:top"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "shape:Logo:L2:top"), lines.end());
}

TEST(PptxWalk, DiagramInsideADiagramIsPassedOver) {
  const std::vector<std::string> lines = Walk("pk_nested_diagram.pptx", 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "shape:DiagramShape:L5:top"), 1);
}

TEST(PptxWalk, FailingElementsArePassedOverAndMemoryFailuresEndThePage) {
  int status = 0;
  std::vector<std::string> lines = Walk("pk_walk.pptx", 1, &status, "pic", VK_ERR_FORMAT);
  EXPECT_EQ(status, VK_SUCCESS);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "table:Table:L0"), lines.end()) << "the walk went on";
  lines = Walk("pk_walk.pptx", 1, &status, "bg", VK_ERR_FORMAT);
  EXPECT_EQ(status, VK_SUCCESS);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "shape:Visible:L0:top"), lines.end());
  lines = Walk("pk_walk.pptx", 1, &status, "table", VK_ERR_NO_MEMORY);
  EXPECT_EQ(status, VK_ERR_NO_MEMORY);
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "pic:FallbackPic:L0"), lines.end());
}

TEST(PptxWalk, DeepGroupsAndHostileSizesEndCleanly) {
  // Groups deeper than the walk goes: what lies within the bound is drawn.
  int status = 0;
  const std::vector<std::string> lines = Walk("pk_deep_groups.pptx", 1, &status);
  EXPECT_EQ(status, VK_SUCCESS);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "shape:Top:L0:top"), lines.end());
  EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const std::string& l) { return l.find("Deep") != std::string::npos; }));
  for (const char* file : {"bad_deep_groups.pptx", "bad_bomb.pptx", "bad_claims_4gb.pptx"}) {
    Walk(file, 1, &status, nullptr, 0, true);
    EXPECT_EQ(status, VK_SUCCESS) << file;
  }
}

TEST(PptxFlipMatrix, MirrorsAboutTheCentre) {
  const struct {
    int32_t flipH, flipV;
    double x, y;
  } cases[] = {{0, 0, 110, 20}, {1, 0, 90, 20}, {0, 1, 110, 80}, {1, 1, 90, 80}};
  for (const auto& c : cases) {
    VK_MATRIX m{};
    V_Matrix_Set(&m, 1, 0, 0, 1, 0, 0);
    ASSERT_EQ(PptxView_FlipMatrix(&m, c.flipH, c.flipV, 100, 50), VK_SUCCESS);
    VK_POINTD point{110, 20};
    V_Matrix_TransformPoint(&m, &point);
    EXPECT_DOUBLE_EQ(point.x, c.x);
    EXPECT_DOUBLE_EQ(point.y, c.y);
  }
  EXPECT_EQ(PptxView_FlipMatrix(nullptr, 1, 0, 0, 0), VK_ERR_INVALID_PARAMETER);
}

struct ApplyCase {
  GroupTransform frame, outer, child;
  double rotation;
  GroupTransform expected;
};

TEST(PptxGroupTransform, FramesMapIntoTheirGroup) {
  const ApplyCase cases[] = {
      // Scaled two by one and moved.
      {{10, 10, 20, 20}, {100, 50, 200, 100}, {0, 0, 100, 100}, 0, {120, 60, 40, 20}},
      // Child space offset.
      {{60, 60, 10, 10}, {0, 0, 100, 100}, {50, 50, 100, 100}, 0, {10, 10, 10, 10}},
      // Sideways (90 and 270 degrees): the extents take the other scale,
      // the centre stays where the unswapped scaling puts it.
      {{0, 0, 20, 10}, {0, 0, 200, 100}, {0, 0, 100, 100}, 90, {10, -5, 20, 20}},
      {{0, 0, 20, 10}, {0, 0, 200, 100}, {0, 0, 100, 100}, -270, {10, -5, 20, 20}},
      // 45 and 135 degrees are not sideways.
      {{0, 0, 20, 10}, {0, 0, 200, 100}, {0, 0, 100, 100}, 45, {0, 0, 40, 10}},
      {{0, 0, 20, 10}, {0, 0, 200, 100}, {0, 0, 100, 100}, 135, {0, 0, 40, 10}},
      // No child extent: one to one, never a division by zero.
      {{5, 5, 10, 10}, {100, 100, 50, 50}, {0, 0, 0, 0}, 0, {105, 105, 10, 10}},
      // Nested: the inner group's frame already mapped once.
      {{120, 60, 40, 20}, {0, 0, 100, 100}, {100, 50, 200, 100}, 0, {10, 10, 20, 20}},
  };
  for (const ApplyCase& c : cases) {
    GroupTransform frame = c.frame;
    GroupTransform_Apply(&frame, &c.outer, &c.child, c.rotation);
    EXPECT_DOUBLE_EQ(frame.x, c.expected.x);
    EXPECT_DOUBLE_EQ(frame.y, c.expected.y);
    EXPECT_DOUBLE_EQ(frame.cx, c.expected.cx);
    EXPECT_DOUBLE_EQ(frame.cy, c.expected.cy);
  }
}

}  // namespace
