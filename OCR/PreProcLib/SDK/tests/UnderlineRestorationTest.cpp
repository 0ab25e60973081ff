// Giving letters that touch an underline back to their row. The blob
// chopper belongs to word segmentation; here a test double cuts the
// underline's pixels at a column and traces both sides again.
#include <gtest/gtest.h>

#include "page_rows_support.h"
#include "row_builders.h"
#include "textord/row_lists.h"
#include "textord/underline_restoration.h"
#include "vkstatus.h"

namespace {

// The pixels still to be cut, as art; the fixture traces them.
struct ChopperDouble {
  TextordFixture* f = nullptr;
  std::vector<std::string> remaining;
  int calls = 0;
};
ChopperDouble* g_chopper = nullptr;

void Trace(const std::vector<std::string>& art, CHAIN_OUTLINE_LIST* out) {
  bool any = false;
  for (const auto& row : art) any |= row.find('#') != std::string::npos;
  if (any) {
    ASSERT_EQ(1, g_chopper->f->Scan(art, out));
  }
}

int ChopAtColumn(sdk_instance*, BLOBNBOX* box, int32_t column, OUTLINE_LIST*, OUTLINE_LIST*,
                 CHAIN_OUTLINE_LIST* left, CHAIN_OUTLINE_LIST* right, float) {
  ChopperDouble& c = *g_chopper;
  ++c.calls;
  if (box) destroy_blob_box(box);  // its pixels are the double's whole art
  auto left_art = c.remaining;
  for (auto& row : left_art)
    for (size_t x = size_t(std::max(0, column)); x < row.size(); ++x) row[x] = '.';
  for (auto& row : c.remaining)
    for (size_t x = 0; x < size_t(std::max(0, column)) && x < row.size(); ++x) row[x] = '.';
  right->clear();
  Trace(left_art, left);
  Trace(c.remaining, right);
  return 1;
}

int FailingChop(sdk_instance*, BLOBNBOX*, int32_t, OUTLINE_LIST*, OUTLINE_LIST*, CHAIN_OUTLINE_LIST*,
                CHAIN_OUTLINE_LIST*, float) {
  return VK_ERR_INVALID_PARAMETER;
}

// A page 200 wide and 60 high: a row with its baseline at y 30 (x-height
// 12), and an underline at y 26..28 with the letters that touch it.
struct UnderlinePage {
  TextordFixture f;
  ChopperDouble chopper;
  PageBlock page;
  TO_TEXT_BLOCK* block;
  TO_ROW* row;
  explicit UnderlinePage(const std::vector<std::pair<int, int>>& letters, int bar_left = 10) {
    auto art = BlankArt(200, 60);
    FillArt(&art, bar_left, 31, 190 - bar_left, 3);  // rows 31..33 from the top: y 26..28
    for (auto& l : letters) FillArt(&art, l.first, 14, l.second, 17);  // y 29..45
    chopper.f = &f;
    chopper.remaining = art;
    g_chopper = &chopper;
    f.instance.split_blob_at_column = ChopAtColumn;
    block = page.Add(0, 0, 200, 60, 20);
    row = MakeRow({BOX16(5, 30, 8, 42), BOX16(195, 30, 198, 42)});
    FlatBaseline(row, 30);
    row->x_height = 12;
    row->ascender_rise = 4;
    row->descender_drop = -5;
    block->row_list.append_element(row);
    block->underline_list.append_element(new BLOBNBOX(ArtBlob(&f, art)));
  }
  ~UnderlinePage() {
    g_chopper = nullptr;
    // Rows do not own their blobs.
    for (BLOBNBOX* b : Boxes(row->blob_list)) {
      C_BLOB::destroyer(b->outline_blob);
      b->outline_blob = nullptr;
    }
  }
};

}  // namespace

TEST(UnderlineRestoration, RowOfAnUnderline) {
  // Rows from the top down: baselines 100, 60, 20; x-height 10, ascender
  // rise 5, descender drop -4: extents 96..115, 56..75, 16..35.
  TO_ROW_LIST rows;
  std::vector<TO_ROW*> r;
  for (int base : {100, 60, 20}) {
    TO_ROW* row = new TO_ROW;
    FlatBaseline(row, base);
    row->x_height = 10;
    row->ascender_rise = 5;
    row->descender_drop = -4;
    rows.append_element(row);
    r.push_back(row);
  }
  struct Case {
    const char* name;
    int bottom, top;
    int row;
  } cases[] = {
      {"in the first row's band", 97, 99, 0},
      {"just under the first row", 90, 93, 0},   // 3 below 96 against 12 above 75
      {"just over the second row", 78, 80, 1},  // 16 below 96 against 3 above 75
      {"below every row", 2, 4, 2},
      {"above every row", 130, 132, 0},
  };
  for (const Case& c : cases) {
    BLOBNBOX* b = MakeBox(50, c.bottom, 150, c.top);
    EXPECT_EQ(r[size_t(c.row)], find_underline_row(&rows, b)) << c.name;
    delete b;
  }
  TO_ROW_LIST none;
  BLOBNBOX b;
  EXPECT_EQ(nullptr, find_underline_row(&none, &b));
}

