#include <gtest/gtest.h>

#include "ccmain/full_stop_join.h"
#include "ccmain/list_positions.h"
#include "ccmain/second_pass_step.h"
#include "outline_builders.h"
#include "second_pass_rig.h"
#include "vkstatus.h"

namespace {

using second_pass_test::Glyph;
using second_pass_test::Rig;

#define REQUIRE_DATA() ASSERT_TRUE(recogniser_rig::Data().ok) << "English language data did not load"

BOX16 Box(int l, int b, int r, int t) {
  BOX16 box;
  box.left = static_cast<int16_t>(l);
  box.bottom = static_cast<int16_t>(b);
  box.right = static_cast<int16_t>(r);
  box.top = static_cast<int16_t>(t);
  return box;
}

TEST(FullStopJoin, BoxTests) {
  const BOX16 s = Box(60, 10, 74, 30);
  struct Row {
    const char* what;
    BOX16 dot;
    bool split;
  } rows[] = {
      {"dot at the letter's left top", Box(58, 24, 64, 30), true},
      {"dot inside the letter", Box(60, 24, 66, 30), true},
      {"dot reaching above the letter", Box(58, 24, 64, 31), false},
      {"dot reaching right of the letter", Box(70, 24, 76, 30), false},
      {"dot wider than half the letter", Box(60, 22, 68, 30), false},
      {"dot sticking out too far left", Box(57, 24, 63, 30), false},
      {"dot reaching below a third of its height", Box(58, -10, 64, 30), false},
      {"dot apart from the letter", Box(40, 24, 46, 30), false},
  };
  for (const Row& r : rows) EXPECT_EQ(r.split, is_split_full_stop(r.dot, s)) << r.what;
}

// "this" whose "s" lost its left top: read "thi.s" first, "this" joined.
std::vector<Glyph> SplitThis(Rig& rig) {
  std::vector<Glyph> g = Rig::Letters("thi");
  g.push_back(Glyph{".", 58, 24, 64, 30, -1.0f, 1.0f});
  g.push_back(Glyph{"s", 60, 10, 74, 30, -6.0f, 6.0f});
  rig.reader.reads.push_back({58, 74, "s", 1.0f, -1.0f});  // the joined blob
  return g;
}

struct BlobShape {
  BOX16 box;
  int32_t outlines;
};

std::vector<BlobShape> Shapes(const WERD* w) {
  std::vector<BlobShape> out;
  for (int32_t i = 0; i < w->number_of_blobs(); ++i) {
    auto* b = static_cast<const C_BLOB*>(list_element_at(&w->blobs, i));
    out.push_back({b->bounding_box(), b->outlines.length()});
  }
  return out;
}

void ExpectSameShapes(const std::vector<BlobShape>& a, const std::vector<BlobShape>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_TRUE(a[i].box == b[i].box) << i;
    EXPECT_EQ(a[i].outlines, b[i].outlines) << i;
  }
}

TEST(FullStopJoin, AJoinedFullStopReadsBetter) {
  REQUIRE_DATA();
  Rig rig;
  WERD* w = rig.Word(SplitThis(rig));
  WERD_RES result(w, rig.row.x_height);
  ASSERT_EQ(1, recognize_word_pass2(&rig.e.recogniser, &rig.e.instance, &result, &rig.row, nullptr));
  ASSERT_EQ("thi.s", rig.Text(result.best_choice));
  const std::vector<BlobShape> before = Shapes(w);
  bool joined = false;
  ASSERT_EQ(1, join_split_full_stop(&rig.e.recogniser, &rig.e.instance, &result, &rig.row, nullptr, &joined));
  EXPECT_TRUE(joined);
  EXPECT_EQ("this", rig.Text(result.best_choice));
  EXPECT_EQ(4, result.outword->number_of_blobs());
  EXPECT_EQ(4, result.best_choice->blob_choices->length());
  EXPECT_EQ(4, result.reject_map.length());
  EXPECT_EQ(result.source_word, w);
  EXPECT_EQ(result.baseline_ref, &w->line_fits[0].spline);
  ExpectSameShapes(before, Shapes(w));  // the page word is as it was
}

