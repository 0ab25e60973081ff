#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ocr_page_image.h"
#include "textord/crack_scan.h"
#include "vkstatus.h"

namespace {

struct Scan {
  sdk_engine engine;
  sdk_instance instance;
  CHAIN_OUTLINE_LIST outlines;
  SLINK_ITERATOR sink{&outlines};
  Scan() {
    instance.init(&engine);
    instance.outline_sink = &sink;
  }
  int Run(BITMAP_IMAGE* image, BOX16 box) { return scan_area_cracks(&instance, image, box, box, nullptr, nullptr); }
  int Run(const std::vector<std::string>& art) {
    auto image = MakeArtImage(&instance, art);
    BOX16 box(0, 0, int16_t(art[0].size()), int16_t(art.size()));
    return Run(image.get(), box);
  }
  std::vector<CHAIN_OUTLINE*> List() {
    std::vector<CHAIN_OUTLINE*> v;
    for_each_element<CHAIN_OUTLINE>(outlines, [&](CHAIN_OUTLINE* o) { v.push_back(o); });
    return v;
  }
};

}  // namespace

TEST(CrackScan, SinglePixelIsATinyBlob) {
  Scan s;
  ASSERT_EQ(1, s.Run({".....", "..#..", "....."}));
  EXPECT_TRUE(s.outlines.is_empty());
  EXPECT_EQ(1, s.instance.small_blobs.length());
  EXPECT_EQ(1, s.instance.loop_count);
  EXPECT_EQ(BOX16(2, 1, 3, 2), s.instance.small_blobs.first_blob()->bounding_box());
}

TEST(CrackScan, SquareStartsTopLeftGoingDown) {
  Scan s;
  ASSERT_EQ(1, s.Run({".....", ".###.", ".###.", ".###.", "....."}));
  auto v = s.List();
  ASSERT_EQ(1u, v.size());
  EXPECT_EQ(12, v[0]->stepcount);
  EXPECT_EQ(ICOORD(1, 4), v[0]->start);  // top-left vertex, y up
  EXPECT_EQ(1, v[0]->step_code(0));      // down
  EXPECT_EQ(BOX16(1, 1, 4, 4), v[0]->box);
  EXPECT_EQ(9, v[0]->area());
  EXPECT_GT(v[0]->turn_direction(), 0);
  EXPECT_TRUE(s.instance.small_blobs.is_empty());
}

TEST(CrackScan, RingGivesOuterOutlineAndTinyHole) {
  Scan s;
  ASSERT_EQ(1, s.Run({".....", ".###.", ".#.#.", ".###.", "....."}));
  auto v = s.List();
  ASSERT_EQ(1u, v.size());
  EXPECT_EQ(12, v[0]->stepcount);
  ASSERT_EQ(1, s.instance.small_blobs.length());
  EXPECT_EQ(2, s.instance.loop_count);
}

TEST(CrackScan, BigHoleRunsClockwise) {
  Scan s;
  ASSERT_EQ(1, s.Run({"#######", "#.....#", "#.....#", "#.....#", "#######"}));
  auto v = s.List();
  ASSERT_EQ(2u, v.size());
  int outer = v[0]->stepcount == 24 ? 0 : 1;
  EXPECT_EQ(24, v[outer]->stepcount);
  EXPECT_GT(v[outer]->turn_direction(), 0);
  EXPECT_EQ(16, v[1 - outer]->stepcount);
  EXPECT_LT(v[1 - outer]->turn_direction(), 0);
  EXPECT_EQ(BOX16(1, 1, 6, 4), v[1 - outer]->box);
}

// The crack rule's connectivity: ink touching only at a corner is one loop
// (8-connected ink), so background touching only at a corner is split
// (4-connected holes).
TEST(CrackScan, ConnectivityTable) {
  struct Case {
    const char* name;
    std::vector<std::string> art;
    int outlines;  // normal outlines (tiny loops aside)
  } cases[] = {
      {"diagonal squares", {"........", ".###....", ".###....", ".###....", "....###.", "....###.", "....###.", "........"}, 1},
      {"anti-diagonal squares", {"........", "....###.", "....###.", "....###.", ".###....", ".###....", ".###....", "........"}, 1},
      {"apart by one column", {"..........", ".###.###..", ".###.###..", ".###.###..", ".........."}, 2},
      {"two holes meeting at a corner",
       {"##########", "#...######", "#...######", "#...######", "####...###", "####...###", "####...###", "##########"},
       3},
  };
  for (const Case& c : cases) {
    Scan s;
    ASSERT_EQ(1, s.Run(c.art)) << c.name;
    EXPECT_EQ(c.outlines, int(s.List().size())) << c.name;
  }
}

