/*
 * Checks how merge_second_opinion combines two readings of one word, each with its text, blobs and
 * choice lists. Build turns a short table of characters into a Reading, MergeRig overwrites its
 * totals and calls the merge, and the tests then look at the first reading, which is changed in
 * place. A replaced character brings its blob and choice list along, so text, blobs and lists must
 * stay equal in number. The English data is loaded once and shared by the tests.
 */
#include <gtest/gtest.h>

#include "ccmain/second_opinion.h"
#include "first_pass_rig.h"
#include "vkstatus.h"

namespace unit_SecondOpinionTest {

namespace {

using first_pass_test::Build;
using first_pass_test::Char;
using first_pass_test::English;
using first_pass_test::FirstChoices;
using first_pass_test::Reading;

// Built on first use and kept for the later tests. Loading may fail, so each test checks ok before
// it goes on.
const English& Eng() {
  static English en;
  return en;
}

// Identity transforms: normalised boxes map to the page one to one (less 64).
struct MergeRig {
  // Surroundings for one merge. The readings are edited by it, so each table row gets a rig of its
  // own.
  NORM_TRANSFORM t1, t2;
  WORD_LINE_FIT fit;
  Reading one, two;
  MergeRig() {
    DENORM_SEG seg{-32768, 0, 1.0f};
    t1.init_with_segments(1, &seg, true, nullptr, nullptr, 0, 1, 0, 0);
    t2.init_with_segments(1, &seg, true, nullptr, nullptr, 0, 1, 0, 0);
    // One segment over the full 16-bit range with zero coefficients: a flat baseline at 0 wherever
    // a box lies.
    int32_t starts[2] = {-32768, 32767};
    double coeffs[3] = {0, 0, 0};
    fit.spline.build(1, starts, coeffs);
    // Equals the height of the tall boxes in the tables, which run from 64 to 192.
    fit.x_height = 128;
  }
  // Reading totals as given.
  int Merge(const English& en, const std::vector<Char>& a, float c1, float s1, const std::vector<Char>& b, float c2,
            float s2) {
    Build(en, a, &one);
    Build(en, b, &two);
    // Set after Build, so the totals are those of the row and need not agree with the sums over
    // the characters.
    one.choice.certainty = c1;
    one.choice.rating = s1;
    two.choice.certainty = c2;
    two.choice.rating = s2;
    // These structures only point into one and two; that is why the tests can read the outcome
    // from the rig after the call.
    WORD_READING first{&one.choice, one.outword, &one.lists, &t1};
    WORD_READING second{&two.choice, two.outword, &two.lists, &t2};
    return merge_second_opinion(en.set(), &en.instance, &fit, &first, &second);
  }
};

std::vector<Char> Chars(std::initializer_list<Char> list) { return std::vector<Char>(list); }

// Each row isolates one rule. The two rows with i under 5 differ only in width, 10 against 20 at a
// height of 40. In the 80 per cent row x covers a only from 3 to 10, about 70 per cent, so a
// stays. In the last long row just the middle character is taken over, and cat becomes cot.
TEST(SecondOpinion, Table) {
  const English& en = Eng();
  ASSERT_TRUE(en.ok);
  struct Row {
    const char* name;
    std::vector<Char> a;
    float c1, s1;
    std::vector<Char> b;
    float c2, s2;
    const char* want;
    // In these rows it is 5 where the whole first reading was replaced, and 0 where it was kept
    // or, as in cot, changed in one character.
    uint8_t permuter;  // expected origin code of the first reading after the merge
  } rows[] = {
      {"a more certain, cheaper m replaces r n",
       Chars({{"r", {0, 64, 10, 192}, 5, -5}, {"n", {12, 64, 22, 192}, 5, -5}}), -5, 10,
       Chars({{"m", {0, 64, 22, 192}, 3, -2}}), -2, 3, "m", 5},
      {"class 1 keeps a much more certain character",
       Chars({{"c", {0, 64, 10, 192}, 2, -1}, {"a", {12, 64, 22, 192}, 2, -1}}), -3, 10,
       Chars({{"c", {0, 64, 10, 192}, 3, -2}, {"o", {12, 64, 22, 192}, 3, -2}}), -2, 6, "ca", 0},
      {"i under 5 in a narrow box stays", Chars({{"i", {0, 64, 10, 104}, 2, -4}}), -4, 9,
       Chars({{"5", {0, 64, 10, 104}, 1, -1}}), -1, 1, "i", 0},
      {"i under 5 in a wide box is replaced", Chars({{"i", {0, 64, 20, 104}, 2, -4}}), -4, 9,
       Chars({{"5", {0, 64, 20, 104}, 1, -1}}), -1, 1, "5", 5},
      {"less than 80 per cent under the second: kept",
       Chars({{"a", {0, 64, 10, 192}, 4, -4}, {"b", {12, 64, 22, 192}, 4, -4}}), -4, 8,
       Chars({{"x", {3, 64, 11, 192}, 1, -1}, {"b", {12, 64, 22, 192}, 1, -1}}), -1, 2, "ab", 0},
      {"equal certainties: class 3, alphabetic, then the last rule",
       Chars({{"c", {0, 64, 10, 192}, 1, -1}, {"a", {12, 64, 22, 192}, 5, -3.5f}, {"t", {24, 64, 34, 192}, 1, -1}}), -3,
       9, Chars({{"c", {0, 64, 10, 192}, 5, -5}, {"o", {12, 64, 22, 192}, 1, -1}, {"t", {24, 64, 34, 192}, 5, -5}}), -3,
       6, "cot", 0},
      {"K stays under a second reading", Chars({{"K", {0, 64, 10, 192}, 5, -4}}), -4, 5,
       Chars({{"k", {0, 64, 10, 192}, 1, -1}}), -1, 1, "K", 0},
  };
  for (const Row& r : rows) {
    MergeRig rig;
    ASSERT_EQ(1, rig.Merge(en, r.a, r.c1, r.s1, r.b, r.c2, r.s2)) << r.name;
    EXPECT_EQ(r.want, en.Text(rig.one.choice)) << r.name;
    EXPECT_EQ(r.want, FirstChoices(en, &rig.one.lists)) << r.name;
    // Later steps pair characters, blobs and lists by position, so a merge that changes the
    // length, as r n to m does, has to change the three together.
    EXPECT_EQ(rig.one.choice.length(), rig.one.Blobs()) << r.name;
    EXPECT_EQ(rig.one.choice.length(), rig.one.lists.length()) << r.name;
    EXPECT_EQ(r.permuter, rig.one.choice.permuter) << r.name;
  }
}

TEST(SecondOpinion, ReplacingTheRunRecomputesTheTotals) {
  const English& en = Eng();
  ASSERT_TRUE(en.ok);
  MergeRig rig;
  ASSERT_EQ(1, rig.Merge(en, Chars({{"r", {0, 64, 10, 192}, 5, -5}, {"n", {12, 64, 22, 192}, 5, -5}}), -5, 10,
                         Chars({{"m", {0, 64, 22, 192}, 3, -2}}), -2, 3));
  EXPECT_EQ("m", std::string(rig.one.choice.text.string()));
  EXPECT_FLOAT_EQ(-2.0f, rig.one.choice.certainty);
  EXPECT_FLOAT_EQ(3.0f, rig.one.choice.rating);
  // The second reading is left empty: its blob, list and character were moved over, not copied.
  EXPECT_EQ(0, rig.two.Blobs());
  EXPECT_EQ(0, rig.two.lists.length());
  EXPECT_EQ(0, rig.two.choice.length());
  // The moved blob sits where the second reading had it.
  EXPECT_EQ(BOX16(0, 64, 23, 193), static_cast<POLY_BLOB*>(rig.one.outword->blobs.first())->bounding_box());
}

TEST(SecondOpinion, UnsetCertaintyWithoutUsableListsLeavesBoth) {
  const English& en = Eng();
  ASSERT_TRUE(en.ok);
  MergeRig rig;
  ASSERT_EQ(1, rig.Merge(en, Chars({{"a", {0, 64, 10, 192}, 5, -5}}), -5, 5,
                         Chars({{"o", {0, 64, 10, 192}, 1, -20}}), -20, 1));
  EXPECT_EQ("a", en.Text(rig.one.choice));
  EXPECT_EQ("o", en.Text(rig.two.choice));
  EXPECT_EQ(1, rig.two.Blobs());
  // A reading whose pointers are null is refused with an error, unlike the case above, which
  // counts as success with nothing merged.
  WORD_READING none{};
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, merge_second_opinion(en.set(), &en.instance, &rig.fit, &none, &none));
}

TEST(SecondOpinion, TheFirstReadingKeepsItsOtherChoicesBehindTheNewOne) {
  const English& en = Eng();
  ASSERT_TRUE(en.ok);
  MergeRig rig;
  ASSERT_EQ(1, rig.Merge(en, Chars({{"a", {0, 64, 20, 104}, 2, -4, {"e"}}}), -4, 9,
                         Chars({{"o", {0, 64, 20, 104}, 1, -1}}), -1, 1));
  // The outer list holds one cell per character; the data of the first cell is that character's
  // own list of choices.
  auto* list = static_cast<BLOB_CHOICE_LIST*>(static_cast<PTR_CELL*>(rig.one.lists.cells.first())->data);
  // a and its alternative e were there before; o is put in front of them, which makes three.
  ASSERT_EQ(3, list->length());
  const BLOB_CHOICE* c = list->first_choice();
  EXPECT_EQ(en.Id("o"), c->unichar_id);
  EXPECT_EQ(en.Id("a"), static_cast<const BLOB_CHOICE*>(c->next)->unichar_id);
}

}  // namespace

}  // namespace unit_SecondOpinionTest
