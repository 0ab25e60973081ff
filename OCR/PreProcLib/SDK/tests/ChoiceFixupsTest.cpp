/*
 * Runs quote and dash joins, the rejection of odd characters in a repeated run and the moving of
 * outlines between blobs on small words made for each case. The join tests mostly build a reading,
 * whose choice, blobs and choice lists hold one entry per character, join on it and check that all
 * three are still in step. The join and reject calls return 1 whether or not they changed
 * something, so the outcome is read from the word itself.
 */
#include <gtest/gtest.h>

#include "ccmain/choice_fixups.h"
#include "first_pass_rig.h"
#include "vkstatus.h"

namespace unit_ChoiceFixupsTest {

namespace {

using first_pass_test::Build;
using first_pass_test::Char;
using first_pass_test::English;
using first_pass_test::FirstChoices;
using first_pass_test::Reading;
using first_pass_test::Row;

// Built on the first call and kept for the whole run, so the tests share one character set; a test
// checks ok before it uses the set.
const English& Eng() {
  static English en;
  return en;
}

// The text is read two ways, decoded from the ids and as stored in the choice, so a join that
// changes the ids but leaves the old text behind fails here.
void ExpectInStep(const English& en, Reading& r, const std::string& want, const char* name) {
  EXPECT_EQ(want, en.Text(r.choice)) << name;
  EXPECT_EQ(want, std::string(r.choice.text.string())) << name;
  EXPECT_EQ(r.choice.length(), r.Blobs()) << name;
  EXPECT_EQ(r.choice.length(), r.lists.length()) << name;
}

// One pass runs from left to right and does not join a joined mark again: three apostrophes give a
// double quote and a leftover, four give two double quotes.
TEST(ChoiceFixups, QuoteJoins) {
  const English& en = Eng();
  ASSERT_TRUE(en.ok);
  struct Row_ {
    const char* name;
    const char* text;
    const char* want;
  } rows[] = {
      {"two apostrophes", "a''b", "a\"b"},
      {"grave then apostrophe", "`'x", "\"x"},
      {"curly pair", "\u2018\u2019", "\""},
      {"apostrophe beside a double quote", "'\"", "'\""},
      {"three apostrophes", "'''", "\"'"},
      {"one character", "'", "'"},
      {"four in a row", "''''", "\"\""},
  };
  for (const Row_& row : rows) {
    Reading r;
    Build(en, Row(en, row.text), &r);
    ASSERT_EQ(1, join_quote_pairs(en.set(), &r.choice, r.outword, &r.lists)) << row.name;
    ExpectInStep(en, r, row.want, row.name);
  }
}

// The list with the lower certainty stays: -1 and -3 keep the grave's, -3 and -1 the apostrophe's.
// On a tie the second mark's list stays.
TEST(ChoiceFixups, JoinedQuoteKeepsTheLessCertainListAndBothOutlines) {
  const English& en = Eng();
  ASSERT_TRUE(en.ok);
  struct Row_ {
    float first, second;
    const char* kept;  // first choice of the joined list
  } rows[] = {{-1, -3, "`"}, {-3, -1, "'"}, {-2, -2, "`"}};
  for (const Row_& row : rows) {
    Reading r;
    Build(en, {Char{"'", {0, 150, 5, 190}, 1, row.first}, Char{"`", {8, 150, 13, 190}, 1, row.second}}, &r);
    ASSERT_EQ(1, join_quote_pairs(en.set(), &r.choice, r.outword, &r.lists));
    EXPECT_EQ(row.kept, FirstChoices(en, &r.lists));
    const POLY_BLOB* blob = static_cast<const POLY_BLOB*>(r.outword->blobs.first());
    EXPECT_EQ(2, blob->outlines.length());
    // The marks span 0 to 5 and 8 to 13 across and 150 to 190 up; stored boxes end one past the
    // last corner, hence 14 and 191.
    EXPECT_EQ(BOX16(0, 150, 14, 191), const_cast<POLY_BLOB*>(blob)->bounding_box_recomputed());
  }
}

// A dash drawn to 10 has a stored end of 11, so a neighbour starting at 10 joins it and one
// starting at 12 does not. Of three touching pieces the first two join and the third stays, as the
// joined dash is not tried again.
TEST(ChoiceFixups, DashJoins) {
  const English& en = Eng();
  ASSERT_TRUE(en.ok);
  struct Row_ {
    const char* name;
    std::vector<Char> chars;
    const char* want;
  } rows[] = {
      {"touching", {{"-", {0, 120, 10, 130}}, {"-", {10, 120, 20, 130}}}, "-"},
      {"overlapping tilde and dash", {{"~", {0, 120, 12, 130}}, {"-", {10, 120, 20, 130}}}, "-"},
      {"one pixel apart", {{"-", {0, 120, 10, 130}}, {"-", {12, 120, 20, 130}}}, "--"},  // box ends at 11
      {"three touching pieces", {{"-", {0, 120, 10, 130}}, {"-", {10, 120, 20, 130}}, {"-", {20, 120, 30, 130}}},
       "--"},
      {"dash beside a letter", {{"-", {0, 120, 10, 130}}, {"a", {10, 64, 20, 192}}}, "-a"},
  };
  for (const Row_& row : rows) {
    Reading r;
    Build(en, row.chars, &r);
    ASSERT_EQ(1, join_dash_pairs(en.set(), &r.choice, r.outword, &r.lists)) << row.name;
    ExpectInStep(en, r, row.want, row.name);
  }
}

// A join needs its result to be enabled in the set. For dashes the result is also the source:
// from_text still reads the disabled dash, giving two characters, and the join leaves both.
TEST(ChoiceFixups, MissingOrDisabledTargetLeavesTheChoice) {
  CHAR_CODE_SET set;
  for (const char* c : {"'", "-", "a", "\""}) set.unichar_insert(c);
  for (int i = 0; i < set.slot_count; ++i) set.slots[i].enabled = true;
  set.slots[set.unichar_to_id("\"")].enabled = false;
  set.flags_changed();
  WORD_CHOICE choice;
  ASSERT_EQ(1, choice.from_text("''", &set));
  EXPECT_EQ(1, join_quote_pairs(&set, &choice, nullptr, nullptr));
  EXPECT_EQ(2, choice.length());
  set.slots[set.unichar_to_id("-")].enabled = false;
  set.flags_changed();
  WORD_CHOICE dashes;
  ASSERT_EQ(1, dashes.from_text("--", &set));
  EXPECT_EQ(1, join_dash_pairs(&set, &dashes, nullptr, nullptr));
  EXPECT_EQ(2, dashes.length());
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, join_quote_pairs(nullptr, &choice, nullptr, nullptr));
}

// The most frequent character other than the space is kept and the others are rejected, so 111l11
// loses only position 3. Spaces do not count as the repeated character, so a word of nothing else
// is rejected whole.
TEST(ChoiceFixups, RepeatedCharacters) {
  const English& en = Eng();
  ASSERT_TRUE(en.ok);
  struct Row_ {
    const char* name;
    const char* text;
    const char* rejected;  // 1 where a position is rejected
  } rows[] = {
      {"one odd letter among digits", "111l11", "000100"},
      {"spaces only", "   ", "111"},
      {"tied counts: the first wins", "aabb", "0011"},
      {"spaces beside the run", "-- --", "00100"},
      {"empty", "", ""},
  };
  for (const Row_& row : rows) {
    WERD_RES word;
    word.best_choice = new WORD_CHOICE;
    ASSERT_EQ(1, word.best_choice->init_capacity(8));
    for (const std::string& c : en.Chars(row.text)) word.best_choice->append_unichar_id(en.Id(c), 1, 0, 0, 0, 1, -1);
    ASSERT_EQ(1, reject_odd_repeated_chars(en.set(), &word)) << row.name;
    std::string got;
    // One digit per map entry, so a map of the wrong length fails the comparison too.
    for (int16_t i = 0; i < word.reject_map.length(); ++i) got += word.reject_map[i].rejected() ? '1' : '0';
    EXPECT_EQ(row.rejected, got) << row.name;
    EXPECT_EQ(1, word.finished) << row.name;
  }
}

// Outlines are moved, not copied: the giver is left empty and can be filled and moved from again.
TEST(ChoiceFixups, MoveBlobOutlines) {
  POLY_BLOB a, b, empty;
  b.outlines.append_element(reject_test::Box(0, 0, 5, 5));
  b.outlines.append_element(reject_test::Box(10, 0, 15, 5));
  move_blob_outlines(&a, &b);  // into an empty blob
  EXPECT_EQ(2, a.outlines.length());
  EXPECT_TRUE(b.outlines.is_empty());
  move_blob_outlines(&a, &empty);  // nothing to give
  EXPECT_EQ(2, a.outlines.length());
  b.outlines.append_element(reject_test::Box(20, 0, 25, 5));
  move_blob_outlines(&a, &b);
  ASSERT_EQ(3, a.outlines.length());
  EXPECT_EQ(20, static_cast<OUTLINE*>(a.outlines.last)->box.left);  // spliced in order at the end
  EXPECT_EQ(0, static_cast<OUTLINE*>(a.outlines.first())->box.left);
}

}  // namespace

}  // namespace unit_ChoiceFixupsTest
