// Box application and box words on hand-built pages: the box tests, carving
// a word along boxes, labels and fragment labels, the failures a box can
// meet, box file names, rebalancing and the final clean-up, box lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/recognizer.h"
#include "box_page_builders.h"
#include "ccmain/box_application.h"

namespace unit_BoxApplicationTest {

using namespace box_test;

namespace {

// Takes ints so the cases can be written plainly. The casts cut values to 16 bits without a check,
// so coordinates here have to stay within -32768 to 32767.
BOX16 B(int l, int b, int r, int t) {
  return BOX16(static_cast<int16_t>(l), static_cast<int16_t>(b), static_cast<int16_t>(r), static_cast<int16_t>(t));
}

// Three 10x20 blobs at x 0, 20, 40 in one word.
WERD* ThreeBlobWord() { return MakeWord({{B(0, 0, 10, 20)}, {B(20, 0, 30, 20)}, {B(40, 0, 50, 20)}}); }

}  // namespace

// The third and fourth cases stand either side of the half-way limit: 5 shared units of 10 are
// enough, 4 of 10 are not. The last shares 10 units, little against a width of 100 but the whole
// of the smaller box.
TEST(BoxTests, OverlapMajorOverlapAndHorizontalOverlap) {
  struct Case {
    BOX16 a, b;
    bool overlap, major, x;
  } cases[] = {
      {B(0, 0, 10, 10), B(10, 10, 20, 20), true, false, true},  // corners touch
      {B(0, 0, 10, 10), B(11, 0, 20, 10), false, false, false},
      {B(0, 0, 10, 10), B(5, 5, 15, 15), true, true, true},     // exactly half in each direction
      {B(0, 0, 10, 10), B(6, 5, 16, 15), true, false, true},    // less than half across
      {B(0, 0, 10, 10), B(2, 30, 8, 40), false, false, true},   // above: x only
      {B(0, 0, 100, 10), B(40, 0, 50, 10), true, true, true},   // the smaller extent counts
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.overlap, box_overlap(c.a, c.b)) << c.b.left;
    EXPECT_EQ(c.major, box_major_overlap(c.a, c.b)) << c.b.left;
    // Major overlap has to give the same answer with the boxes swapped.
    EXPECT_EQ(c.major, box_major_overlap(c.b, c.a)) << c.b.left;
    EXPECT_EQ(c.x, box_x_overlap(c.a, c.b)) << c.b.left;
  }
  EXPECT_EQ(0, box_width(BOX16()));
  EXPECT_EQ(10, box_width(B(0, 0, 10, 5)));
  EXPECT_EQ(5, box_height(B(0, 0, 10, 5)));
}

