/*
 * Checks the scanner that follows the cracks between ink and background and turns each closed loop
 * into an outline. Drawings are given as text or as ink arrays with the top row first, while the
 * scanner's coordinates count y upwards from the bottom. A finished loop goes to the outline sink,
 * to the small blobs or to the long outlines, depending on its number of steps. The later tests
 * write everything a scan left into one string and require the run-skipping and banded scans to
 * give exactly the string of a simpler scan.
 */
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccstruct/image_descriptor.h"
#include "ocr_page_image.h"
#include "textord/crack_scan.h"
#include "vkstatus.h"

namespace {

// The instance keeps a pointer to sink, and sink is built on outlines, so outlines must be
// declared first and a Scan must not be copied or moved once built.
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
  // Each string is one row and the first row sets the width, so the art must not be empty and its
  // rows should be equally long.
  int Run(const std::vector<std::string>& art) {
    auto image = MakeArtImage(&instance, art);
    BOX16 box(0, 0, int16_t(art[0].size()), int16_t(art.size()));
    return Run(image.get(), box);
  }
  // The pointers still belong to outlines and are valid only until that list is cleared.
  std::vector<CHAIN_OUTLINE*> List() {
    std::vector<CHAIN_OUTLINE*> v;
    for_each_element<CHAIN_OUTLINE>(outlines, [&](CHAIN_OUTLINE* o) { v.push_back(o); });
    return v;
  }
};

// A small fixed-seed generator: the same drawings every run.
struct CrackScanRandom {
  uint32_t seed;
  // The product wraps at 32 bits by design. The low 8 bits are dropped because they repeat quickly
  // in a generator of this kind; n must not be 0.
  uint32_t operator()(uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  }
};

}  // namespace

TEST(CrackScan, SinglePixelIsATinyBlob) {
  Scan s;
  ASSERT_EQ(1, s.Run({".....", "..#..", "....."}));
  EXPECT_TRUE(s.outlines.is_empty());
  EXPECT_EQ(1, s.instance.small_blobs.length());
  EXPECT_EQ(1, s.instance.loop_count);
  // The right and top edges are exclusive, so the pixel in column 2 and row 1 has the box 2, 1 to
  // 3, 2. Its loop of 4 steps is too short for a normal outline.
  EXPECT_EQ(BOX16(2, 1, 3, 2), s.instance.small_blobs.first_blob()->bounding_box());
}

TEST(CrackScan, SquareStartsTopLeftGoingDown) {
  Scan s;
  ASSERT_EQ(1, s.Run({".....", ".###.", ".###.", ".###.", "....."}));
  auto v = s.List();
  ASSERT_EQ(1u, v.size());
  EXPECT_EQ(12, v[0]->stepcount);
  // The art is 5 rows high and the ink starts in its second row, whose upper edge is at y = 5 - 1
  // = 4.
  EXPECT_EQ(ICOORD(1, 4), v[0]->start);  // top-left vertex, y up
  EXPECT_EQ(1, v[0]->step_code(0));      // down
  EXPECT_EQ(BOX16(1, 1, 4, 4), v[0]->box);
  EXPECT_EQ(9, v[0]->area());
  // A positive turn marks an outline around ink; the loop of a hole turns the other way and gives
  // a negative value.
  EXPECT_GT(v[0]->turn_direction(), 0);
  EXPECT_TRUE(s.instance.small_blobs.is_empty());
}

TEST(CrackScan, RingGivesOuterOutlineAndTinyHole) {
  Scan s;
  ASSERT_EQ(1, s.Run({".....", ".###.", ".#.#.", ".###.", "....."}));
  auto v = s.List();
  ASSERT_EQ(1u, v.size());
  EXPECT_EQ(12, v[0]->stepcount);
  // The hole is one pixel, a loop of 4 steps, so it lands among the small blobs while the loop
  // count still includes it.
  ASSERT_EQ(1, s.instance.small_blobs.length());
  EXPECT_EQ(2, s.instance.loop_count);
}

