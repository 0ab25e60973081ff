// Word making of fixed-pitch rows: blobs cut at the cell edges, one blob a
// cell, empty cells as blanks, repeated-character words put back.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "ccstruct/poly_blob.h"
#include "ccstruct/werd.h"
#include "page_rows_support.h"
#include "row_builders.h"
#include "textord/fixed_pitch_words.h"
#include "textord/pitch_fields.h"
#include "vkstatus.h"

namespace {

// Expected on words made from cells as well as on repeated-character words, whereas kRepChar tells
// the latter apart.
constexpr uint16_t kDontChop = 0x100;
constexpr uint16_t kRepChar = 0x200;

using Rects = std::vector<BOX16>;

// One blob of filled rectangles (page coordinates, y up, below y 40).
C_BLOB* RectBlob(TextordFixture* f, const Rects& rects) {
  // The art counts its rows from the top, so y is flipped: a box from 10 to 20 starts at art row
  // 40 - 20 = 20 and is 10 rows high. Rectangles must stay within 400 by 40.
  auto art = BlankArt(400, 40);
  for (const BOX16& r : rects) FillArt(&art, r.left, 40 - r.top, r.right - r.left, r.top - r.bottom);
  return ArtBlob(f, art);
}

// The caller gets a box that carries a single form of the blob. For a polygonal one the outline is
// converted first and destroyed afterwards, and its pointer is cleared so that the FixedRow
// destructor does not free it again. The check is an EXPECT because ASSERT cannot be used in a
// function that returns a value.
BLOBNBOX* RectBox(TextordFixture* f, const Rects& rects, bool polygonal = false) {
  BLOBNBOX* box = new BLOBNBOX(RectBlob(f, rects));
  if (polygonal) {
    box->polygon_blob = new POLY_BLOB;
    EXPECT_EQ(1, box->polygon_blob->from_c_blob(box->outline_blob, 10));
    C_BLOB::destroyer(box->outline_blob);
    box->outline_blob = nullptr;
  }
  return box;
}

// A letter stem 4 wide, x-height 10, at x.
BOX16 Stem(int x) { return BOX16(int16_t(x), 10, int16_t(x + 4), 20); }

// One fixed-pitch row with its cell edges, and the text row made from it. A test adds letters and
// repeated words from left to right and then calls Make. The fixture is declared first, so it
// outlives the row and the blobs built with it.
struct FixedRow {
  TextordFixture f;
  TO_ROW row;
  TEXT_ROW* made = nullptr;

  FixedRow(int pitch, int first_edge, int edges) {
    row_fixed_pitch(&row) = float(pitch);
    // Fractions above one half tell cutting from rounding: 1.7 and 8.9 must become 1 and 8, where
    // rounding would give 2 and 9.
    row.kerning = 1.7f;
    row.spacing = 8.9f;
    // Edges bound the cells, so n edges give n - 1 cells: 8 edges from 0 at pitch 10 lie at 0 to
    // 70 and enclose 7 cells.
    for (int i = 0; i < edges; ++i) {
      ICOORDELT* e = new ICOORDELT;
      e->pos = ICOORD(int16_t(first_edge + i * pitch), 0);
      row_char_cells(&row).append_element(e);
    }
  }
  ~FixedRow() {
    if (made) TEXT_ROW::destroyer(made);
    // Only boxes that the word making left in the row are met here. Both pointers are cleared
    // because the boxes themselves live on until the row is destroyed.
    for (BLOBNBOX* b : Boxes(row.blob_list)) {  // rows do not own their blobs
      C_BLOB::destroyer(b->outline_blob);
      POLY_BLOB::destroyer(b->polygon_blob);
      b->outline_blob = nullptr;
      b->polygon_blob = nullptr;
    }
  }
  void Letter(const Rects& rects, bool polygonal = false) {
    row.blob_list.append_element(RectBox(&f, rects, polygonal));
  }
  // Each dot becomes a blob of its own, and the finished word carries both flags before it joins
  // the row's repeated words. The words stay in call order.
  void Repeated(const Rects& dots) {
    C_BLOB_LIST blobs;
    for (const BOX16& d : dots) blobs.append_element(RectBlob(&f, {d}));
    WERD* w = new WERD;
    ASSERT_EQ(1, w->init(&blobs, 0, nullptr, 1));
    w->set_flag(kDontChop, true);
    w->set_flag(kRepChar, true);
    row_repeated_words(&row).append_element(w);
  }
  // The returned pointers refer to words owned by made, so they hold only as long as this
  // FixedRow. When no text row is made the vector is empty. Call it once per row, since made keeps
  // just one result for the destructor.
  std::vector<WERD*> Make() {
    EXPECT_EQ(1, fixed_pitch_words(&f.instance, &row, &made));
    std::vector<WERD*> v;
    if (made) for_each_element<WERD>(made->words, [&](WERD* w) { v.push_back(w); });
    return v;
  }
};

std::vector<BOX16> BlobBoxes(const WERD* w) {
  std::vector<BOX16> v;
  // The walk stops at the last element instead of waiting for a null next, because the list is
  // linked in a ring.
  for (SLINK* e = w->blobs.first(); e; e = e == w->blobs.last ? nullptr : e->next)
    v.push_back(blob_box_by_kind(e, w->polygonal()));
  return v;
}

}  // namespace