TEST(FullStopJoin, CasesThatTryNothing) {
  REQUIRE_DATA();
  struct Row {
    const char* what;
    int32_t script;
    uint8_t keep_lists;
    bool two_pairs;
  } rows[] = {
      {"another language", 0, 1, false},
      {"no blob-choice lists", 2, 0, false},
      {"two split full stops", 2, 1, true},
  };
  for (const Row& r : rows) {
    Rig rig;
    std::vector<Glyph> g = SplitThis(rig);
    if (r.two_pairs) {
      g.push_back(Glyph{".", 98, 24, 104, 30, -1.0f, 1.0f});
      g.push_back(Glyph{"s", 100, 10, 114, 30, -6.0f, 6.0f});
      rig.reader.reads.push_back({98, 114, "s", 1.0f, -1.0f});
    }
    rig.e.engine.word_pass.keep_blob_choices = r.keep_lists;
    WERD* w = rig.Word(g);
    WERD_RES result(w, rig.row.x_height);
    ASSERT_EQ(1, recognize_word_pass2(&rig.e.recogniser, &rig.e.instance, &result, &rig.row, nullptr)) << r.what;
    const std::string first = rig.Text(result.best_choice);
    const int calls = rig.reader.calls;
    rig.e.instance.language_code = r.script;
    bool joined = true;
    EXPECT_EQ(1, join_split_full_stop(&rig.e.recogniser, &rig.e.instance, &result, &rig.row, nullptr, &joined))
        << r.what;
    rig.e.instance.language_code = 2;
    EXPECT_FALSE(joined) << r.what;
    EXPECT_EQ(first, rig.Text(result.best_choice)) << r.what;
    EXPECT_EQ(calls, rig.reader.calls) << r.what << ": nothing read again";
  }
}

// A blob of `count` thin outlines side by side from x.
C_BLOB* Comb(int x, int count) {
  CHAIN_OUTLINE_LIST list;
  for (int i = 0; i < count; ++i) list.append_element(MakeRect(x + 3 * i, 10, x + 3 * i + 2, 30));
  return new C_BLOB(&list, 1.0f, 1.0f);
}

TEST(FullStopJoin, ABlobOfTenOutlinesStopsTheJoin) {
  REQUIRE_DATA();
  for (int outlines : {9, 10}) {
    Rig rig;
    std::vector<Glyph> g = SplitThis(rig);
    WERD* w = rig.Word(g);
    // The "t" becomes a comb of thin outlines, read as "t".
    C_BLOB* comb = Comb(-40, outlines);
    BOX16 box = comb->bounding_box();
    list_insert_at(&w->blobs, 0, comb);
    rig.reader.reads.push_back({box.left, box.right, "t", 1.0f, -1.0f});
    WERD_RES result(w, rig.row.x_height);
    ASSERT_EQ(1, recognize_word_pass2(&rig.e.recogniser, &rig.e.instance, &result, &rig.row, nullptr));
    ASSERT_EQ("tthi.s", rig.Text(result.best_choice));
    const std::vector<BlobShape> before = Shapes(w);
    bool joined = false;
    EXPECT_EQ(1, join_split_full_stop(&rig.e.recogniser, &rig.e.instance, &result, &rig.row, nullptr, &joined));
    EXPECT_EQ(outlines == 9, joined) << outlines << " outlines";
    EXPECT_EQ(outlines == 9 ? "tthis" : "tthi.s", rig.Text(result.best_choice)) << outlines;
    ExpectSameShapes(before, Shapes(w));
  }
}

TEST(FullStopJoin, BadArguments) {
  REQUIRE_DATA();
  Rig rig;
  WERD_RES result;
  bool joined = false;
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER,
            join_split_full_stop(nullptr, &rig.e.instance, &result, &rig.row, nullptr, &joined));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER,
            join_split_full_stop(&rig.e.recogniser, &rig.e.instance, &result, &rig.row, nullptr, nullptr));
  EXPECT_EQ(1, join_split_full_stop(&rig.e.recogniser, &rig.e.instance, &result, &rig.row, nullptr, &joined))
      << "a word result without a reading is left alone";
  EXPECT_FALSE(joined);
}

}  // namespace

namespace {

TEST(FullStopJoin, AFailingJoinedReadingLeavesThePageWordAsItWas) {
  REQUIRE_DATA();
  Rig rig;
  WERD* w = rig.Word(SplitThis(rig));
  WERD_RES result(w, rig.row.x_height);
  ASSERT_EQ(1, recognize_word_pass2(&rig.e.recogniser, &rig.e.instance, &result, &rig.row, nullptr));
  const std::vector<BlobShape> before = Shapes(w);
  rig.reader.fail_with = VK_ERR_NOT_AVAILABLE;
  bool joined = true;
  EXPECT_EQ(VK_ERR_NOT_AVAILABLE,
            join_split_full_stop(&rig.e.recogniser, &rig.e.instance, &result, &rig.row, nullptr, &joined));
  EXPECT_FALSE(joined);
  EXPECT_EQ("thi.s", rig.Text(result.best_choice)) << "the word's reading stays";
  ExpectSameShapes(before, Shapes(w));
}

}  // namespace
