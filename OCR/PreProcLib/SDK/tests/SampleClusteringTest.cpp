// Clustering character samples cut from drawn pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/sdk_instance.h"
#include "bilevel_art.h"
#include "ccmain/char_clip.h"
#include "ccmain/char_samples.h"
#include "ccmain/sample_clustering.h"
#include "ccstruct/bitmap_image.h"
#include "drawn_glyphs.h"

namespace unit_SampleClusteringTest {

namespace {

using drawn_glyphs::Page;

struct Clustering : ::testing::Test {
  sdk_engine engine;
  sdk_instance instance;
  BITMAP_IMAGE page_image{nullptr};
  SAMPLE_CLUSTER_LIST clusters;
  CHAR_SAMPLE_LIST waiting;
  void SetUp() override {
    instance.init(&engine);
    instance.engine = &engine;
    instance.page_image = &page_image;
  }
  PAGE_ADAPTION_SETTINGS& settings() { return engine.adaption; }

  // The samples of a word drawn on the page, one per box, in order.
  std::vector<CHAR_SAMPLE*> cut(const Page& page, const std::vector<BOX16>& boxes, const std::string& text) {
    page.render(&page_image);
    WERD word;
    EXPECT_EQ(1, drawn_glyphs::MakeWord(&word, boxes, text.c_str()));
    BLOB_ROW_SPANS_LIST spans;
    BOX_ROWS rows;
    BOX16 box;
    EXPECT_EQ(1, clip_word_rows(&instance, &word, &page_image, &spans, &rows, &box));
    std::vector<CHAR_SAMPLE*> out;
    size_t i = 0;
    for_each_element<BLOB_ROW_SPANS>(spans, [&](BLOB_ROW_SPANS* s) {
      CHAR_SAMPLE* sample = nullptr;
      EXPECT_EQ(1, cut_sample_from_rows(&instance, s, rows.lines, box, false, text[i++], &sample));
      out.push_back(sample);
    });
    return out;
  }
  int place(CHAR_SAMPLE* sample) { return place_sample_in_clusters(nullptr, &instance, sample, &clusters, &waiting); }
  std::vector<int> sizes() {
    std::vector<int> out;
    for_each_element<SAMPLE_CLUSTER>(clusters, [&](SAMPLE_CLUSTER* c) { out.push_back(c->samples.length()); });
    return out;
  }
};

// 10 x 10 images that differ from the all-ground one in the first n pixels
// of a fixed order: scores are 2 n / 100 between them.
CHAR_SAMPLE* Dots(const std::vector<int>& ink, char ch = 'a') {
  std::vector<std::string> art = bilevel_art::Solid(10, 10, '.');
  for (int k : ink) art[size_t(k / 10)][size_t(k % 10)] = '#';
  auto* image = new BITMAP_IMAGE(nullptr);
  bilevel_art::Draw(image, art);
  return new CHAR_SAMPLE(image, ch);
}
std::vector<int> Range(int from, int to) {
  std::vector<int> out;
  for (int k = from; k < to; ++k) out.push_back(k);
  return out;
}

}  // namespace

// Scores are single precision, the limits double.
TEST(SampleClusteringPlacement, LimitsCompareTheWidenedScore) {
  PAGE_ADAPTION_SETTINGS on, off;
  off.cluster_with_prototypes = false;
  struct Case {
    float score;
    bool prototypes;
    SAMPLE_PLACEMENT want;
  } cases[] = {
      {0.2f, true, kSampleWaits},  // 0.20000000298 is not below 0.2
      {0.19999999f, true, kSampleJoins},
      {0.4f, true, kSampleStartsCluster},  // 0.40000000596 is above 0.4
      {0.39999998f, true, kSampleWaits},
      {0.0f, true, kSampleJoins},
      {0.1f, false, kSampleDropped},
      {0.12f, false, kSampleDropped},  // 0.11999999732 is below 0.12
      {0.15f, false, kSampleJoins},
      {kNoMatchScore, true, kSampleStartsCluster},
  };
  for (const Case& k : cases)
    EXPECT_EQ(placement_for_score(k.score, k.prototypes ? on : off), k.want) << k.score << " " << k.prototypes;
}

TEST_F(Clustering, SameGlyphAtTwoSizesJoinsDifferentGlyphsPart) {
  // Matrix matching is strict about size: a ring of 40 and one of 41
  // pixels score 0.15, crosses of 48 and 50 pixels 0.10.
  Page page(260, 64);
  std::vector<BOX16> boxes = {page.draw('o', 5, 8, 40, 40), page.draw('x', 52, 8, 48, 48),
                              page.draw('o', 107, 8, 41, 41), page.draw('x', 155, 8, 50, 50),
                              page.draw('l', 212, 8, 20, 40)};
  std::vector<CHAR_SAMPLE*> samples = cut(page, boxes, "oxoxl");
  ASSERT_EQ(samples.size(), 5u);
  for (CHAR_SAMPLE* s : samples) ASSERT_NE(s, nullptr);
  EXPECT_EQ(samples[0]->image()->xsize, 40);
  EXPECT_EQ(samples[2]->image()->xsize, 41);
  float score = -1;
  ASSERT_EQ(1, samples[0]->compare(&instance, samples[2], false, nullptr, &score));
  EXPECT_LT(score, 0.2f) << "two sizes of one ring";
  ASSERT_EQ(1, samples[0]->compare(&instance, samples[1], false, nullptr, &score));
  EXPECT_GT(score, 0.4f) << "ring against cross";
  for (CHAR_SAMPLE* s : samples) ASSERT_EQ(1, place(s));
  EXPECT_TRUE(waiting.is_empty());
  ASSERT_EQ(sizes(), (std::vector<int>{2, 2, 1}));
  auto* first = static_cast<SAMPLE_CLUSTER*>(clusters.first());
  EXPECT_EQ(static_cast<CHAR_SAMPLE*>(first->samples.first())->character(), 'o');
  EXPECT_EQ(static_cast<CHAR_SAMPLE*>(first->samples.last)->character(), 'o');
}

TEST_F(Clustering, WaitingSampleJoinsWhenTheClusterGrowsTowardsIt) {
  ASSERT_EQ(1, place(Dots({})));             // starts the cluster
  ASSERT_EQ(1, place(Dots(Range(0, 15))));   // 0.3 from it: waits
  EXPECT_EQ(waiting.length(), 1);
  ASSERT_EQ(1, place(Dots(Range(0, 8))));    // 0.16 from the first, 0.14 from the waiting one
  EXPECT_TRUE(waiting.is_empty());
  EXPECT_EQ(sizes(), (std::vector<int>{3}));
  ASSERT_NE(static_cast<SAMPLE_CLUSTER*>(clusters.first())->prototype, nullptr);
  ASSERT_EQ(1, place(Dots(Range(50, 75))));  // 0.5 from everything: a cluster of its own
  EXPECT_EQ(sizes(), (std::vector<int>{3, 1}));
}

TEST_F(Clustering, WithoutPrototypesAVeryCloseSampleIsDropped) {
  settings().cluster_with_prototypes = false;
  ASSERT_EQ(1, place(Dots({})));
  ASSERT_EQ(1, place(Dots(Range(0, 5))));  // 0.1: below the keep limit
  ASSERT_EQ(1, place(Dots(Range(0, 7))));  // 0.14: joins
  EXPECT_EQ(sizes(), (std::vector<int>{2}));
  EXPECT_EQ(static_cast<SAMPLE_CLUSTER*>(clusters.first())->prototype, nullptr);
}

// Without prototypes every waiting sample is compared with the sample that
// started the absorption, so a chain is not followed.
TEST_F(Clustering, ChainsAreFollowedOnlyWithPrototypes) {
  for (bool prototypes : {true, false}) {
    clusters.clear();
    waiting.clear();
    settings().cluster_with_prototypes = prototypes;
    settings().proto_min_samples = 100;  // members compared one by one
    ASSERT_EQ(1, place(Dots({})));
    ASSERT_EQ(1, place(Dots(Range(0, 14))));   // 0.28 from the first: waits
    ASSERT_EQ(1, place(Dots(Range(0, 19))));   // 0.38: waits
    // 0.14: joins; 0.14 from the first waiting sample, which follows it in;
    // the second is 0.1 from that one but 0.24 from the joining sample.
    ASSERT_EQ(1, place(Dots(Range(0, 7))));
    EXPECT_EQ(waiting.length(), prototypes ? 0 : 1) << prototypes;
    EXPECT_EQ(sizes(), (std::vector<int>{prototypes ? 4 : 3}));
  }
}

TEST_F(Clustering, FinishingMakesClustersOfTheWaitingSamples) {
  ASSERT_EQ(1, finish_clusters(nullptr, &instance, &clusters, &waiting));  // nothing at all
  for (int i = 0; i < 4; ++i) ASSERT_EQ(1, place(Dots({}, 'e')));
  ASSERT_EQ(1, place(Dots(Range(0, 30), 'c')));  // 0.6: its own cluster
  ASSERT_EQ(1, place(Dots(Range(0, 45), 'c')));  // 0.3 from that one, 0.9 from the first: waits
  ASSERT_EQ(1, place(Dots(Range(0, 44), 'c')));  // waits
  ASSERT_EQ(waiting.length(), 2);
  ASSERT_EQ(1, finish_clusters(nullptr, &instance, &clusters, &waiting));
  EXPECT_TRUE(waiting.is_empty());
  EXPECT_EQ(sizes(), (std::vector<int>{4, 1, 2}));
  std::vector<char> chars;
  std::vector<bool> prototypes;
  for_each_element<SAMPLE_CLUSTER>(clusters, [&](SAMPLE_CLUSTER* c) {
    chars.push_back(c->character);
    prototypes.push_back(c->prototype != nullptr);
  });
  EXPECT_EQ(chars, (std::vector<char>{'e', 0, 0}));
  EXPECT_EQ(prototypes, (std::vector<bool>{true, false, false}));
}

TEST_F(Clustering, CharactersLargerThanAnInchGiveNoSample) {
  Page page(320, 8);
  std::vector<CHAR_SAMPLE*> wide = cut(page, {page.draw('#', 2, 2, 301, 3)}, "-");
  ASSERT_EQ(wide.size(), 1u);
  EXPECT_EQ(wide[0], nullptr);
  Page page2(320, 8);
  std::vector<CHAR_SAMPLE*> inch = cut(page2, {page2.draw('#', 2, 2, 300, 3)}, "-");
  ASSERT_EQ(inch.size(), 1u);
  ASSERT_NE(inch[0], nullptr);
  EXPECT_EQ(inch[0]->image()->xsize, 300);
  EXPECT_EQ(inch[0]->image()->ysize, 3);
  delete inch[0];
  // A blob over ground gives none; without a page image the cut is refused.
  Page blank(20, 8);
  std::vector<CHAR_SAMPLE*> none = cut(blank, {BOX16(2, 2, 6, 6)}, "a");
  EXPECT_EQ(none[0], nullptr);
  CHAR_SAMPLE* out = nullptr;
  instance.page_image = nullptr;
  BLOB_ROW_SPANS spans;
  EXPECT_LT(cut_sample_from_rows(&instance, &spans, nullptr, BOX16(), false, 'a', &out), 0);
}

TEST_F(Clustering, LightOnDarkWordsGiveInkAsZero) {
  Page page(20, 12);
  for (std::string& row : page.art) row = std::string(row.size(), '#');
  page.art[4] = "#####...############";
  page.art[5] = "#####.#.############";
  page.render(&page_image);
  WERD word;
  ASSERT_EQ(1, drawn_glyphs::MakeWord(&word, {BOX16(5, 6, 8, 8)}, "u"));
  word.set_flag(W_INVERSE, true);
  BLOB_ROW_SPANS_LIST spans;
  BOX_ROWS rows;
  BOX16 box;
  ASSERT_EQ(1, clip_word_rows(&instance, &word, &page_image, &spans, &rows, &box));
  CHAR_SAMPLE* sample = nullptr;
  ASSERT_EQ(1, cut_sample_from_rows(&instance, static_cast<BLOB_ROW_SPANS*>(spans.first()), rows.lines, box, true,
                                    'u', &sample));
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(bilevel_art::Read(sample->image()), (std::vector<std::string>{"###", "#.#"}));
  delete sample;
}

}  // namespace unit_SampleClusteringTest