TEST(CrackScan, AnalysisModeSendsSmallLoopsAside) {
  struct Case {
    std::vector<std::string> art;
    bool analysis;
    int outlines;
    int small;
  } cases[] = {
      {{"....", ".##.", ".##.", "...."}, false, 1, 0},            // 8 steps
      {{"....", ".##.", ".##.", "...."}, true, 0, 1},
      {{".....", ".###.", ".###.", "....."}, true, 0, 1},         // 10 steps
      {{".....", ".###.", ".###.", ".###.", "....."}, true, 0, 1},  // 12
      {{"......", ".####.", ".####.", ".####.", "......"}, true, 1, 0},  // 14
  };
  for (const Case& c : cases) {
    Scan s;
    s.instance.analysis_mode = c.analysis;
    ASSERT_EQ(1, s.Run(c.art));
    EXPECT_EQ(c.outlines, int(s.List().size()));
    EXPECT_EQ(c.small, s.instance.small_blobs.length());
  }
}

TEST(CrackScan, InkOnTheAreaEdgesIsClosed) {
  Scan s;
  ASSERT_EQ(1, s.Run({"###", "###", "###"}));
  auto v = s.List();
  ASSERT_EQ(1u, v.size());
  EXPECT_EQ(BOX16(0, 0, 3, 3), v[0]->box);
  EXPECT_EQ(9, v[0]->area());
}

// A block whose left edge is not at column 0 scans the same as one that is.
TEST(CrackScan, AreaAwayFromTheOrigin) {
  std::vector<std::string> art = {"##........", "##..###...", "....#.#..#", "....###..#", ".........."};
  Scan s;
  auto image = MakeArtImage(&s.instance, art);
  for (int pass = 0; pass < 3; ++pass) {  // the same instance: nothing left over
    s.outlines.clear();
    s.sink.attach(&s.outlines);
    s.instance.small_blobs.clear();
    ASSERT_EQ(1, s.Run(image.get(), BOX16(3, 1, 8, 5)));
    auto v = s.List();
    ASSERT_EQ(1u, v.size());
    EXPECT_EQ(BOX16(4, 1, 7, 4), v[0]->box);
    EXPECT_EQ(1, s.instance.small_blobs.length());  // the hole
  }
  EXPECT_EQ(VK_ERR_BAD_POSITION, s.Run(image.get(), BOX16(-1, 0, 5, 5)));
  EXPECT_EQ(VK_ERR_BAD_POSITION, s.Run(image.get(), BOX16(5, 0, 11, 5)));
  EXPECT_EQ(VK_ERR_BAD_POSITION, s.Run(image.get(), BOX16(0, 0, 10, 6)));
}

TEST(CrackScan, LoopLengthLimit) {
  struct Case {
    int length;  // a bar 1 x length: 2 (length + 1) steps
    int outlines;
    int longs;
  } cases[] = {{7999, 1, 0}, {8000, 0, 1}};
  for (const Case& c : cases) {
    Scan s;
    int width = c.length + 2;
    std::vector<uint8_t> ink(size_t(width) * 3);
    for (int x = 1; x <= c.length; ++x) ink[size_t(width) + x] = 1;
    auto image = MakeBilevelImage(&s.instance, width, 3, ink);
    ASSERT_EQ(1, s.Run(image.get(), BOX16(0, 0, int16_t(width), 3)));
    EXPECT_EQ(c.outlines, int(s.List().size()));
    ASSERT_EQ(c.longs, s.instance.long_outlines.length());
    if (c.longs) {
      EXPECT_EQ(16002, s.instance.long_outlines.first_outline()->stepcount);
      EXPECT_EQ(c.length, s.instance.long_outlines.first_outline()->area());
    } else {
      EXPECT_EQ(16000, s.List()[0]->stepcount);
    }
  }
}

// The scanner reads bilevel rows through get_line: every start and length
// gives the pixels one by one.
TEST(CrackScan, BilevelLinesMatchPixels) {
  sdk_engine engine;
  sdk_instance instance;
  instance.init(&engine);
  std::vector<uint8_t> ink(37 * 3);
  for (size_t i = 0; i < ink.size(); ++i) ink[i] = uint8_t((i * 7919 + i / 5) % 3 == 0);
  auto image = MakeBilevelImage(&instance, 37, 3, ink);
  PIXEL_LINE line;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 37; ++x)
      for (int width = 0; x + width <= 37; width += 5) {
        ASSERT_EQ(1, image->get_line(x, y, width, &line, 0));
        for (int i = 0; i < width; ++i) {
          uint8_t want = ink[size_t(2 - y) * 37 + size_t(x + i)] ? 0 : 1;  // row 0 of the art is the top
          ASSERT_EQ(want, line.pixels[i]) << x << " " << y << " " << width << " " << i;
        }
      }
}
