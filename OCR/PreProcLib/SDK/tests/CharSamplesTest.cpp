// Character samples, clusters and prototypes of the page adaption.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/sdk_instance.h"
#include "bilevel_art.h"
#include "ccmain/char_samples.h"
#include "ccstruct/bitmap_image.h"

namespace unit_CharSamplesTest {

namespace {

using bilevel_art::Draw;
using bilevel_art::Solid;

struct Engine {
  sdk_engine engine;
  sdk_instance instance;
  Engine() {
    instance.init(&engine);
    instance.engine = &engine;
  }
  PAGE_ADAPTION_SETTINGS& settings() { return engine.adaption; }
};

CHAR_SAMPLE* ImageSample(const std::vector<std::string>& art, char ch = 'a') {
  auto* image = new BITMAP_IMAGE(nullptr);
  Draw(image, art);
  return new CHAR_SAMPLE(image, ch);
}

const std::vector<std::string> kCross = {".....", "..#..", ".###.", "..#..", "....."};
const std::vector<std::string> kBar = {"..#..", "..#..", "..#..", "..#..", "..#.."};

}  // namespace

TEST(CharSamples, ImageSamplesCompareByTheirPixels) {
  Engine e;
  CHAR_SAMPLE* a = ImageSample(kCross);
  CHAR_SAMPLE* b = ImageSample(kCross);
  CHAR_SAMPLE* c = ImageSample(kBar);
  CHAR_SAMPLE empty;
  float score = -1;
  ASSERT_EQ(1, a->compare(&e.instance, b, true, nullptr, &score));
  EXPECT_EQ(score, 0.0f);
  ASSERT_EQ(1, a->compare(&e.instance, c, false, nullptr, &score));
  EXPECT_NEAR(score, 1.0f - (25 - 2 * 4) / 25.0f, 1e-6);  // four pixels differ
  // A sample with neither an image nor a blob cannot be compared.
  ASSERT_EQ(1, a->compare(&e.instance, &empty, true, nullptr, &score));
  EXPECT_EQ(score, kNoMatchScore);
  EXPECT_LT(a->compare(&e.instance, nullptr, true, nullptr, &score), 0);
  // Statistics grow only with best-sample matching on.
  EXPECT_EQ(a->match_count(), 0);
  EXPECT_EQ(a->mean_score(), 2147483647.0);
  EXPECT_EQ(a->variance(), 2147483647.0);
  e.settings().match_best_sample = true;
  ASSERT_EQ(1, a->compare(&e.instance, b, true, nullptr, &score));
  ASSERT_EQ(1, a->compare(&e.instance, c, true, nullptr, &score));
  ASSERT_EQ(1, a->compare(&e.instance, c, false, nullptr, &score));
  EXPECT_EQ(a->match_count(), 2);
  EXPECT_NEAR(a->mean_score(), 0.32 / 2, 1e-6);
  EXPECT_NEAR(a->variance(), 0.32 * 0.32 / 2 - 0.16 * 0.16, 1e-6);
  a->reset_match_statistics();
  EXPECT_EQ(a->mean_score(), 2147483647.0);
  delete a;
  delete b;
  delete c;
}

// The voted character: at least three members and strictly more than 0.8
// of them; the lowest code wins a tie; codes outside 33..126 count at the
// nearer end.
TEST(CharSamples, ClusterDecidesItsCharacterByVote) {
  struct Case {
    std::string chars;
    double fraction;
    char want;
  } cases[] = {
      {"eeeec", 0.8, 0},
      {"eeeeec", 0.8, 'e'},
      {"ee", 0.8, 0},
      {"bbaa", 0.4, 'a'},
      {"~~~", 0.8, '~'},
      {"\x7f\x7f\x7f", 0.8, '~'},
      {"\xc8\xc8\x01", 0.8, '!'},
  };
  for (const Case& k : cases) {
    Engine e;
    e.settings().cluster_char_fraction = k.fraction;
    SAMPLE_CLUSTER cluster;
    cluster.init_from_sample(&e.instance, ImageSample(kCross, k.chars[0]));
    for (size_t i = 1; i < k.chars.size(); ++i)
      ASSERT_EQ(1, cluster.add_sample(&e.instance, ImageSample(kCross, k.chars[i]), nullptr));
    ASSERT_EQ(1, cluster.decide_char(&e.instance));
    EXPECT_EQ(cluster.character, k.want) << k.chars;
  }
}

TEST(CharSamples, ClusterKindAndSameCharacterScoring) {
  Engine e;
  SAMPLE_CLUSTER none;
  none.init_from_sample(&e.instance, new CHAR_SAMPLE);  // reported, kind stays unknown
  EXPECT_EQ(none.kind, SAMPLE_CLUSTER::kUnknown);
  e.settings().cluster_same_char_only = true;
  SAMPLE_CLUSTER cluster;
  cluster.init_from_sample(&e.instance, ImageSample(kCross, 'x'));
  EXPECT_EQ(cluster.kind, SAMPLE_CLUSTER::kImageSamples);
  EXPECT_EQ(cluster.character, 'x');
  CHAR_SAMPLE* other = ImageSample(kCross, 'y');
  CHAR_SAMPLE* same = ImageSample(kCross, 'x');
  float score = -1;
  ASSERT_EQ(1, cluster.score(&e.instance, other, nullptr, &score));
  EXPECT_EQ(score, kNoMatchScore);
  ASSERT_EQ(1, cluster.score(&e.instance, same, nullptr, &score));
  EXPECT_EQ(score, 0.0f);
  // No vote changes a same-character cluster.
  ASSERT_EQ(1, cluster.add_sample(&e.instance, other, nullptr));
  ASSERT_EQ(1, cluster.add_sample(&e.instance, ImageSample(kCross, 'y'), nullptr));
  ASSERT_EQ(1, cluster.add_sample(&e.instance, ImageSample(kCross, 'y'), nullptr));
  ASSERT_EQ(1, cluster.decide_char(&e.instance));
  EXPECT_EQ(cluster.character, 'x');
  delete same;
}

// The third member makes the prototype; later members grow and join it,
// and scores then come from it.
TEST(CharSamples, PrototypeGrowsWithTheCluster) {
  Engine e;
  SAMPLE_CLUSTER cluster;
  cluster.init_from_sample(&e.instance, ImageSample(Solid(10, 12, '.')));
  ASSERT_EQ(1, cluster.add_sample(&e.instance, ImageSample(Solid(10, 12, '.')), nullptr));
  EXPECT_EQ(cluster.prototype, nullptr);
  ASSERT_EQ(1, cluster.add_sample(&e.instance, ImageSample(Solid(10, 12, '.')), nullptr));
  ASSERT_NE(cluster.prototype, nullptr);
  EXPECT_EQ(cluster.prototype->nsamples, 3);
  EXPECT_EQ(cluster.prototype->cell(4, 4), 3.0f);
  // A 12 x 10 sample with ink down its first column.
  std::vector<std::string> wide = Solid(12, 10, '.');
  for (std::string& row : wide) row[0] = '#';
  ASSERT_EQ(1, cluster.add_sample(&e.instance, ImageSample(wide), nullptr));
  const SAMPLE_PROTOTYPE& p = *cluster.prototype;
  EXPECT_EQ(p.xsize, 12);
  EXPECT_EQ(p.ysize, 12);
  EXPECT_EQ(p.nsamples, 4);
  EXPECT_EQ(p.cell(0, 0), 4.0f);   // border 3, outside the new sample
  EXPECT_EQ(p.cell(0, 5), 2.0f);   // border 3, the new sample's ink
  EXPECT_EQ(p.cell(5, 5), 4.0f);   // three old grounds and the new one
  EXPECT_EQ(p.cell(11, 11), 4.0f);
  // Scores come from the prototype now.
  CHAR_SAMPLE* ground = ImageSample(Solid(12, 12, '.'));
  float score = -1;
  ASSERT_EQ(1, cluster.score(&e.instance, ground, nullptr, &score));
  float direct = -1;
  ASSERT_EQ(1, p.compare_sample(&e.instance, ground, &direct));
  EXPECT_EQ(score, direct);
  EXPECT_NEAR(score, 1.0f - (144 * 4 - 2 * 10) / (144.0f * 4), 1e-6);
  delete ground;
}

TEST(CharSamples, PrototypeGrowKeepsTheOldGridCentred) {
  SAMPLE_PROTOTYPE p;
  ASSERT_EQ(1, p.init(2, 2, 3, 'a', -3.0f));
  ASSERT_EQ(1, p.grow(5, 4));
  EXPECT_EQ(p.xsize, 5);
  EXPECT_EQ(p.ysize, 4);
  for (int x = 0; x < 5; ++x)
    for (int y = 0; y < 4; ++y) {
      const bool old = x >= 1 && x <= 2 && y >= 1 && y <= 2;
      EXPECT_EQ(p.cell(x, y), old ? -3.0f : 3.0f) << x << "," << y;
    }
}

TEST(CharSamples, PrototypeComparisons) {
  Engine e;
  CHAR_SAMPLE* cross = ImageSample(kCross);
  CHAR_SAMPLE* bar = ImageSample(kBar);
  SAMPLE_PROTOTYPE pure, mixed;
  ASSERT_EQ(1, pure.init_from_sample(cross));
  EXPECT_EQ(pure.nsamples, 1);
  EXPECT_EQ(pure.cell(2, 2), -1.0f);
  EXPECT_EQ(pure.cell(0, 0), 1.0f);
  float score = -1;
  ASSERT_EQ(1, pure.compare(&e.instance, &pure, &score));
  EXPECT_EQ(score, 0.0f);
  ASSERT_EQ(1, pure.compare_sample(&e.instance, cross, &score));
  EXPECT_EQ(score, 0.0f);
  ASSERT_EQ(1, mixed.init_from_sample(cross));
  ASSERT_EQ(1, mixed.add_sample(bar));
  ASSERT_EQ(1, mixed.compare(&e.instance, &mixed, &score));
  EXPECT_GT(score, 0.0f);
  // Pure ground against pure ink of the same size.
  SAMPLE_PROTOTYPE ground, ink;
  ASSERT_EQ(1, ground.init(4, 3, 2, 0, 2.0f));
  ASSERT_EQ(1, ink.init(4, 3, 1, 0, -1.0f));
  ASSERT_EQ(1, ground.compare(&e.instance, &ink, &score));
  EXPECT_EQ(score, 2.0f);
  // A narrower, taller prototype B inside A: B's rows outside A count B
  // against A's sample count.
  SAMPLE_PROTOTYPE wide, tall;
  ASSERT_EQ(1, wide.init(6, 2, 1, 0, 1.0f));
  ASSERT_EQ(1, tall.init(2, 4, 1, 0, -1.0f));
  ASSERT_EQ(1, wide.compare(&e.instance, &tall, &score));
  // sum: 2 rows x 2 columns of B alone (-4), A's 8 cells beside B (+8), 4 shared (-4).
  EXPECT_NEAR(score, 1.0f - 0.0f / 24.0f, 1e-6);
  CHAR_SAMPLE no_image;
  ASSERT_EQ(1, pure.compare_sample(&e.instance, &no_image, &score));
  EXPECT_EQ(score, kNoMatchScore);
  delete cross;
  delete bar;
}

TEST(CharSamples, PrototypePicture) {
  Engine e;
  SAMPLE_PROTOTYPE q;
  CHAR_SAMPLE* s1 = ImageSample({".#."});
  CHAR_SAMPLE* s2 = ImageSample({"..#"});
  ASSERT_EQ(1, q.init(3, 1, 0, 0, 0.0f));
  ASSERT_EQ(1, q.add_sample(s1));
  ASSERT_EQ(1, q.add_sample(s2));
  BITMAP_IMAGE picture(nullptr);
  ASSERT_EQ(1, q.to_image(&e.instance, &picture));
  ASSERT_EQ(picture.bpp, 8);
  PIXEL_LINE line;
  ASSERT_EQ(1, picture.get_line(0, 0, 3, &line, 0));
  EXPECT_EQ(line.pixels[0], 255);  // ground in both
  EXPECT_EQ(line.pixels[1], 128);  // an even vote
  EXPECT_EQ(line.pixels[2], 128);
  delete s1;
  delete s2;
  SAMPLE_PROTOTYPE dark;
  CHAR_SAMPLE* s3 = ImageSample({"#"});
  ASSERT_EQ(1, dark.init_from_sample(s3));
  ASSERT_EQ(1, dark.to_image(&e.instance, &picture));
  ASSERT_EQ(1, picture.get_line(0, 0, 1, &line, 0));
  EXPECT_EQ(line.pixels[0], 1);
  delete s3;
}

TEST(CharSamples, BestSampleHasTheLowestMeanScore) {
  Engine e;
  e.settings().match_best_sample = true;
  SAMPLE_CLUSTER cluster;
  cluster.init_from_sample(&e.instance, ImageSample(kBar, 'l'));
  ASSERT_EQ(1, cluster.add_sample(&e.instance, ImageSample(kCross, 'l'), nullptr));
  ASSERT_EQ(1, cluster.add_sample(&e.instance, ImageSample(kCross, 'l'), nullptr));
  cluster.pick_best_sample(&e.instance);
  EXPECT_EQ(cluster.best_sample, nullptr);  // no character yet
  ASSERT_EQ(1, cluster.decide_char(&e.instance));
  ASSERT_EQ(cluster.character, 'l');
  cluster.pick_best_sample(&e.instance);
  // The crosses match each other exactly and the bar once each.
  CHAR_SAMPLE* first_cross = static_cast<CHAR_SAMPLE*>(cluster.samples.first()->next);
  EXPECT_EQ(cluster.best_sample, first_cross);
  // Scores go against the best sample.
  CHAR_SAMPLE* probe = ImageSample(kCross);
  float score = -1;
  ASSERT_EQ(1, cluster.score(&e.instance, probe, nullptr, &score));
  EXPECT_EQ(score, 0.0f);
  delete probe;
}

}  // namespace unit_CharSamplesTest
