#include <gtest/gtest.h>

#include "vkkrn_memory.h"
#include "wordrec/seam.h"
#include "wordrec/split_finders.h"
#include "wordrec_test_support.h"

using namespace wordrec_test;

namespace {

// Five strokes joined alternately at the top and at the bottom (the last
// one wide, so that every gap closes inside the scanned 10 % - 90 %).
Points Meander() {
  return {{0, 64},    {10, 64},   {10, 133},  {40, 133}, {40, 64},  {90, 64},  {90, 133},
          {120, 133}, {120, 64},  {190, 64},  {190, 143}, {150, 143}, {150, 74}, {130, 74},
          {130, 143}, {80, 143},  {80, 74},   {50, 74},  {50, 143},  {0, 143}};
}

typedef uint8_t (*FINDER)(sdk_instance*, const CHOP_OUTLINE*, int16_t, int16_t, int16_t, int16_t, int16_t*);

struct Named {
  const char* name;
  FINDER finder;
};

const Named kFinders[] = {{"13", char_shape_test_13}, {"18", char_shape_test_18}, {"19", char_shape_test_19},
                          {"22", char_shape_test_22}, {"24", char_shape_test_24}, {"26", char_shape_test_26}};

}  // namespace

TEST(SplitFinders, GapRuns) {
  int32_t count[kProfileColumns] = {};
  for (int c : {0, 1, 5, 6, 12}) count[c] = 1;
  GAP_RUN runs[3];
  EXPECT_EQ(scan_gap_runs(count, 0, 20, false, 3, runs), 2);
  EXPECT_EQ(runs[0].centre, 3);
  EXPECT_EQ(runs[0].start, 2);
  EXPECT_EQ(runs[0].length, 3);
  EXPECT_EQ(scan_gap_runs(count, 0, 20, true, 3, runs), 3);
  EXPECT_EQ(runs[2].start, 13);
  EXPECT_EQ(runs[2].length, 7);
  EXPECT_EQ(runs[2].centre, 16);
  // A closing run is counted only while fewer than the kept number were found.
  EXPECT_EQ(scan_gap_runs(count, 0, 20, true, 2, runs), 2);
}

TEST(SplitFinders, ArcSampling) {
  EDGE_POINT* ring = MakeRing({{0, 0}, {10, 10}, {0, 10}});
  COLUMN_PROFILE profile;
  profile.clear(0);
  arc_sample_edge(&profile, ring, sample_at_or_below, 0, 5);
  // Samples every unit of length along the diagonal, up to y = 5.
  int total = 0;
  for (int c = 0; c < 12; ++c) total += profile.count[c];
  EXPECT_EQ(total, 9);  // k = 0 .. 8 land at y <= 5 (k / sqrt 2 truncated)
  EXPECT_EQ(profile.count[0], 2);
  arc_sample_edge(&profile, ring->next_point->next_point, sample_at_or_below, 0, 5);  // vertical: nothing
  total = 0;
  for (int c = 0; c < 12; ++c) total += profile.count[c];
  EXPECT_EQ(total, 9);
  FreeRing(ring);
}

// A step of -32768 both ways: its squared length passes 32 bits (it came
// out negative, no samples at all); every column down to the edge's end is
// sampled, the end itself (the next edge's start) not.
TEST(SplitFinders, ArcSamplingAlongTheLongestStep) {
  EDGE_POINT* ring = MakeRing({{16000, 16000}, {-16768, -16768}, {-16768, 0}, {0, 16000}});
  ASSERT_EQ(ring->step_x, -32768);
  ASSERT_EQ(ring->step_y, -32768);
  COLUMN_PROFILE profile;
  profile.clear(-16768);
  arc_sample_edge(&profile, ring, sample_at_or_below, 0, -16000);
  EXPECT_EQ(profile.count[0], 0);
  for (int c = 1; c < kProfileColumns; ++c) EXPECT_GE(profile.count[c], 1) << c;
  FreeRing(ring);
}

