// Blob comparison through baseline-normalised copies, with the classifier
// of the built English data.
#include <gtest/gtest.h>
#include <float.h>
#include <stdlib.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccmain/blob_compare.h"
#include "ccmain/language_setup.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/quad_spline.h"
#include "ccstruct/text_block.h"
#include "classify/classifier.h"
#include "english_classifier.h"
#include "layout_builders.h"

namespace {

using English = EnglishClassifier;

// A row whose baseline is y = base and whose x-height is given.
void Row(TEXT_ROW* row, double base, float x_height) {
  int32_t starts[2] = {-1000, 30000};
  double coefficients[3] = {0, 0, base};
  QUAD_SPLINE flat;
  ASSERT_EQ(flat.build(1, starts, coefficients), 1);
  ASSERT_EQ(row->init_from_baseline(flat, 0, 0, x_height, x_height * 0.5f, -x_height * 0.3f), 1);
}

// A ring letter like 'o': an octagon with an octagonal hole, drawn at
// (x, base) with the given x-height.
POLY_BLOB* Ring(float x, float base, float h) {
  auto octagon = [&](float inset, bool hole) {
    const float l = x + inset, r = x + 0.8f * h - inset, b = base + inset, t = base + h - inset, c = 0.25f * h;
    std::vector<FLOAT_POINT> p = {{l + c, b}, {r - c, b}, {r, b + c}, {r, t - c}, {r - c, t}, {l + c, t}, {l, t - c},
                                  {l, b + c}};
    if (hole) p.assign(p.rbegin(), p.rend());
    OUTLINE* o = Polygon(p);
    o->compute_bb();
    return o;
  };
  auto* blob = new POLY_BLOB;
  OUTLINE* outer = octagon(0, false);
  outer->children.append_element(octagon(0.18f * h, true));
  blob->outlines.append_element(outer);
  return blob;
}

// A bar like 'l'.
POLY_BLOB* Bar(float x, float base, float h) {
  auto* blob = new POLY_BLOB;
  OUTLINE* o = Polygon({{x, base}, {x + 0.15f * h, base}, {x + 0.15f * h, base + 1.4f * h}, {x, base + 1.4f * h}});
  o->compute_bb();
  blob->outlines.append_element(o);
  return blob;
}

}  // namespace

// Size and place on the row do not matter; a different shape rates worse;
// a blob without outlines has no features and scores the largest float.
TEST(BlobCompare, NormalisedCopiesCompareByShape) {
  English e;
  ASSERT_TRUE(e.ok);
  TEXT_ROW small_row, large_row;
  Row(&small_row, 100, 20);
  Row(&large_row, 400, 40);
  std::unique_ptr<POLY_BLOB> ring(Ring(50, 100, 20)), large_ring(Ring(900, 400, 40)), bar(Bar(80, 100, 20));
  POLY_BLOB empty;
  float self = -1, scaled = -1, other = -1, none = -1;
  ASSERT_EQ(1, compare_row_blobs(e.classifier.get(), &e.instance, ring.get(), &small_row, ring.get(), &small_row, &self));
  ASSERT_EQ(1, compare_row_blobs(e.classifier.get(), &e.instance, ring.get(), &small_row, large_ring.get(), &large_row,
                                 &scaled));
  ASSERT_EQ(1, compare_row_blobs(e.classifier.get(), &e.instance, ring.get(), &small_row, bar.get(), &small_row, &other));
  ASSERT_EQ(1, compare_row_blobs(e.classifier.get(), &e.instance, ring.get(), &small_row, &empty, &small_row, &none));
  EXPECT_TRUE(std::isfinite(self));
  EXPECT_NEAR(scaled, self, 0.1f * (std::fabs(self) + 1)) << "the same shape at twice the size";
  EXPECT_GT(other, self);
  EXPECT_EQ(none, FLT_MAX);
}

TEST(BlobCompare, RememberedPairAndBadArguments) {
  English e;
  ASSERT_TRUE(e.ok);
  TEXT_ROW row;
  Row(&row, 100, 20);
  std::unique_ptr<POLY_BLOB> ring(Ring(50, 100, 20));
  EXPECT_EQ(1, compare_remembered_blob(e.classifier.get(), &e.instance, &row, ring.get()));
  EXPECT_EQ(e.instance.remembered_blob, ring.get());
  EXPECT_EQ(1, compare_remembered_blob(e.classifier.get(), &e.instance, &row, ring.get()));
  EXPECT_EQ(e.instance.remembered_blob, nullptr);
  EXPECT_EQ(e.instance.remembered_row, nullptr);
  float score = 7;
  EXPECT_LT(compare_row_blobs(e.classifier.get(), &e.instance, nullptr, &row, ring.get(), &row, &score), 0);
  EXPECT_LT(compare_row_blobs(e.classifier.get(), &e.instance, ring.get(), nullptr, ring.get(), &row, &score), 0);
  EXPECT_LT(compare_poly_blobs(nullptr, &e.instance, ring.get(), nullptr, ring.get(), nullptr, &score), 0);
  EXPECT_EQ(score, 7);
}