TEST(BoxWords, ABoxTakesOneBlobOfAWordIntoALabelledWord) {
  Engine e;
  TEXT_BLOCK_LIST blocks;
  TEXT_ROW* row = AddRow(AddBlock(&blocks, B(0, 0, 100, 30)), {ThreeBlobWord()});
  int32_t id = -1;
  // Ids are given out in order of first use, so registering the space first makes "b" number 1.
  ASSERT_EQ(1, box_char_id(&e.instance.box_charset, " ", &id));
  ASSERT_EQ(1, box_char_id(&e.instance.box_charset, "b", &id));
  EXPECT_EQ(1, id);
  std::vector<int16_t> counts(kBoxClassCount, 0);
  int32_t failures = -1;
  // The box leaves one unit of margin around the middle blob and touches neither neighbour. Of the
  // two flags, the first stands for low exposure, the second for labelling.
  ASSERT_EQ(1, make_box_words(&e.instance, row, B(19, -1, 31, 21), id, counts.data(), false, true, &failures));
  EXPECT_EQ(0, failures);
  ASSERT_EQ(2, row->words.length());
  WERD* source = row->words.first_word();
  WERD* made = static_cast<WERD*>(row->words.last);
  // The blob was moved, not copied: two of the three stay in the source word, and the new word
  // goes to the end of the row.
  EXPECT_EQ(2, source->blobs.length());
  EXPECT_STREQ("", source->text.string());
  EXPECT_STREQ("b", made->text.string());
  EXPECT_EQ(1, made->blobs.length());
  EXPECT_EQ(B(20, 0, 30, 20), made->bounding_box());
  // Line marks follow the list order.
  EXPECT_TRUE(source->flag(W_FIRST_IN_ROW));
  EXPECT_FALSE(source->flag(W_LAST_IN_ROW));
  EXPECT_TRUE(made->flag(W_LAST_IN_ROW));
  EXPECT_FALSE(made->flag(W_FIRST_IN_ROW));
  EXPECT_EQ(0, counts[id]);  // make_box_words counts fragment labels only

  // A second box over the same outline: the label is cleared, nothing moves.
  ASSERT_EQ(1, make_box_words(&e.instance, row, B(18, 0, 32, 20), id, counts.data(), false, true, &failures));
  EXPECT_GE(failures, 2);
  EXPECT_STREQ("", made->text.string());
  EXPECT_EQ(1, made->blobs.length());
  EXPECT_EQ(2, row->words.length());

  // A box over nothing, and a box whose only outline is too little covered.
  ASSERT_EQ(1, make_box_words(&e.instance, row, B(60, 0, 70, 20), id, counts.data(), false, true, &failures));
  // The count drops back from at least 2 to 1, so it is set anew by each call and doesn't add up
  // over calls.
  EXPECT_EQ(1, failures);
  // This box shares x 40..50 with the last blob only from 46 to 50, which is 4 units of 10 and
  // under half.
  ASSERT_EQ(1, make_box_words(&e.instance, row, B(46, 0, 56, 20), id, counts.data(), false, true, &failures));
  EXPECT_EQ(1, failures);
  EXPECT_EQ(2, row->words.length());
}

TEST(BoxWords, TheWholeWordMovesAndTheEmptySourceGoes) {
  Engine e;
  TEXT_BLOCK_LIST blocks;
  TEXT_ROW* row = AddRow(AddBlock(&blocks, B(0, 0, 100, 30)),
                         {MakeWord({{B(0, 0, 10, 20)}}), MakeWord({{B(30, 0, 40, 20), B(42, 0, 44, 22)}})});
  int32_t id = -1, failures = -1;
  ASSERT_EQ(1, box_char_id(&e.instance.box_charset, "k", &id));
  // The second word is one blob with two outlines, and the box covers both. No counters are
  // passed, which is accepted here as no fragment label is made.
  ASSERT_EQ(1, make_box_words(&e.instance, row, B(29, 0, 45, 22), id, nullptr, false, true, &failures));
  EXPECT_EQ(0, failures);
  // Still two words, not three: the source lost its only blob and was removed.
  ASSERT_EQ(2, row->words.length());
  WERD* made = static_cast<WERD*>(row->words.last);
  EXPECT_STREQ("k", made->text.string());
  ASSERT_EQ(1, made->blobs.length());
  // Both outlines end up in one blob although 2 units lie between them; with low exposure off, the
  // gap doesn't split the character.
  EXPECT_EQ(2, static_cast<C_BLOB*>(made->blobs.first())->outlines.length());
}

