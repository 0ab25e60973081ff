#include <gtest/gtest.h>

#include <vector>

#include "Engine/sdk_instance.h"
#include "page_builders.h"
#include "textord/row_tidying.h"
#include "vkstatus.h"

namespace unit_RowTidyingTest {

namespace {

struct Engine {
  sdk_engine engine;
  sdk_instance instance;
  Engine() { instance.init(&engine); }
};

struct Box {
  int l, b, r, t;
  bool ring = false;
};

C_BLOB* MakeBlob(const Box& x) {
  if (!x.ring) return RectBlob(x.l, x.b, x.r, x.t);
  CHAIN_OUTLINE_LIST list;
  list.append_element(MakeRect(x.l, x.b, x.r, x.t));
  list.append_element(MakeRect(x.l + 4, x.b + 4, x.r - 4, x.t - 4, true));
  return new C_BLOB(&list, 1.0f, 1.0f);
}

WERD* MakeWord(const std::vector<Box>& boxes, uint16_t flags = 0) {
  C_BLOB_LIST blobs;
  for (const Box& x : boxes) blobs.append_element(MakeBlob(x));
  WERD* word = new WERD;
  EXPECT_EQ(word->init(&blobs, 1, "w", 0), 1);
  word->flags = static_cast<uint16_t>(word->flags | flags);
  return word;
}

// A row with a flat baseline at 0 over x in [-100, 2000).
struct Row {
  TEXT_ROW row;
  explicit Row(float x_height, const std::vector<WERD*>& words = {}) {
    row.x_height = x_height;
    int32_t starts[2] = {-100, 2000};
    double coefficients[3] = {0, 0, 0};
    EXPECT_EQ(row.baseline.build(1, starts, coefficients), 1);
    for (WERD* w : words) row.words.append_element(w);
  }
  std::vector<int> BlobCounts() const {
    std::vector<int> counts;
    for_each_element<WERD>(row.words, [&](WERD* w) { counts.push_back(w->blobs.length()); });
    return counts;
  }
};

std::vector<Box> Specks(int count, int x0, int pitch, int bottom = 0, int size = 3) {
  std::vector<Box> boxes;
  for (int i = 0; i < count; ++i) boxes.push_back({x0 + i * pitch, bottom, x0 + i * pitch + size, bottom + size});
  return boxes;
}

TEST(JunkRow, Decisions) {
  struct Case {
    const char* name;
    std::vector<Box> boxes;
    bool junk;
  };
  std::vector<Box> tall_first{{0, 0, 50, 50}};  // wide: never a simple letter
  for (const Box& b : Specks(2, 60, 6)) tall_first.push_back(b);
  std::vector<Box> tall_second = Specks(2, 20, 6);
  tall_second.push_back({40, 0, 90, 50});
  const Case cases[] = {
      {"letter o", {{0, 0, 20, 20, true}}, false},
      {"three specks", Specks(3, 0, 10, 10), true},
      {"two specks", Specks(2, 0, 10, 10), false},
      {"dotted line", Specks(20, 0, 6), false},
      {"tall first blob scores nothing", tall_first, false},
      {"tall blob elsewhere scores two", tall_second, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e;
    Row row(20.0f, {MakeWord(c.boxes)});
    EXPECT_EQ(is_junk_row(&e.instance, &row.row), c.junk);
  }
}

TEST(FlatBaseline, DefaultsKeepTheSplineAndSettingsAddAFlatPiece) {
  Engine e;
  TEXT_ROW row;
  row.x_height = 15;
  int32_t starts[3] = {0, 100, 200};
  double coefficients[6] = {0, 0.1, 2, 0, -0.1, 22};
  ASSERT_EQ(row.baseline.build(2, starts, coefficients), 1);
  // Blobs standing on the spline, the second 0.6 below it.
  row.words.append_element(MakeWord({{10, 3, 20, 18}, {40, 6, 52, 26}, {120, 10, 130, 25}, {150, 7, 160, 22}}));
  ASSERT_EQ(flatten_row_baseline(&e.instance, &row), 1);
  ASSERT_EQ(row.baseline.segment_count(), 2);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(row.baseline.x_starts()[i], starts[i]);
  EXPECT_FLOAT_EQ(row.baseline.coefficients()[1].c, 22.0f);

  e.engine.flat_baseline_tolerance = 0.1;
  e.engine.flat_baseline_min_height = 0.5;
  ASSERT_EQ(flatten_row_baseline(&e.instance, &row), 1);
  // At x = 46 the spline is at 6.6; the 20-high blob with bottom 6 gets a flat piece.
  const QUAD_SPLINE& s = row.baseline;
  bool flat = false;
  for (int32_t i = 0; i < s.segment_count(); ++i)
    if (s.x_starts()[i] <= 46 && s.x_starts()[i + 1] == 53 && s.coefficients()[i].b == 0 && s.coefficients()[i].c == 6)
      flat = true;
  EXPECT_TRUE(flat);
  EXPECT_DOUBLE_EQ(s.y(46.0), 6.0);

  // A row without an x-height gets no flat pieces and keeps its spline.
  TEXT_ROW unmeasured;
  unmeasured.x_height = 0;
  ASSERT_EQ(unmeasured.baseline.build(2, starts, coefficients), 1);
  unmeasured.words.append_element(MakeWord({{40, 6, 52, 26}}));
  ASSERT_EQ(flatten_row_baseline(&e.instance, &unmeasured), 1);
  EXPECT_EQ(unmeasured.baseline.segment_count(), 2);
}

TEST(CleanRowWords, NothingChangesForEastAsianDataOrWhenSwitchedOff) {
  for (int mode = 0; mode < 2; ++mode) {
    Engine e;
    if (mode == 0)
      e.instance.cjk_mode = 1;
    else
      e.engine.skip_word_noise_cleanup = true;
    Row row(20.0f, {MakeWord({{0, 0, 16, 16}}), MakeWord(Specks(3, 30, 6))});
    ASSERT_EQ(clean_row_words(&e.instance, &row.row), 1);
    EXPECT_EQ(row.BlobCounts(), (std::vector<int>{1, 3}));
  }
}

TEST(CleanRowWords, TallRowsGetAHeightEstimate) {
  struct Case {
    int tall, short_blobs;
    float estimate;
  };
  for (Case c : {Case{6, 4, 0.8f * 22}, Case{10, 6, 0.0f}}) {
    Engine e;
    std::vector<Box> boxes;
    int x = 0;
    for (int i = 0; i < c.tall; ++i, x += 14) boxes.push_back({x, 0, x + 10, 30});
    for (int i = 0; i < c.short_blobs; ++i, x += 14) boxes.push_back({x, 0, x + 10, 10});
    Row row(10.0f, {MakeWord(boxes)});
    ASSERT_EQ(clean_row_words(&e.instance, &row.row), 1);
    EXPECT_FLOAT_EQ(row.row.blob_height_estimate, c.estimate) << c.tall;
  }
}

TEST(CleanRowWords, SpeckRunIsCutOutOfABadWord) {
  Engine e;
  std::vector<Box> boxes{{0, 0, 16, 16}};
  for (const Box& b : Specks(10, 20, 5)) boxes.push_back(b);
  boxes.push_back({80, 0, 96, 16});
  WERD* word = MakeWord(boxes);
  word->line_fits[1].line_size = 7;
  word->current_line_fit = &word->line_fits[1];
  Row row(20.0f, {word});
  ASSERT_EQ(clean_row_words(&e.instance, &row.row), 1);
  // The specks' word had no main blobs and is gone; both letters stay.
  ASSERT_EQ(row.BlobCounts(), (std::vector<int>{1, 1}));
  WERD* tail = static_cast<WERD*>(row.row.words.last);
  EXPECT_EQ(tail->bounding_box().left, 80);
  EXPECT_EQ(tail->line_fits[1].line_size, 7);
  EXPECT_EQ(tail->current_line_fit, &tail->line_fits[1]);
}

TEST(SpeckRun, RunsNeedSixAndMayHoldHighDots) {
  struct Case {
    const char* name;
    std::vector<Box> boxes;
    bool split;
    int kept, rest;
  };
  std::vector<Box> five{{0, 0, 16, 16}};
  for (const Box& b : Specks(5, 20, 5)) five.push_back(b);
  // Six low specks with two high dots among them, then a letter.
  std::vector<Box> dotted{{0, 0, 16, 16}};
  for (const Box& b : Specks(3, 20, 5)) dotted.push_back(b);
  dotted.push_back({35, 12, 38, 15});
  dotted.push_back({40, 12, 43, 15});
  for (const Box& b : Specks(3, 45, 5)) dotted.push_back(b);
  dotted.push_back({70, 0, 86, 16});
  const Case cases[] = {
      {"five specks", five, false, 6, -1},
      {"high dots inside the run", dotted, true, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WERD* word = MakeWord(c.boxes);
    Row row(20.0f, {word});
    SLINK_ITERATOR it(&row.row.words);
    WERD* rest = nullptr;
    bool split = false;
    ASSERT_EQ(split_speck_run(word, &it, 8, 6, &rest, &split, 10.0), 1);
    EXPECT_EQ(split, c.split);
    EXPECT_EQ(word->blobs.length(), c.kept);
    if (c.rest < 0) {
      EXPECT_EQ(rest, nullptr);
      EXPECT_EQ(row.row.words.length(), 1);
    } else {
      ASSERT_NE(rest, nullptr);
      EXPECT_EQ(rest->blobs.length(), c.rest);
      ASSERT_EQ(row.row.words.length(), 3);
      WERD* run = static_cast<WERD*>(row.row.words.first()->next);
      EXPECT_TRUE(run->blobs.is_empty());
      EXPECT_EQ(run->rejected_blobs.length(), 8);  // the dots between belong to the run
    }
  }
}

TEST(CleanRowWords, ThinStrokesGoOnlyInRowsOfHeavyPrint) {
  struct Case {
    int square;
    int expected_blobs;
  };
  // Squares of 16 have a stroke measure of 8; of 6, 3.
  for (Case c : {Case{16, 3}, Case{6, 4}}) {
    Engine e;
    std::vector<Box> boxes;
    int x = 0;
    for (int i = 0; i < 3; ++i, x += c.square + 4) boxes.push_back({x, 0, x + c.square, c.square});
    boxes.push_back({x, 0, x + 1, 10});
    Row row(20.0f, {MakeWord(boxes)});
    ASSERT_EQ(clean_row_words(&e.instance, &row.row), 1);
    EXPECT_EQ(row.BlobCounts(), (std::vector<int>{c.expected_blobs})) << c.square;
  }
}

TEST(CleanRowWords, FinalPassDropsTinyBlobsAndEmptyWords) {
  Engine e;
  WERD* first = MakeWord({{0, 0, 16, 16}}, W_COMBO_PIECE);
  WERD* tall = MakeWord({{30, 0, 40, 30}, {42, 5, 43, 6}});       // o = 2: the 1x1 blob goes
  WERD* low = MakeWord({{60, 0, 70, 12}, {72, 5, 73, 6}});        // o = 0: it stays
  WERD* specks = MakeWord(Specks(3, 90, 6));                       // bad: rejected, then deleted
  Row row(20.0f, {first, tall, low, specks});
  ASSERT_EQ(clean_row_words(&e.instance, &row.row), 1);
  EXPECT_EQ(row.BlobCounts(), (std::vector<int>{1, 1, 2}));
  EXPECT_FALSE(first->flag(W_COMBO_PIECE));  // follows the deleted last word
}

TEST(BlobOutlines, MarkBelowAClearGapIsRemoved) {
  struct Case {
    const char* name;
    std::vector<Box> outlines;
    int left;
  };
  // x-height 20, blob 40 high: letter 14..40, gap 6..14, mark 0..6.
  const Case cases[] = {
      {"one gap", {{0, 14, 10, 40}, {2, 0, 8, 6}}, 1},
      {"two gaps", {{0, 24, 10, 40}, {2, 12, 8, 18}, {2, 0, 8, 6}}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CHAIN_OUTLINE_LIST list;
    for (const Box& b : c.outlines) list.append_element(MakeRect(b.l, b.b, b.r, b.t));
    ASSERT_EQ(clean_blob_outlines(&list, 0, 40, true, 20.0f), 1);
    EXPECT_EQ(list.length(), c.left);
  }
  CHAIN_OUTLINE_LIST list;
  list.append_element(MakeRect(0, 0, 1, 1));
  list.append_element(MakeRect(5, 0, 15, 12));
  remove_tiny_outlines(&list, 2);
  EXPECT_EQ(list.length(), 1);
}

TEST(BlobOutlines, StrayMarksAwayFromTheBody) {
  struct Case {
    const char* name;
    Box body, mark;
    int left;
  };
  // tiny 4: big 6, band at least 20 high; q = band height / 5.
  const Case cases[] = {
      {"below a squat body", {0, 20, 30, 45}, {10, 0, 14, 4}, 1},
      {"above a squat body", {0, 0, 30, 25}, {10, 40, 14, 44}, 1},
      {"above a tall body stays", {0, 0, 10, 40}, {3, 50, 7, 54}, 2},
      {"near the body stays", {0, 0, 30, 25}, {10, 27, 14, 31}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CHAIN_OUTLINE_LIST list;
    list.append_element(MakeRect(c.body.l, c.body.b, c.body.r, c.body.t));
    list.append_element(MakeRect(c.mark.l, c.mark.b, c.mark.r, c.mark.t));
    remove_stray_outlines(&list, 4);
    EXPECT_EQ(list.length(), c.left);
  }
}

}  // namespace

}  // namespace unit_RowTidyingTest
