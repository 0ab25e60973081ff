/*
 * Tests how the pieces of a chopped word are joined for classification and separated again. The
 * word fixture builds a chain of pieces with a seam between neighbours and installs a classifier
 * hook that records what it is shown. Joining links the pieces' outlines into the first piece and
 * hides the seam's cut points, and each join has to be undone over the same range before the
 * pieces can be used singly. Results go into a ratings matrix indexed by first and last piece,
 * which is also filled from a match table looked up by blob.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ccstruct/chop_blob.h"
#include "wordrec/matchtab.h"
#include "wordrec/piece_join.h"
#include "wordrec_test_support.h"

namespace unit_PieceJoinTest {

using namespace wordrec_test;

namespace {

// The pieces are separated again before the caller gets control back, so the joined shape has to
// be noted down during the hook call.
struct Classified {
  int calls = 0;
  std::vector<int> outline_counts;
  std::vector<TPOINT> top_lefts, bottom_rights;
};

int CountingHook(void* recognizer, sdk_instance*, CHOP_BLOB*, CHOP_BLOB* blob, CHOP_BLOB*, BLOB_CHOICE_LIST** out) {
  // The recognizer pointer is passed through untouched, so tests that reach this hook must hand in
  // a Classified object.
  auto* seen = static_cast<Classified*>(recognizer);
  ++seen->calls;
  seen->outline_counts.push_back(OutlineCount(blob));
  TPOINT tl, br;
  blob_bounding_box(blob, &tl, &br);
  seen->top_lefts.push_back(tl);
  seen->bottom_rights.push_back(br);
  *out = new BLOB_CHOICE_LIST;
  (*out)->append_element(new BLOB_CHOICE(seen->calls, 0, 0, 0, 0, 1.0f, -1.0f, 0));
  return 1;
}

BLOB_CHOICE_LIST* ListOf(int id) {
  auto* list = new BLOB_CHOICE_LIST;
  list->append_element(new BLOB_CHOICE(id, 0, 0, 0, 0, 1.0f, -1.0f, 0));
  return list;
}

// For n pieces n - 1 seams are made, with seam i standing between pieces i and i + 1. The seams
// start without splits, and a test that needs hidden points adds one.
struct PieceWord : Engine {
  Classified seen;
  CHOP_BLOB* first = nullptr;
  SEAM_ARRAY* seams = nullptr;
  explicit PieceWord(const std::vector<std::vector<Points>>& pieces) {
    // Pointing at the link to fill, rather than at the last piece, lets the first piece be added
    // in the same way as the others.
    CHOP_BLOB** tail = &first;
    for (const auto& rings : pieces) {
      *tail = MakeBlob(rings);
      tail = &(*tail)->next_blob;
    }
    EXPECT_EQ(new_seam_array(&seams), 1);
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
      CHOP_SEAM* seam = nullptr;
      EXPECT_EQ(make_seam(0, 0, nullptr, nullptr, nullptr, &seam), 1);
      // Appending hands back the array to use from now on, so the pointer must be stored again
      // each time.
      EXPECT_EQ(append_seam(seams, seam, &seams), 1);
    }
    instance.classify_blob_hook = CountingHook;
    // An entry left in the match table could answer in place of the hook, so the table starts
    // empty.
    EXPECT_EQ(clear_match_table(&instance), 1);
  }
  ~PieceWord() {
    // Seams are released first, while the edge points that their splits refer to still exist.
    release_seam_array(seams);
    while (first) {
      // The link is read before the blob is freed, because it lives inside that blob.
      CHOP_BLOB* next = first->next_blob;
      FreeBlob(first);
      first = next;
    }
  }
  // Walks the chain without an end check, so i must be below the number of pieces.
  CHOP_BLOB* Piece(int i) {
    CHOP_BLOB* b = first;
    while (i-- > 0) b = b->next_blob;
    return b;
  }
};

}  // namespace

TEST(PieceJoin, ConcealMarksBothRunsAndExposeClears) {
  // A square with a cut from its bottom-right corner to its top-left corner.
  EDGE_POINT* ring = MakeRing(Rect(0, 0, 10, 10));
  CHOP_SPLIT* split = nullptr;
  // Points 1 and 3 are opposite corners. One run goes 1, 2, 3 and the other 3, 0, 1, so together
  // they cover the four points checked below.
  ASSERT_EQ(make_split(PointAt(ring, 1), PointAt(ring, 3), &split), 1);
  CHOP_SEAM* seam = nullptr;
  ASSERT_EQ(make_seam(0, 5, split, nullptr, nullptr, &seam), 1);
  conceal_seam(seam);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(PointAt(ring, i)->hidden, 1) << i;
  expose_seam(seam);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(PointAt(ring, i)->hidden, 0) << i;
  conceal_seam(nullptr);  // nothing to do
  release_seam(seam);
  FreeRing(ring);
}

TEST(PieceJoin, LinkTwiceThenUnlinkRestoresEachPiece) {
  PieceWord w({{Rect(0, 0, 10, 20)}, {Rect(12, 0, 20, 20), Rect(22, 0, 30, 20)}, {Rect(40, 0, 50, 20)}});
  link_piece_outlines(w.first, w.seams, 1, 1);  // one piece: nothing
  EXPECT_EQ(OutlineCount(w.first), 1);
  // The three pieces hold 1, 2 and 1 outlines, so the first one shows 4 once the range is linked.
  link_piece_outlines(w.first, w.seams, 0, 2);
  EXPECT_EQ(OutlineCount(w.first), 4);
  link_piece_outlines(w.first, w.seams, 0, 2);  // the tails are recognised
  EXPECT_EQ(OutlineCount(w.first), 4);
  // A single unlink is enough even after two links, and each piece gets back exactly its own
  // outlines.
  unlink_piece_outlines(w.first, w.seams, 0, 2);
  EXPECT_EQ(OutlineCount(w.Piece(0)), 1);
  EXPECT_EQ(OutlineCount(w.Piece(1)), 2);
  EXPECT_EQ(OutlineCount(w.Piece(2)), 1);
}

TEST(PieceJoin, SeamsReachingOutsideTheGroupStayVisible) {
  PieceWord w({{Rect(0, 0, 10, 20)}, {Rect(12, 0, 20, 20)}, {Rect(22, 0, 30, 20)}});
  EDGE_POINT* ring = w.Piece(1)->first_outline->first_point;
  CHOP_SPLIT* split = nullptr;
  ASSERT_EQ(make_split(PointAt(ring, 0), PointAt(ring, 2), &split), 1);
  CHOP_SEAM* seam = seam_at(w.seams, 0);
  seam->first_split = split;
  // Seam 0 ends at piece 1, and a reach of 1 extends it to piece 2. The group 0..1 does not
  // contain that piece, so the cut stays visible there, while 0..2 contains it and hides the cut.
  seam->reach_right = 1;  // its ends reach piece 2
  link_piece_outlines(w.first, w.seams, 0, 1);
  EXPECT_EQ(ring->hidden, 0);
  unlink_piece_outlines(w.first, w.seams, 0, 1);
  link_piece_outlines(w.first, w.seams, 0, 2);
  EXPECT_EQ(ring->hidden, 1);
  unlink_piece_outlines(w.first, w.seams, 0, 2);
  EXPECT_EQ(ring->hidden, 0);
  // Exposing covers seams the link left visible too.
  ring->hidden = 1;
  unlink_piece_outlines(w.first, w.seams, 0, 1);
  EXPECT_EQ(ring->hidden, 0);
}

TEST(PieceJoin, SpanIsClassifiedJoinedAndOnce) {
  PieceWord w({{Rect(0, 0, 10, 20)}, {Rect(12, 0, 20, 30)}, {Rect(22, 0, 30, 20)}});
  RATINGS_MATRIX* matrix = nullptr;
  ASSERT_EQ(new_ratings_matrix(3, &matrix), 1);
  BLOB_CHOICE_LIST* list = nullptr;
  // The hook sees pieces 0 and 1 as one blob: two outlines, x from 0 to 20, and a top at 30 taken
  // from the taller second piece.
  ASSERT_EQ(piece_span_choices(&w.seen, &w.instance, matrix, w.first, w.seams, 0, 1, &list), 1);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(w.seen.calls, 1);
  EXPECT_EQ(w.seen.outline_counts[0], 2);
  EXPECT_EQ(w.seen.top_lefts[0].x, 0);
  EXPECT_EQ(w.seen.top_lefts[0].y, 30);
  EXPECT_EQ(w.seen.bottom_rights[0].x, 20);
  EXPECT_EQ(OutlineCount(w.Piece(0)), 1);  // separated again
  BLOB_CHOICE_LIST* again = nullptr;
  ASSERT_EQ(piece_span_choices(&w.seen, &w.instance, matrix, w.first, w.seams, 0, 1, &again), 1);
  // The second request is answered from the matrix with the very same list, so the hook is not
  // called again.
  EXPECT_EQ(again, list);
  EXPECT_EQ(w.seen.calls, 1);
  // With three pieces the last valid index is 2, so an end of 3 is refused. So is a range whose
  // start lies after its end.
  EXPECT_EQ(piece_span_choices(&w.seen, &w.instance, matrix, w.first, w.seams, 2, 3, &again),
            VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(piece_span_choices(&w.seen, &w.instance, matrix, w.first, w.seams, 2, 1, &again),
            VK_ERR_INVALID_PARAMETER);
  free_ratings_matrix(matrix);
}

TEST(PieceJoin, MatrixFromTheMatchTableWidensCoveringGroups) {
  // Piece 1 lies inside piece 0, so the group 0..1 has piece 0's box.
  PieceWord w({{Rect(0, 0, 40, 100)}, {Rect(10, 20, 30, 60)}, {Rect(50, 0, 90, 100)}});
  BLOB_CHOICE_LIST* a = ListOf(11);
  ASSERT_EQ(match_table_store(&w.instance, w.Piece(0), a), 1);
  // The group's own box would find piece 0's entry in the table. Its lookup box is therefore moved
  // out by 1 at the left and bottom, and this blob stands at that place.
  CHOP_BLOB* widened = MakeBlob({Rect(-1, -1, 40, 100)});
  BLOB_CHOICE_LIST* group = ListOf(22);
  ASSERT_EQ(match_table_store(&w.instance, widened, group), 1);
  CHOP_BLOB* all = MakeBlob({Rect(0, 0, 90, 100)});
  BLOB_CHOICE_LIST* whole = ListOf(33);
  ASSERT_EQ(match_table_store(&w.instance, all, whole), 1);
  RATINGS_MATRIX* matrix = nullptr;
  ASSERT_EQ(build_ratings_matrix(&w.instance, w.first, &matrix), 1);
  ASSERT_EQ(matrix->dimension, 3);
  // Reads a cell as the id of its first choice, with -1 for a cell that has no list. The ids 11,
  // 22 and 33 show which stored entry filled it.
  auto id = [&](int s, int e) {
    BLOB_CHOICE_LIST* cell = matrix_cell(matrix, s, e);
    return cell ? cell->first_choice()->unichar_id : -1;
  };
  EXPECT_EQ(id(0, 0), 11);
  EXPECT_EQ(id(0, 1), 22);
  EXPECT_EQ(id(1, 1), -1);
  EXPECT_EQ(id(0, 2), 33);
  // Nothing was stored for pieces 1 and 2 together, whose box runs from 10 to 90, so the cell
  // stays empty instead of borrowing a nearby entry.
  EXPECT_EQ(id(1, 2), -1);
  free_ratings_matrix(matrix);
  // The lists are freed separately after the matrix, which was filled with entries made by this
  // test.
  free_choice_list(a);
  free_choice_list(group);
  free_choice_list(whole);
  FreeBlob(widened);
  FreeBlob(all);
}

}  // namespace unit_PieceJoinTest
