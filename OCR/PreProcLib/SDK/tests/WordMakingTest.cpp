// Word making of a page: dispatch per block and row, the single-row
// no-chop rule, the block values, the wide-script makers, and whole drawn
// pages through the text ordering.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Engine/sdk_instance.h"
#include "drawn_page.h"
#include "textord/box_run_words.h"
#include "textord/fixed_pitch_words.h"
#include "textord/ko_words.h"
#include "textord/page_text_order.h"
#include "textord/pitch_fields.h"
#include "textord/word_making.h"
#include "textord/word_spacing.h"
#include "textord_fixture.h"
#include "vkstatus.h"
#include "w47b_builders.h"
#include "words2_builders.h"

namespace {

constexpr uint16_t kNoChop = 0x100;

// A stand-in fixed-pitch word maker: one word of every blob, not to be chopped.
int OneNoChopWord(sdk_instance*, TO_ROW* row, TEXT_ROW** out) {
  C_BLOB_LIST blobs;
  // The outlines move from the boxes to the word. Each box pointer is cleared at once, because
  // BlockRig's destructor releases what the boxes still hold, and a blob held by both would be
  // freed twice.
  for_each_blob(row->blob_list, [&](BLOBNBOX* b) {
    if (b->outline_blob) blobs.append_element(b->outline_blob);
    b->outline_blob = nullptr;
  });
  WERD* word = new WERD;
  EXPECT_EQ(word->init(&blobs, 1, "", 0), 1);
  word->set_flag(kNoChop, true);
  // The text row is built from the row's own measures and handed over through out;
  // make_block_words then puts it among the block's rows.
  TEXT_ROW* text = new TEXT_ROW;
  EXPECT_EQ(text->init_from_row(row, 0, 0), 1);
  text->words.append_element(word);
  *out = text;
  return 1;
}

// A block under test together with its text block. The four 9s are markers: a value that is still
// 9 after a call was not written by it. The rig owns both blocks, so a list that borrows the block
// must let go of it before the list is destroyed.
struct BlockRig {
  TEXT_BLOCK* text = new TEXT_BLOCK;
  TO_TEXT_BLOCK* block = new TO_TEXT_BLOCK(text);
  BlockRig() {
    block->block_x_height = 20;
    text->kerning = 9;
    text->spacing = 9;
    text->pitch = 9;
    text->proportional = 9;
  }
  // The blobs are released while the rows and boxes still exist, then the block goes, and last the
  // text block it was built on.
  ~BlockRig() {
    for_each_row(block->row_list, [](TO_ROW* r) {
      for_each_blob(r->blob_list, [](BLOBNBOX* b) { release_box_blobs(b); });
    });
    TO_TEXT_BLOCK::destroyer(block);
    TEXT_BLOCK::destroyer(text);
  }
  void Add(TO_ROW* row) { block->row_list.append_element(row); }
};

// Letters 16 wide with gaps of 4 repeat every 20 pixels. The pitch decision is written by hand, so
// the tests do not depend on the pitch analysis.
TO_ROW* FixedRow(int letters) {
  TO_ROW* row = MakeSpanRow(LetterSpans(0, std::vector<int>(static_cast<size_t>(letters), 16),
                                        std::vector<int>(static_cast<size_t>(letters), 4)),
                            20);
  row_pitch_decision(row) = PITCH_FIXED;
  return row;
}

TEST(WordMaking, SingleFixedRowOfAShortWordMayBeChopped) {
  struct Case {
    const char* name;
    int rows, letters;
    bool no_chop;
  };
  // A row on its own loses the no-chop flag at 11 blobs and keeps it at 12. With two rows even 5
  // blobs keep it, so both the row count and the length matter.
  const Case cases[] = {{"one row, 11 blobs", 1, 11, false},
                        {"one row, 12 blobs", 1, 12, true},
                        {"two rows of 5 blobs", 2, 5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextordFixture f;
    f.instance.fixed_pitch_words_hook = OneNoChopWord;
    BlockRig rig;
    for (int i = 0; i < c.rows; ++i) rig.Add(FixedRow(c.letters));
    block_fixed_pitch(rig.block) = 20;
    ASSERT_EQ(make_block_words(&f.instance, rig.block, nullptr), 1);
    ASSERT_EQ(rig.text->rows.length(), c.rows);
    for_each_element<TEXT_ROW>(rig.text->rows, [&](TEXT_ROW* row) {
      ASSERT_EQ(row->words.length(), 1);
      EXPECT_EQ(static_cast<WERD*>(row->words.first())->flag(kNoChop), c.no_chop);
    });
    // Both values started as 9, so 0 and -1 show that the block values were written.
    EXPECT_EQ(rig.text->proportional, 0);
    EXPECT_EQ(rig.text->pitch, -1);
  }
}

TEST(WordMaking, FixedRowsGoToTheFixedPitchWordMaker) {
  TextordFixture f;
  ASSERT_EQ(f.instance.fixed_pitch_words_hook, &fixed_pitch_words);
  BlockRig rig;
  // Ten letters 16 wide in cells of 20, a space of two cells after five.
  TO_ROW* row = MakeSpanRow(LetterSpans(2, std::vector<int>(10, 16), {4, 4, 4, 4, 44, 4, 4, 4, 4, 4}), 20);
  row_pitch_decision(row) = PITCH_FIXED;
  row_fixed_pitch(row) = 20;
  // Thirteen borders from 0 to 240 make twelve cells. The letters start at 2, 22, 42, 62 and 82,
  // then at 142 after the gap of 44, so the cells from 100 to 140 stay empty and part the two
  // words.
  for (int x = 0; x <= 240; x += 20) {
    ICOORDELT* e = new ICOORDELT;
    e->pos = ICOORD(int16_t(x), 0);
    row_char_cells(row).append_element(e);
  }
  rig.Add(row);
  block_fixed_pitch(rig.block) = 20;
  ASSERT_EQ(make_block_words(&f.instance, rig.block, nullptr), 1);
  ASSERT_EQ(rig.text->rows.length(), 1);
  std::vector<int> blobs;
  for_each_element<WERD>(rig.text->rows.first_row()->words, [&](WERD* w) { blobs.push_back(w->blobs.length()); });
  EXPECT_EQ(blobs, (std::vector<int>{5, 5}));
  EXPECT_EQ(rig.text->proportional, 0);
}

// A row marked as fixed pitch has no other maker to fall back on: the call fails before it adds a
// text row or writes the block values.
TEST(WordMaking, FixedRowsWithoutAFixedPitchWordMakerAreNotAvailable) {
  TextordFixture f;
  f.instance.fixed_pitch_words_hook = nullptr;
  BlockRig rig;
  rig.Add(FixedRow(5));
  EXPECT_EQ(make_block_words(&f.instance, rig.block, nullptr), VK_ERR_NOT_AVAILABLE);
  EXPECT_TRUE(rig.text->rows.is_empty());
  EXPECT_EQ(rig.text->pitch, 9);  // block values not written
}

TEST(WordMaking, ProportionalBlockAndItsValues) {
  TextordFixture f;
  BlockRig rig;
  // Two rows of words 5, 3 and 4 letters long: kern gaps 3, spaces 14.
  for (int i = 0; i < 2; ++i) {
    TO_ROW* row = ProportionalRow(WordSpans(0, {5, 3, 4}, 12, 3, 14), 20);
    row->kerning = 3;
    row->spacing = 14;
    rig.Add(row);
  }
  // Fractions make the truncation visible: 3.8 would be stored as 3 and 14.6 as 14.
  block_kern_size(rig.block) = 3.8f;
  block_space_size(rig.block) = 14.6f;
  ASSERT_EQ(compute_word_spacing(&f.instance, nullptr), VK_ERR_INVALID_PARAMETER);
  TO_TEXT_BLOCK_LIST blocks;
  blocks.append_element(rig.block);
  // The spacing pass runs before the words are made. The checks at the end read the sizes from the
  // block again, so they hold for whatever sizes this pass leaves there.
  ASSERT_EQ(compute_word_spacing(&f.instance, &blocks), 1);
  blocks.last = nullptr;  // the rig owns the block
  ASSERT_EQ(make_block_words(&f.instance, rig.block, nullptr), 1);
  ASSERT_EQ(rig.text->rows.length(), 2);
  for_each_element<TEXT_ROW>(rig.text->rows, [](TEXT_ROW* row) {
    std::vector<int> blobs;
    for_each_element<WERD>(row->words, [&](WERD* w) { blobs.push_back(w->blobs.length()); });
    EXPECT_EQ(blobs, (std::vector<int>{5, 3, 4}));
  });
  EXPECT_EQ(rig.text->proportional, 1);
  EXPECT_EQ(rig.text->pitch, -1);
  // Kerning is narrowed to 8 bits after the truncation while spacing keeps 16, so the expected
  // values go through the same conversions.
  EXPECT_EQ(rig.text->kerning, static_cast<int8_t>(truncate_to_int16(block_kern_size(rig.block))));
  EXPECT_EQ(rig.text->spacing, truncate_to_int16(block_space_size(rig.block)));
}

TEST(WordMaking, EmptyListsBlocksWithoutRowsAndReadyWords) {
  TextordFixture f;
  TO_TEXT_BLOCK_LIST none;
  ICOORD size(1000, 1000);
  // An empty list counts as success, but a null instance is refused even when there is nothing to
  // do.
  EXPECT_EQ(make_words(&f.instance, &size, &none, nullptr, 0), 1);
  EXPECT_EQ(make_words(nullptr, &size, &none, nullptr, 0), VK_ERR_INVALID_PARAMETER);

  BlockRig rig;
  // A block without rows also succeeds, and the block values are left alone, so the 9s remain.
  EXPECT_EQ(make_block_words(&f.instance, rig.block, nullptr), 1);
  EXPECT_EQ(rig.text->pitch, 9);  // untouched
  EXPECT_EQ(rig.text->proportional, 9);

  // A row with ready words and no blob boxes gets a text row of them.
  TO_ROW* row = MakeSpanRow({}, 10);
  row_pitch_decision(row) = PITCH_PROPORTIONAL;
  row_repeated_words(row).append_element(RectWord(0, 3));
  row_repeated_words(row).append_element(RectWord(100, 2));
  TEXT_ROW* text = nullptr;
  block_kern_size(rig.block) = 2;
  block_space_size(rig.block) = 9;
  ASSERT_EQ(make_row_from_ready_words(row, rig.block, &text), 1);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->words.length(), 2);
  // The words were moved and not copied: the source list is now empty, which is why the second
  // call below finds nothing.
  EXPECT_TRUE(row_repeated_words(row).is_empty());
  // The row was made with 10 and now holds 20, the rig's block_x_height.
  EXPECT_EQ(row->x_height, 20);
  EXPECT_EQ(text->spacing, 9);
  TEXT_ROW::destroyer(text);
  // text still points at the destroyed row here, so the null checked next must have been written
  // by this call.
  ASSERT_EQ(make_row_from_ready_words(row, rig.block, &text), 1);
  EXPECT_EQ(text, nullptr);
  TO_ROW::destroyer(row);
}

// Four blocks alike, with the third made to fail: the first two must be finished and the fourth
// not begun.
TEST(WordMaking, AFailingBlockStopsTheWalk) {
  TextordFixture f;
  std::vector<BlockRig*> rigs;
  TO_TEXT_BLOCK_LIST blocks;
  for (int i = 0; i < 4; ++i) {
    rigs.push_back(new BlockRig);
    // Letters of uneven widths: the pitch decision calls the row proportional.
    rigs.back()->Add(ProportionalRow(LetterSpans(0, {8, 14, 10, 18, 6, 12, 11}, {2, 3, 2, 16, 3, 2, 3}), 20));
    blocks.append_element(rigs.back()->block);
  }
  TEXT_BLOCK* third = rigs[2]->block->source_block;
  // Without a source block the third block is refused, and make_words hands that parameter error
  // up.
  rigs[2]->block->source_block = nullptr;
  ICOORD size(2000, 2000);
  EXPECT_EQ(make_words(&f.instance, &size, &blocks, nullptr, 0), VK_ERR_INVALID_PARAMETER);
  // Put back before the rigs are deleted, so that the block is whole again when it is destroyed.
  rigs[2]->block->source_block = third;
  EXPECT_EQ(rigs[0]->text->rows.length(), 1);
  EXPECT_EQ(rigs[1]->text->rows.length(), 1);
  EXPECT_EQ(rigs[3]->text->rows.length(), 0);
  // Detaches the list from the blocks. Each rig destroys its own block, and the list must not do
  // so as well.
  blocks.last = nullptr;
  for (BlockRig* r : rigs) delete r;
}

// The script class picks the maker, but a column row overrides it: class 3 gives a first blank
// count of 1 in an ordinary row and 0 in a column row, whose text row is also marked vertical.
TEST(WordMaking, WideScriptRowsGoToTheirScriptsMaker) {
  struct Case {
    const char* name;
    int script_class;
    bool column;
    int first_blanks;
    int vertical;
  };
  const Case cases[] = {{"Japanese or Chinese", 1, false, 0, 0},
                        {"Korean", 3, false, 1, 0},
                        {"marked (column) row, whatever the script", 3, true, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextordFixture f;
    f.instance.wide_script = true;
    f.instance.script_class = c.script_class;
    BlockRig rig;
    // Six squares of 36 with gaps of 4, so the characters follow each other in steps of 40.
    TO_ROW* row = MakeRectRow(SquareBlobs(0, std::vector<int>(6, 36), std::vector<int>(5, 4), 36));
    row->is_column = c.column ? 1 : 0;
    rig.Add(row);
    // A row without blobs gets no text row, so the block ends up with one text row for its two
    // rows.
    TO_ROW* bare = MakeSpanRow({}, 20);
    rig.Add(bare);
    ASSERT_EQ(make_wide_script_block_words(&f.instance, rig.block, nullptr), 1);
    ASSERT_EQ(rig.text->rows.length(), 1);
    TEXT_ROW* text = rig.text->rows.first_row();
    ASSERT_GT(text->words.length(), 0);
    EXPECT_EQ(static_cast<WERD*>(text->words.first())->blank_count, c.first_blanks);
    EXPECT_EQ(text->vertical, c.vertical);
    EXPECT_EQ(rig.text->pitch, -1);
  }
}

// Words of each drawn line, as written.
const std::vector<int> kDrawnLineWords = {6, 5, 7, 5, 6, 6};

TEST(WordMaking, DrawnPageThroughTheTextOrderingGivesTheWrittenWords) {
  DrawnPage p(DrawPage(false));
  ASSERT_EQ(p.f.instance.make_words_hook, &make_words_of_page);
  PROGRESS_RECORD progress;
  p.f.instance.progress_record = &progress;
  ASSERT_EQ(textord_page(&p.f.instance, &p.text_blocks, &p.side, &p.working, nullptr), 1);
  EXPECT_EQ(progress.progress, 30);
  ASSERT_EQ(p.text_blocks.length(), 1);
  TEXT_BLOCK* block = static_cast<TEXT_BLOCK*>(p.text_blocks.first());
  std::vector<int> words;
  for_each_element<TEXT_ROW>(block->rows, [&](TEXT_ROW* row) { words.push_back(row->words.length()); });
  EXPECT_EQ(words, kDrawnLineWords);
  EXPECT_EQ(block->pitch, -1);
}

}  // namespace

namespace {

// Lines of prose with punctuation and figures, drawn with OpenCV's line font
// on a 1400 x 700 page.
const char* const kPinnedLines[] = {"Quick, brown foxes jump over 12 lazy dogs.",
                                    "Tables list items: apples, pears; plums!",
                                    "Hyphen-joined words (in brackets) stay whole",
                                    "Every page ends with a short line."};

// putText takes the left end of the baseline, with y growing downwards. The lines sit at 90, 240,
// 390 and 540, which leaves room for descenders on a page 700 high.
cv::Point PinnedLineOrigin(int line) { return cv::Point(40, 90 + 150 * line); }

// Ink is written as 1 and without smoothing, so a page is a plain mask of 0 and 1. InkWords draws
// through this function too, which keeps its expected boxes in step with the page.
void DrawPinnedText(cv::Mat* ink, const std::string& text, int line) {
  cv::putText(*ink, text, PinnedLineOrigin(line), cv::FONT_HERSHEY_DUPLEX, 1.4, cv::Scalar(1), 2, cv::LINE_8);
}

struct InkWord {
  BOX16 box;  // engine coordinates, y up
  int blanks;
};

// Each word's ink box on the page: the ink its glyphs add to the line drawn up
// to the word's start (a glyph's place depends only on the text before it).
std::vector<std::vector<InkWord>> InkWords(const cv::Size& size) {
  std::vector<std::vector<InkWord>> rows;
  for (int line = 0; line < 4; ++line) {
    const std::string text = kPinnedLines[line];
    std::vector<InkWord> words;
    size_t at = 0;
    while (at < text.size()) {
      size_t start = text.find_first_not_of(' ', at);
      if (start == std::string::npos) break;
      size_t end = text.find(' ', start);
      if (end == std::string::npos) end = text.size();
      // Both pages start blank for each word: one takes the line up to the word's start, the other
      // up to its end.
      cv::Mat before(size, CV_8U, cv::Scalar(0)), through(size, CV_8U, cv::Scalar(0));
      DrawPinnedText(&before, text.substr(0, start), line);
      DrawPinnedText(&through, text.substr(0, end), line);
      // Ink stays only where the shorter drawing has none: 1 & ~0 is 1, while 1 & ~1, that is 1 &
      // 254, is 0. The bounding box is then that of the word alone.
      cv::Rect r = cv::boundingRect(through & ~before);
      // at rests on the end of the previous word, so start - at counts the spaces between them. In
      // "Quick, brown" the first word ends at 6 and the second starts at 7, which gives 1. The
      // first word of a line has 0.
      int blanks = words.empty() ? 0 : static_cast<int>(start - at);
      // OpenCV counts rows downwards and the engine upwards, so top is height - y and bottom is
      // height - y - h. On a page 700 high, y = 50 and h = 40 give 610 to 650.
      words.push_back(InkWord{BOX16(int16_t(r.x), int16_t(size.height - r.y - r.height), int16_t(r.x + r.width),
                                    int16_t(size.height - r.y)),
                              blanks});
      at = end;
    }
    rows.push_back(words);
  }
  return rows;
}

// Both sides are compared as text, so that a mismatch prints every box and blank count, one row to
// a line.
std::string Describe(const std::vector<std::vector<InkWord>>& rows) {
  std::ostringstream out;
  for (const auto& row : rows) {
    for (const InkWord& w : row)
      out << "[" << w.box.left << "," << w.box.bottom << " " << w.box.right << "," << w.box.top << " b" << w.blanks
          << "]";
    out << "\n";
  }
  return out.str();
}

}  // namespace

// Every word of a drawn page, through the whole text ordering: its box is the
// ink of the word as drawn, its blank count the spaces before it, and the
// row's ends are marked.
TEST(WordMaking, DrawnPageWordsKeepTheirInkBoxesAndBlanks) {
  cv::Mat ink(700, 1400, CV_8U, cv::Scalar(0));
  for (int line = 0; line < 4; ++line) DrawPinnedText(&ink, kPinnedLines[line], line);
  const std::vector<std::vector<InkWord>> expected = InkWords(ink.size());
  DrawnPage p(ink);
  ASSERT_EQ(textord_page(&p.f.instance, &p.text_blocks, &p.side, &p.working, nullptr), 1);
  ASSERT_EQ(p.text_blocks.length(), 1);
  TEXT_BLOCK* block = static_cast<TEXT_BLOCK*>(p.text_blocks.first());
  EXPECT_EQ(block->proportional, 1);
  std::vector<std::vector<InkWord>> found;
  std::vector<std::vector<uint16_t>> ends;
  for_each_element<TEXT_ROW>(block->rows, [&](TEXT_ROW* row) {
    found.emplace_back();
    ends.emplace_back();
    for_each_element<WERD>(row->words, [&](WERD* w) {
      found.back().push_back(InkWord{w->bounding_box(), w->blank_count});
      // Other flags of the word are masked out; only the two row-end marks are compared.
      ends.back().push_back(w->flags & (W_FIRST_IN_ROW | W_LAST_IN_ROW));
    });
  });
  EXPECT_EQ(Describe(found), Describe(expected));
  for (const auto& row : ends) {
    ASSERT_FALSE(row.empty());
    for (size_t i = 0; i < row.size(); ++i) {
      // A word alone in its row would need both marks, so the two are joined with an or.
      uint16_t want = (i == 0 ? W_FIRST_IN_ROW : 0) | (i + 1 == row.size() ? W_LAST_IN_ROW : 0);
      EXPECT_EQ(row[i], want) << "word " << i;
    }
  }
}
