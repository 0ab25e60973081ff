/*
 * Checks the steps that decide which way up a page of letter boxes stands, and then the whole
 * estimate. The helpers behind it are fed points, histogram counts and boxes by hand: the
 * neighbour angle, the main peak, and the votes from dots, holes and stems. The later tests put
 * outline blobs into a Blocks list and pass it, with an Engine, to estimate_page_orientation,
 * which can delete boxes from that same list. Result variables are mostly preset to values the
 * call should not return, so an output left unwritten shows up as a failure.
 */
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "Engine/sdk_instance.h"
#include "ccstruct/statistics.h"
#include "page_builders.h"
#include "textord/page_orientation.h"
#include "vkstatus.h"

namespace {

// What one agreeing point adds to the expected peak: ten points in a line give ten times this,
// while a single +90 join gives it once.
constexpr double kCentreWeight = 0.13298076013380652;

// The constructor ties the instance to the engine member beside it, so a test needs just one local
// variable, and both live equally long.
struct Engine {
  sdk_engine engine;
  sdk_instance instance;
  Engine() { instance.init(&engine); }
};

TEST(NeighbourAngle, Cases) {
  struct Case {
    const char* name;
    std::vector<ORIENTATION_POINT> points;
    bool right_pointing;
    float angle;
    double peak;
    int32_t steep;
  };
  std::vector<ORIENTATION_POINT> line;
  for (int i = 0; i < 10; ++i) line.push_back({i * 10.0f, 5.0f});
  // Four points lie 10 apart and the fifth sits 100 above the last. The median join is 10, so the
  // limit is 15 and the long join adds nothing to the peak, which stays at four weights. It still
  // counts as steep, hence the 1.
  std::vector<ORIENTATION_POINT> with_far{{0, 0}, {10, 0}, {20, 0}, {30, 0}, {30, 100}};
  const Case cases[] = {
      {"single point", {{3, 4}}, false, -180.0f, 0.0, 0},
      {"evenly spaced line", line, false, 0.0f, 10 * kCentreWeight, 0},
      {"vertical pair points up", {{0, 0}, {0, 10}}, false, 90.0f, 2 * kCentreWeight, 2},
      // Made to point right, one join is +90 and the other -90: the first peak
      // wins, and -90 in single precision falls just short of the whole degree.
      {"vertical pair pointing right", {{0, 0}, {0, 10}}, true, -91.0f, kCentreWeight, 2},
      // The 100-long join is far beyond 1.5 median lengths.
      {"long join left out", with_far, false, 0.0f, 4 * kCentreWeight, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float angle = 1, peak = 1;
    int32_t steep = -1;
    ASSERT_EQ(dominant_neighbour_angle(c.points.data(), static_cast<int32_t>(c.points.size()), &angle, &peak,
                                       c.right_pointing, &steep),
              1);
    EXPECT_FLOAT_EQ(angle, c.angle);
    EXPECT_NEAR(peak, c.peak, 1e-5);
    EXPECT_EQ(steep, c.steep);
  }
  float angle, peak;
  // Null points with a count above zero must give an error code, not the 1 of a successful call.
  // The last argument is null here too.
  EXPECT_EQ(dominant_neighbour_angle(nullptr, 3, &angle, &peak, false, nullptr), VK_ERR_INVALID_PARAMETER);
}

TEST(MainPeak, HighestStrictMaximumWithTiesAveraged) {
  struct Case {
    std::vector<int> counts;
    int32_t peak;
  };
  const Case cases[] = {
      {{0, 1, 5, 1, 0, 2, 0}, 2},
      {{0, 5, 0, 0, 5, 0}, 3},   // (1 + 4 + 1) / 2
      {{9, 1, 5, 1, 0}, 0},      // lower than bucket 0
      {{5, 1, 5, 1, 0}, 2},      // equal to bucket 0: averaged in
      {{3, 3}, 0},
  };
  for (const Case& c : cases) {
    HISTOGRAM h;
    ASSERT_EQ(h.init(0, static_cast<int32_t>(c.counts.size())), 1);
    // Bucket i receives counts[i] entries, so the position returned by top_peak_position can be
    // compared directly with an index into counts. Two equal buckets, as in {3, 3}, hold no strict
    // maximum, and the answer falls back to 0.
    for (size_t i = 0; i < c.counts.size(); ++i) h.add(static_cast<int32_t>(i), c.counts[i]);
    EXPECT_EQ(h.top_peak_position(), c.peak);
  }
}

TEST(DotVote, AnIBetweenLettersWithItsDotAbove) {
  const BOX16 letters[] = {BOX16(0, 0, 10, 12), BOX16(14, 0, 17, 12), BOX16(21, 0, 31, 12)};
  const BOX16 stem = letters[1];
  const BOX16 dot(14, 15, 17, 18);
  int32_t count = -1;
  float ratio = 0;
  // Each box array is followed by its length: the dots, the stems, then the letters of the line,
  // which include the stem itself. A ratio of 0 means that the counted dots lie above their stems,
  // 1 that they lie below, and -1 that none was counted.
  dot_position_vote(&dot, 1, &stem, 1, letters, 3, &count, &ratio);
  EXPECT_EQ(count, 1);
  EXPECT_FLOAT_EQ(ratio, 0.0f);
  // Alone on its line it is not counted.
  dot_position_vote(&dot, 1, &stem, 1, &stem, 1, &count, &ratio);
  EXPECT_EQ(count, 0);
  EXPECT_FLOAT_EQ(ratio, -1.0f);
  // A right neighbour overlapping exactly 80% of the height does not make a line.
  const BOX16 low_right[] = {BOX16(0, 0, 10, 10), BOX16(14, 0, 17, 10), BOX16(21, 2, 31, 12)};
  // The stem spans 0 to 10 and its right neighbour 2 to 12, so they share 8 of 10 units. The
  // overlap has to exceed 80%, so this stem has no line on its right.
  dot_position_vote(&dot, 1, &low_right[1], 1, low_right, 3, &count, &ratio);
  EXPECT_EQ(count, 0);
  // Dot below an upside-down i.
  const BOX16 under(14, -6, 17, -3);
  const BOX16 raised[] = {BOX16(0, 0, 10, 12), BOX16(14, 0, 17, 12), BOX16(21, 0, 31, 12)};
  dot_position_vote(&under, 1, &raised[1], 1, raised, 3, &count, &ratio);
  EXPECT_EQ(count, 0);  // the lower zone stops at 0
  // The same letters moved up by 20. The dot again lies 3 units under the stem, as in the case
  // before, but now its coordinates are above 0 and it is counted.
  const BOX16 high[] = {BOX16(0, 20, 10, 32), BOX16(14, 20, 17, 32), BOX16(21, 20, 31, 32)};
  const BOX16 below(14, 14, 17, 17);
  dot_position_vote(&below, 1, &high[1], 1, high, 3, &count, &ratio);
  EXPECT_EQ(count, 1);
  EXPECT_FLOAT_EQ(ratio, 1.0f);
}

// Blocks of blob boxes over outline blobs; the test owns the blobs.
struct Blocks {
  TO_TEXT_BLOCK_LIST list;
  TO_TEXT_BLOCK* block;
  Blocks() {
    block = new TO_TEXT_BLOCK;
    block->block_x_height = 20;
    list.append_element(block);
  }
  void Add(C_BLOB* blob) { block->blob_list.append_element(new BLOBNBOX(blob)); }
  // The body runs before the list member is destroyed, so the boxes can still be walked here. Each
  // pointer is cleared after its blob is freed, so that no box is left pointing at freed memory.
  ~Blocks() {
    for_each_element<TO_TEXT_BLOCK>(list, [](TO_TEXT_BLOCK* b) {
      for_each_element<BLOBNBOX>(b->blob_list, [](BLOBNBOX* x) {
        if (x->outline_blob) C_BLOB::destroyer(x->outline_blob);
        x->outline_blob = nullptr;
      });
    });
  }
};

C_BLOB* Holed(BOX16 outer, std::vector<BOX16> holes) {
  CHAIN_OUTLINE_LIST list;
  // The outer outline and its holes go into one flat list, and the extra true argument marks the
  // holes. Grouping them is left to the C_BLOB constructor.
  list.append_element(MakeRect(outer.left, outer.bottom, outer.right, outer.top));
  for (const BOX16& h : holes) list.append_element(MakeRect(h.left, h.bottom, h.right, h.top, true));
  return new C_BLOB(&list, 1.0f, 1.0f);
}

// An L: a stem on the left only.
C_BLOB* LShape(int x, int y) {
  std::vector<uint8_t> d;
  auto run = [&](int code, int n) {
    for (int i = 0; i < n; ++i) d.push_back(static_cast<uint8_t>(32 * code));
  };
  // The outline starts at the top left, (x, y + 30). It runs down 30, right 20, up 4, left 16, up
  // 26 and left 4, which closes it after 100 steps. This leaves a stem 4 wide and 30 tall on a
  // foot 20 wide and 4 tall. Changing one run means changing its opposite too, or the path no
  // longer closes.
  run(1, 30);
  run(2, 20);
  run(3, 4);
  run(0, 16);
  run(3, 26);
  run(0, 4);
  auto* o = new CHAIN_OUTLINE;
  EXPECT_EQ(o->from_directions(ICOORD(int16_t(x), int16_t(y + 30)), d.data(), int16_t(d.size())), 1);
  CHAIN_OUTLINE_LIST list;
  list.append_element(o);
  return new C_BLOB(&list, 1.0f, 1.0f);
}

TEST(ShapeVotes, HolesAndStems) {
  Engine e;
  {
    Blocks none;
    int32_t up = -1, down = -1;
    // A list without blobs returns -1 but still writes both counters as 0.
    EXPECT_EQ(loop_position_vote(&e.instance, &none.list, &up, &down), -1);
    EXPECT_EQ(up, 0);
    EXPECT_EQ(down, 0);
  }
  Blocks b;
  b.Add(Holed(BOX16(0, 0, 20, 30), {BOX16(4, 18, 16, 26)}));                        // hole high: up
  b.Add(Holed(BOX16(30, 0, 50, 30), {BOX16(34, 4, 46, 26)}));                       // spans the thirds
  b.Add(Holed(BOX16(60, 0, 80, 30), {BOX16(64, 4, 76, 12), BOX16(64, 18, 76, 26)}));  // two holes
  int32_t up = 0, down = 0;
  // The call returns 0 although one vote was counted, while stem_side_vote below returns 1 on
  // success, so the two results cannot be read alike. Blobs with two holes, or with one hole
  // reaching from low to high, vote for neither side.
  EXPECT_EQ(loop_position_vote(&e.instance, &b.list, &up, &down), 0);
  EXPECT_EQ(up, 1);
  EXPECT_EQ(down, 0);

  Blocks stems;
  stems.Add(LShape(0, 0));
  stems.Add(RectBlob(40, 0, 60, 30));  // both sides: neither
  int32_t left = -1, right = -1;
  ASSERT_EQ(stem_side_vote(&e.instance, &stems.list, &left, &right), 1);
  EXPECT_EQ(left, 1);
  EXPECT_EQ(right, 0);
}

TEST(PageOrientation, DirectionAndConfidenceTables) {
  struct Direction {
    float direction, orientation, skew;
  };
  // Orientation and skew add up to the direction: 100 splits into 90 and 10. The switch comes at
  // exactly 45, which becomes 90 with a skew of -45, while 44.9 stays at 0.
  for (Direction c : {Direction{44.9f, 0, 44.9f}, Direction{45.0f, 90, -45.0f}, Direction{-10, 0, -10},
                      Direction{100, 90, 10}}) {
    float o = 1, s = 1;
    orientation_from_direction(c.direction, &o, &s);
    EXPECT_FLOAT_EQ(o, c.orientation) << c.direction;
    EXPECT_NEAR(s, c.skew, 1e-5) << c.direction;
  }
  struct Table {
    int32_t k;
    float d, ratio;
    int32_t smax, smin, confidence;
  };
  // Several entries differ in one input to show its effect. With k 100 and d 20, raising the ratio
  // from 1.5 to 3 lifts the confidence from 70 to 85. With k 300, raising smin from 4 to 6 against
  // an smax of 10 lowers it from 90 to 85. A d of 10 gives -1, no confidence, although both 4 and
  // 20 give a value.
  const Table tables[] = {
      {100, 10.0f, 1.5f, 10, 5, -1},  {300, 10.0f, 1.5f, 10, 5, -1}, {100, 31, 1, 0, 0, 90},
      {300, 31, 1, 0, 0, 100},        {100, 20, 1.5f, 0, 0, 70},     {100, 20, 3, 0, 0, 85},
      {300, 20, 1.5f, 10, 4, 90},     {300, 20, 1.5f, 10, 6, 85},    {100, 4, 1, 10, 0, 20},
      {100, 4, 1, 50, 0, 70},         {300, 4, 1, 80, 10, 80},
  };
  for (const Table& t : tables)
    EXPECT_EQ(orientation_confidence_table(t.k, t.d, t.ratio, t.smax, t.smin), t.confidence)
        << t.k << " " << t.d << " " << t.smax << "/" << t.smin;
}

// Rows of letters: x-height 20 with every third letter rising to 30. Upside
// down, the letters hang from a common top line instead.
void FillPage(Blocks* page, bool upside_down) {
  for (int row = 0; row < 5; ++row) {
    // Rows are 60 apart and letters at most 30 tall, so at least 30 units stay free between rows.
    // Letters are 10 wide at steps of 14, closer to each other than to the next row, which makes
    // the row direction the dominant one.
    int line = 100 + row * 60;
    for (int i = 0; i < 40; ++i) {
      int x = 20 + i * 14;
      int h = i % 3 == 2 ? 30 : 20;
      if (upside_down)
        page->Add(RectBlob(x, line + 30 - h, x + 10, line + 30));
      else
        page->Add(RectBlob(x, line, x + 10, line + h));
    }
  }
}

TEST(PageOrientation, UprightAndUpsideDownPages) {
  for (bool upside_down : {false, true}) {
    SCOPED_TRACE(upside_down ? "upside down" : "upright");
    Engine e;
    Blocks page;
    FillPage(&page, upside_down);
    float orientation = -1, skew = -1;
    // Preset to -2 because -1 is a real answer, the one for a page without a usable estimate.
    int32_t confidence = -2;
    ASSERT_EQ(estimate_page_orientation(&e.instance, &page.list, &orientation, &skew, &confidence), 1);
    EXPECT_FLOAT_EQ(orientation, upside_down ? 180.0f : 0.0f);
    EXPECT_FLOAT_EQ(skew, 0.0f);
    EXPECT_GE(confidence, 0);
  }
}

TEST(PageOrientation, UpsideDownStaysBelowAFullTurn) {
  struct Case {
    float before, after;
  };
  for (Case c : {Case{0, 180}, Case{90, 270}, Case{180, 0}, Case{270, 90}}) {
    float o = c.before;
    // The angle is changed in place and stays below 360: 270 becomes 90, not 450, and 180 becomes
    // 0, not 360.
    turn_upside_down(&o);
    EXPECT_EQ(o, c.after) << c.before;
  }
}

TEST(PageOrientation, UnusableBoxesAreDeleted) {
  struct Case {
    BOX16 box;
    bool kept;
  };
  // A box needs at least one side of 10, so 9 by 9 goes but 9 by 10 stays. Long shapes go as well:
  // at width 10 a height of 109 is kept and 111 is not, and 501 by 40 is 12.5 times as wide as
  // tall.
  const Case cases[] = {{BOX16(0, 0, 9, 9), false},   {BOX16(0, 0, 9, 10), true},   {BOX16(0, 0, 10, 9), true},
                        {BOX16(0, 0, 10, 111), false}, {BOX16(0, 0, 501, 40), false}, {BOX16(0, 0, 10, 109), true}};
  for (const Case& c : cases) {
    Engine e;
    Blocks page;
    page.Add(RectBlob(c.box.left, c.box.bottom, c.box.right, c.box.top));
    float orientation = 5, skew = 5;
    int32_t confidence = 5;
    // The call succeeds even when its last box has been deleted. The caller then finds its own
    // list shortened, both angles 0 and the confidence -1.
    ASSERT_EQ(estimate_page_orientation(&e.instance, &page.list, &orientation, &skew, &confidence), 1);
    EXPECT_EQ(page.block->blob_list.length(), c.kept ? 1 : 0) << c.box.right << "x" << c.box.top;
    if (!c.kept) {
      EXPECT_EQ(orientation, 0.0f);
      EXPECT_EQ(skew, 0.0f);
      EXPECT_EQ(confidence, -1);
    }
  }
}

}  // namespace
