/*
 * Checks two ways of telling an underline from text: pixel counts per row of a chain-outline blob,
 * and the widths a polygon blob covers in zones around the baseline. Small builders turn
 * rectangles and corner lists into blobs, and two wrappers run a test, free the blob and hand back
 * status and result together. The occupancy test also writes the zone table into the instance, so
 * the zone helpers are called only after it has run. Pairing and range errors do not show in the
 * return status; they are read from the instance's error code.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccstruct/statistics.h"
#include "outline_builders.h"
#include "textord/underline_tests.h"

namespace unit_UnderlineTestsTest {

namespace {

struct Rect {
  int l, b, r, t;
};

struct Engine {
  sdk_engine engine;
  sdk_instance instance;
  Engine() { instance.init(&engine); }
};

// A blob of separate rectangles (nested when one lies inside another).
C_BLOB* RectBlob(const std::vector<Rect>& rects, const std::vector<Rect>& holes = {}) {
  CHAIN_OUTLINE_LIST list;
  SLINK_ITERATOR it(&list);
  for (const Rect& r : rects) list.append_element(MakeRect(r.l, r.b, r.r, r.t));
  for (const Rect& r : holes) list.append_element(MakeRect(r.l, r.b, r.r, r.t, true));
  return new C_BLOB(&list, 1.0f, 1.0f);
}

OUTLINE* Polygon(const std::vector<std::pair<float, float>>& corners) {
  auto* o = new OUTLINE;
  for (size_t i = 0; i < corners.size(); ++i) {
    auto* p = new POLY_POINT;
    // The modulo closes the outline: the vector of the last corner leads back to the first. For a
    // box, corner 3 points to corner 0.
    const auto& next = corners[(i + 1) % corners.size()];
    p->pos = FLOAT_POINT{corners[i].first, corners[i].second};
    p->vec = FLOAT_POINT{next.first - corners[i].first, next.second - corners[i].second};
    o->points.append_element(p);
  }
  // The bounding box is computed from the points, so this has to follow the loop.
  o->compute_bb();
  return o;
}

// Anticlockwise box (y up) from (l, b) to (r, t).
std::vector<std::pair<float, float>> Box(float l, float b, float r, float t) {
  // The corner order matters to the occupancy test. It makes the left side run down and the right
  // side run up, so from left to right each downward crossing is followed by its upward one.
  return {{l, b}, {r, b}, {r, t}, {l, t}};
}

POLY_BLOB* PolyBlob(const std::vector<std::vector<std::pair<float, float>>>& outlines) {
  auto* blob = new POLY_BLOB;
  for (const auto& c : outlines) blob->outlines.append_element(Polygon(c));
  return blob;
}

// The starting values 0 and 9 are neither a success status nor a valid result, so a call that
// writes nothing fails the expectations.
struct Verdict {
  int status = 0;
  uint8_t result = 9;
};

// The blob is freed here, so each call needs a fresh one.
Verdict ByProjection(Engine& e, C_BLOB* blob, int baseline, int x_height) {
  Verdict v;
  v.status = test_underline_by_projection(&e.instance, 0, blob, int16_t(baseline), int16_t(x_height), &v.result);
  C_BLOB::destroyer(blob);
  return v;
}

// Frees the blob like ByProjection. When given, totals must have room for kZoneLists values.
Verdict ByOccupancy(Engine& e, POLY_BLOB* blob, float baseline, float x_height, float totals[kZoneLists] = nullptr) {
  Verdict v;
  v.status = test_underline_by_occupancy(&e.instance, 0, blob, baseline, x_height, &v.result);
  if (totals) {
    // Measuring relies on the zone table that the test above has just filled for this baseline and
    // x-height. EXPECT is used because ASSERT cannot return from a function with a result.
    EXPECT_EQ(1, measure_zone_occupancy(&e.instance, blob, totals));
  }
  POLY_BLOB::destroyer(blob);
  return v;
}

}  // namespace

TEST(UnderlineTests, RowPixelCountsFollowInkAndHoles) {
  // A frame 60 wide: full rows at top and bottom, 2 + 2 pixels beside the hole.
  C_BLOB* blob = RectBlob({{0, 80, 60, 90}}, {{2, 82, 58, 88}});
  HISTOGRAM h;
  ASSERT_EQ(1, h.init(80, 91));
  for_each_element<CHAIN_OUTLINE>(blob->outlines, [&](CHAIN_OUTLINE* o) { add_row_pixel_counts(o, &h); });
  for (int row = 80; row <= 90; ++row) {
    // A rectangle fills the rows from its bottom up to, but not including, its top, so row 90 is
    // empty. Rows 82 to 87 lose the 56 columns of the hole: 60 - 56 = 4.
    int expected = row == 90 ? 0 : (row < 82 || row >= 88) ? 60 : 4;
    EXPECT_EQ(expected, h.pile_count(row)) << row;
  }
  C_BLOB::destroyer(blob);
}

// With baseline 100 and x-height 20 the band starts at row 100, and row 99 is already below it.
// The fullest row below must beat twice the fullest row of the band. A bar above the band passes
// only up to the x-height: 12 rows pass at x-height 12 and fail at 11, and East Asian mode rejects
// even the low bar.
TEST(UnderlineTests, ProjectionTable) {
  struct Case {
    const char* name;
    std::vector<Rect> rects;
    int x_height;
    int cjk;
    uint8_t underline;
  } cases[] = {
      {"bar below the baseline", {{0, 90, 60, 92}}, 20, 0, 1},
      {"bar inside the x-height band", {{0, 105, 60, 107}}, 20, 0, 0},
      // Below 10 against a doubled middle of 12; undoubled, 6 < 10 would pass.
      {"descender row no fuller than twice the band", {{0, 95, 10, 97}, {0, 105, 6, 107}}, 20, 0, 0},
      {"low bar above the band", {{0, 125, 60, 129}}, 20, 0, 1},
      {"low bar above the band, East Asian", {{0, 125, 60, 129}}, 20, 1, 0},
      {"tall bar above a band as high", {{0, 125, 60, 137}}, 12, 0, 1},
      {"tall bar above a lower band", {{0, 125, 60, 137}}, 11, 0, 0},
      {"narrow fullest row below", {{0, 90, 60, 91}, {0, 80, 25, 82}}, 20, 0, 1},
      {"baseline row is in the band", {{0, 100, 60, 101}}, 20, 0, 0},
      {"row under the baseline is below", {{0, 99, 60, 100}}, 20, 0, 1},
      {"negative x-height", {{0, 90, 60, 92}}, -5, 0, 1},
  };
  for (const Case& c : cases) {
    // A new engine for each case keeps the mode of one case out of the next.
    Engine e;
    e.instance.cjk_mode = c.cjk;
    Verdict v = ByProjection(e, RectBlob(c.rects), 100, c.x_height);
    EXPECT_EQ(1, v.status) << c.name;
    EXPECT_EQ(c.underline, v.result) << c.name;
  }
}

TEST(UnderlineTests, ProjectionArguments) {
  Engine e;
  uint8_t result = 7;
  C_BLOB empty;
  // An empty blob is valid input: the call succeeds and overwrites the 7 with 0. Null pointers
  // give a negative status instead.
  EXPECT_EQ(1, test_underline_by_projection(&e.instance, 0, &empty, 100, 20, &result));
  EXPECT_EQ(0, result);
  EXPECT_LT(test_underline_by_projection(nullptr, 0, &empty, 100, 20, &result), 0);
  EXPECT_LT(test_underline_by_projection(&e.instance, 0, nullptr, 100, 20, &result), 0);
  EXPECT_LT(test_underline_by_projection(&e.instance, 0, &empty, 100, 20, nullptr), 0);
}

TEST(UnderlineTests, ZoneTableAroundTheBaseline) {
  Engine e;
  uint8_t result = 0;
  POLY_BLOB empty;
  // Both measures are cut to whole numbers, 100 and 9, before the zones are laid out. An empty
  // blob is enough to get the table written.
  ASSERT_EQ(1, test_underline_by_occupancy(&e.instance, 0, &empty, 100.7f, 9.9f, &result));
  const ZONE_TABLE& z = e.instance.zone_table;
  // x-height 9: the lower half of the band is 4 high, the upper 5.
  const int expected[5][2] = {{0, 0}, {INT16_MIN, 100}, {100, 104}, {104, 109}, {109, INT16_MAX}};
  // Entry 0 is a blank; zones 1 to 4 share their borders and reach to the ends of the 16-bit
  // range. The three slots of each zone hold equal limits.
  for (int i = 0; i < 5; ++i) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(expected[i][0], z.zones[i].lower[k]) << i;
      EXPECT_EQ(expected[i][1], z.zones[i].upper[k]) << i;
    }
  }
  EXPECT_EQ(0, result);
}

TEST(UnderlineTests, OccupancyTable) {
  // A bar 60 wide under the baseline with a stem of the given width rising
  // to the top of the band (zones: 1 below 100, 2 to 110, 3 to 120).
  auto touched = [](float stem) {
    return std::vector<std::pair<float, float>>{{0, 90},     {60, 90},  {60, 94},        {20 + stem, 94},
                                                {20 + stem, 118}, {20, 118}, {20, 94}, {0, 94}};
  };
  struct Case {
    const char* name;
    std::vector<std::vector<std::pair<float, float>>> outlines;
    // Widths are merged along x within a zone, whatever the height: 0..40 and 30..70 give 70,
    // while 0..30 and 40..70 give 60. A stem of 4 leaves 60 against a doubled 8, but one of 35
    // gives 70 and spoils the underline.
    float totals[4];  // zones 1 to 4
    uint8_t underline;
  } cases[] = {
      {"bar below the baseline", {Box(0, 90, 60, 92)}, {60, 0, 0, 0}, 1},
      {"blob inside the band", {Box(0, 102, 60, 108)}, {0, 60, 0, 0}, 0},
      {"underline touched by a thin stem", {touched(4)}, {60, 4, 4, 0}, 1},
      {"underline touched by a stem over half as wide", {touched(35)}, {60, 35, 35, 0}, 0},
      {"rule above the band", {Box(0, 125, 60, 127)}, {0, 0, 0, 60}, 1},
      {"overlapping bars count once", {Box(0, 90, 40, 92), Box(30, 80, 70, 82)}, {70, 0, 0, 0}, 1},
      {"touching bars merge", {Box(0, 90, 40, 92), Box(40, 80, 70, 82)}, {70, 0, 0, 0}, 1},
      {"apart bars", {Box(0, 90, 30, 92), Box(40, 80, 70, 82)}, {60, 0, 0, 0}, 1},
      {"upright bar through every zone", {Box(10, 80, 14, 130)}, {4, 4, 4, 4}, 0},
  };
  for (const Case& c : cases) {
    Engine e;
    // The -1 values show whether every total is really written, including entries 0 and 5, which
    // belong to no zone and must come back as 0.
    float t[kZoneLists] = {-1, -1, -1, -1, -1, -1};
    Verdict v = ByOccupancy(e, PolyBlob(c.outlines), 100, 20, t);
    EXPECT_EQ(1, v.status) << c.name;
    EXPECT_EQ(c.underline, v.result) << c.name;
    EXPECT_FLOAT_EQ(0, t[0]) << c.name;
    for (int z = 1; z <= 4; ++z) EXPECT_FLOAT_EQ(c.totals[z - 1], t[z]) << c.name << " zone " << z;
    EXPECT_FLOAT_EQ(0, t[5]) << c.name;
    EXPECT_EQ(0, e.instance.error.code) << c.name;
  }
}

// The outer zones have no fixed page limit below the 16-bit range, so a bar at 20000 still counts
// as above the band. One engine serves all three calls, and its error code must stay 0.
TEST(UnderlineTests, OccupancyOnPagesBeyondTenThousandRows) {
  Engine e;
  EXPECT_EQ(1, ByOccupancy(e, PolyBlob({Box(0, 14990, 60, 14992)}), 15000, 30).result);
  EXPECT_EQ(1, ByOccupancy(e, PolyBlob({Box(0, 20000, 60, 20003)}), 15000, 30).result);
  EXPECT_EQ(0, ByOccupancy(e, PolyBlob({Box(0, 15005, 60, 15020)}), 15000, 30).result);
  EXPECT_EQ(0, e.instance.error.code);
}

TEST(UnderlineTests, PairingErrorIsRecordedAndTheResultStillWritten) {
  Engine e;
  // Clockwise: the left side goes up first, an upward crossing with no
  // downward one before it.
  std::vector<std::pair<float, float>> clockwise = {{10, 80}, {10, 130}, {14, 130}, {14, 80}};
  // The upward side at x 10 comes before the downward side at x 14, so it has no partner. The call
  // still returns 1 and writes 0; only the error code tells of the trouble.
  Verdict v = ByOccupancy(e, PolyBlob({clockwise}), 100, 20);
  EXPECT_EQ(1, v.status);
  EXPECT_EQ(0, v.result);
  EXPECT_EQ(kZoneUpWithoutDown, e.instance.error.code);
}

TEST(UnderlineTests, ZoneExitAndSpans) {
  Engine e;
  uint8_t result = 0;
  POLY_BLOB empty;
  // Run for its side effect: it sets the zone borders to 100, 110 and 120 for the checks below.
  ASSERT_EQ(1, test_underline_by_occupancy(&e.instance, 0, &empty, 100, 20, &result));
  struct Case {
    FLOAT_POINT pos, vec;
    int a, b;
    float x, y;
  } cases[] = {
      {{5, 90}, {0, 20}, 1, 2, 5, 100},     // upright edge
      {{5, 100}, {8, 0}, 2, 1, 9, 100},     // flat edge: its middle
      {{0, 90}, {20, 20}, 1, 2, 10, 100},   // slope 1
      {{0, 125}, {10, -10}, 4, 3, 5, 120},  // downward, slope -1
  };
  for (const Case& c : cases) {
    POLY_POINT p;
    p.pos = c.pos;
    p.vec = c.vec;
    float x = 0, y = 0;
    // The exit is where the edge meets the border shared by the two zones. From (0, 125) with
    // slope -1, the border 120 is reached 5 lower and so at x 5.
    zone_exit_x(&e.instance, &p, c.a, c.b, &x, &y);
    EXPECT_FLOAT_EQ(c.x, x);
    EXPECT_FLOAT_EQ(c.y, y);
  }
  EXPECT_EQ(1, zone_of_y(&e.instance, -30000));
  // A border value belongs to the zone above it, so 100 falls in zone 2.
  EXPECT_EQ(2, zone_of_y(&e.instance, 100));
  EXPECT_EQ(4, zone_of_y(&e.instance, 32767));
  // The ends may come in falling order; 105 lies in zone 2 and 115 in zone 3, and the lower zone
  // is returned.
  EXPECT_EQ(2, first_zone_of_span(&e.instance, 115, 105));
  // Without zones the span lookup returns kNoZone, while the point lookup returns 0 and records an
  // error.
  e.engine.zone_count = 0;
  EXPECT_EQ(kNoZone, first_zone_of_span(&e.instance, 115, 105));
  EXPECT_EQ(0, zone_of_y(&e.instance, 100));
  EXPECT_EQ(kZonePointOutside, e.instance.error.code);
}

TEST(UnderlineTests, IntervalListsKeepSumOrderAndDropEmptyTypes) {
  ZONE_INTERVAL* lists[kZoneLists] = {};
  const struct {
    int type;
    float start, end;
  } adds[] = {{1, 10, 20}, {0, 0, 1}, {2, 0, 5}, {4, 0, 1}, {3, 10, 20}, {6, 0, 1}, {7, 30, 40}};
  // Types 0, 4 and 6 are dropped, yet the call still returns 1. The rest are sorted by start +
  // end: 5 for type 2, 30 for types 3 and 1, 70 for type 7.
  for (const auto& a : adds) ASSERT_EQ(1, add_zone_interval(2, a.type, lists, a.start, a.end));
  std::vector<int> types;
  for (ZONE_INTERVAL* it = lists[2]; it; it = it->next) types.push_back(it->type);
  // Equal sums: the newer goes first.
  EXPECT_EQ((std::vector<int>{2, 3, 1, 7}), types);
  while (lists[2]) {
    // The caller owns the nodes, and the link must be read before its node is deleted.
    ZONE_INTERVAL* next = lists[2]->next;
    delete lists[2];
    lists[2] = next;
  }
}

}  // namespace unit_UnderlineTestsTest