TEST(BoxWords, FragmentsGetTheirOwnLabelsAndCounts) {
  struct Case {
    std::vector<BlobRects> blobs;
    BOX16 box;
    int32_t failures;
    std::vector<std::string> made;
  } cases[] = {
      // Two pieces side by side: |x|0|2 and |x|1|2.
      {{{B(0, 0, 10, 20)}, {B(14, 0, 24, 20)}}, B(0, 0, 24, 20), 0, {"|x|0|2", "|x|1|2"}},
      // Three: three fragments.
      {{{B(0, 0, 6, 20)}, {B(10, 0, 16, 20)}, {B(20, 0, 26, 20)}}, B(0, 0, 26, 20), 0,
       {"|x|0|3", "|x|1|3", "|x|2|3"}},
      // Four pieces: no word.
      {{{B(0, 0, 4, 20)}, {B(8, 0, 12, 20)}, {B(16, 0, 20, 20)}, {B(24, 0, 28, 20)}}, B(0, 0, 28, 20), 1, {}},
      // An outline of area 9 under the box.
      {{{B(0, 0, 10, 20)}, {B(14, 0, 17, 3)}}, B(0, 0, 24, 20), 1, {}},
      // Stacked pieces overlap across: one word, and in low exposure no whole character.
      {{{B(0, 0, 10, 8)}, {B(0, 12, 10, 20)}}, B(0, 0, 10, 20), 0, {""}},
  };
  // Each case runs in low exposure with labelling on, on an engine of its own, so ids and counters
  // start afresh. A fragment label reads |character|index|total, with the index from 0.
  for (const Case& c : cases) {
    Engine e;
    TEXT_BLOCK_LIST blocks;
    TEXT_ROW* row = AddRow(AddBlock(&blocks, B(-10, -10, 100, 30)), {MakeWord(c.blobs)});
    int32_t id = -1, failures = -1;
    ASSERT_EQ(1, box_char_id(&e.instance.box_charset, "x", &id));
    std::vector<int16_t> counts(kBoxClassCount, 0);
    ASSERT_EQ(1, make_box_words(&e.instance, row, c.box, id, counts.data(), true, true, &failures));
    EXPECT_EQ(c.failures, failures) << c.made.size();
    std::vector<std::string> labels = Labels(row);
    // New words are appended, so their labels are the last ones in the row; a failing case takes
    // none.
    std::vector<std::string> made(labels.begin() + (labels.size() - (c.failures ? 0 : c.made.size())), labels.end());
    EXPECT_EQ(c.made, made);
    for (const std::string& label : c.made) {
      if (label.empty()) continue;
      // A fragment label is a class of its own in the character set, with its own counter, while
      // the plain "x" keeps a count of 0.
      int32_t label_id = e.instance.box_charset.unichar_to_id(label.c_str());
      ASSERT_GE(label_id, 0);
      EXPECT_EQ(1, counts[label_id]) << label;
    }
    EXPECT_EQ(0, counts[id]);
  }
}

TEST(BoxWords, WithoutLabellingEveryPieceIsAStar) {
  Engine e;
  TEXT_BLOCK_LIST blocks;
  TEXT_ROW* row = AddRow(AddBlock(&blocks, B(0, 0, 100, 30)), {ThreeBlobWord()});
  int32_t failures = -1;
  ASSERT_EQ(1, make_box_words(&e.instance, row, B(60, 0, 70, 20), 0, nullptr, false, false, &failures));
  EXPECT_EQ(0, failures);  // nothing to label is no failure here
  ASSERT_EQ(1, make_box_words(&e.instance, row, B(0, 0, 10, 20), 0, nullptr, false, false, &failures));
  EXPECT_EQ((std::vector<std::string>{"", "*"}), Labels(row));
  // With labelling off the id argument of 0 isn't looked up, and no class gets registered.
  EXPECT_EQ(0, e.instance.box_charset.slot_count);
}

// The rows cover y 0..20 and 40..60. A box from 0 to 60 reaches outlines in both and so has no
// single row, and the result is null just as for a box that meets no outline.
TEST(BoxRows, TheRowOfABoxIsFoundOnlyWhenItIsOne) {
  TEXT_BLOCK_LIST blocks;
  TEXT_BLOCK* block = AddBlock(&blocks, B(0, 0, 100, 100));
  TEXT_ROW* low = AddRow(block, {MakeWord({{B(0, 0, 10, 20)}, {B(20, 0, 30, 20)}})});
  TEXT_ROW* high = AddRow(block, {MakeWord({{B(0, 40, 10, 60)}})});
  EXPECT_EQ(low, find_box_row(&blocks, B(20, 0, 30, 20)));
  EXPECT_EQ(high, find_box_row(&blocks, B(0, 40, 10, 60)));
  EXPECT_EQ(nullptr, find_box_row(&blocks, B(0, 0, 10, 60)));   // outlines of two rows
  EXPECT_EQ(nullptr, find_box_row(&blocks, B(50, 0, 60, 20)));  // no outline
  EXPECT_EQ(nullptr, find_box_row(&blocks, B(200, 0, 210, 20)));
}