TEST(CrackScan, BigHoleRunsClockwise) {
  Scan s;
  ASSERT_EQ(1, s.Run({"#######", "#.....#", "#.....#", "#.....#", "#######"}));
  auto v = s.List();
  ASSERT_EQ(2u, v.size());
  // The order of the two outlines is not assumed. The outer loop is told by its 2 x (7 + 5) = 24
  // steps; the hole of 5 by 3 has 2 x (5 + 3) = 16.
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
    // In the last drawing the ink gives one outer outline and the two holes stay apart, which
    // makes 3.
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
    // In analysis mode a loop of 12 steps is still set aside and one of 14 is kept. A w by h block
    // has 2 x (w + h) steps, so 4 by 3 gives 14.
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
  // No background pixel follows the last column or row, so the scan itself has to close the loop
  // at the border.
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
    // Clearing the list frees the elements the iterator stood on, so it is attached afresh before
    // the next pass.
    s.sink.attach(&s.outlines);
    s.instance.small_blobs.clear();
    // The box covers columns 3 to 7 and leaves out the bottom row. The ink in columns 0, 1 and 9
    // must not appear, and the ring keeps its page coordinates.
    ASSERT_EQ(1, s.Run(image.get(), BOX16(3, 1, 8, 5)));
    auto v = s.List();
    ASSERT_EQ(1u, v.size());
    EXPECT_EQ(BOX16(4, 1, 7, 4), v[0]->box);
    EXPECT_EQ(1, s.instance.small_blobs.length());  // the hole
  }
  // Each box leaves the 10 by 5 image on one side: left of column 0, one column past the right
  // edge, one row past the top.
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
    // Only the middle row has ink, with a white pixel at either end, so the bar is one closed
    // loop.
    for (int x = 1; x <= c.length; ++x) ink[size_t(width) + x] = 1;
    auto image = MakeBilevelImage(&s.instance, width, 3, ink);
    ASSERT_EQ(1, s.Run(image.get(), BOX16(0, 0, int16_t(width), 3)));
    EXPECT_EQ(c.outlines, int(s.List().size()));
    ASSERT_EQ(c.longs, s.instance.long_outlines.length());
    if (c.longs) {
      // A length of 7999 gives 2 x 8000 = 16000 steps, which is still a normal outline. One pixel
      // more gives 16002 and sends the loop to the long outlines.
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
  // A width of 37 is no multiple of 8, so bilevel rows end inside a byte.
  std::vector<uint8_t> ink(37 * 3);
  // The i / 5 term shifts the three-pixel cycle every five pixels, so the ink does not repeat
  // evenly.
  for (size_t i = 0; i < ink.size(); ++i) ink[i] = uint8_t((i * 7919 + i / 5) % 3 == 0);
  auto image = MakeBilevelImage(&instance, 37, 3, ink);
  PIXEL_LINE line;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 37; ++x)
      for (int width = 0; x + width <= 37; width += 5) {
        ASSERT_EQ(1, image->get_line(x, y, width, &line, 0));
        for (int i = 0; i < width; ++i) {
          // Line pixels are 0 for ink and 1 for background, the reverse of the ink array, and y =
          // 0 is the last row of the array.
          uint8_t want = ink[size_t(2 - y) * 37 + size_t(x + i)] ? 0 : 1;  // row 0 of the art is the top
          ASSERT_EQ(want, line.pixels[i]) << x << " " << y << " " << width << " " << i;
        }
      }
}

