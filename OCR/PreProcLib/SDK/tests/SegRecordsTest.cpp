/*
 * Checks the allocation and free routines of the word, blob, outline, edge point and polygon
 * corner records. A table of make and release closures lets the zeroing and out-of-memory tests
 * run the same steps over four record types. The tests that count blocks read the library's
 * counter first and compare with that base, so blocks already held elsewhere do not matter. The
 * corner test reads no counter and checks the list itself instead.
 */
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <vector>

#include "ccstruct/chop_blob.h"
#include "ccstruct/point_list.h"
#include "ccstruct/seg_records.h"
#include "vkkrn_memory.h"

namespace {

// The record type is erased to void*, so a pointer must go back to the release of the entry that
// made it, where the cast restores the type.
struct Kind {
  const char* name;
  size_t size;
  std::function<void*()> make;
  std::function<void(void*)> release;
};

// The blob and edge point releases also expect a null next link back, so they suit only null or
// records not linked to a successor.
const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {"word", sizeof(CHOP_WORD), [] { return static_cast<void*>(new_word_record()); },
       [](void* r) { free_word_record(static_cast<CHOP_WORD*>(r)); }},
      {"blob", sizeof(CHOP_BLOB), [] { return static_cast<void*>(new_blob_record()); },
       [](void* r) { EXPECT_EQ(free_blob_record(static_cast<CHOP_BLOB*>(r)), nullptr); }},
      {"outline", sizeof(CHOP_OUTLINE), [] { return static_cast<void*>(new_outline_record()); },
       [](void* r) { free_outline_record(static_cast<CHOP_OUTLINE*>(r)); }},
      {"edge point", sizeof(EDGE_POINT), [] { return static_cast<void*>(new_edge_point()); },
       [](void* r) { EXPECT_EQ(free_edge_point(static_cast<EDGE_POINT*>(r)), nullptr); }},
  };
  return kinds;
}

// Sets a limit that the next record cannot pass, and puts the old one back.
class NoMemory {
 public:
  // With 1000 bytes in use and 200 reserved the limit becomes 1201, one byte of headroom. The old
  // limit is read before the body changes it, and the destructor restores it even when an ASSERT
  // leaves the test early.
  NoMemory() : old_(V_GetMemoryLimit()) { V_SetMemoryLimit(V_GetMemoryInUse() + V_GetMemoryReserved() + 1); }
  ~NoMemory() { V_SetMemoryLimit(old_); }

 private:
  int64_t old_;
};

TEST(SegRecords, NewRecordsAreZeroedAndCounted) {
  const int64_t base = V_GetMemoryBlockCount();
  // The memcmp below reads k.size bytes from this buffer, so no record in the table may be larger
  // than 64 bytes.
  std::vector<unsigned char> zero(64, 0);
  for (const Kind& k : Kinds()) {
    SCOPED_TRACE(k.name);
    std::vector<void*> made;
    for (int i = 0; i < 3; ++i) {
      void* r = k.make();
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(V_LocalSize(r), k.size);
      EXPECT_EQ(memcmp(r, zero.data(), k.size), 0);
      memset(r, 0, k.size);  // written whole: the block is as large as the record
      made.push_back(r);
    }
    EXPECT_EQ(V_GetMemoryBlockCount(), base + 3);
    for (void* r : made) k.release(r);
    EXPECT_EQ(V_GetMemoryBlockCount(), base);
    k.release(nullptr);  // null is ignored
  }
}