TEST(FixedPitchWords, EmptyCellsEndWordsAndCountAsBlanks) {
  FixedRow r(10, 0, 8);  // cells 0..70
  // The stems fill cells 0, 1, 2, 5 and 6. Cells 3 and 4, from 30 to 50, stay empty and split the
  // row into words of three and two blobs.
  for (int x : {2, 12, 22, 52, 62}) r.Letter({Stem(x)});
  auto words = r.Make();
  ASSERT_NE(nullptr, r.made);
  EXPECT_EQ(1, r.made->kerning);  // cut toward zero
  EXPECT_EQ(8, r.made->spacing);
  ASSERT_EQ(2u, words.size());
  EXPECT_EQ(3, words[0]->blobs.length());
  EXPECT_EQ(0, words[0]->blank_count);
  EXPECT_EQ(2, words[1]->blobs.length());
  EXPECT_EQ(2, words[1]->blank_count);  // two empty cells: one break, two blanks
  for (WERD* w : words) EXPECT_TRUE(w->flag(kDontChop));
  for (WERD* w : words) EXPECT_EQ(1, w->creator_tag);  // cell-made words: fixed pitch
  EXPECT_TRUE(words[0]->flag(W_FIRST_IN_ROW));
  EXPECT_FALSE(words[0]->flag(W_LAST_IN_ROW));
  EXPECT_TRUE(words[1]->flag(W_LAST_IN_ROW));
  EXPECT_EQ(BOX16(2, 10, 26, 20), words[0]->bounding_box());
  // Every letter lay in a cell, so all the boxes were used up.
  EXPECT_TRUE(r.row.blob_list.is_empty());
}

TEST(FixedPitchWords, BlobsAreCutAtTheEdgesAndPiecesOfACellJoined) {
  struct Case {
    const char* name;
    bool polygonal;
  } cases[] = {{"outline-coded", false}, {"polygonal", true}};
  for (const Case& c : cases) {
    FixedRow r(10, 0, 5);  // cells 0..40
    // Edges at 10 and 20 cut the bar into 5..10, 10..20 and 20..25. With the joined dot and stem
    // in cell 30..40 that makes four blobs, and as no cell is empty, a single word.
    r.Letter({BOX16(5, 10, 25, 14)}, c.polygonal);  // a bar across two edges
    // A dot and a stem in one cell (an i) become one blob.
    r.Letter({BOX16(32, 22, 35, 25)}, c.polygonal);
    r.Letter({BOX16(32, 10, 35, 20)}, c.polygonal);
    auto words = r.Make();
    ASSERT_EQ(1u, words.size()) << c.name;
    EXPECT_EQ(c.polygonal, words[0]->polygonal()) << c.name;
    auto boxes = BlobBoxes(words[0]);
    ASSERT_EQ(4u, boxes.size()) << c.name;
    // The bar gives one blob a cell; the dot and stem are one blob.
    EXPECT_EQ(5, boxes[0].left) << c.name;
    // Sides made by a cut may be off by one pixel, while the bar's own left side at 5 is checked
    // exactly.
    EXPECT_NEAR(10, boxes[0].right, 1) << c.name;
    EXPECT_NEAR(10, boxes[1].left, 1) << c.name;
    EXPECT_NEAR(20, boxes[1].right, 1) << c.name;
    EXPECT_NEAR(20, boxes[2].left, 1) << c.name;
    EXPECT_NEAR(25, boxes[2].right, 1) << c.name;
    EXPECT_EQ(32, boxes[3].left) << c.name;
    EXPECT_NEAR(25, boxes[3].top, 1) << c.name;
    EXPECT_EQ(10, boxes[3].bottom) << c.name;
    // Joining puts both outlines into one blob and does not merge their shapes, so the dot and the
    // stem still count as two.
    SLINK* last = words[0]->blobs.last;
    SLINK_LIST* outlines = blob_outlines_by_kind(last, c.polygonal);
    EXPECT_EQ(2, outlines->length()) << c.name;
  }
}