namespace {

// Everything a scan leaves: outlines in order with their steps, the small
// blobs and long outlines in order, the loop count.
std::string ScanRecord(Scan& s) {
  // Lists are walked in their own order, so two records match only if the loops were also
  // delivered in the same order. Small blobs are recorded by box alone and long outlines by start
  // and length.
  std::string r;
  for (CHAIN_OUTLINE* o : s.List()) {
    r += "o " + std::to_string(o->start.x) + "," + std::to_string(o->start.y) + " " + std::to_string(o->box.left) +
         "," + std::to_string(o->box.bottom) + "," + std::to_string(o->box.right) + "," + std::to_string(o->box.top) +
         " ";
    for (int i = 0; i < o->stepcount; ++i) r += char('0' + o->step_code(static_cast<int16_t>(i)));
    r += "\n";
  }
  for_each_element<C_BLOB>(s.instance.small_blobs, [&](C_BLOB* b) {
    const BOX16 box = b->bounding_box();
    r += "s " + std::to_string(box.left) + "," + std::to_string(box.bottom) + "," + std::to_string(box.right) + "," +
         std::to_string(box.top) + "\n";
  });
  for_each_element<LONG_CHAIN_OUTLINE>(s.instance.long_outlines, [&](LONG_CHAIN_OUTLINE* o) {
    r += "l " + std::to_string(o->start.x) + "," + std::to_string(o->start.y) + " " + std::to_string(o->stepcount) +
         "\n";
  });
  return r + "loops " + std::to_string(s.instance.loop_count) + "\n";
}

// Whitens the columns outside [left, right) and, below the row `notch`, the
// first `notch_width` columns of the range.
struct ColumnClip {
  int32_t left, right, notch, notch_width;
};
int ClipToColumns(const void* context, PIXEL_LINE* line, int32_t left, int32_t right, int32_t y) {
  const ColumnClip* c = static_cast<const ColumnClip*>(context);
  for (int32_t x = left; x < right; ++x) {
    // With left 7, notch 300 and notch_width 11, columns 7 to 17 turn white in rows below y = 300
    // and keep their ink above it.
    const bool outside = x < c->left || x >= c->right || (y < c->notch && x < c->left + c->notch_width);
    // pixels[0] belongs to column left, not to column 0 of the page. The line is changed in place,
    // and 1 is background.
    if (outside) line->pixels[x - left] = 1;
  }
  return 1;
}

}  // namespace

// The area scan, which passes over runs with nothing starting or ending in
// strides, leaves what a column-by-column walk of the same rows leaves:
// single pixels, rings, ink on every border, full ink, noise of several
// densities, runs and stripes across the strides' edges, widths off the
// stride.
TEST(CrackScan, RunSkippingGivesTheColumnByColumnScan) {
  enum Pattern { kDot, kRing, kBorders, kFull, kNoise, kBars, kStripes, kComb };
  struct Case {
    const char* name;
    Pattern pattern;
    int width, height;
    uint32_t density;  // noise: ink in 1 of this many pixels
  } cases[] = {
      {"one pixel", kDot, 1, 1, 0},
      {"one pixel inside", kDot, 19, 5, 0},
      {"ring", kRing, 23, 9, 0},
      {"ink on every border", kBorders, 37, 11, 0},
      {"all ink", kFull, 29, 7, 0},
      {"sparse noise", kNoise, 203, 61, 40},
      {"dense noise", kNoise, 131, 47, 2},
      {"medium noise, stride-wide", kNoise, 64, 40, 6},
      {"bars across the strides", kBars, 150, 30, 0},
      {"stripes at stride edges", kStripes, 97, 20, 0},
      {"comb", kComb, 85, 16, 0},
  };
  for (const Case& c : cases) {
    // Seeding by width gives each case the same noise on every run.
    CrackScanRandom next{2024u + static_cast<uint32_t>(c.width) * 31u};
    std::vector<uint8_t> ink(size_t(c.width) * c.height);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        bool on = false;
        switch (c.pattern) {
          case kDot: on = x == c.width / 2 && y == c.height / 2; break;
          // A frame over columns 2 to 8 and rows 2 to 6, with a hole three pixels wide and one
          // high in row 4.
          case kRing: on = x >= 2 && x < 9 && y >= 2 && y < 7 && !(x > 3 && x < 7 && y > 3 && y < 5); break;
          case kBorders: on = x == 0 || y == 0 || x == c.width - 1 || y == c.height - 1 || (x + y) % 7 == 0; break;
          case kFull: on = true; break;
          // Noise is the one pattern that draws numbers, so the zero density of the other cases
          // never reaches the modulo.
          case kNoise: on = next(c.density) == 0; break;
          case kBars: on = (y % 6 < 3) && x >= (y * 5) % 17 && x < c.width - (y * 3) % 13; break;
          // Ink stands on both sides of each multiple of 8, in columns 7 and 8, 15 and 16 and so
          // on, with broken cross bars every fifth row.
          case kStripes: on = x % 8 == 7 || x % 8 == 0 || (y % 5 == 2 && x % 9 != 4); break;
          case kComb: on = y < 3 || (x % 3 == 0 && y < c.height - 2); break;
        }
        ink[size_t(y) * c.width + x] = on;
      }
    const BOX16 box(0, 0, int16_t(c.width), int16_t(c.height));
    Scan skipping;
    auto image = MakeBilevelImage(&skipping.instance, c.width, c.height, ink);
    ASSERT_TRUE(image && image->image) << c.name;
    ASSERT_EQ(1, skipping.Run(image.get(), box)) << c.name;

    // The rows top down, as the area scan takes them, then a white row
    // that closes every loop.
    Scan plain;
    CRACK_EDGE_ARENA arena;
    // The line scan is called directly here, so the test supplies the edge storage, an empty free
    // list and the open edges itself.
    plain.instance.crack_arena = &arena;
    plain.instance.crack_free_list = nullptr;
    // Carries the open edges from one row to the next. It has one slot more than the row has
    // pixels, and starts as null because no loop is open yet.
    std::vector<CRACK_EDGE*> pending(size_t(c.width) + 1, nullptr);
    const std::vector<uint8_t> white(size_t(c.width), 1);
    PIXEL_LINE line;
    for (int i = 0; i <= c.height; ++i) {
      // y runs from height - 1 down to -1; the extra step at -1 takes the white row instead of
      // reading the image.
      const int32_t y = c.height - 1 - i;
      const uint8_t* pixels = white.data();
      if (i < c.height) {
        ASSERT_EQ(1, image->get_line(0, y, c.width, &line, 0)) << c.name;
        pixels = line.pixels;
      }
      ASSERT_EQ(1, scan_line_cracks_plain(&plain.instance, 0, y, c.width, 1, pixels, pending.data())) << c.name;
    }
    plain.instance.crack_free_list = nullptr;
    // arena is declared after plain and so destroyed first; the instance must not keep a pointer
    // to it.
    plain.instance.crack_arena = nullptr;
    // An edge left here would belong to a loop that the white row failed to close.
    for (CRACK_EDGE* e : pending) EXPECT_EQ(nullptr, e) << c.name;
    // Guards against two empty records agreeing.
    EXPECT_GT(plain.instance.loop_count, 0) << c.name;
    EXPECT_EQ(ScanRecord(plain), ScanRecord(skipping)) << c.name;
  }
}