TEST(SplitFinders, FiveStrokesAreCutBetweenTheFirstTwo) {
  Engine e;
  CHOP_BLOB* blob = MakeBlob({Meander()});
  BLOB_FRAME f = blob_frame(blob->first_outline);
  ASSERT_EQ(f.width, 191);
  ASSERT_EQ(f.height, 80);
  int16_t x = 0;
  ASSERT_EQ(char_shape_test_22(&e.instance, blob->first_outline, f.left, f.bottom, f.width, f.height, &x), 1);
  EXPECT_EQ(x, 34);  // (10 + 4 x 40) / 5
  EXPECT_EQ(char_shape_test_22(&e.instance, blob->first_outline, f.left, f.bottom, f.width, f.height, nullptr), 1);
  // Ten stem sides: the two-stem finder stops at the fifth.
  x = 7;
  EXPECT_EQ(char_shape_test_24(&e.instance, blob->first_outline, f.left, f.bottom, f.width, f.height, &x), 0);
  EXPECT_EQ(x, 7);
  // Levels of the thirds more than H/10 apart.
  Points lopsided = Meander();
  lopsided[8].second = 50;  // the right third reaches 14 lower: more than H / 10
  lopsided[9].second = 50;
  CHOP_BLOB* high = MakeBlob({lopsided});
  BLOB_FRAME h = blob_frame(high->first_outline);
  EXPECT_EQ(char_shape_test_22(&e.instance, high->first_outline, h.left, h.bottom, h.width, h.height, &x), 0);
  FreeBlob(high);
  FreeBlob(blob);
}

TEST(SplitFinders, GatesOfEveryFinder) {
  Engine e;
  CHOP_BLOB* two = MakeBlob({Meander(), Rect(200, 64, 210, 74)});
  CHOP_BLOB* wide = MakeBlob({Rect(0, 0, 800, 400)});
  CHOP_BLOB* plain = MakeBlob({Rect(0, 0, 300, 250)});
  for (const Named& n : kFinders) {
    SCOPED_TRACE(n.name);
    for (CHOP_BLOB* blob : {two, wide, plain}) {
      BLOB_FRAME f = blob_frame(blob->first_outline);
      int16_t x = 5;
      EXPECT_EQ(n.finder(&e.instance, blob->first_outline, f.left, f.bottom, f.width, f.height, &x), 0);
      EXPECT_EQ(x, 5);
    }
  }
  FreeBlob(two);
  FreeBlob(wide);
  FreeBlob(plain);
}