TEST(SegRecords, ChainFreesHandBackTheNext) {
  const int64_t base = V_GetMemoryBlockCount();
  CHOP_BLOB* blobs[3];
  for (auto& b : blobs) ASSERT_NE(b = new_blob_record(), nullptr);
  blobs[0]->next_blob = blobs[1];
  blobs[1]->next_blob = blobs[2];
  EXPECT_EQ(free_blob_record(blobs[0]), blobs[1]);
  EXPECT_EQ(free_blob_record(blobs[1]), blobs[2]);
  EXPECT_EQ(free_blob_record(blobs[2]), nullptr);

  // A ring of five points, freed one by one by following the links.
  EDGE_POINT* ring[5];
  for (auto& p : ring) ASSERT_NE(p = new_edge_point(), nullptr);
  for (int i = 0; i < 5; ++i) {
    ring[i]->next_point = ring[(i + 1) % 5];
    ring[(i + 1) % 5]->prev_point = ring[i];
  }
  // Left closed, the last free would hand back ring[0], which is already released, and the loop
  // would free it again. Opened, the calls return ring[1] to ring[4] and then null, which makes
  // five.
  ring[4]->next_point = nullptr;  // opened, so the walk ends
  int freed = 0;
  for (EDGE_POINT* p = ring[0]; p; ++freed) p = free_edge_point(p);
  EXPECT_EQ(freed, 5);
  EXPECT_EQ(free_edge_point(nullptr), nullptr);
  EXPECT_EQ(free_blob_record(nullptr), nullptr);
  EXPECT_EQ(V_GetMemoryBlockCount(), base);
}

TEST(SegRecords, OutOfMemoryGivesNullAndKeepsCounts) {
  const int64_t base = V_GetMemoryBlockCount();
  {
    NoMemory limit;
    for (const Kind& k : Kinds()) {
      SCOPED_TRACE(k.name);
      EXPECT_EQ(k.make(), nullptr);
    }
    // Checked while the limit still holds: a failed make must not leave a counted block behind.
    EXPECT_EQ(V_GetMemoryBlockCount(), base);
  }
  for (const Kind& k : Kinds()) {  // and allocation works again once memory is back
    void* r = k.make();
    ASSERT_NE(r, nullptr);
    k.release(r);
  }
  EXPECT_EQ(V_GetMemoryBlockCount(), base);
}

TEST(SegRecords, WholeWordReturnsEveryBlock) {
  const int64_t base = V_GetMemoryBlockCount();
  CHOP_WORD* word = new_word_record();
  ASSERT_NE(word, nullptr);
  word->target_text = strdup("ab");
  word->match_value = 1;
  // Points at the slot that takes the next blob, first_blob at first and then the last blob's
  // next_blob, so blobs are appended in order without a special case for the first.
  CHOP_BLOB** link = &word->first_blob;
  for (int b = 0; b < 2; ++b, ++word->blob_count) {
    CHOP_BLOB* blob = new_blob_record();
    ASSERT_NE(blob, nullptr);
    *link = blob;
    link = &blob->next_blob;
    CHOP_OUTLINE* outline = new_outline_record();
    ASSERT_NE(outline, nullptr);
    blob->first_outline = outline;
    EDGE_POINT* first = nullptr;
    EDGE_POINT* prev = nullptr;
    for (int i = 0; i < 4; ++i) {
      EDGE_POINT* p = new_edge_point();
      ASSERT_NE(p, nullptr);
      if (!first) first = p;
      if (prev) prev->next_point = p;
      p->prev_point = prev;
      prev = p;
    }
    // Closes the four points into a ring, so delete_word has to free an outline that has no null
    // link to stop at.
    prev->next_point = first;
    first->prev_point = prev;
    outline->first_point = first;
  }
  // One word and two blobs, each with an outline and four points: 1 + 2 * 6 = 13. The strdup text
  // has no term here because it comes from the C heap.
  EXPECT_EQ(V_GetMemoryBlockCount(), base + 1 + 2 * (1 + 1 + 4));
  delete_word(word);
  EXPECT_EQ(V_GetMemoryBlockCount(), base);
}

TEST(SegRecords, PolygonCornersClearWithTheirDestroyer) {
  POLY_POINT_ELEMENT source;
  source.value1 = 0x0102030405060708ull;
  source.value2 = 42;
  DLINK_LIST corners;
  for (int i = 0; i < 4; ++i) {
    DLINK* made = nullptr;
    ASSERT_EQ(copy_polygon_point(&source, &made), 1);
    corners.append_element(made);
  }
  EXPECT_EQ(corners.length(), 4);
  EXPECT_EQ(static_cast<POLY_POINT_ELEMENT*>(corners.first())->value1, source.value1);
  // The list holds plain DLINK links, so the caller passes the destroyer that fits the copied
  // elements.
  corners.internal_clear(delete_record40);  // ASan reports a leak or a mismatched free
  EXPECT_TRUE(corners.is_empty());
}

}  // namespace