TEST(BoxCharIds, ClassesStopAtTheCounterRange) {
  CHAR_CODE_SET set;
  int32_t id = -2;
  ASSERT_EQ(1, box_char_id(&set, "a", &id));
  EXPECT_EQ(0, id);
  ASSERT_EQ(1, box_char_id(&set, "a", &id));
  EXPECT_EQ(0, id);
  // "a" already holds id 0, so this loop uses up the ids from 1 to kBoxClassCount - 1.
  for (int i = 1; i < kBoxClassCount; ++i) {
    ASSERT_EQ(1, box_char_id(&set, ("c" + std::to_string(i)).c_str(), &id));
    ASSERT_EQ(i, id);
  }
  // Running out of classes isn't an error: the call still returns 1, and only the id of -1 tells
  // the caller.
  ASSERT_EQ(1, box_char_id(&set, "one-too-many", &id));
  EXPECT_EQ(-1, id);
  ASSERT_EQ(1, box_char_id(&set, std::string(30, 'z').c_str(), &id));  // no slot holds it
  EXPECT_EQ(-1, id);
}

namespace {

// Five one-blob words of one row at x = 0, 20, 40, 60, 80.
struct FilePage {
  Engine e;
  Recognizer recogniser;
  TEXT_BLOCK_LIST blocks;
  TempDir dir;
  FilePage() {
    std::vector<WERD*> words;
    // The words start out as "old", which lets the tests tell an untouched page from one whose
    // words were replaced.
    for (int x = 0; x < 100; x += 20) words.push_back(MakeWord({{B(x, 0, x + 10, 20)}}, "old"));
    AddRow(AddBlock(&blocks, B(0, 0, 100, 30)), words);
  }
  int Apply(const std::string& image) {
    STRING name;
    // EXPECT and not ASSERT, as gtest's ASSERT macros return without a value and can't stand in a
    // function that returns int.
    EXPECT_EQ(1, name.assign_text(image.c_str()));
    return apply_box_file(&recogniser, &e.instance, &name, &blocks);
  }
};

}  // namespace

// The name is cut at the last dot of the whole path, also when that dot is in a folder name:
// "sub.dir/page" gives "sub.box". The image itself is never written, since only its name counts.
TEST(BoxFiles, TheBoxFileIsNamedAfterTheImage) {
  struct Case {
    std::string image, box;
  } cases[] = {{"page.v2.tif", "page.v2.box"}, {"page", "page.box"}, {"sub.dir/page", "sub.box"}};
  for (const Case& c : cases) {
    FilePage p;
    ASSERT_EQ(0, system(("mkdir -p " + p.dir.path("sub.dir")).c_str()));
    p.dir.Write(c.box, "a 0 0 10 20\nb 40 0 50 20\n");
    ASSERT_EQ(1, p.Apply(p.dir.path(c.image))) << c.image;
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), PageLabels(p.blocks)) << c.image;
    // The space takes id 0 before the first label of the file is read, which puts "a" at 1.
    EXPECT_EQ(0, p.e.instance.box_charset.unichar_to_id(" "));
    EXPECT_EQ(1, p.e.instance.box_charset.unichar_to_id("a"));
  }
}

// The call returns 1 even so; the failure shows only in the instance's error code, and the five
// words keep their text.
TEST(BoxFiles, AMissingFileLeavesThePageAndRecordsTheError) {
  FilePage p;
  ASSERT_EQ(1, p.Apply(p.dir.path("none.tif")));
  EXPECT_EQ(-14, p.e.instance.error.code);
  EXPECT_EQ(5, p.blocks.first_block()->rows.first_row()->words.length());
  EXPECT_EQ("old", PageLabels(p.blocks)[0]);
}

