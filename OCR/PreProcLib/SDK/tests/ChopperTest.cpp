/*
 * Checks how a word's seams are made and how a blob is cut at a narrow neck, or left exactly as it
 * was when the cut is refused. Each case chains blobs into a Word, builds or supplies the seam
 * array, runs the chopper and examines the chain and rings. The seam returned by a cut is released
 * apart from the array, and the Word frees whatever blobs the chain then holds.
 */
#include <gtest/gtest.h>

#include "vkkrn_memory.h"
#include "wordrec/chopper.h"
#include "wordrec_test_support.h"

using namespace wordrec_test;

namespace {

// Two 40 by 40 squares joined by a neck 10 wide and 10 high, at x 40..50 and y 15..25. The neck is
// the obvious place to cut.
Points Dumbbell() {
  return {{0, 0}, {40, 0}, {40, 15}, {50, 15}, {50, 0}, {90, 0}, {90, 40}, {50, 40}, {50, 25}, {40, 25}, {40, 40},
          {0, 40}};
}

struct Word {
  CHOP_WORD word = {};
  explicit Word(std::vector<CHOP_BLOB*> blobs) {
    word.first_blob = blobs.empty() ? nullptr : blobs[0];
    for (size_t i = 0; i + 1 < blobs.size(); ++i) blobs[i]->next_blob = blobs[i + 1];
  }
  // The chain is walked as it stands at the end, so pieces added by a cut are freed too. The next
  // pointer is read before its blob is freed.
  ~Word() {
    for (CHOP_BLOB* b = word.first_blob; b;) {
      CHOP_BLOB* next = b->next_blob;
      FreeBlob(b);
      b = next;
    }
  }
  int count() const {
    int n = 0;
    for (CHOP_BLOB* b = word.first_blob; b; b = b->next_blob) ++n;
    return n;
  }
};

}  // namespace

TEST(Chopper, WordSeams) {
  Engine e;
  Word w({MakeBlob({Rect(0, 0, 10, 20)}), MakeBlob({Rect(15, 0, 30, 20)}), MakeBlob({Rect(41, 0, 50, 20)})});
  SEAM_ARRAY* seams = nullptr;
  ASSERT_EQ(make_word_seams(&e.instance, w.word.first_blob, &seams), 1);
  ASSERT_EQ(seam_count(seams), 2);
  EXPECT_EQ(seam_at(seams, 0)->cut_x, 12);  // (10 + 15) / 2
  // The midpoint is truncated: (30 + 41) / 2 = 35.
  EXPECT_EQ(seam_at(seams, 1)->cut_x, 35);
  EXPECT_EQ(seam_at(seams, 0)->first_split, nullptr);
  release_seam_array(seams);
  Word one({MakeBlob({Rect(0, 0, 10, 20)})});
  ASSERT_EQ(make_word_seams(&e.instance, one.word.first_blob, &seams), 1);
  EXPECT_EQ(seam_count(seams), 0);
  release_seam_array(seams);
}

TEST(Chopper, AcceptedCutLeavesTwoPieces) {
  Engine e;
  Word w({MakeBlob({Dumbbell()}), MakeBlob({Rect(200, 0, 240, 40)})});
  SEAM_ARRAY* seams = nullptr;
  ASSERT_EQ(make_word_seams(&e.instance, w.word.first_blob, &seams), 1);
  CHOP_SEAM* seam = nullptr;
  // 'q' has no rule of its own: the general search cuts the neck.
  ASSERT_EQ(chop_blob_unless_shaped(&e.instance, &w.word, 0, seams, &seam), 1);
  ASSERT_NE(seam, nullptr);
  // The cut blob becomes two neighbouring pieces, and the untouched blob at 200 follows them.
  EXPECT_EQ(w.count(), 3);
  CHOP_BLOB* left = w.word.first_blob;
  CHOP_BLOB* right = left->next_blob;
  EXPECT_TRUE(blob_holds_seam(left, seam));
  EXPECT_TRUE(blob_holds_seam(right, seam));
  EXPECT_FALSE(piece_boxes_nest(left, right));
  release_seam(seam);
  release_seam_array(seams);
}

TEST(Chopper, RefusedCutRestoresThePoints) {
  Engine e;
  Word w({MakeBlob({Dumbbell()}), MakeBlob({Rect(200, 0, 240, 40)})});
  EDGE_POINT* ring = w.word.first_blob->first_outline->first_point;
  auto before = Snapshot(ring);
  int64_t blocks = V_GetMemoryBlockCount();
  // A seam of the word whose split lies nowhere: after any cut of blob 0 its
  // left reach is lost, so the cut cannot be kept.
  static EDGE_POINT nowhere = {};
  nowhere.x = nowhere.y = 1000;
  SEAM_ARRAY* seams = nullptr;
  ASSERT_EQ(new_seam_array(&seams), 1);
  CHOP_SPLIT* split = nullptr;
  ASSERT_EQ(make_split(&nowhere, &nowhere, &split), 1);
  CHOP_SEAM* lost = nullptr;
  ASSERT_EQ(make_seam(0, 100, split, nullptr, nullptr, &lost), 1);
  ASSERT_EQ(append_seam(seams, lost, &seams), 1);
  CHOP_SEAM* seam = reinterpret_cast<CHOP_SEAM*>(8);
  // A refused cut is not an error: the call returns 1 and sets the seam, preset to a non-null
  // value, to null.
  ASSERT_EQ(chop_blob_unless_shaped(&e.instance, &w.word, 0, seams, &seam), 1);
  EXPECT_EQ(seam, nullptr);
  EXPECT_EQ(w.count(), 2);
  EXPECT_EQ(OutlineCount(w.word.first_blob), 1);
  // The points the search inserted and the cut's copies are all gone.
  EXPECT_EQ(Snapshot(w.word.first_blob->first_outline->first_point), before);
  EXPECT_EQ(V_GetMemoryBlockCount(), blocks + 2);  // the split and seam made here
  release_seam_array(seams);
}

TEST(Chopper, MarksAndShifts) {
  CHOP_BLOB* blob = MakeBlob({Rect(0, 0, 30, 20)});
  CHOP_OUTLINE* o = blob->first_outline;
  // Marking has to come before the insertion. The point added at (15, 0) then carries no mark, so
  // drop_unmarked_points removes it and the first step spans the full 30 again.
  mark_blob_points(o);
  EXPECT_EQ(o->first_point->chop_mark, 2);
  EXPECT_EQ(o->first_point->next_point->chop_mark, 1);
  EDGE_POINT* added = nullptr;
  ASSERT_EQ(insert_edge_point(15, 0, o->first_point->next_point, o->first_point, &added), 1);
  EXPECT_EQ(RingLength(o->first_point), 5);
  drop_unmarked_points(o);
  EXPECT_EQ(RingLength(o->first_point), 4);
  EXPECT_EQ(o->first_point->step_x, 30);
  // Moving the points at x = 30 by 2 must also update the box and the steps that lead to them,
  // hence 32 for both.
  shift_points_at_x(o, 30, 2);
  EXPECT_EQ(o->box_right, 32);
  EXPECT_EQ(o->first_point->step_x, 32);
  FreeBlob(blob);
}