TEST(FixedPitchWords, AnOverhangWithinTheToleranceStaysWithItsCell) {
  FixedRow r(10, 0, 5);
  // The edge at 10 cuts the bar but the one at 20 does not, which gives 2..10 and 10..22. Cell
  // 20..30 therefore counts as empty and ends the word. Were the 2 px cut off, that cell would
  // hold a blob and the stem at 32 would join the same word.
  r.Letter({BOX16(2, 10, 22, 14)});  // 2 px past the edge at 20
  r.Letter({BOX16(32, 10, 36, 20)});
  auto words = r.Make();
  ASSERT_EQ(2u, words.size());
  auto boxes = BlobBoxes(words[0]);
  ASSERT_EQ(2u, boxes.size());
  EXPECT_EQ(10, boxes[0].right);
  EXPECT_EQ(BOX16(10, 10, 22, 14), boxes[1]);
  EXPECT_EQ(1, words[1]->blobs.length());
  EXPECT_EQ(1, words[1]->blank_count);
}

TEST(FixedPitchWords, RepeatedWordsGoBackAtTheirPlaces) {
  // Letters in cells 0 and 1, a run of dots over 31..49, letters in 5 and 6.
  FixedRow r(10, 0, 8);
  for (int x : {2, 12, 52, 62}) r.Letter({Stem(x)});
  // The dots ignore the cell grid: 38..41 crosses the edge at 40. The run was taken out of the row
  // beforehand, so it goes back whole and is not cut.
  r.Repeated({BOX16(31, 10, 34, 13), BOX16(38, 10, 41, 13), BOX16(45, 10, 48, 13)});
  auto words = r.Make();
  ASSERT_EQ(3u, words.size());
  EXPECT_EQ(0, words[0]->blank_count);
  EXPECT_TRUE(words[1]->flag(kRepChar));
  EXPECT_EQ(31, words[1]->bounding_box().left);
  EXPECT_EQ(1, words[1]->blank_count);  // the empty cell 20..30 before it
  EXPECT_EQ(0, words[2]->blank_count);  // right after the dots: no blank forced
  EXPECT_EQ(52, words[2]->bounding_box().left);
  EXPECT_TRUE(row_repeated_words(&r.row).is_empty());
}

TEST(FixedPitchWords, ARepeatedWordLastInTheRowEndsTheLine) {
  FixedRow r(10, 0, 4);  // cells 0..30
  r.Repeated({BOX16(1, 10, 4, 13), BOX16(6, 10, 9, 13)});  // before every cell edge
  for (int x : {12, 22}) r.Letter({Stem(x)});
  // No cell is left to trigger this word, so it has to be placed after the last edge has been
  // handled. Its gap runs from the edge at 30 to its left side at 60, and 30 / 10 gives 3 blanks.
  r.Repeated({BOX16(60, 10, 63, 13), BOX16(67, 10, 70, 13)});  // beyond the last edge
  auto words = r.Make();
  ASSERT_EQ(3u, words.size());
  EXPECT_TRUE(words[0]->flag(kRepChar));
  EXPECT_TRUE(words[0]->flag(W_FIRST_IN_ROW));
  EXPECT_EQ(2, words[1]->blobs.length());
  EXPECT_TRUE(words[2]->flag(kRepChar));
  EXPECT_TRUE(words[2]->flag(W_LAST_IN_ROW));
  EXPECT_EQ(3, words[2]->blank_count);  // 30 to 60 in pitches
}

TEST(FixedPitchWords, AWordAfterALetterWordHasABlank) {
  // The empty cell 20..24 is under half a pitch wide: it still breaks the
  // words, and the word after it gets one blank.
  FixedRow r(10, 0, 0);
  // The edges are set by hand because the constructor can only space them evenly. The stem at 26
  // falls into the last cell, 24..34.
  for (int x : {0, 10, 20, 24, 34}) {
    ICOORDELT* e = new ICOORDELT;
    e->pos = ICOORD(int16_t(x), 0);
    row_char_cells(&r.row).append_element(e);
  }
  for (int x : {2, 12, 26}) r.Letter({Stem(x)});
  auto words = r.Make();
  ASSERT_EQ(2u, words.size());
  EXPECT_EQ(2, words[0]->blobs.length());
  EXPECT_EQ(1, words[1]->blank_count);
}