TEST(BoxFiles, OutsideLinesGiveNoCrashAndNoWord) {
  struct Case {
    std::string content;
    std::vector<std::string> labels;
    int rows;
  } cases[] = {
      {"", {}, 0},                                         // no line for the page: rows go, blocks stay
      {"a 0 0 10 20 1\n", {}, 0},                          // another page
      {"a 0 0 10\nb 20 0 30 20 x\n", {"b"}, 1},            // missing field; trailing junk
      {"a 0 0 99999 20\nb 20 0 30 20\n", {"b"}, 1},        // a corner beyond 16 bits
      {"a -70000 0 10 20\nb 99999999999 0 1 1\n", {}, 0},  // beyond 16 and 32 bits
      {"\xff\xfe 0 0 10 20\n\n\n   \nc 60 0 70 20\n", {"c"}, 1},
      {"a 10 20 0 0\n", {"a"}, 1},                         // corners in either order
      {std::string(300, 'q') + " 0 0 10 20\nd 80 0 90 20\n", {"d"}, 1},
  };
  // A bad line is skipped by itself and later lines still count. If no line yields a word, the
  // rows go but the block stays.
  for (const Case& c : cases) {
    FilePage p;
    p.dir.Write("page.box", c.content);
    ASSERT_EQ(1, p.Apply(p.dir.path("page.png")));
    EXPECT_EQ(c.labels, PageLabels(p.blocks)) << c.content;
    ASSERT_EQ(1, p.blocks.length());
    EXPECT_EQ(c.rows, p.blocks.first_block()->rows.length()) << c.content;
  }
}

// Missing copies are made from words already labelled: 5 boxes with 2 labelled words call for 3
// more. The last case shows that a single labelled word isn't enough to copy from.
TEST(BoxFiles, ShortClassesAreRebalancedUpToTheirBoxCount) {
  struct Case {
    std::string content;
    bool rebalance;
    std::vector<std::string> labels;
  } cases[] = {
      // Two labelled, five boxes (three over nothing): five words.
      {"a 0 0 10 20\na 20 0 30 20\na 200 0 210 20\na 200 0 210 20\na 200 0 210 20\n", true,
       {"a", "a", "a", "a", "a"}},
      {"a 0 0 10 20\na 20 0 30 20\na 200 0 210 20\n", false, {"a", "a"}},
      // One labelled of two boxes is never copied.
      {"a 0 0 10 20\na 200 0 210 20\nb 40 0 50 20\n", true, {"a", "b"}},
  };
  for (const Case& c : cases) {
    FilePage p;
    p.e.engine.box_rebalance = c.rebalance;
    p.dir.Write("page.box", c.content);
    ASSERT_EQ(1, p.Apply(p.dir.path("page.png")));
    EXPECT_EQ(c.labels, PageLabels(p.blocks)) << c.content;
  }
}

// Exposure is read from the training image name, not from the page being applied, which is
// "page.png" throughout. Only the negative number after ".exp" counts as low; zero, a positive
// number or none at all is normal.
TEST(BoxFiles, LowExposureImagesLearnFragmentsOnly) {
  struct Case {
    const char* training_name;
    uint8_t chars_too;
    std::vector<std::string> labels;
  } cases[] = {
      {"font.exp-1.tif", 0, {}},      // the whole character is not learned
      {"font.exp-1.tif", 1, {"a"}},
      {"font.exp0.tif", 0, {"a"}},
      {"font.exp2.tif", 0, {"a"}},
      {"font.exp.tif", 0, {"a"}},
      {"font.tif", 0, {"a"}},
  };
  for (const Case& c : cases) {
    FilePage p;
    ASSERT_EQ(1, p.recogniser.training_image_name.assign_text(c.training_name));
    p.e.engine.learn_chars_and_fragments = c.chars_too;
    p.dir.Write("page.box", "a 0 0 10 20\n");
    ASSERT_EQ(1, p.Apply(p.dir.path("page.png")));
    EXPECT_EQ(c.labels, PageLabels(p.blocks)) << c.training_name;
  }
}

TEST(BoxLists, EveryBoxBecomesAStarWordAndMissesAreCounted) {
  FilePage p;
  BOX16 boxes[] = {B(80, 0, 90, 20), B(0, 0, 10, 20), B(300, 0, 310, 20), B(0, 0, 10, 20)};
  int32_t failures = -1;
  ASSERT_EQ(1, apply_box_list(&p.e.instance, 4, boxes, &p.blocks, &failures));
  EXPECT_EQ(3, failures);  // one box over nothing, the second over a made word (2)
  // The fourth box hits the word the second one made and clears its label, so of two words made
  // only the one at x 80 is left.
  EXPECT_EQ((std::vector<std::string>{"*"}), PageLabels(p.blocks));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, apply_box_list(&p.e.instance, 1, nullptr, &p.blocks, &failures));
}

}  // namespace unit_BoxApplicationTest
