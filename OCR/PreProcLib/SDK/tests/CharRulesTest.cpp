#include <gtest/gtest.h>

#include "wordrec/char_rules.h"
#include "wordrec/seam.h"
#include "wordrec_test_support.h"

using namespace wordrec_test;

namespace {

struct Dispatch {
  int status;
  CHOP_SEAM* result;
};

Dispatch RunRules(Engine* e, CHOP_BLOB* blob, const char* character) {
  CHOP_SEAM* result = reinterpret_cast<CHOP_SEAM*>(8);
  int status = chop_by_character_rules(&e->instance, blob, character, 0, &result);
  return {status, result};
}

Points LetterL() { return {{0, 64}, {120, 64}, {120, 84}, {20, 84}, {20, 250}, {0, 250}}; }

}  // namespace

TEST(CharRules, OutcomesByCharacter) {
  Engine e;
  struct Case {
    const char* name;
    const char* character;
    std::vector<Points> rings;
    CHOP_SEAM* result;
    bool wide_script;
  } cases[] = {
      // No rule for 'q': nothing, not a cut at column 0.
      {"q straddling x = 0", "q", {Rect(-40, 64, 40, 190)}, nullptr, false},
      {"e of one outline", "e", {Rect(0, 64, 100, 190)}, nullptr, false},
      {"a of one outline", "a", {Rect(0, 64, 100, 190)}, nullptr, false},
      {"a with a piece beside it", "a", {Rect(0, 64, 100, 190), Rect(105, 120, 115, 130)}, kSeamWholeCharacter,
       false},
      // A t joined to an i, its dot above: ink far over the x-height.
      {"a rising over the x-height", "a", {Rect(0, 64, 120, 215), Rect(100, 222, 120, 234)}, nullptr, false},
      {"L", "L", {LetterL()}, kSeamWholeCharacter, false},
      {"M of three outlines, two large", "M", {Rect(0, 64, 50, 250), Rect(60, 64, 110, 250), Rect(120, 64, 125, 70)},
       kSeamNoRule, false},
      {"fi ligature too narrow for its rule", "\xEF\xAC\x81", {Rect(0, 64, 100, 250)}, kSeamNoRule, false},
      {"fi ligature of a wide script", "\xEF\xAC\x81", {Rect(0, 64, 100, 250)}, nullptr, true},
      // Whole characters that share a first byte with the ligatures or with
      // letters of other rules are not taken for them.
      {"fullwidth m", "\xEF\xBD\x8D", {Rect(0, 64, 100, 250)}, nullptr, false},
      {"copyright sign", "\xC2\xA9", {Rect(0, 64, 100, 250)}, nullptr, false},
      {"m followed by more text", "mm", {Rect(0, 64, 50, 250), Rect(60, 64, 110, 250), Rect(120, 64, 125, 70)},
       nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e.instance.wide_script = c.wide_script;
    CHOP_BLOB* blob = MakeBlob(c.rings);
    int before = RingLength(blob->first_outline->first_point);
    Dispatch d = RunRules(&e, blob, c.character);
    EXPECT_EQ(d.status, 1);
    EXPECT_EQ(d.result, c.result);
    if (!c.result) {
      EXPECT_EQ(RingLength(blob->first_outline->first_point), before);
    }
    if (d.result && !is_seam_marker(d.result)) release_seam(d.result);
    FreeBlob(blob);
  }
  e.instance.wide_script = false;
  EXPECT_EQ(chop_by_character_rules(&e.instance, nullptr, "m", 0, nullptr), -13);
}

TEST(CharRules, ZoneHistogram) {
  ZONE_GRID grid = {};
  CHOP_BLOB* blob = MakeBlob({Rect(0, 0, 9, 9)});
  add_zone_histogram(&grid, blob->first_outline, 0, 0, 10, 10, 2, 2);
  // The ring's 36 pixels (each side walked without its last end) fall in
  // the four corners alike.
  EXPECT_EQ(grid.zone[0][0] + grid.zone[0][1] + grid.zone[1][0] + grid.zone[1][1], 36);
  EXPECT_EQ(grid.zone[0][0], 9);
  EXPECT_EQ(grid.zone[1][1], 9);
  FreeBlob(blob);
}

TEST(CharRules, PreTestsAndEarlierCuts) {
  Engine e;
  // More than sixteen crossings of the middle column: no 'n' split.
  Points comb = {{0, 0}};
  for (int i = 0; i < 9; ++i) {
    comb.push_back({100, i * 20});
    comb.push_back({100, i * 20 + 10});
    comb.push_back({0, i * 20 + 10});
    comb.push_back({0, i * 20 + 20});
  }
  comb.push_back({200, 180});
  comb.push_back({200, 0});
  CHOP_BLOB* blob = MakeBlob({comb});
  EXPECT_FALSE(n_split_allowed(&e.instance, blob));
  FreeBlob(blob);
  // An arch whose top is the blob's top: not allowed; an arch well below
  // the top (an ascender beside it): allowed.
  CHOP_BLOB* n = MakeBlob({{{0, 64}, {20, 64}, {20, 150}, {60, 150}, {60, 64}, {80, 64}, {80, 170}, {0, 170}}});
  EXPECT_FALSE(n_split_allowed(&e.instance, n));
  CHOP_BLOB* h = MakeBlob({{{0, 0}, {20, 0}, {20, 150}, {60, 150}, {60, 0}, {80, 0}, {80, 170}, {20, 170}, {20, 300},
                            {0, 300}}});
  EXPECT_TRUE(n_split_allowed(&e.instance, h));
  FreeBlob(h);
  EXPECT_FALSE(looks_like_q(&e.instance, n));
  // The earlier cut's end at mid height: no rule.
  CHOP_SEAM* result = nullptr;
  const int32_t ys[2] = {117, 0}, xs[2] = {0, 0};
  ASSERT_EQ(find_m_seam_after_cut(&e.instance, n, "m", 0, ys, &result), 1);
  EXPECT_EQ(result, kSeamNoRule);
  ASSERT_EQ(find_m_seam_for_n_i(&e.instance, n, "m", "n", "i", xs, ys, &result), 1);
  EXPECT_EQ(result, kSeamNoRule);
  FreeBlob(n);
}