TEST(FixedPitchWords, RowsWithoutCellsOrBoxesGiveNoTextRow) {
  // Neither no edge nor a single edge encloses a cell, so the letter has nowhere to go.
  for (int edges : {0, 1}) {
    FixedRow r(10, 0, edges);
    r.Letter({Stem(2)});
    // Starts as a non-null pointer that must not be followed, so the null found afterwards proves
    // that the call wrote it.
    TEXT_ROW* out = reinterpret_cast<TEXT_ROW*>(&r);
    EXPECT_EQ(1, fixed_pitch_words(&r.f.instance, &r.row, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(1, r.row.blob_list.length());  // nothing used up
  }
  // The opposite case: four cells but no boxes. This is also a success without a text row, unlike
  // the null arguments below, which return an error.
  FixedRow empty(10, 0, 5);
  TEXT_ROW* out = nullptr;
  EXPECT_EQ(1, fixed_pitch_words(&empty.f.instance, &empty.row, &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, fixed_pitch_words(nullptr, &empty.row, &out));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, fixed_pitch_words(&empty.f.instance, nullptr, &out));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, fixed_pitch_words(&empty.f.instance, &empty.row, nullptr));
}

TEST(FixedPitchWords, BoxesBeyondTheLastEdgeStayInTheRow) {
  FixedRow r(10, 0, 3);  // cells 0..20
  // The edges at 0, 10 and 20 enclose two cells, which take the stems at 2 and 12. Those at 32 and
  // 42 remain in the row in their old order.
  for (int x : {2, 12, 32, 42}) r.Letter({Stem(x)});
  auto words = r.Make();
  ASSERT_EQ(1u, words.size());
  EXPECT_EQ(2, words[0]->blobs.length());
  auto left = Boxes(r.row.blob_list);
  ASSERT_EQ(2u, left.size());
  EXPECT_EQ(32, left[0]->box.left);
}

TEST(FixedPitchWords, InverseBlobsGiveInverseCells) {
  FixedRow r(10, 0, 3);
  r.Letter({Stem(2)}, true);
  // Set while the row holds just this one box, so first_box is the letter at 2. The flag belongs
  // to POLY_BLOB, which is why both letters are polygonal.
  r.row.blob_list.first_box()->polygon_blob->all_reversed = 1;
  r.Letter({Stem(12)}, true);
  auto words = r.Make();
  ASSERT_EQ(1u, words.size());
  EXPECT_EQ(1, static_cast<POLY_BLOB*>(words[0]->blobs.first())->all_reversed);
  EXPECT_EQ(0, static_cast<POLY_BLOB*>(words[0]->blobs.last)->all_reversed);
}

TEST(FixedPitchWords, RepeatedWordBlanksSaturate) {
  struct Case {
    const char* name;
    int16_t prev_chop, rep_left;
    uint8_t pending;
    float pitch;
    uint8_t blanks;
  } cases[] = {
      {"one pitch and a half rounds to two", 0, 15, 0, 10, 2},
      {"pending blanks are added", 0, 30, 4, 10, 7},
      {"no gap keeps the pending blanks", 40, 30, 5, 10, 5},
      {"3000 pitches saturate (no wrap to 184)", 0, 30000, 0, 10, 255},
      {"pending near the top saturates", 0, 100, 250, 10, 255},
      {"a pitch of 0 saturates", 0, 30, 0, 0, 255},
  };
  for (const Case& c : cases) {
    TextordFixture f;
    WERD_LIST repeated, words;
    for (int x : {100, 200}) {
      C_BLOB_LIST blobs;
      blobs.append_element(RectBlob(&f, {BOX16(int16_t(x), 10, int16_t(x + 5), 13)}));
      WERD* w = new WERD;
      ASSERT_EQ(1, w->init(&blobs, 0, nullptr, 1));
      repeated.append_element(w);
    }
    // The gap is measured from these variables and not from the word's box, so a case can use a
    // left side of 15 although the word really starts at 100.
    int16_t rep_left = c.rep_left, prev_chop = c.prev_chop;
    uint8_t blanks = c.pending;
    // The call moves the first word to the output list and prepares the next step: prev_chop
    // becomes its right side, rep_left the left side of the word at 200, and the pending blanks go
    // back to 0.
    WERD* placed = place_repeated_word(&repeated, &rep_left, &prev_chop, &blanks, c.pitch, &words);
    ASSERT_NE(nullptr, placed) << c.name;
    EXPECT_EQ(c.blanks, placed->blank_count) << c.name;
    EXPECT_EQ(0, blanks) << c.name;
    EXPECT_EQ(105, prev_chop) << c.name;
    EXPECT_EQ(200, rep_left) << c.name;
    EXPECT_EQ(1, words.length()) << c.name;
    // With the last word taken, rep_left becomes the largest int16_t, a position that no further
    // word start can exceed. A call on the empty list then returns null.
    ASSERT_NE(nullptr, place_repeated_word(&repeated, &rep_left, &prev_chop, &blanks, c.pitch, &words));
    EXPECT_EQ(32767, rep_left) << c.name;
    EXPECT_EQ(nullptr, place_repeated_word(&repeated, &rep_left, &prev_chop, &blanks, c.pitch, &words));
  }
}