TEST(UnderlineRestoration, CutsAreTheInkColumnsOfTheTextBand) {
  // Letters 3 and 4 wide touching the bar; margin 2 cuts only the second.
  UnderlinePage p({{40, 3}, {80, 4}});
  BLOBNBOX* u = p.block->underline_list.first_box();
  ICOORDELT_LIST cuts;
  ASSERT_EQ(1, find_underline_cuts(u, &p.row->baseline, &cuts, 12, 1.2f));
  std::vector<std::pair<int, int>> got;
  for_each_element<ICOORDELT>(cuts, [&](ICOORDELT* e) { got.emplace_back(e->pos.x, e->pos.y); });
  std::vector<std::pair<int, int>> want{{40, 43}, {80, 84}};
  EXPECT_EQ(want, got);
  HISTOGRAM counts;
  ASSERT_EQ(1, counts.init(0, 200));
  add_band_pixel_counts(u->outline_blob->outlines.first_outline(), &p.row->baseline, 12, 1.2f, &counts);
  EXPECT_EQ(12, counts.pile_count(81));  // y 31..42 of the letter
  EXPECT_EQ(0, counts.pile_count(60));   // bar only: below the band
}

TEST(UnderlineRestoration, TwoLettersComeBackAndThreeBarPiecesStay) {
  UnderlinePage p({{40, 6}, {100, 8}, {150, 3}});  // the last too narrow to cut
  ASSERT_EQ(1, restore_underlined_blobs(&p.f.instance, p.block));
  auto in_row = Boxes(p.row->blob_list);
  ASSERT_EQ(4u, in_row.size());
  EXPECT_EQ(40, in_row[1]->box.left);
  EXPECT_EQ(46, in_row[1]->box.right);
  EXPECT_EQ(100, in_row[2]->box.left);
  EXPECT_EQ(108, in_row[2]->box.right);
  EXPECT_NE(nullptr, in_row[1]->outline_blob);
  auto bars = Boxes(p.block->underline_list);
  ASSERT_EQ(3u, bars.size());
  EXPECT_EQ(10, bars[0]->box.left);
  EXPECT_EQ(40, bars[0]->box.right);
  EXPECT_EQ(46, bars[1]->box.left);
  EXPECT_EQ(100, bars[1]->box.right);
  EXPECT_EQ(108, bars[2]->box.left);
  EXPECT_EQ(190, bars[2]->box.right);  // with the narrow letter still on it
}

TEST(UnderlineRestoration, CutAtTheLeftEdgeMakesNoFirstBarPiece) {
  UnderlinePage p({{10, 6}}, 10);
  ASSERT_EQ(1, restore_underlined_blobs(&p.f.instance, p.block));
  EXPECT_EQ(3u, Boxes(p.row->blob_list).size());
  auto bars = Boxes(p.block->underline_list);
  ASSERT_EQ(1u, bars.size());
  EXPECT_EQ(16, bars[0]->box.left);
}

TEST(UnderlineRestoration, BareUnderlineLeavesTheBlock) {
  UnderlinePage p({});
  ASSERT_EQ(1, restore_underlined_blobs(&p.f.instance, p.block));
  EXPECT_TRUE(p.block->underline_list.is_empty());
  EXPECT_EQ(2u, Boxes(p.row->blob_list).size());
  EXPECT_EQ(0, p.chopper.calls);
}

TEST(UnderlineRestoration, WithoutAChopperNothingChanges) {
  UnderlinePage p({{40, 6}});
  p.f.instance.split_blob_at_column = nullptr;
  EXPECT_EQ(VK_ERR_NOT_AVAILABLE, restore_underlined_blobs(&p.f.instance, p.block));
  EXPECT_EQ(1u, Boxes(p.block->underline_list).size());
  EXPECT_EQ(2u, Boxes(p.row->blob_list).size());
  // A block without rows is left alone even then.
  TO_TEXT_BLOCK* empty = p.page.Add(0, 0, 10, 10, 5);
  empty->underline_list.append_element(MakeBox(1, 1, 9, 2));
  EXPECT_EQ(1, restore_underlined_blobs(&p.f.instance, empty));
  EXPECT_EQ(1u, Boxes(empty->underline_list).size());
}

TEST(UnderlineRestoration, ChopperFailureIsReturnedAndTheUnderlineDropped) {
  UnderlinePage p({{40, 6}});
  p.block->underline_list.append_element(MakeBox(10, 0, 20, 2));  // not reached
  p.f.instance.split_blob_at_column = FailingChop;
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, restore_underlined_blobs(&p.f.instance, p.block));
  EXPECT_EQ(1u, Boxes(p.block->underline_list).size());
  EXPECT_EQ(2u, Boxes(p.row->blob_list).size());
}
