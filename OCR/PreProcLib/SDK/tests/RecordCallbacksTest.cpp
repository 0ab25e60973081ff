// Small record callbacks: the int32 order at the ends of the range, deep
// list copies of character entries (shared text, the copier's failure
// passed up), the growable vector's clear and reserve, and polygonal words
// destroyed with their blobs.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <vector>

#include "ccmain/char_samples.h"
#include "ccmain/record_callbacks.h"
#include "ccstruct/bitmap_image.h"
#include "ccstruct/list_elements.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/werd.h"
#include "cutil/engine_qsort.h"
#include "cutil/generic_vector.h"

TEST(RecordCallbacks, Int32OrderHoldsAtTheEndsOfTheRange) {
  std::vector<int32_t> values = {5, INT32_MIN, 0, INT32_MAX, -1, INT32_MIN + 1, 1};
  engine_qsort(values.data(), values.size(), sizeof(int32_t), &compare_int32);
  EXPECT_EQ((std::vector<int32_t>{INT32_MIN, INT32_MIN + 1, -1, 0, 1, 5, INT32_MAX}), values);
  int32_t a = INT32_MIN, b = 1;
  // Comparing by subtraction would overflow here: INT32_MIN minus 1 wraps to a positive number and
  // reverses the order.
  EXPECT_LT(compare_int32(&a, &b), 0);
  EXPECT_GT(compare_int32(&b, &a), 0);
  EXPECT_EQ(0, compare_int32(&a, &a));
  free_plain_record(nullptr);
  free_plain_record(malloc(16));
}

namespace {

// The list holds bare SLINK links, so the deleter casts each back to CHARACTER_ENTRY before
// deleting it. Lists that a test leaves early, or only half filled, are released the same way.
struct EntryList : SLINK_LIST {
  ~EntryList() { internal_clear([](SLINK* e) { delete static_cast<CHARACTER_ENTRY*>(e); }); }
};

// Fails on the entry of length 2, the second in the source below, with a code that differs from
// the success value 1, so the test can tell that this very code was handed up.
int FailingSecond(const SLINK* source, SLINK** out) {
  if (static_cast<const CHARACTER_ENTRY*>(source)->length == 2) return 2;
  return copy_character_entry(source, out);
}

}  // namespace

TEST(RecordCallbacks, CharacterEntriesCopyInOrderSharingTheirText) {
  static const char kText[] = "ab c";
  EntryList source;
  for (int i = 0; i < 3; ++i) {
    auto* e = new CHARACTER_ENTRY;
    // The entries point into one static array ("ab c", "b c", " c"), which outlives both lists;
    // deleting an entry must leave the text alone.
    e->text = kText + i;
    e->length = i + 1;
    e->confidence = 10.0f * i;
    e->box = BOX16(int16_t(i), 0, int16_t(i + 5), 9);
    source.append_element(e);
  }
  EntryList copy;
  ASSERT_EQ(1, copy_list_elements(&copy, source, &copy_character_entry));
  ASSERT_EQ(3, copy.length());
  const SLINK* s = source.first();
  const SLINK* c = copy.first();
  for (int i = 0; i < 3; ++i, s = s->next, c = c->next) {
    auto* from = static_cast<const CHARACTER_ENTRY*>(s);
    auto* to = static_cast<const CHARACTER_ENTRY*>(c);
    EXPECT_NE(from, to);
    // This compares addresses, not characters, so a duplicated string would fail.
    EXPECT_EQ(from->text, to->text);
    EXPECT_EQ(from->length, to->length);
    EXPECT_EQ(from->confidence, to->confidence);
    EXPECT_EQ(from->box, to->box);
  }
  EntryList partial;
  EXPECT_EQ(2, copy_list_elements(&partial, source, &FailingSecond));
  // The entry copied before the failure stays in the target list, whose destructor then frees it.
  EXPECT_EQ(1, partial.length());
  EntryList empty, none;
  EXPECT_EQ(1, copy_list_elements(&none, empty, &copy_character_entry));
  EXPECT_TRUE(none.is_empty());
}

namespace {

// The counter is not reset within the test, so the expected values are running totals.
int g_released = 0;
void CountRelease(int*) { ++g_released; }
int CompareInts(int* const*, int* const*) { return 0; }

}  // namespace

TEST(RecordCallbacks, VectorClearRunsTheReleaseOnceAndDropsTheCallbacks) {
  GenericVector<int*> vector;
  vector.set_clear_callback(&CountRelease);
  vector.set_compare_callback(&CompareInts);
  vector.clear();  // never reserved: the callbacks still go
  int a = 0, b = 0;
  ASSERT_EQ(1, vector.push_back(&a));
  // The clear above already dropped the release callback, so removing this element counts nothing;
  // the callback has to be set again before the next part.
  vector.clear();
  EXPECT_EQ(0, g_released);
  vector.set_clear_callback(&CountRelease);
  ASSERT_EQ(1, vector.reserve(16));
  EXPECT_EQ(16, vector.size_reserved());
  ASSERT_EQ(1, vector.push_back(&a));
  ASSERT_EQ(1, vector.push_back(&b));
  ASSERT_EQ(1, vector.reserve(2));  // never shrinks
  EXPECT_EQ(16, vector.size_reserved());
  vector.clear();
  EXPECT_EQ(2, g_released);
  EXPECT_EQ(0, vector.size());
  EXPECT_EQ(0, vector.size_reserved());
  // The first clear released two elements and gave up the storage, so a second one has nothing
  // left to release and the total stays at 2.
  vector.clear();
  EXPECT_EQ(2, g_released);
}

TEST(RecordCallbacks, APolygonalWordGoesWithEveryBlobOnce) {
  PBLOB_LIST list;
  for (int i = 0; i < 3; ++i) {
    auto* blob = new POLY_BLOB;
    blob->outlines.append_element(new OUTLINE);
    list.append_element(blob);
  }
  auto* word = new WERD;
  ASSERT_EQ(1, word->init_polygonal(&list, 1, "abc", 0));
  // The word takes the blobs over from the list, so they must be freed through the word alone.
  EXPECT_TRUE(list.is_empty());
  ASSERT_TRUE(word->polygonal());
  EXPECT_EQ(3, word->blobs.length());
  delete word;  // the sanitizers see a blob freed twice or left behind
}

TEST(RecordCallbacks, SampleListDeleterFreesImagesAndSamples) {
  // Leak checking covers the images; none is ignored.
  CHAR_SAMPLE::destroyer(nullptr);
  CHAR_SAMPLE_LIST list;
  for (char c : {'a', 'b', 'c'}) {
    auto* image = new BITMAP_IMAGE(nullptr);
    uint8_t invalid = 0;
    ASSERT_EQ(1, image->create(nullptr, 8, 4, 1, &invalid));
    list.append_element(new CHAR_SAMPLE(image, c));
  }
  list.append_element(new CHAR_SAMPLE(nullptr, 'd'));
  // Taking a sample off the list passes ownership to the caller, which has to destroy it; clear()
  // below then frees the remaining b, c and d, the last of which has no image.
  CHAR_SAMPLE* first = list.take_first();
  ASSERT_NE(nullptr, first);
  EXPECT_EQ('a', first->character());
  CHAR_SAMPLE::destroyer(first);
  list.clear();
  EXPECT_TRUE(list.is_empty());
  list.clear();
}