// The page's outline scan split into bands of rows (cut after white rows)
// gives the serial scan's outlines, blobs and counts, in the same order:
// text lines with gaps, loops across every band edge, no white row at all,
// specks, a clipped area, small loops set aside, long loops kept.
TEST(CrackScan, BandsGiveTheSerialScan) {
  enum Kind { kTextLines, kTallShapes, kNoWhiteRow, kSpecks };
  struct Case {
    const char* name;
    Kind kind;
    int width, height;
    bool clip, analysis;
    int long_limit;
  } cases[] = {
      {"text lines", kTextLines, 301, 900, false, false, 16000},
      {"text lines, clipped", kTextLines, 301, 900, true, false, 16000},
      {"tall shapes across the bands", kTallShapes, 257, 700, false, false, 16000},
      {"no white row", kNoWhiteRow, 200, 640, false, false, 16000},
      {"specks, small loops aside, long loops", kSpecks, 333, 800, false, true, 120},
  };
  for (const Case& c : cases) {
    CrackScanRandom next{12345u + static_cast<uint32_t>(c.kind) * 7919u};
    std::vector<uint8_t> ink(size_t(c.width) * c.height);
    // Points off the page are dropped, so the shapes below may run over its edges.
    auto put = [&](int x, int y) {
      if (x >= 0 && y >= 0 && x < c.width && y < c.height) ink[size_t(y) * c.width + x] = 1;
    };
    if (c.kind == kTextLines || c.kind == kNoWhiteRow) {
      // A line takes 20 rows and the next starts at least 22 further down, which leaves white rows
      // where bands can be cut.
      for (int top = 4; top + 20 < c.height; top += 22 + int(next(6))) {
        for (int x = 2; x + 12 < c.width; x += 8 + int(next(6))) {
          // Marks are 3 to 8 wide and 8 to 17 high, standing on a common bottom row. Those wider
          // than 4 and higher than 10 get a white slit inside, closed by three ink rows above and
          // below.
          const int w = 3 + int(next(6)), h = 8 + int(next(10));
          for (int y = top + 20 - h; y < top + 20; ++y)
            for (int dx = 0; dx < w; ++dx)
              if (!(w > 4 && h > 10 && dx == w / 2 && y > top + 22 - h && y < top + 17)) put(x + dx, y);  // some holes
        }
      }
      if (c.kind == kNoWhiteRow)
        for (int y = 0; y < c.height; ++y) put(0, y);  // a rule down the page's edge
    } else if (c.kind == kTallShapes) {
      for (int k = 0; k < 12; ++k) {
        // Shapes are at least 60 rows high, more than an even share of 700 / 16 = 43 rows, so
        // loops have to be joined across band edges.
        const int x = int(next(c.width - 20)), y = int(next(c.height / 2)), w = 2 + int(next(15)),
                  h = 60 + int(next(c.height / 2));
        for (int yy = y; yy < y + h; ++yy)
          for (int xx = x; xx < x + w; ++xx)
            if (!(w > 6 && xx > x + 1 && xx < x + w - 2 && yy > y + 1 && yy < y + h - 2)) put(xx, yy);  // frames
      }
    } else {
      for (int k = 0; k < c.width * c.height / 40; ++k) put(int(next(c.width)), int(next(c.height)));
      // Odd rows are solid and even rows have ink in every seventh column, which ties 40 rows into
      // one shape about 300 wide. Its outer loop is far past the limit of 120 steps.
      for (int y = 100; y < 140; ++y)
        for (int x = 10; x < 310; x += (y % 2 ? 1 : 7)) put(x, y);  // a comb: a long loop
    }
    const BOX16 box(0, 0, int16_t(c.width), int16_t(c.height));
    const ColumnClip clip{7, c.width - 5, c.height / 3, 11};
    std::string serial;
    {
      Scan s;
      s.engine.max_crack_loop_length = c.long_limit;
      s.instance.analysis_mode = c.analysis;
      auto image = MakeBilevelImage(&s.instance, c.width, c.height, ink);
      ASSERT_TRUE(image && image->image) << c.name;
      ASSERT_EQ(1, scan_area_cracks(&s.instance, image.get(), box, box, c.clip ? ClipToColumns : nullptr, &clip))
          << c.name;
      serial = ScanRecord(s);
      // Makes sure that the drawing gave enough loops for the comparison to mean something.
      EXPECT_GT(s.instance.loop_count, 10) << c.name;
      if (c.long_limit < 16000) {
        EXPECT_GT(s.instance.long_outlines.length(), 0) << c.name;
      }
    }
    for (int bands : {2, 3, 7, 16}) {
      Scan s;
      s.engine.max_crack_loop_length = c.long_limit;
      s.instance.analysis_mode = c.analysis;
      auto image = MakeBilevelImage(&s.instance, c.width, c.height, ink);
      // The vector is filled before its addresses are taken and does not grow afterwards, so the
      // pointers in contexts stay valid during the scan.
      std::vector<ColumnClip> clips(size_t(bands), clip);  // each band its own
      std::vector<const void*> contexts;
      for (const ColumnClip& k : clips) contexts.push_back(&k);
      ASSERT_EQ(1, scan_area_cracks_banded(&s.instance, image.get(), box, box, c.clip ? ClipToColumns : nullptr,
                                           contexts.data(), bands))
          << c.name << ", " << bands << " bands";
      EXPECT_EQ(serial, ScanRecord(s)) << c.name << ", " << bands << " bands";
      // The banded scan must leave no pointer to its working storage in the instance.
      EXPECT_EQ(nullptr, s.instance.crack_free_list);
      EXPECT_EQ(nullptr, s.instance.crack_arena);
    }
  }
  // The context array is required even without a clip callback, and so is at least one band.
  Scan s;
  auto image = MakeArtImage(&s.instance, {"..", ".#"});
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, scan_area_cracks_banded(&s.instance, image.get(), BOX16(0, 0, 2, 2),
                                                              BOX16(0, 0, 2, 2), nullptr, nullptr, 2));
  const void* none = nullptr;
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, scan_area_cracks_banded(&s.instance, image.get(), BOX16(0, 0, 2, 2),
                                                              BOX16(0, 0, 2, 2), nullptr, &none, 0));
}

