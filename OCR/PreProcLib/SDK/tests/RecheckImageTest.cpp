// The drawing side of the image re-check: run scaling of one-bit images,
// the character cell and the feature buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/sdk_instance.h"
#include "bilevel_art.h"
#include "ccmain/recheck_image.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/werd.h"
#include "drawn_glyphs.h"
#include "layout_builders.h"
#include "vkstatus.h"

namespace {

using bilevel_art::Draw;
using bilevel_art::Read;
using bilevel_art::Solid;
using drawn_glyphs::BoxBlob;

std::vector<std::string> Scaled(const std::vector<std::string>& art, int w, int h) {
  BITMAP_IMAGE source(nullptr), target(nullptr);
  Draw(&source, art);
  uint8_t invalid = 0;
  EXPECT_EQ(1, target.create(nullptr, w, h, 1, &invalid));
  EXPECT_EQ(1, scale_bilevel_image(nullptr, &source, &target));
  return Read(&target);
}

int Ink(const std::vector<std::string>& art) {
  int n = 0;
  for (const auto& r : art)
    for (char c : r) n += c == '#';
  return n;
}

TEST(ScaleBilevel, RunsAreMappedAndNeverVanish) {
  struct Case {
    const char* name;
    std::vector<std::string> art;
    int w, h;
    std::vector<std::string> want;
  } cases[] = {
      {"a square doubled", {"....", ".##.", ".##.", "...."}, 8, 8,
       {"........", "........", "..####..", "..####..", "..####..", "..####..", "........", "........"}},
      {"a square halved", {"........", "........", "..####..", "..####..", "..####..", "..####..", "........", "........"},
       4, 4, {"....", ".##.", ".##.", "...."}},
      // A one-pixel stroke keeps one pixel when the image shrinks by four.
      {"a thin stroke shrunk", Solid(16, 4, '.'), 4, 1, {"..#."}},
      {"copied", {"#..#", ".##."}, 4, 2, {"#..#", ".##."}},
  };
  cases[2].art[0][9] = cases[2].art[1][9] = cases[2].art[2][9] = cases[2].art[3][9] = '#';
  for (const Case& c : cases) EXPECT_EQ(Scaled(c.art, c.w, c.h), c.want) << c.name;
}

TEST(ScaleBilevel, BusyRowsAreSampled) {
  // Eight changes a row do not fit four pixels: every other pixel is taken.
  std::vector<std::string> art(2, "#.#.#.#.");
  EXPECT_EQ(Scaled(art, 4, 2), (std::vector<std::string>{"####", "####"}));
  BITMAP_IMAGE source(nullptr), empty(nullptr);
  Draw(&source, art);
  EXPECT_EQ(scale_bilevel_image(nullptr, &source, &empty), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(scale_bilevel_image(nullptr, nullptr, &source), VK_ERR_INVALID_PARAMETER);
}

TEST(RecheckFeatures, MiddleRowsFromTheTopThenThePositionBins) {
  sdk_engine engine;
  sdk_instance instance;
  instance.init(&engine);
  engine.image_cell_width = 6;
  engine.image_cell_height = 4;
  engine.image_position_bins = 5;
  // A 6 x 6 square: rows 1..4 (from the bottom) are the middle ones.
  BITMAP_IMAGE square(nullptr);
  Draw(&square, {"######", "#.....", ".#....", "..#...", "...#..", "######"});
  std::vector<float> f;
  // Cell of 3 drawn into 6: a baseline 1 up in the cell is 2 - 1 = 1 up in
  // the middle rows: p = 2, g = 2 / 5 x 1.7 = 0.68: bins over 0, .2, .4, .6.
  ASSERT_EQ(1, image_recheck_char(&instance, &square, 1.0f, 3, &f));
  ASSERT_EQ(f.size(), 6u * 4u + 5u);
  const float rows[4][6] = {{0, 1, 1, 1, 1, 1}, {1, 0, 1, 1, 1, 1}, {1, 1, 0, 1, 1, 1}, {1, 1, 1, 0, 1, 1}};
  for (int r = 0; r < 4; ++r)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(f[size_t(r * 6 + x)], rows[r][x]) << r << "," << x;
  EXPECT_EQ(std::vector<float>(f.end() - 5, f.end()), (std::vector<float>{1, 1, 1, 1, 0}));
  // Below the middle rows: p = 0, no bin set; one bin holds g itself.
  ASSERT_EQ(1, image_recheck_char(&instance, &square, 0.0f, 3, &f));
  EXPECT_EQ(std::vector<float>(f.end() - 5, f.end()), (std::vector<float>(5, 0.0f)));
  engine.image_position_bins = 1;
  ASSERT_EQ(1, image_recheck_char(&instance, &square, 9.0f, 3, &f));
  EXPECT_FLOAT_EQ(f.back(), 1.7f);
  engine.image_cell_width = 7;
  EXPECT_EQ(image_recheck_char(&instance, &square, 0.0f, 3, &f), VK_ERR_INVALID_PARAMETER);
}

// A character clipped from a page, drawn into its cell (ink stays ink, or
// comes out as ground for a light-on-dark word) and scaled to the square.
TEST(RecheckCell, ClippedCharacterDrawnAndScaled) {
  BITMAP_IMAGE page(nullptr);
  Draw(&page, {"..........", "..........", "...##.....", "...##.....", "...##.....", "...##.....", "..........",
               ".........."});
  WERD word;
  SLINK_LIST blobs;
  blobs.append_element(BoxBlob(BOX16(3, 2, 5, 6)));
  ASSERT_EQ(1, word.init_polygonal(&blobs, 0, "l", 0));
  BLOB_ROW_SPANS_LIST spans;
  BOX_ROWS rows;
  BOX16 box;
  ASSERT_EQ(1, clip_word_rows(nullptr, &word, &page, &spans, &rows, &box));
  ASSERT_EQ(spans.length(), 1);
  const BLOB_ROW_SPANS& piece = *static_cast<BLOB_ROW_SPANS*>(spans.first());
  BITMAP_IMAGE square(nullptr);
  float offset = -1;
  // Centred in a cell of 8, copied into a square of 8.
  ASSERT_EQ(1, draw_recheck_cell(nullptr, piece, rows, box, nullptr, false, 8, 8, &square, &offset));
  EXPECT_EQ(Read(&square), (std::vector<std::string>{"........", "........", "...##...", "...##...", "...##...",
                                                     "...##...", "........", "........"}));
  // A cell of 4 (the piece's height) doubled.
  ASSERT_EQ(1, draw_recheck_cell(nullptr, piece, rows, box, nullptr, false, 4, 8, &square, &offset));
  EXPECT_EQ(Read(&square), std::vector<std::string>(8, "..####.."));
  // A light-on-dark word's cell is inverted after the drawing: dark ink on
  // the cell's dark start comes out as ground.
  ASSERT_EQ(1, draw_recheck_cell(nullptr, piece, rows, box, nullptr, true, 4, 8, &square, &offset));
  EXPECT_EQ(Ink(Read(&square)), 0);
  EXPECT_EQ(draw_recheck_cell(nullptr, piece, rows, box, nullptr, false, 1, 8, &square, &offset),
            VK_ERR_INVALID_PARAMETER);
}

}  // namespace
