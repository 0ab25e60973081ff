/*
 * Runs the output pass over hand-built pages and inspects the character records, counters and
 * buffer state it leaves in a WordOutputRig. A HandPage first collects blocks, rows and words
 * through add_block, then finish builds the page result and attaches one text per word. After that
 * a test makes an iterator and passes it to output_pass, or to mark_joined_lines. The remaining
 * tests cover the line end codes, the map file written beside the records, and how the pass
 * behaves when it has no room or a word fails.
 */
#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "ccmain/page_output.h"
#include "ccmain/word_output.h"
#include "word_output_support.h"

namespace {

using word_output_test::WordOutputRig;

struct RowWords {
  std::vector<float> lefts;  // one word of two characters, 40 wide, at each
};

// Blocks of rows of words; every row's last word ends its line.
struct HandPage {
  // The page result is built over these blocks, so they are declared first: members are destroyed
  // in reverse order, and the page goes before what it was built from.
  TEXT_BLOCK_LIST blocks;
  PAGE_RESULT page;
  std::vector<TEXT_BLOCK*> block_list;

  void add_block(int16_t right, const std::vector<RowWords>& rows, int32_t joins = 0, int16_t index = 0) {
    TEXT_BLOCK* block = new TEXT_BLOCK;
    block->init("b", 1, 0, 20, 0, 0, right, 200);
    block->image_height = 300;
    block->joins_lines = joins;
    block->index_value = index;
    for (const RowWords& words_of_row : rows) {
      TEXT_ROW* row = new TEXT_ROW;
      const int32_t starts[2] = {-32000, 32000};
      // All-zero slopes and a constant of 10 give a flat baseline at height 10 over the whole
      // range from -32000 to 32000.
      const double flat[3] = {0.0, 0.0, 10.0};
      row->init_from_spline(1, starts, flat, 0, 20, 20.0f, 8.0f, -6.0f);
      for (size_t i = 0; i < words_of_row.lefts.size(); ++i) {
        // A lone word gets both the first and the last flag. The first word has spacing 0 and
        // later ones 1. The test for the last word adds 1 to i instead of subtracting from size(),
        // which would wrap around on an empty row.
        uint16_t flags = i == 0 ? W_FIRST_IN_ROW : 0;
        if (i + 1 == words_of_row.lefts.size()) flags |= W_LAST_IN_ROW;
        row->words.append_element(WordOutputRig::page_word(words_of_row.lefts[i], 40, i == 0 ? 0 : 1, flags));
      }
      block->rows.append_element(row);
    }
    blocks.append_element(block);
    block_list.push_back(block);
  }
  // Call this after the last add_block, with one text per word in page order. A failed ASSERT here
  // leaves only this function, and the calling test goes on.
  void finish(WordOutputRig& rig, const std::vector<std::string>& texts) {
    ASSERT_EQ(page.init(&blocks), 1);
    rig.fill_page(&page, texts);
  }
};

std::string record_texts(WordOutputRig& rig) {
  std::string out;
  for (int i = 0; i < rig.count(); ++i) {
    // A record without text shows its code as a character instead, which is how the end marker
    // appears as "~" in the expected strings. A bar follows each record that ends a word.
    out += rig.record(i)->text[0] ? rig.record(i)->text : std::string(1, static_cast<char>(rig.record(i)->code));
    if (rig.record(i)->word_end) out += '|';
  }
  return out;
}

TEST(PageOutput, LineEndCodes) {
  TEXT_BLOCK block, other;
  block.init("b", 1, 0, 20, 0, 0, 1000, 200);
  other.init("c", 1, 0, 20, 0, 0, 1000, 200);
  std::unique_ptr<WERD> ending(WordOutputRig::page_word(360, 40, 0, W_LAST_IN_ROW));  // right edge 400
  std::unique_ptr<WERD> middle(WordOutputRig::page_word(360, 40, 0, 0));
  std::unique_ptr<WERD> narrow(WordOutputRig::page_word(0, 300, 0, W_FIRST_IN_ROW));  // 300 wide
  std::unique_ptr<WERD> wide(WordOutputRig::page_word(0, 600, 0, W_FIRST_IN_ROW));    // 600 wide
  std::unique_ptr<WERD> spaced(WordOutputRig::page_word(0, 600, 1, W_FIRST_IN_ROW));
  EXPECT_EQ(ending->bounding_box().right, 400);
  EXPECT_EQ(narrow->bounding_box().right - narrow->bounding_box().left, 300);
  EXPECT_EQ(word_line_end_code(middle.get(), &block, nullptr, nullptr), 0);  // no line end, even last
  EXPECT_EQ(word_line_end_code(ending.get(), &block, nullptr, nullptr), 10);
  EXPECT_EQ(word_line_end_code(ending.get(), &block, narrow.get(), &other), 10);
  // A next word that carries spacing gives 13 even though it is 600 wide and would not fit in the
  // 580 left over. Width decides only between words without spacing in the same block; a next word
  // in another block gives 10.
  EXPECT_EQ(word_line_end_code(ending.get(), &block, spaced.get(), &block), 13);
  EXPECT_EQ(word_line_end_code(ending.get(), &block, narrow.get(), &block), 13);  // 1000 - 400 - 20 = 580 > 300
  EXPECT_EQ(word_line_end_code(ending.get(), &block, wide.get(), &block), 10);    // 580 < 600: a wrapped line
  // The words are released from their unique_ptr so that delete_werd frees them, not a plain
  // delete. The checks above are EXPECTs, which do not leave the test, so this line is reached
  // even when one fails.
  for (WERD* w : {ending.release(), middle.release(), narrow.release(), wide.release(), spaced.release()}) delete_werd(w);
}

TEST(PageOutput, EmptyPageEndsWithTheMarker) {
  WordOutputRig rig;
  HandPage page;
  // One row that holds no words, so the pass finds nothing to write and the text list for finish
  // is empty too.
  page.add_block(1000, {RowWords{{}}});
  page.finish(rig, {});
  PAGE_RESULT_ITERATOR it(&page.page);
  ASSERT_EQ(output_pass(&rig.instance, &it, true, nullptr), 1);
  ASSERT_EQ(rig.count(), 1);
  EXPECT_EQ(rig.record(0)->code, '~');
  // The mask keeps only the three end bits, so other flags on the marker do not matter. The
  // comparison then demands the page end exactly.
  EXPECT_EQ(rig.record(0)->flags & 0xE0, kResultPageEnd);
  EXPECT_EQ(rig.instance.resbuf_state, RESBUF_WAIT_BLOCK);
}

TEST(PageOutput, WordsInReadingOrderThenTheSend) {
  WordOutputRig rig;
  HandPage page;
  page.add_block(1000, {RowWords{{0, 100}}, RowWords{{0}}});
  page.finish(rig, {"ab", "Ha", "ba"});
  PAGE_RESULT_ITERATOR it(&page.page);
  ASSERT_EQ(output_pass(&rig.instance, &it, true, nullptr), 1);
  // Each word has two characters, so records 0 and 1 belong to "ab", 2 and 3 to "Ha", and 4 and 5
  // to "ba". The checks on records 3 and 5 rest on this.
  EXPECT_EQ(record_texts(rig), "ab|Ha|ba|");
  EXPECT_EQ(rig.instance.output_word_count, 3);
  EXPECT_EQ(rig.instance.resbuf_state, RESBUF_WAIT_BLOCK);
  // The line-ending word: its last record carries the line end; the page's last the page end.
  EXPECT_NE(rig.record(3)->flags & kResultLineEnd, 0);
  EXPECT_EQ(rig.record(5)->flags & kResultPageEnd, kResultPageEnd);
}

TEST(PageOutput, NoRoomWritesNothingButCounts) {
  WordOutputRig rig;
  HandPage page;
  page.add_block(1000, {RowWords{{0, 100}}});
  page.finish(rig, {"ab", "ba"});
  PAGE_RESULT_ITERATOR it(&page.page);
  // The third argument says whether there is room for records. With false the pass still walks the
  // page and counts both words, but the buffer stays empty and keeps its text state.
  ASSERT_EQ(output_pass(&rig.instance, &it, false, nullptr), 1);
  EXPECT_EQ(rig.count(), 0);
  EXPECT_EQ(rig.instance.output_word_count, 2);
  EXPECT_EQ(rig.instance.resbuf_state, RESBUF_TEXT);  // no send
}

TEST(PageOutput, AreaLimitsTheWords) {
  // Word boxes: 0..40 and 100..140, rows 0..20: centres (20, 10) and (120, 10).
  struct Case {
    BOX16 area;
    const char* texts;
  } cases[] = {
      {BOX16(200, 0, 300, 100), "~|"},   // no centre inside: only the end marker of the send
      {BOX16(120, 10, 300, 100), "ba|"},  // a centre on the edge is inside
      {BOX16(0, 0, 119, 10), "ab|"},
      {BOX16(0, 11, 300, 100), "~|"},
  };
  // A word belongs to the area when its centre does, edges included. An area ending at x 119 keeps
  // the centre (20, 10) on its top edge and drops (120, 10) by one unit; one starting at y 11
  // misses both. Other tests pass null and get the whole page.
  for (const Case& c : cases) {
    WordOutputRig rig;
    HandPage page;
    page.add_block(1000, {RowWords{{0, 100}}});
    page.finish(rig, {"ab", "ba"});
    PAGE_RESULT_ITERATOR it(&page.page);
    ASSERT_EQ(output_pass(&rig.instance, &it, true, &c.area), 1);
    EXPECT_EQ(record_texts(rig), c.texts) << c.area.left;
  }
}

TEST(PageOutput, JoinedLines) {
  WordOutputRig rig;
  HandPage page;
  page.add_block(1000, {RowWords{{0, 100}}, RowWords{{0}}}, 1);
  page.add_block(1000, {RowWords{{0}}});
  page.finish(rig, {"ab", "ab", "ab", "ab"});
  PAGE_RESULT_ITERATOR it(&page.page);
  // Changes the source words themselves: it clears line ends inside a joining block and sets
  // joined_line. The iterator has been moved by this, so the loop below starts again with
  // restart_page.
  mark_joined_lines(&it);
  std::vector<WERD*> words;
  for (WERD_RES* w = it.restart_page(); w; w = it.forward()) words.push_back(w->source_word);
  ASSERT_EQ(words.size(), 4u);
  // Inside the joining block no word ends a line but the last before the next block.
  EXPECT_FALSE(words[1]->flag(W_LAST_IN_ROW));
  EXPECT_EQ(words[1]->joined_line, 1);
  EXPECT_TRUE(words[2]->flag(W_LAST_IN_ROW));
  // This word closes the joining block but another block follows, so it is marked as joined and
  // still ends its line. In the single-block page below nothing follows the last word, and its
  // mark stays 0.
  EXPECT_EQ(words[2]->joined_line, 1);
  EXPECT_EQ(words[3]->joined_line, 0);
  EXPECT_TRUE(words[3]->flag(W_LAST_IN_ROW));

  // The page's last word in a joining block ends a line and is not joined.
  WordOutputRig rig2;
  HandPage single;
  single.add_block(1000, {RowWords{{0}}, RowWords{{0}}}, 1);
  single.finish(rig2, {"ab", "ab"});
  PAGE_RESULT_ITERATOR it2(&single.page);
  mark_joined_lines(&it2);
  WERD_RES* first = it2.restart_page();
  WERD_RES* last = it2.forward();
  EXPECT_FALSE(first->source_word->flag(W_LAST_IN_ROW));
  EXPECT_TRUE(last->source_word->flag(W_LAST_IN_ROW));
  EXPECT_EQ(last->source_word->joined_line, 0);

  // Through the pass the joined mark reaches the records.
  PAGE_RESULT_ITERATOR it3(&single.page);
  ASSERT_EQ(output_pass(&rig2.instance, &it3, true, nullptr), 1);
  EXPECT_EQ(rig2.record(0)->joined_line, 1);
  EXPECT_EQ(rig2.record(3)->joined_line, 0);
}

TEST(PageOutput, MapFileWithBlockMarks) {
  WordOutputRig rig;
  rig.engine.write_map_file = true;
  rig.engine.write_block_marks = true;
  // The process id keeps test runs in the same directory from sharing a file. The pass adds ".map"
  // to this name.
  std::string name = "w60map" + std::to_string(getpid());
  rig.instance.language_name.assign_text(name.c_str());
  HandPage page;
  page.add_block(1000, {RowWords{{0}}}, 0, 4);
  page.add_block(1000, {RowWords{{0}}}, 0, 5);
  page.finish(rig, {"ab", "ba"});
  PAGE_RESULT_ITERATOR it(&page.page);
  ASSERT_EQ(output_pass(&rig.instance, &it, true, nullptr), 1);
  std::ifstream in(name + ".map");
  std::stringstream text;
  text << in.rdbuf();
  // The file is removed before the checks, so a failing comparison does not leave it behind.
  unlink((name + ".map").c_str());
  // One line per block with its index value, 4 and then 5, then a closing mark without a number
  // and a blank line. The words themselves go to the records, not to this file.
  EXPECT_EQ(text.str(), "|^~tr4\n|^~tr5\n|^~tr\n\n");
  EXPECT_EQ(rig.instance.map_file, nullptr);
  EXPECT_EQ(record_texts(rig), "ab|ba|");
}

TEST(PageOutput, MapFileRefusedWritesNothing) {
  for (const char* language : {"../elsewhere", "", "no/such/dir/x"}) {
    WordOutputRig rig;
    rig.engine.write_map_file = true;
    rig.instance.language_name.assign_text(language);
    HandPage page;
    page.add_block(1000, {RowWords{{0}}});
    page.finish(rig, {"ab"});
    PAGE_RESULT_ITERATOR it(&page.page);
    // The pass returns 1 even though the map file could not be opened. The failure shows in the
    // instance's error code, and no word is written or counted, so a caller has to look at that
    // code as well.
    ASSERT_EQ(output_pass(&rig.instance, &it, true, nullptr), 1);
    EXPECT_EQ(rig.instance.error.code, kMapFileError) << language;
    EXPECT_EQ(rig.count(), 0);
    EXPECT_EQ(rig.instance.output_word_count, 0);
  }
  // An arbitrary non-null value, not a real file; it must not be read or closed.
  FILE* file = reinterpret_cast<FILE*>(1);
  EXPECT_EQ(open_map_file(nullptr, ".map", &file), VK_ERR_INVALID_PARAMETER);
}

TEST(PageOutput, WordFailureStopsThePass) {
  WordOutputRig rig;
  HandPage page;
  page.add_block(1000, {RowWords{{0, 100}}});
  page.finish(rig, {"ab", "ba"});
  PAGE_RESULT_ITERATOR it(&page.page);
  WERD_RES* first = it.restart_page();
  // The text "ab" has two characters but the map now has three entries. The pass stops at this
  // first word with an error, so the second word, which is sound, is not written either.
  ASSERT_EQ(first->reject_map.initialise(3), 1);  // disagrees with its text
  ASSERT_EQ(output_pass(&rig.instance, &it, true, nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(rig.count(), 0);
  EXPECT_EQ(rig.instance.resbuf_state, RESBUF_TEXT);  // the final send is skipped
}

TEST(PageOutput, PageCorrectionsRun) {
  // Font attributes on: every character's style is measured and the page's
  // bold and italic pass runs over the records.
  WordOutputRig rig;
  rig.instance.recognize_font_attributes = true;
  HandPage page;
  page.add_block(1000, {RowWords{{0, 100}}});
  page.finish(rig, {"ab", "ba"});
  PAGE_RESULT_ITERATOR it(&page.page);
  ASSERT_EQ(output_pass(&rig.instance, &it, true, nullptr), 1);
  // Two words of two characters give four records: the correction pass may restyle records but
  // must not add or drop any.
  EXPECT_EQ(rig.count(), 4);
}

}  // namespace