TEST(SplitFinders, BodyWithAPiece) {
  Engine e;
  Points arch = {{0, 64}, {20, 64}, {20, 150}, {60, 150}, {60, 64}, {80, 64}, {80, 170}, {0, 170}};
  struct Case {
    const char* name;
    std::vector<Points> rings;
    uint8_t answer;
    int x;
  } cases[] = {
      {"dot above on the right", {arch, Rect(100, 180, 115, 195)}, 1, 58},
      {"dot first in the list", {Rect(100, 180, 115, 195), arch}, 1, 58},
      {"dot level with the body", {arch, Rect(100, 160, 115, 195)}, 0, 0},
      {"one outline", {arch}, 0, 0},
      {"three outlines", {arch, Rect(100, 180, 115, 195), Rect(120, 180, 125, 185)}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CHOP_BLOB* blob = MakeBlob(c.rings);
    BLOB_FRAME f = blob_frame(blob->first_outline);
    int16_t x = 0;
    EXPECT_EQ(char_shape_test_29(&e.instance, blob->first_outline, f.left, f.bottom, f.width, f.height, &x), c.answer);
    if (c.answer) {
      EXPECT_EQ(x, c.x);
      EXPECT_EQ(char_shape_test_29(&e.instance, blob->first_outline, f.left, f.bottom, f.width, f.height, nullptr), 1);
    }
    // The others want other bodies.
    for (FINDER other : {char_shape_test_23, char_shape_test_25, char_shape_test_28})
      EXPECT_EQ(other(&e.instance, blob->first_outline, f.left, f.bottom, f.width, f.height, &x), 0);
    FreeBlob(blob);
  }
}

TEST(SplitFinders, TwoStemsUnderABar) {
  Engine e;
  // Stems at 30-50 and 150-170 under a bar across the whole width.
  Points bar = {{30, 64},   {50, 64},   {50, 193},  {150, 193}, {150, 64}, {170, 64},
                {170, 193}, {199, 193}, {199, 213}, {0, 213},   {0, 193},  {30, 193}};
  CHOP_BLOB* blob = MakeBlob({bar});
  BLOB_FRAME f = blob_frame(blob->first_outline);
  int16_t x = 0;
  ASSERT_EQ(char_shape_test_11(&e.instance, blob->first_outline, f.left, f.bottom, f.width, f.height, &x), 1);
  EXPECT_EQ(x, 100);
  // As wide as 1.25 H: still measured; narrower: refused.
  EXPECT_EQ(char_shape_test_11(&e.instance, blob->first_outline, f.left, f.bottom, 200, 160, &x), 1);
  EXPECT_EQ(char_shape_test_11(&e.instance, blob->first_outline, f.left, f.bottom, 200, 161, &x), 0);
  // The near-square twin wants a stem on a side of the box.
  EXPECT_EQ(char_shape_test_12(&e.instance, blob->first_outline, f.left, f.bottom, f.width, f.height, &x), 0);
  FreeBlob(blob);
}

TEST(SplitFinders, PieceBesideAStem) {
  Engine e;
  struct Case {
    const char* name;
    Points piece;
    uint8_t answer;
    int x;
  } cases[] = {
      {"mark beside the stem", Rect(10, 120, 30, 140), 1, 32},
      {"centre exactly a quarter up", Rect(10, 100, 30, 104), 0, 0},  // 102 = 408 / 4
      {"right of the middle", Rect(60, 120, 80, 140), 0, 0},
      {"too large", Rect(0, 100, 45, 240), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CHOP_BLOB* blob = MakeBlob({Rect(40, 0, 100, 407), c.piece});
    BLOB_FRAME f = blob_frame(blob->first_outline);
    int16_t x = 0;
    EXPECT_EQ(char_shape_test_20(&e.instance, blob->first_outline, f.left, f.bottom, f.width, f.height, &x), c.answer);
    if (c.answer) {
      EXPECT_EQ(x, c.x);
    }
    FreeBlob(blob);
  }
}

TEST(SplitFinders, LineCrossingGates) {
  Engine e;
  const Named crossing[] = {{"11", char_shape_test_11}, {"12", char_shape_test_12}, {"14", char_shape_test_14},
                            {"15", char_shape_test_15}, {"20", char_shape_test_20}, {"21", char_shape_test_21},
                            {"30", char_shape_test_30}};
  CHOP_BLOB* plain = MakeBlob({Rect(0, 0, 300, 250)});
  CHOP_BLOB* many = MakeBlob({Rect(0, 0, 10, 250), Rect(20, 0, 30, 250), Rect(40, 0, 50, 250), Rect(60, 0, 300, 250)});
  for (const Named& n : crossing) {
    SCOPED_TRACE(n.name);
    for (CHOP_BLOB* blob : {plain, many}) {
      BLOB_FRAME f = blob_frame(blob->first_outline);
      int16_t x = 5;
      EXPECT_EQ(n.finder(&e.instance, blob->first_outline, f.left, f.bottom, f.width, f.height, &x), 0);
      EXPECT_EQ(x, 5);
    }
  }
  FreeBlob(plain);
  FreeBlob(many);
}

TEST(SplitFinders, SeamThroughTheNearestPoints) {
  Engine e;
  CHOP_BLOB* blob = MakeBlob({{{0, 0}, {40, 0}, {40, 15}, {50, 15}, {50, 0}, {90, 0}, {90, 40}, {50, 40}, {50, 25},
                               {40, 25}, {40, 40}, {0, 40}}});
  uint8_t found = 0;
  CHOP_SEAM* seam = nullptr;
  const int32_t one[4] = {41, 14, 41, 26};
  ASSERT_EQ(assemble_target_seam(&e.instance, blob->first_outline, one, 2, &found, &seam), 1);
  ASSERT_EQ(found, 1);
  ASSERT_NE(seam, nullptr);
  EXPECT_EQ(seam->first_split->end_a->y, 15);
  EXPECT_EQ(seam->first_split->end_b->y, 25);
  EXPECT_EQ(seam->cut_x, 40);
  EXPECT_FLOAT_EQ(seam->score, 50.0f);
  release_seam(seam);
  // Two targets on one point: no seam.
  const int32_t same[4] = {41, 14, 42, 13};
  found = 0;
  seam = nullptr;
  ASSERT_EQ(assemble_target_seam(&e.instance, blob->first_outline, same, 2, &found, &seam), 1);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(seam, nullptr);
  // Without memory: 2, nothing kept.
  const int32_t two[8] = {41, 14, 41, 26, 49, 14, 49, 26};
  int64_t blocks = V_GetMemoryBlockCount();
  int64_t limit = V_GetMemoryLimit();
  V_SetMemoryLimit(V_GetMemoryInUse() + 40);
  int status = assemble_target_seam(&e.instance, blob->first_outline, two, 4, &found, &seam);
  V_SetMemoryLimit(limit);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(V_GetMemoryBlockCount(), blocks);
  ASSERT_EQ(assemble_target_seam(&e.instance, blob->first_outline, two, 4, &found, &seam), 1);
  EXPECT_EQ(seam_split_count(seam), 2);
  release_seam(seam);
  FreeBlob(blob);
}

TEST(SplitFinders, SeamBuilderGates) {
  Engine e;
  struct Case {
    const char* name;
    std::vector<Points> rings;
  } cases[] = {
      {"plain", {Rect(0, 40, 150, 290)}},
      {"199 high", {Rect(0, 40, 150, 238), Rect(10, 60, 20, 200), Rect(100, 130, 140, 200)}},
      {"301 high", {Rect(0, 40, 150, 340), Rect(10, 60, 20, 200), Rect(100, 130, 140, 200)}},
      {"bottom 56", {Rect(0, 56, 150, 300), Rect(10, 60, 20, 200), Rect(100, 130, 140, 200)}},
      {"three outlines, no dot", {Rect(0, 0, 150, 200), Rect(30, 120, 60, 160), Rect(100, 120, 120, 160)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CHOP_BLOB* blob = MakeBlob(c.rings);
    BLOB_FRAME f = blob_frame(blob->first_outline);
    for (auto finder : {char_shape_test_10, char_shape_test_17, char_shape_test_27}) {
      uint8_t found = 7;
      CHOP_SEAM* seam = reinterpret_cast<CHOP_SEAM*>(8);
      EXPECT_EQ(finder(&e.instance, blob->first_outline, f.left, f.bottom, f.width, f.height, &found, &seam), 1);
      EXPECT_EQ(found, 0);
      EXPECT_EQ(seam, nullptr);
    }
    // Without somewhere to put the answer the W finder only says 1.
    uint8_t found = 7;
    EXPECT_EQ(char_shape_test_27(&e.instance, blob->first_outline, f.left, f.bottom, f.width, f.height, &found, nullptr),
              1);
    EXPECT_EQ(found, 0);
    FreeBlob(blob);
  }
}

TEST(SplitFinders, MiddleLineOfAnM) {
  Engine e;
  Points m = {{0, 64},    {20, 64},  {20, 150},  {90, 150},  {90, 64},   {110, 64}, {110, 150},
              {180, 150}, {180, 64}, {215, 64},  {200, 70},  {200, 191}, {30, 191}, {0, 185}};
  Points n = {{0, 64}, {20, 64}, {20, 150}, {60, 150}, {60, 64}, {80, 64}, {80, 191}, {0, 191}};
  struct Case {
    const char* name;
    Points ring;
    uint8_t mode;
    uint8_t whole;
    int crossings;
  } cases[] = {{"m, mode 0", m, 0, 1, 6}, {"m, mode 1", m, 1, 1, 6}, {"n", n, 0, 0, 4}, {"n, mode 1", n, 1, 0, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CHOP_BLOB* blob = MakeBlob({c.ring});
    BLOB_FRAME f = blob_frame(blob->first_outline);
    int16_t crossings = -1;
    EXPECT_EQ(char_shape_test_1(&e.instance, blob->first_outline, f.left, f.bottom, f.width, f.height, c.mode,
                                &crossings),
              c.whole);
    EXPECT_EQ(crossings, c.crossings);  // reported whatever the answer
    FreeBlob(blob);
  }
  // Unequal gaps between the legs: no.
  Points uneven = m;
  uneven[4].first = 60;
  uneven[3].first = 60;
  CHOP_BLOB* blob = MakeBlob({uneven});
  BLOB_FRAME f = blob_frame(blob->first_outline);
  EXPECT_EQ(char_shape_test_1(&e.instance, blob->first_outline, f.left, f.bottom, f.width, f.height, 0, nullptr), 0);
  // Slanted long edges: all counted, the outputs written either way.
  int32_t count = -1, lo = 0, hi = 0;
  EXPECT_EQ(char_shape_test_6(&e.instance, blob->first_outline, f.left, f.bottom, f.width, f.height, &count, &lo, &hi),
            0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(lo, f.left + f.width + 100);
  EXPECT_EQ(hi, f.left - 100);
  FreeBlob(blob);
}

TEST(SplitFinders, StrokeFinderGates) {
  Engine e;
  CHOP_BLOB* two = MakeBlob({Rect(0, 0, 100, 250), Rect(120, 0, 200, 250)});
  CHOP_BLOB* low = MakeBlob({Rect(0, 64, 300, 150)});
  for (CHOP_BLOB* blob : {two, low}) {
    BLOB_FRAME f = blob_frame(blob->first_outline);
    const CHOP_OUTLINE* o = blob->first_outline;
    int16_t x = 5;
    EXPECT_EQ(char_shape_test_2(&e.instance, o, f.left, f.bottom, f.width, f.height), 0);
    EXPECT_EQ(char_shape_test_3(&e.instance, o, f.left, f.bottom, f.width, f.height), 0);
    EXPECT_EQ(char_shape_test_4(&e.instance, o, f.left, f.bottom, f.width, f.height), 0);
    EXPECT_EQ(char_shape_test_5(&e.instance, o, f.left, f.bottom, f.width, f.height), 0);
    EXPECT_EQ(char_shape_test_7(&e.instance, o, f.left, f.bottom, f.width, f.height, &x), 0);
    EXPECT_EQ(char_shape_test_8(&e.instance, o, f.left, f.bottom, f.width, f.height, &x), 0);
    EXPECT_EQ(char_shape_test_9(&e.instance, o, f.left, f.bottom, f.width, f.height, &x), 0);
    EXPECT_EQ(find_n_stroke_column(o, f.left, f.bottom, f.width, f.height, &x), 0);
    EXPECT_EQ(find_m_stroke_column(o, f.left, f.bottom, f.width, f.height, &x), 0);
    EXPECT_EQ(x, 5);
  }
  FreeBlob(two);
  FreeBlob(low);
}

TEST(SplitFinders, DescenderWantsPointsBelowTheBaselineZone) {
  Engine e;
  // An arch whose right leg hangs to y = 20, and the same arch with its
  // lowest point at 55 (nothing below): the second has no descender.
  Points hanging = {{0, 64}, {20, 64}, {20, 150}, {60, 150}, {60, 20}, {80, 20}, {80, 170}, {0, 170}};
  Points level = {{0, 64}, {20, 64}, {20, 150}, {60, 150}, {60, 55}, {80, 55}, {80, 170}, {0, 170}};
  for (const Points& ring : {hanging, level}) {
    CHOP_BLOB* blob = MakeBlob({ring});
    BLOB_FRAME f = blob_frame(blob->first_outline);
    int16_t x = 5;
    // Neither is a wide 'm' over a descender; the level one must not read
    // past its profile looking for one.
    EXPECT_EQ(char_shape_test_46(&e.instance, blob->first_outline, f.left, f.bottom, f.width, f.height, &x), 0);
    EXPECT_EQ(x, 5);
    FreeBlob(blob);
  }
  COLUMN_PROFILE profile;
  profile.clear(0);
  profile.count[3] = 1;
  EXPECT_EQ(zeros_between(profile, 2, 4), 2);
  EXPECT_EQ(zeros_between(profile, 5, 4), -1);
  EXPECT_EQ(zeros_between(profile, 748, 760), 13);  // past the profile counts as empty
}

TEST(SplitFinders, GapPatternGates) {
  Engine e;
  // Halves that reach different bottoms, a right half not enough taller, two
  // outlines: no single-outline finder answers.
  struct Case {
    const char* name;
    std::vector<Points> rings;
  } cases[] = {
      {"bottoms apart", {{{0, 64}, {100, 64}, {100, 20}, {300, 20}, {300, 250}, {0, 250}}}},
      {"halves alike", {Rect(0, 64, 300, 250)}},
      {"two outlines", {Rect(0, 64, 140, 250), Rect(160, 64, 300, 250)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CHOP_BLOB* blob = MakeBlob(c.rings);
    BLOB_FRAME f = blob_frame(blob->first_outline);
    const CHOP_OUTLINE* o = blob->first_outline;
    int16_t x = 5;
    int32_t wide_x = 5;
    EXPECT_EQ(char_shape_test_35(&e.instance, o, f.left, f.bottom, f.width, f.height, &x), 0);
    EXPECT_EQ(char_shape_test_38(&e.instance, o, f.left, f.bottom, f.width, f.height, &x), 0);
    EXPECT_EQ(char_shape_test_39(&e.instance, o, f.left, f.bottom, f.width, f.height, &x), 0);
    EXPECT_EQ(char_shape_test_37(&e.instance, o, f.left, f.bottom, f.width, f.height, &x), 0);
    EXPECT_EQ(char_shape_test_44(&e.instance, o, f.left, f.bottom, f.width, f.height, &wide_x), 0);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(wide_x, 5);
    FreeBlob(blob);
  }
}

TEST(SplitFinders, StrokeCounts) {
  Engine e;
  // Three legs under one arch: the column right of the first leg meets the
  // blob only in its top third, but the column t in the right part is met
  // only twice (it wants more strokes there).
  Points m = {{0, 64},   {20, 64},  {20, 170}, {60, 170}, {60, 64},  {80, 64}, {80, 170},
              {120, 170}, {120, 64}, {140, 64}, {140, 190}, {0, 190}};
  CHOP_BLOB* blob = MakeBlob({m});
  BLOB_FRAME f = blob_frame(blob->first_outline);
  int16_t x = 0;
  x = 9;
  EXPECT_EQ(char_shape_test_41(&e.instance, blob->first_outline, f.left, f.bottom, f.width, f.height, &x), 0);
  EXPECT_EQ(x, 9);
  // A top at y = 200: refused at once.
  EXPECT_EQ(char_shape_test_41(&e.instance, blob->first_outline, f.left, 64, f.width, 137, &x), 0);
  FreeBlob(blob);
  // A small outline too small for the two-outline tests.
  CHOP_BLOB* pair = MakeBlob({Rect(0, 64, 10, 70), Rect(20, 64, 300, 190)});
  BLOB_FRAME p = blob_frame(pair->first_outline);
  EXPECT_EQ(char_shape_test_42(&e.instance, pair->first_outline, p.left, p.bottom, p.width, p.height), 0);
  EXPECT_EQ(char_shape_test_43(&e.instance, pair->first_outline, p.left, p.bottom, p.width, p.height, &x), 0);
  FreeBlob(pair);
}

TEST(SplitFinders, RightPart) {
  Engine e;
  struct Case {
    const char* name;
    std::vector<Points> rings;
    uint8_t found;
    int column;  // -1: the default, two thirds across
  } cases[] = {
      {"low single outline", {Rect(0, 64, 90, 180)}, 0, -1},
      {"mark on top of four", {Rect(0, 64, 20, 180), Rect(40, 64, 60, 180), Rect(80, 64, 100, 180),
                               Rect(200, 200, 215, 215)}, 1, 198},
      {"four without a mark", {Rect(0, 64, 20, 215), Rect(40, 64, 60, 180), Rect(80, 64, 100, 180),
                               Rect(200, 64, 215, 215)}, 0, -1},
      {"nothing crosses the middle on the right", {{{0, 64}, {100, 64}, {100, 80}, {20, 80}, {20, 215}, {0, 215}}},
       0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CHOP_BLOB* blob = MakeBlob(c.rings);
    BLOB_FRAME f = blob_frame(blob->first_outline);
    int16_t column = 0;
    CHOP_SEAM* seam = nullptr;
    uint8_t found = 7;
    ASSERT_EQ(char_shape_test_53(&e.instance, blob->first_outline, f.left, f.bottom, f.width, f.height, &column, &seam,
                                 &found),
              1);
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(column, c.column < 0 ? f.left + (2 * f.width) / 3 : c.column);
    EXPECT_EQ(seam, nullptr);
    FreeBlob(blob);
  }
}

TEST(SplitFinders, TallSeamBuilderGates) {
  Engine e;
  typedef int (*BUILDER)(sdk_instance*, CHOP_OUTLINE*, int16_t, int16_t, int16_t, int16_t, uint8_t*, CHOP_SEAM**);
  const BUILDER builders[] = {char_shape_test_31, char_shape_test_32, char_shape_test_33, char_shape_test_34};
  struct Case {
    const char* name;
    std::vector<Points> rings;
  } cases[] = {
      {"149 high", {Rect(0, 64, 60, 212)}},
      {"149 high, two outlines", {Rect(0, 64, 100, 212), Rect(20, 100, 40, 120)}},
      {"wider than high", {Rect(0, 64, 200, 250), Rect(20, 100, 40, 120)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CHOP_BLOB* blob = MakeBlob(c.rings);
    BLOB_FRAME f = blob_frame(blob->first_outline);
    for (BUILDER b : builders) {
      uint8_t found = 7;
      CHOP_SEAM* seam = reinterpret_cast<CHOP_SEAM*>(8);
      EXPECT_EQ(b(&e.instance, blob->first_outline, f.left, f.bottom, f.width, f.height, &found, &seam), 1);
      EXPECT_EQ(found, 0);
      EXPECT_EQ(seam, nullptr);
    }
    FreeBlob(blob);
  }
  // One outline: the two-outline builder answers as the one-outline one.
  Points tall_n = {{0, 64}, {20, 64}, {20, 150}, {60, 150}, {60, 64}, {80, 64}, {80, 300}, {0, 300}};
  for (int round = 0; round < 2; ++round) {
    CHOP_BLOB* blob = MakeBlob({tall_n});
    BLOB_FRAME f = blob_frame(blob->first_outline);
    uint8_t found = 0;
    CHOP_SEAM* seam = nullptr;
    BUILDER b = round == 0 ? char_shape_test_31 : char_shape_test_32;
    EXPECT_EQ(b(&e.instance, blob->first_outline, f.left, f.bottom, f.width, f.height, &found, &seam), 1);
    static uint8_t first_found = 0;
    if (round == 0) first_found = found;
    EXPECT_EQ(found, first_found);
    release_seam(seam);
    FreeBlob(blob);
  }
}

TEST(SplitFinders, WholeMByLegsAndDiagonals) {
  Engine e;
  Points m = {{0, 0},     {20, 0},    {20, 120},  {75, 40},  {85, 40},  {140, 120}, {140, 0},
              {160, 0},   {160, 200}, {140, 200}, {80, 90},  {20, 200}, {0, 200}};
  CHOP_BLOB* blob = MakeBlob({m});
  BLOB_FRAME f = blob_frame(blob->first_outline);
  EXPECT_EQ(char_shape_test_2(&e.instance, blob->first_outline, f.left, f.bottom, f.width, f.height), 1);
  // Squeezed past 1.4 times taller than wide: no.
  EXPECT_EQ(char_shape_test_2(&e.instance, blob->first_outline, f.left, f.bottom, 100, f.height), 0);
  FreeBlob(blob);
  // One leg shorter on the right: the sides' lowest points differ by more
  // than the mean stroke width.
  Points lopsided = m;
  lopsided[6].second = 40;
  lopsided[7].second = 40;
  CHOP_BLOB* uneven = MakeBlob({lopsided});
  f = blob_frame(uneven->first_outline);
  EXPECT_EQ(char_shape_test_2(&e.instance, uneven->first_outline, f.left, f.bottom, f.width, f.height), 0);
  FreeBlob(uneven);
}
