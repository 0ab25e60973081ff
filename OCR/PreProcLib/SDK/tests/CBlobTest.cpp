/*
 * Exercises blobs made of chain outlines, from nesting through copying and storing to scaling,
 * along with a few small engine hooks and views. Rectangles are put in a list, and the blob's
 * constructor empties that list, nests holes inside their outer outlines and puts right the
 * direction in which they turn. From then on the blob owns the outlines, so tests that hold a blob
 * by pointer end with C_BLOB::destroyer. Stored forms are captured as bytes in memory and read
 * back from a stream.
 */
#include <gtest/gtest.h>

#include <string.h>

#include "ccstruct/blob_norm_context.h"
#include "ccstruct/c_blob.h"
#include "ccutil/engine_hooks.h"
#include "ccutil/error_code.h"
#include "Engine/sdk_instance.h"
#include "outline_builders.h"

namespace {

// Counts from 0 and does not check for the end, so n has to be below the list's length; callers
// assert the length first.
CHAIN_OUTLINE* Nth(const CHAIN_OUTLINE_LIST& list, int n) {
  SLINK* p = list.first();
  for (int i = 0; i < n; ++i) p = p->next;
  return static_cast<CHAIN_OUTLINE*>(p);
}

// With no outline to contradict it, all_reversed comes out as 1 for an empty blob.
TEST(CBlob, EmptyListGivesEmptyBlobWithAllReversed) {
  CHAIN_OUTLINE_LIST list;
  C_BLOB blob(&list, 1.0f, 1.0f);
  EXPECT_TRUE(blob.outlines.is_empty());
  EXPECT_TRUE(blob.bounding_box() == BOX16());
  EXPECT_FLOAT_EQ(blob.stroke_width(), 1.0f);
  EXPECT_EQ(blob.all_reversed, 1);
  EXPECT_EQ(blob.area(), 0);
}

// Both rectangles go in turning the wrong way. Afterwards the outer one has a positive turn and
// the hole a negative one, and bit 0 of flags records the reversal. The hole counts against
// area(), 400 - 25 = 375, but not against outer_area().
TEST(CBlob, ClockwiseOuterWithHoleIsReversedAndNested) {
  CHAIN_OUTLINE_LIST list;
  list.append_element(MakeRect(0, 0, 20, 20, true));
  list.append_element(MakeRect(5, 5, 10, 10, false));
  C_BLOB blob(&list, 2.0f, 3.0f);
  EXPECT_TRUE(list.is_empty());
  ASSERT_EQ(blob.outlines.length(), 1);
  CHAIN_OUTLINE* outer = blob.outlines.first_outline();
  ASSERT_EQ(outer->children.length(), 1);
  EXPECT_GT(outer->turn_direction(), 0);
  EXPECT_LT(outer->children.first_outline()->turn_direction(), 0);
  EXPECT_EQ(outer->flags & 1, 1);
  EXPECT_EQ(blob.all_reversed, 1);
  EXPECT_FLOAT_EQ(blob.x_scale, 2.0f);
  EXPECT_EQ(blob.area(), 400 - 25);
  EXPECT_EQ(blob.outer_area(), 400);
  EXPECT_TRUE(blob.bounding_box() == BOX16(0, 0, 20, 20));
}

TEST(CBlob, AnticlockwiseOutlineKeepsFlagsClear) {
  CHAIN_OUTLINE_LIST list;
  CHAIN_OUTLINE* o = MakeRect(0, 0, 4, 4);
  // A stale reversed bit set beforehand must be cleared by the constructor, not carried over.
  o->flags = 1;
  list.append_element(o);
  C_BLOB blob(&list, 1.0f, 1.0f);
  EXPECT_EQ(blob.all_reversed, 0);
  EXPECT_EQ(blob.outlines.first_outline()->flags & 1, 0);
}

TEST(CBlob, EnclosingOutlineTakesPlaceOfFirstAndAdoptsInOrder) {
  CHAIN_OUTLINE_LIST list;
  CHAIN_OUTLINE* a = MakeRect(10, 10, 12, 12);
  CHAIN_OUTLINE* far = MakeRect(100, 100, 104, 104);
  CHAIN_OUTLINE* b = MakeRect(20, 20, 22, 22);
  CHAIN_OUTLINE* big = MakeRect(0, 0, 50, 50);
  for (auto* o : {a, far, b}) list.append_element(o);
  CHAIN_OUTLINE_LIST nested;
  for (auto* o : {a, far, b}) {
    // A new iterator starts at the head each time, so the extracts yield a, far and b in that
    // order; the loop variable only sets the number of rounds.
    SLINK_ITERATOR it(&list);
    insert_nested(static_cast<CHAIN_OUTLINE*>(it.extract()), &nested);
    (void)o;
  }
  // The big outline holds a and b but not far. It takes the place of a at the front, far moves up
  // to second, and the children keep their order.
  insert_nested(big, &nested);
  ASSERT_EQ(nested.length(), 2);
  EXPECT_EQ(Nth(nested, 0), big);
  EXPECT_EQ(Nth(nested, 1), far);
  ASSERT_EQ(big->children.length(), 2);
  EXPECT_EQ(Nth(big->children, 0), a);
  EXPECT_EQ(Nth(big->children, 1), b);
}

// Nesting follows geometry, not arrival: an outer outline that comes late adopts the hole already
// there. The dot at 14..16 must then sink two levels, through the outer outline into the hole.
TEST(CBlob, OuterAndHoleNestInEitherOrder) {
  for (bool hole_first : {true, false}) {
    CHAIN_OUTLINE_LIST nested;
    CHAIN_OUTLINE* outer = MakeRect(0, 0, 30, 30);
    CHAIN_OUTLINE* hole = MakeRect(10, 10, 20, 20, true);
    CHAIN_OUTLINE* dot = MakeRect(14, 14, 16, 16);
    if (hole_first) {
      insert_nested(hole, &nested);
      insert_nested(outer, &nested);
    } else {
      insert_nested(outer, &nested);
      insert_nested(hole, &nested);
    }
    insert_nested(dot, &nested);
    ASSERT_EQ(nested.length(), 1) << hole_first;
    EXPECT_EQ(nested.first_outline(), outer);
    ASSERT_EQ(outer->children.length(), 1);
    EXPECT_EQ(outer->children.first_outline(), hole);
    ASSERT_EQ(hole->children.length(), 1);
    EXPECT_EQ(hole->children.first_outline(), dot);
  }
}

// Three rectangles give two top-level outlines, as the second becomes a hole in the first. The
// marks all differ, so a mixed-up field shows. The caller owns the result and must destroy it or
// hand it to a list.
C_BLOB* TwoShapeBlob() {
  CHAIN_OUTLINE_LIST list;
  list.append_element(MakeRect(0, 0, 20, 20));
  list.append_element(MakeRect(5, 5, 10, 10, true));
  list.append_element(MakeRect(30, 0, 33, 9));
  auto* blob = new C_BLOB(&list, 1.5f, 0.5f);
  blob->discard_mark = 7;
  blob->flag0 = 3;
  blob->cell_mark = 9;
  blob->cell_join_count = -12345;
  return blob;
}

TEST(CBlob, CopyDropsCellValuesStoredFormKeepsEverything) {
  C_BLOB* blob = TwoShapeBlob();
  SLINK* copy_link = nullptr;
  ASSERT_EQ(C_BLOB::copier(blob, &copy_link), 1);
  C_BLOB* copy = static_cast<C_BLOB*>(copy_link);
  EXPECT_EQ(copy->cell_mark, 0);
  EXPECT_EQ(copy->cell_join_count, 0);
  EXPECT_EQ(copy->discard_mark, 7);
  EXPECT_EQ(copy->flag0, 3);
  EXPECT_EQ(copy->area(), blob->area());
  EXPECT_TRUE(copy->bounding_box() == blob->bounding_box());

  std::string bytes = CaptureBytes([&](FILE* f) { EXPECT_EQ(C_BLOB::serialise(f, blob), 1); });
  // Guards the fixed offsets read below. The eight bytes at 24 hold the number of top-level
  // outlines, so the hole is not counted; byte 16 is discard_mark and byte 44 is cell_mark.
  ASSERT_GE(bytes.size(), 56u);
  int64_t count;
  memcpy(&count, bytes.data() + 24, 8);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(static_cast<uint8_t>(bytes[16]), 7);
  EXPECT_EQ(static_cast<uint8_t>(bytes[44]), 9);
  FILE* in = StreamOf(bytes);
  SLINK* read_link = nullptr;
  ASSERT_EQ(C_BLOB::de_serialise(in, &read_link), 1);
  fclose(in);
  C_BLOB* read = static_cast<C_BLOB*>(read_link);
  EXPECT_EQ(read->cell_join_count, -12345);
  EXPECT_FLOAT_EQ(read->x_scale, 1.5f);
  // Writing the blob again must give the same bytes, which would expose a stored field lost in
  // reading.
  EXPECT_EQ(CaptureBytes([&](FILE* f) { C_BLOB::serialise(f, read); }), bytes);

  // Every truncation is refused without a blob and without a leak.
  ExpectTruncationsRefused(bytes, 7, &C_BLOB::de_serialise);
  C_BLOB::destroyer(read);
  C_BLOB::destroyer(copy);
  C_BLOB::destroyer(blob);
}

TEST(CBlob, ListCopiesAndCountsAsText) {
  C_BLOB_LIST list, copy;
  list.append_element(TwoShapeBlob());
  list.append_element(TwoShapeBlob());
  ASSERT_EQ(copy.deep_copy(list), 1);
  EXPECT_EQ(copy.length(), 2);
  // The text form holds nothing but the count, so reading it back gives two default blobs without
  // outlines and with scale 1.
  std::string text = CaptureBytes([&](FILE* f) { EXPECT_EQ(list.text_dump(f), 1); });
  EXPECT_EQ(text, "2\n");
  FILE* in = StreamOf(text);
  C_BLOB_LIST back;
  ASSERT_EQ(back.text_de_dump(in), 1);
  fclose(in);
  ASSERT_EQ(back.length(), 2);
  EXPECT_TRUE(back.first_blob()->outlines.is_empty());
  EXPECT_FLOAT_EQ(back.first_blob()->x_scale, 1.0f);
}

// The call returns 1 even when the scaling fails; the failure is told only by the flag, which each
// call sets afresh. Even divided by the present scale of 1.5, 2000 would take x 33 to 44000, past
// the signed 16-bit limit of 32767.
TEST(CBlob, ScaleOverflowSetsFlagAndKeepsScales) {
  C_BLOB* blob = TwoShapeBlob();
  int32_t failed = 0;
  EXPECT_EQ(blob->scale(&failed, 2000.0f, 2000.0f), 1);
  EXPECT_NE(failed, 0);
  EXPECT_FLOAT_EQ(blob->x_scale, 1.5f);
  EXPECT_FLOAT_EQ(blob->y_scale, 0.5f);
  EXPECT_EQ(blob->scale(&failed, 2.0f, 2.0f), 1);
  EXPECT_EQ(failed, 0);
  // The arguments replace the old scales and do not multiply them: 2, not 1.5 * 2 = 3.
  EXPECT_FLOAT_EQ(blob->x_scale, 2.0f);
  C_BLOB::destroyer(blob);
}

TEST(CBlob, MoveAndFromBox) {
  C_BLOB* blob = nullptr;
  ASSERT_EQ(C_BLOB::from_box(BOX16(3, 4, 13, 24), &blob, 1.0f, 1.0f), 1);
  EXPECT_TRUE(blob->bounding_box() == BOX16(3, 4, 13, 24));
  EXPECT_EQ(blob->all_reversed, 0);
  // The outline starts at the top left corner of the box.
  EXPECT_EQ(blob->outlines.first_outline()->start, ICOORD(3, 24));
  blob->move(ICOORD(10, -4));
  EXPECT_TRUE(blob->bounding_box() == BOX16(13, 0, 23, 20));
  C_BLOB::destroyer(blob);
  EXPECT_EQ(C_BLOB::from_box(BOX16(), nullptr, 1.0f, 1.0f), -13);
}

int g_exit_hook_lines = 0;
void CountLines(const char*, int8_t severity) {
  if (severity == ERR_EXIT_HOOK) ++g_exit_hook_lines;
}

// A message of severity 1 runs the exit hook and comes back: a library
// never ends its host's process.
TEST(CBlob, ExitHookSeverityReturnsToCaller) {
  set_error_log_hook(CountLines);
  EXPECT_EQ(WRITE_FAILED.error("test", ERR_EXIT_HOOK, nullptr), ERR_EXIT_HOOK);
  set_error_log_hook(nullptr);
  EXPECT_EQ(g_exit_hook_lines, 1);
  stage_hook_noop(4);
  control_hook_noop(3);
  control_hook_noop2(2);
}

// The view holds the three scales in reverse order, so its last is the context's first, which is
// also the value returned. It points into the context instead of copying, so the context has to
// outlive it.
TEST(CBlob, ClassifierViewAndFeatureDescriptors) {
  BLOB_NORM_CONTEXT context;
  context.scales[0] = 1.0f;
  context.scales[1] = 2.0f;
  context.scales[2] = 3.0f;
  CLASSIFIER_NORM_VIEW view;
  EXPECT_FLOAT_EQ(classifier_norm_view(&context, &view), 1.0f);
  EXPECT_EQ(view.first, &context.first);
  EXPECT_EQ(view.second, &context.second);
  EXPECT_FLOAT_EQ(view.scales[0], 3.0f);
  EXPECT_FLOAT_EQ(view.scales[2], 1.0f);
  EXPECT_EQ(view.context, &context);
  BLOB_NORM_CONTEXT defaults;
  EXPECT_FLOAT_EQ(defaults.scales[0], -64.0f);
  EXPECT_FLOAT_EQ(defaults.scales[2], 128.0f);

  sdk_instance instance;
  install_feature_descriptors(&instance);
  // Definitions count from 1 and extractors from 0: slot 0 stays null and slot 4 names extractor
  // 3.
  EXPECT_EQ(instance.feature_definitions[0], nullptr);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(instance.feature_definitions[i], &instance.feature_extractors[i - 1]);
}

}  // namespace
