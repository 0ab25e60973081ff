/*
 * A small word is cut in two by hand and check_chop_cut decides whether the cut stays. CutWord
 * builds the word and installs ReaderHook, so the certainty and text of each piece come from a
 * table instead of a real classifier. A kept cut hands back the same seam and leaves three blobs
 * in the word; an undone one gives a null seam, two blobs and the outlines back in the first blob.
 * The cases cover the readings, the neighbouring blobs, cuts undone without reading, a split end
 * shared with another seam, and a failing classifier.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ccstruct/chop_blob.h"
#include "ccutil/char_code_set.h"
#include "vkkrn_memory.h"
#include "wordrec/chopper.h"
#include "wordrec/cut_checks.h"
#include "wordrec/matchtab.h"
#include "wordrec_test_support.h"

using namespace wordrec_test;

namespace {

// Reads each piece by the left edge of its box.
struct PieceReader {
  CHAR_CODE_SET* charset = nullptr;
  // Keyed by the exact left x of the piece's box; the value is the text to report and its
  // certainty. A piece without an entry counts as unreadable.
  std::map<int, std::pair<std::string, float>> by_left;
  int calls = 0;
  int fail_status = 0;
};

// Stands in for the classifier. A failure status is returned with a null list, while an unknown
// piece gives status 1 with an empty list, so the two outcomes stay distinct. The hook keeps no
// pointer to the list it allocates.
int ReaderHook(void* recognizer, sdk_instance*, CHOP_BLOB*, CHOP_BLOB* blob, CHOP_BLOB*, BLOB_CHOICE_LIST** out) {
  auto* reader = static_cast<PieceReader*>(recognizer);
  // Counted before the early returns, so a count of 0 proves that no piece was sent for reading.
  ++reader->calls;
  *out = nullptr;
  if (reader->fail_status) return reader->fail_status;
  TPOINT tl, br;
  blob_bounding_box(blob, &tl, &br);
  auto it = reader->by_left.find(tl.x);
  *out = new BLOB_CHOICE_LIST;
  if (it == reader->by_left.end()) return 1;  // an empty reading
  // The text must be one of those CutWord inserts into the character set. Only the id and the
  // certainty differ between readings; the 5.0f is the same for each.
  int id = reader->charset->unichar_to_id(it->second.first.c_str());
  (*out)->append_element(new BLOB_CHOICE(id, 0, 0, 0, 0, 5.0f, it->second.second, 0));
  return 1;
}

// Holds a word of two blobs: the one to be cut and a follower. The word is freed along its chain,
// so whatever is linked there at the end of a test belongs to this struct, while a seam handed
// back by a check belongs to the test.
struct CutWord : Engine {
  CHAR_CODE_SET charset;
  PieceReader reader;
  CHOP_WORD word = {};
  CHOP_BLOB* blob = nullptr;
  CHOP_BLOB* follower = nullptr;
  SEAM_ARRAY* seams = nullptr;
  explicit CutWord(const std::vector<Points>& rings) {
    for (const char* text : {"n", "i", "r", "m", "q", "\\", "/", "H", "l", "|", "I", "'", "3", "L", "J", "8", "(",
                             "<", "+", "1", "O", "o", ")", "D", "2", ",", "g", "k", "\xE2\x80\x9D", "a", "c", "{", "y", "h"})
      EXPECT_EQ(charset.unichar_insert(text), 1);
    reader.charset = &charset;
    instance.classify_blob_hook = ReaderHook;
    // Cleared for each word so that entries from an earlier case cannot reach this one.
    EXPECT_EQ(clear_match_table(&instance), 1);
    blob = MakeBlob(rings);
    // Starts at x 400, well clear of pieces that end at 90. The rows whose right piece runs to 410
    // overlap it on purpose.
    follower = MakeBlob({Rect(400, 0, 440, 100)});
    blob->next_blob = follower;
    word.first_blob = blob;
    EXPECT_EQ(make_word_seams(&instance, blob, &seams), 1);
    mark_blob_points(blob->first_outline);
  }
  // Follows next_blob from the head, so a right piece that was kept is freed too. The link is read
  // before FreeBlob, since the record is gone afterwards.
  ~CutWord() {
    release_seam_array(seams);
    for (CHOP_BLOB* b = word.first_blob; b;) {
      CHOP_BLOB* next = b->next_blob;
      FreeBlob(b);
      b = next;
    }
  }
  // Cuts by dividing the outlines: the second and later go to a new right piece.
  CHOP_SEAM* Divide(int16_t x) {
    // The outlines are moved, not copied, and the new blob is linked between blob and follower.
    // With a single outline there is nothing to move, and the right piece stays empty.
    CHOP_BLOB* right = new_blob_record();
    right->first_outline = blob->first_outline->next_outline;
    blob->first_outline->next_outline = nullptr;
    right->next_blob = follower;
    blob->next_blob = right;
    CHOP_SEAM* seam = nullptr;
    // A seam with no splits: the pieces are separate outlines already, so no ring has to be cut.
    // The x of 45 used by the tests lies in the gap between pieces ending at 40 and starting at
    // 50.
    EXPECT_EQ(make_seam(-1.0f, x, nullptr, nullptr, nullptr, &seam), 1);
    return seam;
  }
  // Checks the cut at position 0 with no blob before it. A test that needs a previous blob calls
  // check_chop_cut itself.
  int Check(CHOP_SEAM* seam, const CUT_CHECK_INPUT& in, CHOP_SEAM** out) {
    return check_chop_cut(&instance, &word, 0, seams, nullptr, blob, follower, seam, &reader, &charset, in, out);
  }
  int BlobCount() const {
    int n = 0;
    for (CHOP_BLOB* b = word.first_blob; b; b = b->next_blob) ++n;
    return n;
  }
};

// One cut and its expected fate. cl and cr are the certainties the reader reports for the left and
// right piece; cw and rw are handed to the check unchanged. single also sets the outline count
// given to the check, 1 or 2, although the blob is built from two rings either way. An empty
// right_text makes that piece unreadable.
struct Row {
  const char* name;
  char code;
  bool single;
  float cw, rw;
  int height, width;
  bool creation;
  char h_shape;
  Points left, right;
  const char* left_text;
  float cl;
  const char* right_text;
  float cr;
  bool undone;
};

}  // namespace

TEST(CutChecks, PieceReadingsDecide) {
  const Points L = Rect(0, 0, 40, 100), R = Rect(50, 0, 90, 100);
  // Many rows come in pairs that straddle one limit, so change them together. A right piece
  // topping out at 114 undoes the q cut and one at 115 keeps it; for h the pair is 74 and 75. For
  // y at -4.3, readings of -7.2 and -4 average -5.6, worse than the whole, and the cut is undone;
  // -4.5 and -3.9 average -4.2, better, and it stays. For 3, certainties 2.5 apart undo the cut
  // and 3.5 apart keep it.
  const Row rows[] = {
      {"q-r with a low right piece", 'q', true, -3, 4, 100, 200, false, 0, L, Rect(50, 0, 70, 114), "q", -2, "r", -2,
       true},
      {"q-r with a right piece of 115", 'q', true, -3, 4, 100, 200, false, 0, L, Rect(50, 0, 70, 115), "q", -2, "r",
       -2, false},
      {"q too doubtful to check", 'q', true, -6, 4, 100, 200, false, 0, L, Rect(50, 0, 70, 114), "q", -2, "r", -2,
       false},
      {"g-r", 'g', false, -3, 4, 100, 200, false, 0, L, Rect(50, 0, 70, 80), "g", -2, "r", -2, true},
      {"V wide left piece", 'V', true, -3, 4, 100, 90, false, 0, L, R, "\\", -2, "/", -2, true},
      {"V narrow left piece", 'V', true, -3, 4, 100, 90, false, 0, Rect(0, 0, 36, 100), R, "\\", -2, "/", -2, false},
      {"H bars both worse", 'H', true, -2, 4, 100, 90, false, 'H', L, R, "l", -2.5f, "I", -2.5f, true},
      {"H bars within 0.3 but sum better", 'H', true, -2, 4, 100, 90, false, 'H', L, R, "l", -1.8f, "I", -1.8f,
       false},
      {"H bars within 0.3 and together worse", 'H', true, -2, 4, 100, 90, false, 'H', L, R, "l", -1.8f, "|", -4.3f,
       true},
      {"H without the stem test", 'H', true, -2, 4, 100, 90, false, 0, L, R, "l", -2.5f, "I", -2.5f, false},
      // The bar and right stem read far worse than the whole H.
      {"H as I and a doubtful brace", 'H', true, -2.6f, 4, 100, 90, false, 'H', L, R, "I", -1.3f, "{", -6.7f, true},
      {"H as I and a doubtful l", 'H', true, -2.2f, 4, 100, 90, false, 'H', L, R, "I", -1.5f, "l", -6.5f, true},
      {"H as I and a brace read nearly as well", 'H', true, -2.6f, 4, 100, 90, false, 'H', L, R, "I", -1.3f, "{",
       -4.4f, false},
      {"y as 3 and / at -3.9", 'y', true, -3.9f, 4, 100, 90, false, 0, L, R, "3", -2, "/", -2, true},
      // Below -4 the cut is undone when both pieces, or the two on the mean,
      // read worse than the y.
      {"y as 3 and / both worse", 'y', true, -4.3f, 4, 100, 90, false, 0, L, R, "3", -7.2f, "/", -5.5f, true},
      {"y as 3 and / one better, worse on the mean", 'y', true, -4.3f, 4, 100, 90, false, 0, L, R, "3", -7.2f, "/", -4,
       true},
      {"y as 3 and / one better, better on the mean", 'y', true, -4.3f, 4, 100, 90, false, 0, L, R, "3", -4.5f, "/",
       -3.9f, false},
      {"y too doubtful", 'y', true, -6.2f, 4, 100, 90, false, 0, L, R, "3", -7.2f, "/", -6.5f, false},
      // An h's arch and leg, cut from its ascender, read as a short 1.
      {"h as l and a short 1", 'h', true, -2.5f, 4, 100, 90, false, 0, L, Rect(50, 0, 90, 74), "l", -1, "1", -4.6f,
       true},
      {"h as l and a 1 nearly as tall", 'h', true, -2.5f, 4, 100, 90, false, 0, L, Rect(50, 0, 90, 75), "l", -1, "1",
       -4.6f, false},
      {"h as l and a short 1 read better", 'h', true, -2.5f, 4, 100, 90, false, 0, L, Rect(50, 0, 90, 60), "l", -1,
       "1", -2.4f, false},
      {"h whose leg the next blob touches", 'h', true, -2.5f, 4, 100, 90, false, 0, L, Rect(50, 0, 410, 60), "l", -1,
       "1", -4.6f, false},
      {"h as l and a stem-wide short 1 (li)", 'h', true, -2.5f, 4, 100, 90, false, 0, L, Rect(50, 0, 62, 70), "l", -1,
       "1", -4.6f, false},
      {"h too doubtful", 'h', true, -5.2f, 4, 100, 90, false, 0, L, Rect(50, 0, 90, 60), "l", -1, "1", -6, false},
      {"4 as 1 and +", '4', true, -3, 4, 100, 90, false, 0, L, R, "1", -2, "+", -2, true},
      {"D as l and 3", 'D', false, -3, 4, 100, 90, false, 0, L, R, "l", -2, "3", -2, true},
      {"D too doubtful", 'D', false, -3.5f, 4, 100, 90, false, 0, L, R, "l", -2, "3", -2, false},
      {"r with a closing quote", 'r', true, -3, 4, 100, 90, false, 0, L, R, "l", -2, "\xE2\x80\x9D", -2, true},
      {"2 only with the creation flag", '2', true, -3, 4, 100, 90, false, 0, L, R, "2", -2, ",", -2, false},
      {"2 as 2 and comma", '2', true, -3, 4, 100, 90, true, 0, L, R, "2", -2, ",", -2, true},
      {"3 without the flag, close certainties", '3', true, -3, 4, 100, 90, false, 0, L, R, "'", -2, "3", -4.5f,
       true},
      {"3 without the flag, far certainties", '3', true, -3, 4, 100, 90, false, 0, L, R, "'", -2, "3", -5.5f, false},
      {"O as ( and )", 'O', false, -3, 4, 100, 90, false, 0, L, R, "(", -4, ")", -2, true},
      {"O pieces better than the whole", 'O', false, -3, 4, 100, 90, false, 0, L, R, "(", -2, ")", -2, false},
      {"& as 8 and <", '&', false, -3, 4, 100, 90, false, 0, L, R, "8", -2, "<", -2, true},
      {"U as L and J", 'U', true, -4, 4, 150, 100, false, 0, L, R, "L", -2, "J", -2, true},
      {"k as l and <", 'k', true, -4, 4, 150, 100, false, 0, L, R, "l", -2, "<", -2, true},
      {"k too wide", 'k', true, -4, 4, 120, 100, false, 0, L, R, "l", -2, "<", -2, false},
      {"d as c and l", 'd', false, -3, 4, 100, 80, false, 0, L, R, "c", -2, "l", -2, true},
      // A cut through the bowl: its left arc and the stem with the bowl's stub.
      {"d as < and i", 'd', false, -3, 4, 100, 80, false, 0, L, R, "<", -5, "i", -4, true},
      {"d as ( and i", 'd', false, -3, 4, 100, 80, false, 0, L, R, "(", -5, "i", -4, true},
      {"d as < and 1", 'd', false, -3, 4, 100, 80, false, 0, L, R, "<", -5, "1", -4, false},
      // The stem reaches the next blob: an h broken from its arch ("ch").
      {"d whose stem the next blob touches", 'd', false, -3, 4, 100, 80, false, 0, L, Rect(50, 0, 410, 100), "c", -2,
       "l", -2, false},
      {"d as ( and i whose stem the next blob touches", 'd', false, -3, 4, 100, 80, false, 0, L,
       Rect(50, 0, 410, 100), "(", -5, "i", -4, false},
      {"d as < and i whose stem the next blob touches", 'd', false, -3, 4, 100, 80, false, 0, L,
       Rect(50, 0, 410, 100), "<", -5, "i", -4, false},
      {"narrow 0 as 1 and 3", '0', false, -3, 4, 160, 100, false, 0, L, R, "1", -2, "3", -2, true},
      // A serif face's wider ring: only its halves read as brackets are put back.
      {"wide 0 as ( and )", '0', false, -3, 4, 140, 100, false, 0, L, R, "(", -2, ")", -2, true},
      {"wide 0 as 1 and 3", '0', false, -3, 4, 140, 100, false, 0, L, R, "1", -2, "3", -2, false},
      {"a has no check", 'a', true, -3, 4, 100, 90, false, 0, L, R, "l", -2, "|", -2, false},
      {"unreadable piece keeps the cut", 'q', true, -3, 4, 100, 200, false, 0, L, Rect(60, 0, 70, 114), "q", -2, "", 0,
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh word for each row, because a kept cut leaves the chain one blob longer.
    CutWord w({row.left, row.right});
    w.instance.creation_flag = row.creation;
    const Points& lp = row.left;
    const Points& rp = row.right;
    // The key has to equal the left edge that ReaderHook measures, so the ring's first point must
    // lie on its left side.
    w.reader.by_left[lp[0].first] = {row.left_text, row.cl};
    // With no entry the reader returns an empty list, which is how the unreadable piece is made.
    if (*row.right_text) w.reader.by_left[rp[0].first] = {row.right_text, row.cr};
    CUT_CHECK_INPUT in;
    in.code = static_cast<int8_t>(row.code);
    in.cw = row.cw;
    in.rw = row.rw;
    in.height = row.height;
    in.width = row.width;
    in.single = row.single;
    in.outline_count = row.single ? 1 : 2;
    in.h_shape = row.h_shape;
    CHOP_SEAM* seam = w.Divide(45);
    // A non-null marker that must not be dereferenced: a null found afterwards can only have been
    // written by the check.
    CHOP_SEAM* out = reinterpret_cast<CHOP_SEAM*>(8);
    ASSERT_EQ(w.Check(seam, in, &out), 1);
    // When the cut is undone the seam has been disposed of by the check, so it must not be
    // released here. Two outlines in the first blob show that the right piece's outline was put
    // back, not dropped.
    if (row.undone) {
      EXPECT_EQ(out, nullptr);
      EXPECT_EQ(w.BlobCount(), 2);
      EXPECT_EQ(OutlineCount(w.blob), 2);
    } else {
      // A kept cut returns the very seam passed in, and releasing it is up to the test.
      EXPECT_EQ(out, seam);
      EXPECT_EQ(w.BlobCount(), 3);
      release_seam(out);
    }
    // A letter without a check must not cost a classifier call.
    if (row.code == 'a') {
      EXPECT_EQ(w.reader.calls, 0);
    }
  }
}

// The bowl cut of a d is put back only between neighbours it stands apart
// from: a blob before it that reaches its arc is a stem the arc belongs to
// (a k's arms and an i), and a d ending the word is left to the search.
TEST(CutChecks, ABowlCutOfADNeedsItsNeighbours) {
  // previous_right is the right edge of the blob before the d, whose arc starts at x 0: -5 leaves
  // a gap and 5 overlaps it.
  const struct {
    const char* name;
    bool previous;
    int previous_right;
    bool follower;
    bool undone;
  } rows[] = {
      {"first blob, a follower", false, 0, true, true},
      {"after a blob apart", true, -5, true, true},
      {"after a blob that reaches the arc", true, 5, true, false},
      {"last blob of the word", false, 0, false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    CutWord w({Rect(0, 0, 40, 100), Rect(50, 0, 90, 100)});
    // The follower is unlinked before it is freed, and the member is cleared because Divide links
    // the right piece to it.
    if (!row.follower) {
      w.blob->next_blob = nullptr;
      FreeBlob(w.follower);
      w.follower = nullptr;
    }
    // Passed to the check only as an argument and not linked into the word, so CutWord does not
    // free it and the test has to.
    CHOP_BLOB* previous = row.previous ? MakeBlob({Rect(row.previous_right - 30, 0, row.previous_right, 100)}) : nullptr;
    // The readings and sizes match the "d as < and i" row above, which is undone, so a different
    // result here comes from the neighbours alone.
    w.reader.by_left[0] = {"<", -5};
    w.reader.by_left[50] = {"i", -4};
    CUT_CHECK_INPUT in;
    in.code = 'd';
    in.cw = -3;
    in.rw = 4;
    in.height = 100;
    in.width = 80;
    in.outline_count = 2;
    CHOP_SEAM* seam = w.Divide(45);
    CHOP_SEAM* out = reinterpret_cast<CHOP_SEAM*>(8);
    ASSERT_EQ(check_chop_cut(&w.instance, &w.word, 0, w.seams, previous, w.blob, w.follower, seam, &w.reader,
                             &w.charset, in, &out),
              1);
    if (row.undone) {
      EXPECT_EQ(out, nullptr);
      EXPECT_EQ(OutlineCount(w.blob), 2);
    } else {
      EXPECT_EQ(out, seam);
      release_seam(out);
    }
    if (previous) FreeBlob(previous);
  }
}

TEST(CutChecks, UnsoundCutsAreUndoneUnread) {
  // An empty right piece.
  {
    // One ring only, so Divide leaves the right piece without outlines. The zero call count shows
    // the cut was rejected before any reading.
    CutWord w({Rect(0, 0, 40, 100)});
    CHOP_SEAM* seam = w.Divide(45);
    CUT_CHECK_INPUT in;
    in.code = 'q';
    in.cw = -3;
    CHOP_SEAM* out = nullptr;
    ASSERT_EQ(w.Check(seam, in, &out), 1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(w.BlobCount(), 2);
    EXPECT_EQ(w.reader.calls, 0);
  }
  // Nested piece boxes.
  {
    // The right piece's box, 20 to 60, lies wholly inside the left one's, 0 to 100. Code 'a' has
    // no reading check, as the table shows, so only the boxes can undo this cut.
    CutWord w({Rect(0, 0, 100, 100), Rect(20, 20, 60, 60)});
    CHOP_SEAM* seam = w.Divide(45);
    CUT_CHECK_INPUT in;
    in.code = 'a';
    CHOP_SEAM* out = nullptr;
    ASSERT_EQ(w.Check(seam, in, &out), 1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(OutlineCount(w.blob), 2);
  }
}

TEST(CutChecks, SharedSplitEndUndoesARealCut) {
  // Two 40-unit squares joined by a neck from x 40 to 50 and y 15 to 25. Points 3 and 8, (50, 15)
  // and (50, 25), are the neck's right-hand corners, so the split between them severs the right
  // square.
  const Points dumbbell = {{0, 0},   {40, 0},  {40, 15}, {50, 15}, {50, 0},  {90, 0},
                           {90, 40}, {50, 40}, {50, 25}, {40, 25}, {40, 40}, {0, 40}};
  for (bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared" : "alone");
    CutWord w({dumbbell});
    EDGE_POINT* ring = w.blob->first_outline->first_point;
    auto before = Snapshot(ring);
    // Taken before the split, the seam and the right blob exist, so the later count shows whether
    // undoing the cut freed them. The neighbour adds two blocks and the seam it replaces removes
    // one, which leaves one more.
    int64_t blocks = V_GetMemoryBlockCount();
    CHOP_SPLIT* split = nullptr;
    ASSERT_EQ(make_split(PointAt(ring, 3), PointAt(ring, 8), &split), 1);
    CHOP_SEAM* seam = nullptr;
    ASSERT_EQ(make_seam(10.0f, 50, split, nullptr, nullptr, &seam), 1);
    if (shared) {
      CHOP_SPLIT* other = nullptr;
      // Starts at point 3, the same outline point as the cut's own split; that shared end is what
      // makes the check undo the cut.
      ASSERT_EQ(make_split(PointAt(ring, 3), PointAt(ring, 4), &other), 1);
      CHOP_SEAM* neighbour = nullptr;
      ASSERT_EQ(make_seam(0, 50, other, nullptr, nullptr, &neighbour), 1);
      // The old seam is released before its slot is overwritten. From then on the neighbour goes
      // with the array, which ~CutWord releases.
      release_seam(seam_at(w.seams, 0));
      w.seams->entries[0] = neighbour;
    }
    // Unlike in Divide, the right blob starts empty and is filled by apply_seam_to_blob, which
    // really cuts the ring. It is linked into the word first, as the check expects to find it
    // there.
    CHOP_BLOB* right = new_blob_record();
    right->next_blob = w.follower;
    w.blob->next_blob = right;
    ASSERT_EQ(apply_seam_to_blob(w.blob, right, seam), 1);
    CUT_CHECK_INPUT in;
    in.code = 'a';
    CHOP_SEAM* out = nullptr;
    ASSERT_EQ(w.Check(seam, in, &out), 1);
    if (shared) {
      EXPECT_EQ(out, nullptr);
      EXPECT_EQ(w.BlobCount(), 2);
      EXPECT_EQ(Snapshot(w.blob->first_outline->first_point), before);
      // The cut's seam and split are gone; the neighbour (seam and split)
      // replaced a word seam without splits.
      EXPECT_EQ(V_GetMemoryBlockCount(), blocks + 1);
    } else {
      EXPECT_EQ(out, seam);
      EXPECT_EQ(w.BlobCount(), 3);
      release_seam(out);
    }
  }
}

TEST(CutChecks, ClassifierFailureLeavesTheWordWhole) {
  CutWord w({Rect(0, 0, 40, 100), Rect(50, 0, 90, 100)});
  // The status 7 must come back unchanged, but the word must be whole again all the same: the
  // marker in out replaced by null, two blobs, and both outlines in the first.
  w.reader.fail_status = 7;
  CHOP_SEAM* seam = w.Divide(45);
  CUT_CHECK_INPUT in;
  in.code = 'q';
  in.cw = -3;
  in.single = true;
  CHOP_SEAM* out = reinterpret_cast<CHOP_SEAM*>(8);
  EXPECT_EQ(w.Check(seam, in, &out), 7);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(w.BlobCount(), 2);
  EXPECT_EQ(OutlineCount(w.blob), 2);
}

TEST(CutChecks, RetryAfterAnUndoneM) {
  // n + i read from an m: the cut is undone and the m attempt runs instead;
  // whatever it finds, the word stays consistent.
  CutWord w({Rect(0, 0, 40, 100), Rect(50, 0, 90, 100)});
  // Both pieces read better than the -3 given for the whole, so it is the pair n and i that undoes
  // the cut, not poor certainty.
  w.reader.by_left[0] = {"n", -2};
  w.reader.by_left[50] = {"i", -2};
  CHOP_SEAM* seam = w.Divide(45);
  CUT_CHECK_INPUT in;
  in.code = 'm';
  in.cw = -3;
  in.single = true;
  CHOP_SEAM* out = nullptr;
  ASSERT_EQ(w.Check(seam, in, &out), 1);
  // The result of the second attempt is left open; what is fixed is that a returned seam goes with
  // three blobs and a null one with two.
  EXPECT_EQ(w.BlobCount(), out ? 3 : 2);
  if (out) release_seam(out);
}
