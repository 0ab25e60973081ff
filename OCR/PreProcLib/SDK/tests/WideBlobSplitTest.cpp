/*
 * Drives split_wide_blob and its helpers with blobs drawn as polygons, y pointing up. Polygon and
 * BlobOf build the shapes, and SplitRig puts them into a word that a WERD_RES refers to. After a
 * split the tests read the word's blob list to see the pieces, their order and their boxes. The
 * helpers that measure the profile, count outline columns and compare integers are also called
 * directly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Engine/engine_files.h"
#include "Engine/sdk_instance.h"
#include "ccmain/wide_blob_split.h"
#include "ccstruct/page_result.h"
#include "ccstruct/werd.h"
#include "page_builders.h"

namespace {

// A chain outline along the corners of an axis-aligned polygon.
CHAIN_OUTLINE* Polygon(const std::vector<ICOORD>& corners) {
  // One direction code per unit step: 64 for right, 0 for left, 96 for up, 32 for down. The modulo
  // joins the last corner to the first, so the path closes. A slanted edge would be walked as all
  // x steps, then all y steps. Bridged(120, 50, 70) gives 394 steps, and the total must fit
  // int16_t.
  std::vector<uint8_t> dirs;
  for (size_t i = 0; i < corners.size(); ++i) {
    ICOORD a = corners[i], b = corners[(i + 1) % corners.size()];
    while (a.x != b.x) {
      dirs.push_back(a.x < b.x ? 2 * 32 : 0);
      a.x = static_cast<int16_t>(a.x + (a.x < b.x ? 1 : -1));
    }
    while (a.y != b.y) {
      dirs.push_back(a.y < b.y ? 3 * 32 : 1 * 32);
      a.y = static_cast<int16_t>(a.y + (a.y < b.y ? 1 : -1));
    }
  }
  CHAIN_OUTLINE* o = new CHAIN_OUTLINE;
  EXPECT_EQ(1, o->from_directions(corners[0], dirs.data(), static_cast<int16_t>(dirs.size())));
  return o;
}

C_BLOB* BlobOf(std::vector<CHAIN_OUTLINE*> outlines) {
  CHAIN_OUTLINE_LIST list;
  for (CHAIN_OUTLINE* o : outlines) list.append_element(o);
  return new C_BLOB(&list, 1.0f, 1.0f);
}

ICOORD P(int x, int y) { return ICOORD(static_cast<int16_t>(x), static_cast<int16_t>(y)); }

// Two blocks 40 high joined along the bottom by a bar 3 high from x0 to x1.
C_BLOB* Bridged(int width, int x0, int x1) {
  return BlobOf({Polygon({P(0, 0), P(width, 0), P(width, 40), P(x1, 40), P(x1, 3), P(x0, 3), P(x0, 40), P(0, 40)})});
}

// The engine is declared before the instance, so it is still alive when the instance is destroyed.
// Put stores the address of the member word in result, so a rig must stay where it was built.
struct SplitRig {
  sdk_engine engine;
  sdk_instance instance;
  WERD_RES result;
  WERD word;
  SplitRig() { instance.init(&engine); }
  // The order given here is the order in the word. A failing init returns from Put alone, before
  // source_word is set; the calling test goes on.
  void Put(std::vector<C_BLOB*> blobs) {
    C_BLOB_LIST list;
    for (C_BLOB* b : blobs) list.append_element(b);
    ASSERT_EQ(1, word.init(&list, 1, "w", 0));
    result.source_word = &word;
  }
  std::vector<BOX16> Boxes() const {
    std::vector<BOX16> out;
    // The list is circular: the walk ends on coming back to the first blob, so an empty list has
    // to be handled beforehand.
    if (word.blobs.is_empty()) return out;
    const SLINK* first = word.blobs.first();
    const SLINK* p = first;
    do {
      out.push_back(static_cast<const C_BLOB*>(p)->bounding_box());
      p = p->next;
    } while (p != first);
    return out;
  }
  // n counts from 0. Since the list is circular, an n past the end wraps round to an earlier blob,
  // so tests check the length first where a split should have added pieces.
  C_BLOB* At(int n) {
    SLINK* p = word.blobs.first();
    for (int i = 0; i < n; ++i) p = p->next;
    return static_cast<C_BLOB*>(p);
  }
};

TEST(WideBlobSplit, Table) {
  struct Row {
    const char* name;
    // A function rather than a blob, so each row builds its shape only when its turn comes and
    // hands it straight to a word.
    C_BLOB* (*make)();
    std::vector<BOX16> want;
  } rows[] = {
      {"bridged pair cut in the bridge", [] { return Bridged(120, 50, 70); },
       {BOX16(0, 0, 59, 40), BOX16(59, 0, 120, 40)}},
      {"three blocks, two bridges: cut at both",
       [] {
         // The bridges span 50..70 and 110..130, and the cuts at 59 and 119 fall one column before
         // their middles, 60 and 120.
         return BlobOf({Polygon({P(0, 0), P(180, 0), P(180, 40), P(130, 40), P(130, 3), P(110, 3), P(110, 40),
                                 P(70, 40), P(70, 3), P(50, 3), P(50, 40), P(0, 40)})});
       },
       {BOX16(0, 0, 59, 40), BOX16(59, 0, 119, 40), BOX16(119, 0, 180, 40)}},
      {"solid bar: no thin column", [] { return BlobOf({Polygon({P(0, 0), P(120, 0), P(120, 40), P(0, 40)})}); },
       {BOX16(0, 0, 120, 40)}},
      {"candidate near the end dropped", [] { return Bridged(120, 106, 116); }, {BOX16(0, 0, 120, 40)}},
      {"hole goes with its piece",
       [] {
         // The inner square at 80..110 lies right of the cut at 59. The boxes equal those of the
         // first row, so the hole must not turn up as a blob of its own.
         return BlobOf({Polygon({P(0, 0), P(120, 0), P(120, 40), P(70, 40), P(70, 3), P(50, 3), P(50, 40), P(0, 40)}),
                        Polygon({P(80, 10), P(80, 30), P(110, 30), P(110, 10)})});
       },
       {BOX16(0, 0, 59, 40), BOX16(59, 0, 120, 40)}},
  };
  for (const Row& r : rows) {
    SplitRig rig;
    C_BLOB* blob = r.make();
    // The small blobs on either side are markers: pieces must take the place of the wide blob,
    // between them, and leave both unchanged.
    rig.Put({RectBlob(-50, 0, -40, 40), blob, RectBlob(200, 0, 210, 40)});
    // The status is 1 whether or not anything was cut, so only the boxes tell the two outcomes
    // apart.
    ASSERT_EQ(1, split_wide_blob(nullptr, &rig.instance, &rig.result, nullptr, nullptr, blob)) << r.name;
    std::vector<BOX16> got = rig.Boxes();
    // Two more than wanted for the markers, which is also why piece i is compared with got[i + 1].
    ASSERT_EQ(r.want.size() + 2, got.size()) << r.name;
    EXPECT_EQ(BOX16(-50, 0, -40, 40), got.front()) << r.name;
    EXPECT_EQ(BOX16(200, 0, 210, 40), got.back()) << r.name;
    for (size_t i = 0; i < r.want.size(); ++i) EXPECT_EQ(r.want[i], got[i + 1]) << r.name << " piece " << i;
  }
}

// Boxes can't show where a hole is attached. Here the right piece must have one top-level outline
// with the hole among its children, and the left piece a single outline.
TEST(WideBlobSplit, HoleStaysInsideItsPiece) {
  SplitRig rig;
  C_BLOB* blob =
      BlobOf({Polygon({P(0, 0), P(120, 0), P(120, 40), P(70, 40), P(70, 3), P(50, 3), P(50, 40), P(0, 40)}),
              Polygon({P(80, 10), P(80, 30), P(110, 30), P(110, 10)})});
  rig.Put({blob});
  ASSERT_EQ(1, split_wide_blob(nullptr, &rig.instance, &rig.result, nullptr, nullptr, blob));
  ASSERT_EQ(2, rig.word.blobs.length());
  EXPECT_EQ(1, rig.At(0)->outlines.length());
  ASSERT_EQ(1, rig.At(1)->outlines.length());
  EXPECT_EQ(1, rig.At(1)->outlines.first_outline()->children.length());
}

TEST(WideBlobSplit, BlobOutsideTheWordIsLeftAlone) {
  SplitRig rig;
  rig.Put({RectBlob(0, 0, 10, 40)});
  C_BLOB* stranger = Bridged(120, 50, 70);
  EXPECT_EQ(1, split_wide_blob(nullptr, &rig.instance, &rig.result, nullptr, nullptr, stranger));
  EXPECT_EQ(1, rig.word.blobs.length());
  EXPECT_EQ(1, stranger->outlines.length());
  // The word never took this blob, so the test still owns it and has to destroy it.
  C_BLOB::destroyer(stranger);
  // A null result and a null blob also count as nothing to do and return 1.
  EXPECT_EQ(1, split_wide_blob(nullptr, &rig.instance, nullptr, nullptr, nullptr, nullptr));
}

// Four legs joined by a bar along the top: three gaps below the middle row.
TEST(WideBlobSplit, FourLegTest) {
  // The legs stand at 0..6, 14..20, 28..34 and 42..48, leaving gaps 8 wide that reach up to y 30.
  std::vector<ICOORD> comb = {P(0, 0), P(6, 0), P(6, 30)};
  for (int leg = 1; leg < 4; ++leg) {
    int x = leg * 14;
    comb.push_back(P(x, 30));
    comb.push_back(P(x, 0));
    comb.push_back(P(x + 6, 0));
    comb.push_back(P(x + 6, 30));
  }
  comb.back() = P(48, 30);
  comb.push_back(P(48, 40));
  comb.push_back(P(0, 40));
  C_BLOB* blob = BlobOf({Polygon(comb)});
  BOX16 box = blob->bounding_box();
  ASSERT_EQ(BOX16(0, 0, 48, 40), box);
  // One entry per column of the box, which is 48 wide.
  uint8_t cuts[48] = {};
  bool found = false;
  EXPECT_EQ(1, measure_blob_profile(blob, box, cuts, 48, &found));
  EXPECT_TRUE(found);
  int set = 0;
  for (uint8_t c : cuts) set += c;
  // Three gaps, yet only one column is marked as a cut.
  EXPECT_EQ(1, set);
  // A plain bar has no legs.
  C_BLOB* bar = BlobOf({Polygon({P(0, 0), P(48, 0), P(48, 40), P(0, 40)})});
  uint8_t none[48] = {};
  // Preset to true so that the check below proves the call writes false.
  found = true;
  measure_blob_profile(bar, box, none, 48, &found);
  EXPECT_FALSE(found);
  C_BLOB::destroyer(blob);
  C_BLOB::destroyer(bar);
}

TEST(WideBlobSplit, CoverageAndOrderings) {
  CHAIN_OUTLINE* widest = Polygon({P(10, 0), P(60, 0), P(60, 40), P(10, 40)});
  CHAIN_OUTLINE_LIST list;
  CHAIN_OUTLINE* hole = Polygon({P(20, 10), P(20, 30), P(30, 30), P(30, 10)});
  hole->children.append_element(Polygon({P(22, 12), P(28, 12), P(28, 18), P(22, 18)}));
  list.append_element(hole);
  list.append_element(Polygon({P(55, 45), P(70, 45), P(70, 50), P(55, 50)}));  // reaches past the right edge
  int32_t coverage[50] = {};
  // Index 0 stands for x 10, so the 50 entries cover x 10 to 59. The dot reaches x 70 and must be
  // clipped at index 49. widest adds nothing to the counts: x 55 lies within it, but only the dot
  // is counted there.
  EXPECT_EQ(1, mark_outline_columns(&list, coverage, widest, 10));
  EXPECT_EQ(0, coverage[9]);
  EXPECT_EQ(1, coverage[10]);   // x 20: the hole
  EXPECT_EQ(2, coverage[12]);   // x 22: the hole and its content
  EXPECT_EQ(1, coverage[45]);   // x 55: the dot
  EXPECT_EQ(1, coverage[49]);
  int32_t a = 3, b = 7;
  // The sign convention is that of a qsort comparator, with the integers passed by address.
  EXPECT_LT(compare_ints(&a, &b), 0);
  EXPECT_GT(compare_ints(&b, &a), 0);
  EXPECT_EQ(0, compare_ints(&a, &a));
  // widest was never put into the list, so it is destroyed separately.
  CHAIN_OUTLINE::destroyer(widest);
}

}  // namespace
