#include <gtest/gtest.h>

#include <vector>

#include "Engine/sdk_instance.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/statistics.h"
#include "textord/gap_map.h"
#include "textord/spacing_measures.h"
#include "words14_builders.h"

namespace unit_SpacingMeasuresTest {

namespace {

struct Engine {
  sdk_engine engine;
  sdk_instance instance;
  Engine() { instance.init(&engine); }
};

BOX16 Box(int l, int b, int r, int t) {
  return BOX16(static_cast<int16_t>(l), static_cast<int16_t>(b), static_cast<int16_t>(r), static_cast<int16_t>(t));
}

struct ShapeCase {
  const char* name;
  BOX16 box;
  bool narrow, wide, punctuation;
};

TEST(SpacingMeasures, BlobShapesAgainstTheXHeight) {
  Engine e;
  TO_ROW_LIST rows;
  TO_ROW* row = MakeSpanRow({}, 10.0f);
  rows.append_element(row);
  const ShapeCase cases[] = {
      {"letter o", Box(0, 0, 5, 10), false, false, false},
      {"letter m", Box(0, 0, 9, 10), false, true, false},
      {"letter l", Box(0, 0, 3, 16), true, false, false},
      {"tall and thin", Box(0, 0, 4, 10), true, false, false},  // aspect 0.4
      {"full stop", Box(0, 0, 2, 2), true, false, true},
      {"comma below the middle", Box(0, -3, 4, 4), false, false, true},
      {"quote above the middle", Box(0, 9, 6, 16), false, true, true},
      {"dash", Box(0, 4, 8, 6), false, true, true},
      {"empty box", BOX16(), true, false, true},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_narrow_blob(&e.instance, row, c.box), c.narrow);
    EXPECT_EQ(is_wide_blob(&e.instance, row, c.box), c.wide);
    EXPECT_EQ(is_punctuation_like_blob(row, c.box), c.punctuation);
  }
}

// A blob box of several rectangles (left, bottom, right, top).
BLOBNBOX* ShapeBox(const std::vector<Span>& parts) {
  CHAIN_OUTLINE_LIST list;
  for (const Span& p : parts) list.append_element(MakeRect(p.left, p.bottom, p.right, p.top));
  return new BLOBNBOX(new C_BLOB(&list, 1.0f, 1.0f));
}

struct ReducedCase {
  const char* name;
  std::vector<Span> parts;
  BOX16 expected;  // what next_reduced_box keeps
};

TEST(SpacingMeasures, ReducedBoxesMeasureWithinTheXHeightBand) {
  const ReducedCase cases[] = {
      // A flag leaning right above the body: the gap is measured at the body.
      {"flag above the body", {{2, 10, 0, 10}, {4, 16, 12, 16}}, Box(2, 0, 10, 16)},
      // A T starts left of its body above the x-height: keeps its full box.
      {"letter T", {{0, 20, 11, 14}, {8, 12, 0, 10}}, Box(0, 0, 20, 14)},
      {"nothing above the baseline", {{0, 6, -8, -2}}, Box(0, -8, 6, -2)},
      {"nothing below the x-height line", {{0, 6, 12, 18}}, Box(0, 12, 6, 18)},
      {"short reduced box", {{0, 8, 6, 8}, {5, 14, 11, 12}}, Box(0, 6, 14, 12)},
  };
  for (const ReducedCase& c : cases) {
    SCOPED_TRACE(c.name);
    TO_ROW_LIST rows;
    TO_ROW* row = MakeSpanRow({}, 10.0f);
    rows.append_element(row);
    std::vector<Span> parts;
    for (const Span& p : c.parts) parts.push_back({p.left, p.right, p.bottom, p.top});
    row->blob_list.append_element(ShapeBox(parts));
    BLOBNBOX_IT it(&row->blob_list);
    BOX16 got = next_reduced_box(row, &it);
    EXPECT_EQ(got.left, c.expected.left);
    EXPECT_EQ(got.right, c.expected.right);
    EXPECT_EQ(got.bottom, c.expected.bottom);
    EXPECT_EQ(got.top, c.expected.top);
    EXPECT_TRUE(row->blob_list.first_box()->has_pitch_box);
    // The polygonal form of the same blob measures the same.
    BLOBNBOX* box = row->blob_list.first_box();
    box->has_pitch_box = 0;
    auto* poly = new POLY_BLOB;
    ASSERT_EQ(poly->from_c_blob(box->outline_blob, 10.0f), 1);
    box->polygon_blob = poly;
    BLOBNBOX_IT poly_it(&row->blob_list);
    BOX16 poly_got = next_reduced_box(row, &poly_it);
    EXPECT_EQ(poly_got.left, c.expected.left);
    EXPECT_EQ(poly_got.right, c.expected.right);
    POLY_BLOB::destroyer(poly);
    box->polygon_blob = nullptr;
    FreeRowBlobs(&rows);
  }
}

TEST(SpacingMeasures, JoinedBoxesUniteAndTheResultIsKept) {
  TO_ROW_LIST rows;
  TO_ROW* row = MakeSpanRow({{0, 6}, {8, 12}, {20, 26}}, 10.0f);
  rows.append_element(row);
  BLOBNBOX* second = static_cast<BLOBNBOX*>(row->blob_list.first()->next);
  second->joined = 1;
  BLOBNBOX_IT it(&row->blob_list);
  BOX16 got = next_reduced_box(row, &it);
  EXPECT_EQ(got.left, 0);
  EXPECT_EQ(got.right, 12);
  EXPECT_EQ(static_cast<BLOBNBOX*>(it.data())->box.left, 20);
  // Kept: changing the blob does not change the answer.
  row->blob_list.first_box()->box = Box(0, 0, 99, 10);
  BLOBNBOX_IT again(&row->blob_list);
  EXPECT_EQ(next_reduced_box(row, &again).right, 12);
  EXPECT_EQ(static_cast<BLOBNBOX*>(again.data())->box.left, 20);
  FreeRowBlobs(&rows);
}

TEST(SpacingMeasures, PeekNextGapLeavesTheIterator) {
  TO_ROW_LIST rows;
  // The second blob has a flag above the x-height reaching right.
  TO_ROW* row = MakeSpanRow({{0, 8}, {14, 22}, {30, 38}}, 10.0f);
  rows.append_element(row);
  BLOBNBOX_IT it(&row->blob_list);
  BOX16 next;
  int16_t gap = 0, reduced_gap = 0;
  peek_next_gap(row, it, &next, &gap, &reduced_gap);
  EXPECT_EQ(static_cast<BLOBNBOX*>(it.data())->box.left, 0);
  EXPECT_EQ(next.right, 8);
  EXPECT_EQ(gap, 6);
  EXPECT_EQ(reduced_gap, 6);
  it.forward();
  it.forward();
  peek_next_gap(row, it, &next, &gap, &reduced_gap);
  EXPECT_EQ(gap, 32767);
  EXPECT_EQ(reduced_gap, 32767);
  FreeRowBlobs(&rows);
}

TEST(SpacingMeasures, BigGapsAreLeftOutOnlyWhenVeryBigOrInATable) {
  Engine e;
  TO_TEXT_BLOCK block;
  for (int i = 0; i < 4; ++i) {
    std::vector<Span> spans;
    for (int k = 0; k < 10; ++k) spans.push_back({10 * k, 10 * k + 8});
    for (int k = 0; k < 10; ++k) spans.push_back({138 + 10 * k, 138 + 10 * k + 8});
    block.row_list.append_element(MakeSpanRow(spans, 10.0f));
  }
  GAP_MAP map;
  ASSERT_EQ(map.build(&e.instance, &block), 1);
  TO_ROW* row = block.row_list.first_row();
  struct {
    int16_t left, right;
    const GAP_MAP* map;
    bool ignorable;
  } cases[] = {
      {300, 340, nullptr, true},   // 41 > 3.5 x-heights
      {300, 334, nullptr, false},  // 35 is not
      {100, 120, nullptr, false},  // no map
      {100, 120, &map, true},      // a table gutter
      {300, 320, &map, false},     // wide but not in the gutter
      {100, 116, &map, false},     // 17 is under 1.75 x-heights
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_ignorable_big_gap(&e.instance, row, c.map, c.left, c.right), c.ignorable) << c.left << " " << c.right;
  FreeRowBlobs(&block.row_list);
}

TEST(SpacingMeasures, MeanBlobSpacing) {
  WERD* one = RectWord(0, 1);
  WERD* three = RectWord(0, 3, 6);  // blobs 2 apart
  WERD empty;
  EXPECT_FLOAT_EQ(mean_blob_spacing(one), 0.0f);
  EXPECT_FLOAT_EQ(mean_blob_spacing(three), 2.0f);
  EXPECT_FLOAT_EQ(mean_blob_spacing(&empty), 0.0f);
  WERD::destroyer(one);
  WERD::destroyer(three);
}

TEST(SpacingMeasures, CountGapsUnderReadsTheEndBuckets) {
  HISTOGRAM h;
  ASSERT_EQ(h.init(3, 10), 1);
  h.add(3, 2);
  h.add(5, 1);
  h.add(9, 4);
  struct {
    int32_t limit, count;
  } cases[] = {{0, 0}, {-5, 0}, {1, 2}, {3, 6}, {4, 8}, {6, 9}, {10, 13}, {12, 21}};
  for (const auto& c : cases) EXPECT_EQ(count_gaps_under(&h, c.limit), c.count) << c.limit;
  EXPECT_EQ(count_gaps_under(&h, INT32_MAX), INT32_MAX);  // saturates, quickly
}

}  // namespace

}  // namespace unit_SpacingMeasuresTest