namespace {

struct DescribedRows {
  std::vector<uint8_t> bytes;
  int32_t stride = 0, height = 0;
};
// Copies one whole stored row, and refuses a row outside the page or a buffer shorter than the
// stride. It only reads the shared rows, which matters when several bands call it at once.
int ReadDescribedRow(int32_t row, uint8_t* buffer, int32_t length, void* context) {
  const DescribedRows* d = static_cast<const DescribedRows*>(context);
  if (row < 0 || row >= d->height || length < d->stride) return VK_ERR_BAD_POSITION;
  memcpy(buffer, &d->bytes[size_t(row) * d->stride], size_t(d->stride));
  return 1;
}

}  // namespace

// A page lent through row callbacks is scanned in bands only where its
// descriptor allows reads on several threads; either way the outlines are
// the serial scan's.
TEST(CrackScan, BandsReadADescribedPageOnlyWhereItAllowsConcurrentReads) {
  const int width = 190, height = 520;
  std::vector<uint8_t> ink(size_t(width) * height);
  // Lines are 17 rows apart and marks at most 12 high, so at least 5 white rows lie between them.
  // Each mark has a one-pixel hole in its second column.
  for (int top = 3; top + 14 < height; top += 17)
    for (int x = 1 + top % 5; x + 6 < width; x += 9)
      for (int y = top; y < top + 12 - x % 4; ++y)
        for (int dx = 0; dx < 3 + x % 3; ++dx)
          if (!(dx == 1 && y == top + 4)) ink[size_t(y) * width + x + dx] = 1;
  const BOX16 box(0, 0, int16_t(width), int16_t(height));
  std::string serial;
  DescribedRows rows;
  {
    Scan s;
    auto image = MakeBilevelImage(&s.instance, width, height, ink);
    ASSERT_EQ(1, s.Run(image.get(), box));
    serial = ScanRecord(s);
    rows.stride = image->line_bytes;
    rows.height = height;
    // The rows are copied in the bitmap's own layout and with its stride, so the page read through
    // the callback is the same as the one scanned serially.
    rows.bytes.assign(image->image, image->image + size_t(image->line_bytes) * height);
  }
  for (int concurrent : {1, 0}) {
    Scan s;
    // The two runs differ only in the last member, which says whether rows may be read on several
    // threads.
    ENGINE_IMAGE_DESCRIPTOR d{width, height, 300, 300, rows.stride, &rows, nullptr, nullptr, ReadDescribedRow,
                              nullptr, concurrent};
    BITMAP_IMAGE image(&s.instance);
    uint8_t flag = 0;
    ASSERT_EQ(1, image.wrap_descriptor_own(&s.instance, &d, &flag));
    EXPECT_EQ(concurrent == 1, image.concurrent_lines());
    // One stride is the least length that ReadDescribedRow accepts.
    std::vector<uint8_t> own(size_t(rows.stride));
    PIXEL_LINE line, wanted;
    if (concurrent) {
      for (int y : {0, 7, height - 1}) {
        ASSERT_EQ(1, image.get_line_into(3, y, width - 3, &line, own.data()));
        ASSERT_EQ(1, image.get_line(3, y, width - 3, &wanted, 0));
        EXPECT_EQ(0, memcmp(line.pixels, wanted.pixels, size_t(width - 3))) << y;
      }
      // Row numbers end at height - 1, so height itself is already refused.
      EXPECT_EQ(VK_ERR_BAD_POSITION, image.get_line_into(3, height, 5, &line, own.data()));
    } else {
      // Reading into a caller's buffer is refused without that permission, yet the banded call
      // below still has to succeed and match the serial record.
      EXPECT_EQ(VK_ERR_NOT_AVAILABLE, image.get_line_into(0, 0, width, &line, own.data()));
    }
    // Nothing is clipped, so the four entries are null, but the array itself must be there.
    std::vector<const void*> contexts(4, nullptr);
    ASSERT_EQ(1, scan_area_cracks_banded(&s.instance, &image, box, box, nullptr, contexts.data(), 4));
    EXPECT_EQ(serial, ScanRecord(s)) << "concurrent reads " << concurrent;
  }
}
