// Blob samples compared through the classifier of the built English data.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <string>

#include "Engine/sdk_instance.h"
#include "bilevel_art.h"
#include "ccmain/blob_compare.h"
#include "ccmain/char_samples.h"
#include "ccmain/language_setup.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/quad_spline.h"
#include "ccstruct/text_block.h"
#include "classify/classifier.h"
#include "english_classifier.h"
#include "layout_builders.h"

namespace {

using English = EnglishClassifier;

// Builds a blob of one outline from its corners, in page coordinates. The bounding box is computed
// before the outline joins the blob, and the caller owns the result.
POLY_BLOB* Shape(const std::vector<FLOAT_POINT>& corners) {
  auto* blob = new POLY_BLOB;
  OUTLINE* o = Polygon(corners);
  o->compute_bb();
  blob->outlines.append_element(o);
  return blob;
}

}  // namespace

TEST(CharSampleBlobs, TwoBlobSamplesScoreTheWorseDirection) {
  English e;
  ASSERT_TRUE(e.ok);
  // One spline segment from -1000 to 30000 with only a constant term gives a level baseline at y
  // 100, on which both shapes below stand.
  int32_t starts[2] = {-1000, 30000};
  double coefficients[3] = {0, 0, 100};
  QUAD_SPLINE flat;
  ASSERT_EQ(flat.build(1, starts, coefficients), 1);
  TEXT_ROW row;
  ASSERT_EQ(row.init_from_baseline(flat, 0, 0, 40, 20, -12), 1);
  // A bar like 'l' and a wedge like 'v', normalised for the row.
  std::unique_ptr<POLY_BLOB> bar(Shape({{100, 100}, {106, 100}, {106, 156}, {100, 156}}));
  std::unique_ptr<POLY_BLOB> wedge(Shape({{200, 100}, {212, 100}, {232, 140}, {222, 140}, {206, 108}, {190, 140},
                                          {180, 140}}));
  NORM_TRANSFORM bar_norm, wedge_norm;
  POLY_BLOB* bar_copy = nullptr;
  POLY_BLOB* wedge_copy = nullptr;
  ASSERT_EQ(1, bar->normalised_copy(&row, &bar_norm, &bar_copy));
  ASSERT_EQ(1, wedge->normalised_copy(&row, &wedge_norm, &wedge_copy));
  // These own the normalised copies, which the samples below use through raw pointers. Being
  // declared earlier, they are destroyed after the samples and the cluster.
  std::unique_ptr<POLY_BLOB> own_bar(bar_copy), own_wedge(wedge_copy);
  float there = 0, back = 0;
  // The classifier comparison has a direction, so both are measured here. A sample's compare must
  // give the larger of the two, whichever sample it is called on.
  ASSERT_EQ(1, compare_poly_blobs(e.classifier.get(), &e.instance, bar_copy, &bar_norm, wedge_copy, &wedge_norm, &there));
  ASSERT_EQ(1, compare_poly_blobs(e.classifier.get(), &e.instance, wedge_copy, &wedge_norm, bar_copy, &bar_norm, &back));
  CHAR_SAMPLE a(bar_copy, &bar_norm, 'l');
  CHAR_SAMPLE b(wedge_copy, &wedge_norm, 'v');
  float score = -1;
  ASSERT_EQ(1, a.compare(&e.instance, &b, false, e.classifier.get(), &score));
  EXPECT_EQ(score, std::max(there, back));
  ASSERT_EQ(1, b.compare(&e.instance, &a, false, e.classifier.get(), &score));
  EXPECT_EQ(score, std::max(there, back));
  // A blob sample and an image sample cannot be compared; a blob cluster
  // with blob members scores by its members.
  auto* image = new BITMAP_IMAGE(nullptr);
  bilevel_art::Draw(image, {"#"});
  CHAR_SAMPLE pixels(image, 'l');
  // Mixed kinds are a valid call with no match: the status is 1 and the score says so. A missing
  // classifier, at the end, gives a negative status instead.
  ASSERT_EQ(1, a.compare(&e.instance, &pixels, false, e.classifier.get(), &score));
  EXPECT_EQ(score, kNoMatchScore);
  SAMPLE_CLUSTER cluster;
  cluster.init_from_sample(&e.instance, new CHAR_SAMPLE(bar_copy, &bar_norm, 'l'));
  EXPECT_EQ(cluster.kind, SAMPLE_CLUSTER::kBlobSamples);
  // The only member is the bar, so scoring the wedge against the cluster repeats the comparison of
  // a and b.
  ASSERT_EQ(1, cluster.score(&e.instance, &b, e.classifier.get(), &score));
  EXPECT_EQ(score, std::max(there, back));
  // Without a classifier the comparison is refused.
  EXPECT_LT(a.compare(&e.instance, &b, false, nullptr, &score), 0);
}
