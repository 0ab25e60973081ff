#include <gtest/gtest.h>

#include <math.h>

#include <random>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccstruct/list_elements.h"
#include "ccstruct/statistics.h"
#include "textord/pitch_sync.h"

namespace unit_PitchSyncTest {

namespace {

struct Fixture {
  sdk_engine engine;
  sdk_instance instance;
  HISTOGRAM projection;
  Fixture(int width) {
    instance.init(&engine);
    EXPECT_EQ(projection.init(0, width), 1);
  }
  void Ink(int from, int to, int value) {
    for (int x = from; x <= to; ++x) projection.add(x, value);
  }
};

std::vector<FPSEGPT*> Segments(const FPSEGPT_LIST& list) {
  std::vector<FPSEGPT*> v;
  for_each_element<FPSEGPT>(list, [&](FPSEGPT* s) { v.push_back(s); });
  return v;
}

// The search built for this processor and the portable one give the same
// cuts, field by field.
static void ExpectBothRoadsAlike(Fixture& f, int width, int pitch, int error, float scale, int round,
                                 bool some_cuts) {
  FPSEGPT_LIST a, b;
  int16_t occupied_a = -5, occupied_b = -5;
  double deviation_a = -1, deviation_b = -1;
  ASSERT_EQ(pitch_sync_search(&f.instance, 0, width - 1, 0, pitch, error, scale, &f.projection, &occupied_a, &a,
                              &deviation_a),
            1);
  ASSERT_EQ(pitch_sync_search_portable(&f.instance, 0, width - 1, 0, pitch, error, scale, &f.projection,
                                       &occupied_b, &b, &deviation_b),
            1);
  auto va = Segments(a), vb = Segments(b);
  ASSERT_EQ(va.size(), vb.size()) << "round " << round;
  if (some_cuts) ASSERT_GT(va.size(), 1u);
  for (size_t i = 0; i < va.size(); ++i) {
    EXPECT_EQ(va[i]->x, vb[i]->x) << "round " << round;
    EXPECT_EQ(va[i]->faked, vb[i]->faked);
    EXPECT_EQ(va[i]->terminal, vb[i]->terminal);
    EXPECT_EQ(va[i]->fake_count, vb[i]->fake_count);
    EXPECT_EQ(va[i]->mid_cuts, vb[i]->mid_cuts);
    EXPECT_EQ(va[i]->pitch_sum, vb[i]->pitch_sum);
    EXPECT_EQ(va[i]->sq_sum, vb[i]->sq_sum);
    EXPECT_EQ(va[i]->cost, vb[i]->cost);
  }
  EXPECT_EQ(occupied_a, occupied_b);
  EXPECT_EQ(deviation_a, deviation_b);
}

TEST(PitchSync, BothBuildsOfTheSearchGiveTheSameCuts) {
  // Rows of random glyph-like ink runs, pitches and errors, with and without
  // the symmetry penalty: the build the processor runs and the portable one
  // agree bit for bit.
  std::mt19937 random(47);
  for (int round = 0; round < 60; ++round) {
    const int width = 200 + int(random() % 1800);
    Fixture f(width);
    if (round % 5 == 4) f.engine.sync_symmetry_weight = 0;
    for (int x = 5; x < width - 40;) {
      const int run = 2 + int(random() % 30);
      f.Ink(x, x + run, 1 + int(random() % 40));
      x += run + int(random() % 12);
    }
    const int pitch = 3 + int(random() % 140), error = int(random() % 3);
    const float scale = round % 7 == 0 ? 0.0f : 1.0f + float(random() % 10);
    ExpectBothRoadsAlike(f, width, pitch, error, scale, round, true);
  }
  FPSEGPT_LIST none;
  int16_t occupied = 0;
  double deviation = 0;
  HISTOGRAM empty;
  EXPECT_EQ(pitch_sync_search_portable(nullptr, 0, 10, 0, 5, 1, 1.0f, &empty, &occupied, &none, &deviation), -13);
}

TEST(PitchSync, FourPositionRoadClampsAsThePortableOne) {
  // Heavy ink and strong symmetry weights push a predecessor's offset past
  // the int16 range, where the wide road's four lanes clamp it as the
  // portable four-lane search does; pitches both sides of where one window
  // of bits serves all four lanes.
  if (!(__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2")))
    GTEST_SKIP() << "no wide road on this processor: both searches are the portable one";
  std::mt19937 random(5);
  for (int round = 0; round < 80; ++round) {
    const int width = 300 + int(random() % 1500);
    Fixture f(width);
    f.engine.sync_symmetry_weight = round % 4 == 0 ? 1e6 : (round % 4 == 1 ? 3000.0 : 1.0 + random() % 50);
    for (int x = 3; x < width - 20;) {
      const int run = 1 + int(random() % 20);
      f.Ink(x, x + run, round % 3 == 0 ? 20000 + int(random() % 30000) : 1 + int(random() % 3000));
      x += run + int(random() % 6);
    }
    const int pitch = 6 + int(random() % 130);
    const float scale = 0.5f + float(random() % 8);
    ExpectBothRoadsAlike(f, width, pitch, 2, scale, round, false);
  }
}

TEST(PitchSync, BarePositionsAreTheSegmentsCuts) {
  // The positions-only form of a row's search gives the cuts, occupied count
  // and deviation of the segment form, with columns of its own or prepared
  // for the row; its buffer serves search after search.
  std::mt19937 random(11);
  SYNC_CUTS cuts;
  for (int round = 0; round < 30; ++round) {
    const int width = 100 + int(random() % 1500);
    Fixture f(width);
    for (int x = 8; x < width - 30;) {
      const int run = 2 + int(random() % 25);
      f.Ink(x, x + run, 1 + int(random() % 30));
      x += run + 1 + int(random() % 10);
    }
    const int pitch = 1 + int(random() % 60);
    FPSEGPT_LIST segments;
    int16_t occupied_a = -5, occupied_b = -5;
    double deviation_a = -1, deviation_b = -1;
    ASSERT_EQ(pitch_sync_row(&f.instance, pitch, 2, &f.projection, 3.0f, 0, width - 1, &occupied_a, &segments,
                             &deviation_a),
              1);
    auto v = Segments(segments);
    // Columns of its own, and columns prepared for pitches up to this one
    // and beyond.
    SYNC_COLUMNS columns;
    ASSERT_EQ(prepare_sync_columns(&f.projection, 0, width - 1, pitch + int(random() % 3), &columns), 1);
    const SYNC_COLUMNS* const choices[] = {nullptr, &columns};
    for (const SYNC_COLUMNS* shared : choices) {
      ASSERT_EQ(pitch_sync_row_cuts(&f.instance, pitch, 2, &f.projection, 3.0f, 0, width - 1, &occupied_b, &cuts,
                                    &deviation_b, shared),
                1);
      ASSERT_EQ(static_cast<int>(v.size()), cuts.count) << "round " << round;
      for (size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i]->x, cuts.x[i]);
      EXPECT_EQ(occupied_a, occupied_b);
      EXPECT_EQ(deviation_a, deviation_b);
    }
  }
  Fixture f(40);
  f.Ink(10, 20, 3);
  int16_t occupied = 5;
  double deviation = 5;
  ASSERT_EQ(pitch_sync_row_cuts(&f.instance, 10, 2, &f.projection, 1.0f, 30, 5, &occupied, &cuts, &deviation, nullptr),
            1);
  EXPECT_EQ(cuts.count, 0);
  EXPECT_EQ(occupied, 0);
  EXPECT_EQ(
      pitch_sync_row_cuts(&f.instance, 10, 2, &f.projection, 1.0f, 0, 39, &occupied, nullptr, &deviation, nullptr),
      -13);
  SYNC_COLUMNS none;
  EXPECT_EQ(prepare_sync_columns(nullptr, 0, 39, 10, &none), -13);
  EXPECT_EQ(prepare_sync_columns(&f.projection, 30, 5, 10, &none), 1);  // crossed ends: nothing prepared
  EXPECT_FALSE(none.columns);
}

TEST(PitchSync, AnErrorAsLargeAsThePitchLooksOnlyAtEarlierCuts) {
  // Called directly, the search takes errors that reach past the position
  // being placed (and past the last candidate near the row's end); cuts stay
  // ascending and both builds agree.
  for (int pitch : {1, 2, 3}) {
    for (int error : {2, 3, 5}) {
      SCOPED_TRACE(::testing::Message() << "pitch " << pitch << " error " << error);
      Fixture f(90);
      for (int c = 0; c < 20; ++c) f.Ink(4 * c + 5, 4 * c + 6, 3);
      FPSEGPT_LIST a, b;
      int16_t occupied_a = 0, occupied_b = 0;
      double deviation_a = -1, deviation_b = -1;
      ASSERT_EQ(pitch_sync_search(&f.instance, 0, 89, 0, pitch, error, 1.0f, &f.projection, &occupied_a, &a,
                                  &deviation_a),
                1);
      ASSERT_EQ(pitch_sync_search_portable(&f.instance, 0, 89, 0, pitch, error, 1.0f, &f.projection, &occupied_b,
                                           &b, &deviation_b),
                1);
      auto va = Segments(a), vb = Segments(b);
      ASSERT_EQ(va.size(), vb.size());
      ASSERT_GT(va.size(), 1u);
      for (size_t i = 0; i < va.size(); ++i) {
        EXPECT_EQ(va[i]->x, vb[i]->x);
        if (i > 0) {
          EXPECT_GT(va[i]->x, va[i - 1]->x);
        }
      }
      EXPECT_EQ(occupied_a, occupied_b);
      EXPECT_EQ(deviation_a, deviation_b);
    }
  }
}

TEST(PitchSync, EvenGlyphsAreCutInTheirGaps) {
  Fixture f(120);
  for (int c = 0; c < 12; ++c) f.Ink(10 * c + 3, 10 * c + 7, 5);
  FPSEGPT_LIST segments;
  int16_t occupied = 0;
  double deviation = -1;
  ASSERT_EQ(pitch_sync_row(&f.instance, 10, 2, &f.projection, 4.0f, 0, 119, &occupied, &segments, &deviation), 1);
  auto v = Segments(segments);
  ASSERT_EQ(v.size(), 13u);
  for (size_t i = 0; i < v.size(); ++i) {
    EXPECT_EQ(v[i]->x, static_cast<int32_t>(10 * i));
    EXPECT_EQ(v[i]->faked, 0);
  }
  EXPECT_EQ(v.back()->fake_count, 0);
  EXPECT_EQ(occupied, 11);  // the count starts at -1 for the chain's first cell
  EXPECT_NEAR(deviation, 0.0, 1e-9);
}

TEST(PitchSync, LongInkRunIsCutAtItsDip) {
  Fixture f(60);
  f.Ink(5, 44, 10);
  f.projection.add(25, -7);  // a thin joint between two pairs of letters
  for (float scale : {4.0f, 0.0f}) {
    SCOPED_TRACE(scale);
    FPSEGPT_LIST segments;
    int16_t occupied = 0;
    double deviation = -1;
    ASSERT_EQ(pitch_sync_row(&f.instance, 10, 2, &f.projection, scale, 0, 59, &occupied, &segments, &deviation), 1);
    auto v = Segments(segments);
    ASSERT_FALSE(v.empty());
    bool at_dip = false;
    for (FPSEGPT* s : v) at_dip |= s->x == 25;
    EXPECT_TRUE(at_dip);
    EXPECT_GE(v.back()->mid_cuts, 1);
    EXPECT_TRUE(std::isfinite(deviation));
  }
}

TEST(PitchSync, TinyPitchIsThreeWithoutError) {
  Fixture f(40);
  for (int c = 0; c < 10; ++c) f.Ink(3 * c + 1, 3 * c + 1, 2);
  FPSEGPT_LIST segments;
  int16_t occupied = 0;
  double deviation = -1;
  ASSERT_EQ(pitch_sync_row(&f.instance, 1, 2, &f.projection, 1.0f, 0, 39, &occupied, &segments, &deviation), 1);
  auto v = Segments(segments);
  ASSERT_GE(v.size(), 2u);
  for (size_t i = 1; i < v.size(); ++i) EXPECT_EQ(v[i]->x - v[i - 1]->x, 3);
}

TEST(PitchSync, CrossedEndsGiveNoCuts) {
  Fixture f(40);
  f.Ink(10, 20, 3);
  FPSEGPT_LIST segments;
  int16_t occupied = 5;
  double deviation = 5;
  ASSERT_EQ(pitch_sync_row(&f.instance, 10, 2, &f.projection, 1.0f, 30, 5, &occupied, &segments, &deviation), 1);
  EXPECT_TRUE(segments.is_empty());
  EXPECT_EQ(occupied, 0);
  EXPECT_EQ(deviation, 0.0);
  EXPECT_EQ(pitch_sync_row(&f.instance, 10, 2, nullptr, 1.0f, 0, 5, &occupied, &segments, &deviation), -13);
}

}  // namespace

}  // namespace unit_PitchSyncTest
