/*
 * Checks that polygonal words are scaled and shifted so that their baseline lands on y = 64 and
 * the x-height spans 128 units, and that the stored transform maps them back. Each test builds
 * rectangles into a word, pairs it with a synthetic row and a new engine, normalises, then
 * compares blob boxes taken before and after. Denormalising needs the transform filled in by the
 * earlier normalise call. Both the plain mode and the per-blob mode, switched on by an instance
 * flag, are covered, as are calls made in the wrong state.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Engine/sdk_instance.h"
#include "ccstruct/geometry.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/werd.h"
#include "page_builders.h"

namespace {

// A polygonal word of rectangles (left, bottom, right, top).
WERD* PolyWord(const std::vector<BOX16>& boxes) {
  // The outline word is only a local stepping stone. The caller owns the returned polygonal copy
  // and releases it with delete_werd.
  C_BLOB_LIST blobs;
  for (const BOX16& b : boxes) blobs.append_element(RectBlob(b.left, b.bottom, b.right, b.top));
  WERD word;
  // EXPECT rather than ASSERT, because a fatal gtest assertion can't be used in a function that
  // returns a value.
  EXPECT_EQ(word.init(&blobs, 1, "w", 0), 1);
  WERD* poly = nullptr;
  EXPECT_EQ(word.poly_copy(&poly, 20.0f), 1);
  return poly;
}

// Boxes come out in list order, so index i names the same blob before and after a transform.
std::vector<BOX16> BlobBoxes(const WERD& word) {
  std::vector<BOX16> boxes;
  for_each_element<POLY_BLOB>(word.blobs, [&](POLY_BLOB* b) { boxes.push_back(b->bounding_box_recomputed()); });
  return boxes;
}

// A row whose baseline is one spline segment from x = -1000 to 5000. The zero quadratic term
// leaves the straight line y = gradient * x + intercept.
struct Row {
  TEXT_ROW row;
  explicit Row(float x_height, double gradient = 0.0, double intercept = 0.0) {
    row.x_height = x_height;
    int32_t starts[2] = {-1000, 5000};
    double coefficients[3] = {0.0, gradient, intercept};
    EXPECT_EQ(row.baseline.build(1, starts, coefficients), 1);
  }
};

// The instance is initialised with a pointer to the engine, so the engine is declared first and
// destroyed last. A new pair per test keeps error codes and mode flags from leaking between cases.
struct Engine {
  sdk_engine engine;
  sdk_instance instance;
  Engine() { instance.init(&engine); }
};

void ExpectBoxNear(const BOX16& got, const BOX16& want, int tolerance) {
  EXPECT_NEAR(got.left, want.left, tolerance);
  EXPECT_NEAR(got.bottom, want.bottom, tolerance);
  EXPECT_NEAR(got.right, want.right, tolerance);
  EXPECT_NEAR(got.top, want.top, tolerance);
}

TEST(WordNormalise, PlainModePutsEveryBlobOnTheSlopingBaseline) {
  Engine e;
  Row row(20.0f, 0.5, 10.0);  // baseline y = 0.5 x + 10
  WERD* word = PolyWord({BOX16(0, 15, 20, 35), BOX16(40, 35, 60, 55)});
  std::vector<BOX16> before = BlobBoxes(*word);
  // Saved now because normalising changes the word's box, while x_centre is expressed in page
  // coordinates.
  BOX16 before_box = word->bounding_box();
  NORM_TRANSFORM transform;
  ASSERT_EQ(word->baseline_normalise_row(&e.instance, &row.row, &transform), 1);
  EXPECT_TRUE(word->flag(W_NORMALISED));
  const float scale = 128.0f / 20.0f;
  EXPECT_FLOAT_EQ(transform.scale_factor(), scale);
  EXPECT_FLOAT_EQ(transform.x_centre(), (before_box.right - before_box.left) * 0.5f + before_box.left);
  std::vector<BOX16> after = BlobBoxes(*word);
  for (size_t i = 0; i < before.size(); ++i) {
    float centre = (before[i].left + before[i].right) * 0.5f;
    // On a slope the baseline is read at each blob's own centre: at x = 50 it is 0.5 * 50 + 10 =
    // 35.
    float base = 0.5f * centre + 10.0f;
    EXPECT_NEAR(after[i].bottom, 64 + (before[i].bottom - base) * scale, 1.0);
  }
  delete_werd(word);
}

TEST(WordNormalise, PlainModeRoundTripOnAFlatBaseline) {
  Engine e;
  Row row(20.0f, 0.0, 12.0);
  WERD* word = PolyWord({BOX16(5, 12, 25, 32), BOX16(30, 4, 38, 30), BOX16(40, 12, 44, 16)});
  std::vector<BOX16> before = BlobBoxes(*word);
  NORM_TRANSFORM transform;
  ASSERT_EQ(word->baseline_normalise_row(&e.instance, &row.row, &transform), 1);
  word->baseline_denormalise(&e.instance, &transform);
  EXPECT_FALSE(word->flag(W_NORMALISED));
  EXPECT_EQ(e.instance.error.code, 0);
  std::vector<BOX16> back = BlobBoxes(*word);
  for (size_t i = 0; i < before.size(); ++i) ExpectBoxNear(back[i], before[i], 1);
  delete_werd(word);
}

TEST(WordNormalise, WordThatWouldLeaveTheRangeIsScaledToItsWidth) {
  Engine e;
  // An x-height of 1 asks for a scale of 128, which would stretch about 300 pixels to about 38400,
  // past the 16-bit limit of 32767. The scale is then taken from the width, and this is not an
  // error.
  Row row(1.0f);
  WERD* word = PolyWord({BOX16(0, 0, 150, 1), BOX16(150, 0, 300, 1)});
  BOX16 box = word->bounding_box();
  NORM_TRANSFORM transform;
  ASSERT_EQ(word->baseline_normalise_row(&e.instance, &row.row, &transform), 1);
  EXPECT_FLOAT_EQ(transform.scale_factor(), 32667.0f / (box.right - box.left + 1));
  EXPECT_EQ(e.instance.error.code, 0);
  delete_werd(word);
}

TEST(WordNormalise, WrongStatesRecordTheErrorAndChangeNothing) {
  Engine e;
  Row row(20.0f);
  WERD* outline_word = RectWord(0, 2);
  BOX16 box = outline_word->bounding_box();
  // The return value is still 1 when the word is not polygonal, so only the instance's error code
  // reveals the refusal.
  EXPECT_EQ(outline_word->baseline_normalise_row(&e.instance, &row.row, nullptr), 1);
  EXPECT_EQ(e.instance.error.code, -1506);
  EXPECT_TRUE(outline_word->bounding_box() == box);
  EXPECT_FALSE(outline_word->flag(W_NORMALISED));

  WERD* poly = PolyWord({BOX16(0, 0, 10, 20)});
  ASSERT_EQ(poly->baseline_normalise_row(&e.instance, &row.row, nullptr), 1);
  // Cleared so that the next check can't pass on the code left by the previous refusal.
  e.instance.error.code = 0;
  box = poly->bounding_box();
  // A second normalise is refused, since the word is already in normalised coordinates.
  EXPECT_EQ(poly->baseline_normalise_row(&e.instance, &row.row, nullptr), 1);
  EXPECT_EQ(e.instance.error.code, -1506);
  EXPECT_TRUE(poly->bounding_box() == box);

  NORM_TRANSFORM transform(&row.row, &row.row.baseline, 0.0f, 1.0f);
  WERD* plain = PolyWord({BOX16(0, 0, 10, 20)});
  e.instance.error.code = 0;
  box = plain->bounding_box();
  plain->baseline_denormalise(&e.instance, &transform);
  EXPECT_EQ(e.instance.error.code, -1506);
  EXPECT_TRUE(plain->bounding_box() == box);

  // Unlike the wrong states above, a missing required argument is reported through the return
  // value.
  EXPECT_EQ(plain->baseline_normalise(&e.instance, nullptr, &row.row, nullptr, 20.0f), VK_ERR_INVALID_PARAMETER);
  for (WERD* w : {outline_word, poly, plain}) delete_werd(w);
}

// Per-blob mode: where each small blob is put, by the tall blobs around it.
TEST(WordNormalise, PerBlobModePlacesSmallBlobsByTheirNeighbours) {
  // A small blob between tall ones takes the middle of their bottoms, (14 + 18) / 2 = 16; at
  // either end it takes its single neighbour's bottom, and alone it falls back to the row
  // baseline. The first comma's bottom thus goes to 64 + (6 - 16) * 6.4 = 0.
  struct Case {
    const char* name;
    std::vector<BOX16> boxes;
    int small_index;
    float expected_base;  // page y that lands on 64
  };
  // x-height 20: tall blobs are at least 13.4 high; the row baseline is at 10.
  const Case cases[] = {
      {"comma between letters", {BOX16(0, 14, 10, 34), BOX16(12, 6, 14, 12), BOX16(16, 18, 26, 38)}, 1, 16.0f},
      {"comma at the end", {BOX16(0, 14, 10, 34), BOX16(12, 6, 14, 12)}, 1, 14.0f},
      {"comma at the start", {BOX16(0, 6, 2, 12), BOX16(4, 18, 14, 38)}, 0, 18.0f},
      {"lone small blob", {BOX16(0, 13, 4, 17)}, 0, 10.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e;
    e.instance.per_blob_normalisation = true;
    Row row(20.0f, 0.0, 10.0);
    WERD* word = PolyWord(c.boxes);
    std::vector<BOX16> before = BlobBoxes(*word);
    NORM_TRANSFORM transform;
    ASSERT_EQ(word->baseline_normalise_row(&e.instance, &row.row, &transform), 1);
    // One segment per blob, as each may have its own vertical shift; the way back depends on them.
    EXPECT_EQ(transform.segment_count(), static_cast<int16_t>(c.boxes.size()));
    std::vector<BOX16> after = BlobBoxes(*word);
    float scale = 128.0f / 20.0f;
    EXPECT_NEAR(after[c.small_index].bottom, 64 + (before[c.small_index].bottom - c.expected_base) * scale, 1.0);
    word->baseline_denormalise(&e.instance, &transform);
    std::vector<BOX16> back = BlobBoxes(*word);
    for (size_t i = 0; i < before.size(); ++i) ExpectBoxNear(back[i], before[i], 1);
    delete_werd(word);
  }
}

TEST(WordNormalise, TallBlobScaleIsCappedAt512OverThreeHeights) {
  // The cap is 512 / 90, about 5.69. The expected values fit a word scale raised by half up to
  // that cap, but never lowered: 4 would become 6 and is held to 5.69, 8 stays, and 3.2 becomes
  // 4.8.
  struct Case {
    float x_height;
    float expected_scale;
  };
  // A blob 30 pixels high: word scales 4, 8 and 3.2.
  const Case cases[] = {{32.0f, 512.0f / 90.0f}, {16.0f, 8.0f}, {40.0f, 4.8f}};
  for (const Case& c : cases) {
    Engine e;
    e.instance.per_blob_normalisation = true;
    Row row(c.x_height);
    WERD* word = PolyWord({BOX16(0, 0, 10, 29)});
    // A rectangle with top 29 gives a box 30 high, the height on which the expected cap rests.
    ASSERT_EQ(word->bounding_box().top - word->bounding_box().bottom, 30);
    NORM_TRANSFORM transform;
    ASSERT_EQ(word->baseline_normalise_row(&e.instance, &row.row, &transform), 1);
    // The word is already normalised here, so the lookup x is in normalised coordinates.
    EXPECT_NEAR(transform.scale_at_x(word->bounding_box().left), c.expected_scale, 1e-4) << c.x_height;
    delete_werd(word);
  }
}

TEST(WordNormalise, DenormalisedBlobBelowTheImageIsLifted) {
  Engine e;
  Row row(20.0f, 0.0, 2.0);
  WERD* word = PolyWord({BOX16(0, 0, 10, 20)});
  NORM_TRANSFORM transform;
  ASSERT_EQ(word->baseline_normalise_row(&e.instance, &row.row, &transform), 1);
  // Map back through a baseline 3 lower: the blob would end at y = -3.
  Row lower(20.0f, 0.0, -1.0);
  // Centre and scale are reused, so the two transforms differ only in baseline height.
  NORM_TRANSFORM shifted(&lower.row, &lower.row.baseline, transform.x_centre(), transform.scale_factor());
  word->baseline_denormalise(&e.instance, &shifted);
  EXPECT_EQ(word->bounding_box().bottom, 0);
  // The top shows that the blob is moved up whole: cutting it off at 0 would leave the top near
  // 18.
  EXPECT_NEAR(word->bounding_box().top, 20, 1);
  delete_werd(word);
}

}  // namespace
