/*
 * Checks the way between page coordinates and normalised ones: mapping a box back to the page,
 * finding the page blob that a normalised blob came from, and making whole normalised copies of a
 * word from a line fit or from a row. The first two use tables with hand-made transforms of one
 * segment. The copy test then joins the parts, since the transform filled in while copying is the
 * one used to find each source blob again.
 */
#include <gtest/gtest.h>

#include "Engine/sdk_instance.h"
#include "ccmain/normalised_copies.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/text_block.h"
#include "ccstruct/werd.h"
#include "page_builders.h"
#include "reject_word_support.h"

namespace {

// A transform with one segment: a fixed scale and vertical shift.
void Fixed(NORM_TRANSFORM* t, float centre, float scale, int32_t shift) {
  // The segment starts at the lowest 16-bit value, so this one scale and shift hold for every x a
  // box can have.
  DENORM_SEG seg{-32768, shift, scale};
  ASSERT_EQ(1, t->init_with_segments(1, &seg, true, nullptr, nullptr, centre, scale, 0, 0));
}

// x maps to x / scale + centre and y to (y - 64) / scale + shift, with left and bottom rounded
// down and right and top rounded up. In the first row 21 / 2 + 100 = 110.5 gives 111 and (96 - 64)
// / 2 gives 16. In the last row -3 / 2 gives -2 while -1 / 2 gives 0.
TEST(DenormaliseBox, Table) {
  struct Row {
    const char* name;
    BOX16 in;
    float centre, scale;
    int32_t shift;
    BOX16 want;
  } rows[] = {
      {"scale 2", BOX16(10, 64, 21, 96), 100, 2, 0, BOX16(105, 0, 111, 16)},
      {"identity", BOX16(-5, 64, 5, 74), 50, 1, 20, BOX16(45, 20, 55, 30)},
      {"fractions widen", BOX16(1, 65, 2, 66), 0, 4, 0, BOX16(0, 0, 1, 1)},
      {"negative fractions", BOX16(-3, 61, -1, 63), 0, 2, 0, BOX16(-2, -2, 0, 0)},
  };
  for (const Row& r : rows) {
    NORM_TRANSFORM t;
    Fixed(&t, r.centre, r.scale, r.shift);
    EXPECT_EQ(r.want, denormalise_box(r.in, &t)) << r.name;
  }
}

// A normalised blob of one box, mapped back with scale 1, shift 0, centre 0.
POLY_BLOB* BoxBlob(float l, float b, float r, float t) {
  OUTLINE_LIST list;
  list.append_element(reject_test::Box(l, b, r, t));
  // The caller owns the blob and releases it with POLY_BLOB::destroyer.
  return new POLY_BLOB(&list, 0, 0, 0, 1.0f, 1.0f);
}

// A page blob's box is returned only when a single blob fits closely and has as many outlines as
// the probe. Otherwise found is 0 and the result is the probe's own mapped box, which comes out as
// 22 by 31 for a probe drawn 21 by 30.
TEST(FindBlobAtBox, Table) {
  struct Row {
    const char* name;
    std::vector<BOX16> blobs;  // page blobs of the source word
    bool two_outlines;         // the source blobs carry a second outline
    uint8_t want_found;
    BOX16 want;
  } rows[] = {
      {"close single match", {BOX16(0, 0, 20, 30), BOX16(40, 0, 60, 30)}, false, 1, BOX16(0, 0, 20, 30)},
      {"two candidates", {BOX16(0, 0, 20, 30), BOX16(18, 0, 40, 30)}, false, 0, BOX16(0, 0, 22, 31)},
      {"outline count differs", {BOX16(0, 0, 20, 30)}, true, 0, BOX16(0, 0, 22, 31)},
      {"candidate too loose", {BOX16(0, 0, 30, 30)}, false, 0, BOX16(0, 0, 22, 31)},
      {"no overlap", {BOX16(100, 0, 120, 30)}, false, 0, BOX16(0, 0, 22, 31)},
  };
  for (const Row& r : rows) {
    C_BLOB_LIST blobs;
    for (const BOX16& b : r.blobs) {
      CHAIN_OUTLINE_LIST list;
      list.append_element(MakeRect(b.left, b.bottom, b.right, b.top, false));
      // The extra outline stands clear above the first, from 5 to 8 over its top, so the blob has
      // two outlines against the probe's one.
      if (r.two_outlines) list.append_element(MakeRect(b.left, b.top + 5, b.right, b.top + 8, false));
      blobs.append_element(new C_BLOB(&list, 1.0f, 1.0f));
    }
    WERD word;
    ASSERT_EQ(1, word.init(&blobs, 1, "x", 0));
    NORM_TRANSFORM t;
    Fixed(&t, 0, 1, 0);
    POLY_BLOB* probe = BoxBlob(0, 64, 21, 94);
    // Neither expected answer is 9, so the call has to write the flag in both cases.
    uint8_t found = 9;
    BOX16 got = find_blob_at_box(probe, &word, &t, &found);
    EXPECT_EQ(r.want_found, found) << r.name;
    EXPECT_EQ(r.want, got) << r.name;
    POLY_BLOB::destroyer(probe);
  }
}

struct CopyRig {
  // Declared before the instance, which is initialised with its address; members are destroyed in
  // reverse order, so the engine outlives the instance.
  sdk_engine engine;
  sdk_instance instance;
  TEXT_ROW row;
  TEXT_BLOCK block;
  CopyRig() {
    instance.init(&engine);
    QUAD_SPLINE line;
    int32_t starts[2] = {-32768, 32767};
    // Only the constant term is set, which makes the baseline a flat line at y = 10.
    double coeffs[3] = {0, 0, 10};
    line.build(1, starts, coeffs);
    row.init_from_baseline(line, 0, 0, 128, 40, -30);
  }
};

TEST(NormalisedCopies, CopiesMapBackOntoTheirSource) {
  CopyRig rig;
  // x-height 128: normalising keeps the size, so boxes come back closely.
  WERD* word = RectWord(100, 3, 60, "abc", 10, 128);
  // The line fit is filled in by hand because make_normalised_copy is given it directly, while the
  // row variant takes rig.row instead.
  word->line_fits[0].x_height = 128;
  int32_t starts[2] = {-32768, 32767};
  double coeffs[3] = {0, 0, 10};
  ASSERT_EQ(1, word->line_fits[0].spline.build(1, starts, coeffs));

  struct Row {
    const char* name;
    bool by_row;
    const TEXT_BLOCK* block;
  } rows[] = {{"line fit", false, &rig.block}, {"row, no block", true, nullptr}};
  for (const Row& r : rows) {
    NORM_TRANSFORM t;
    WERD* copy = nullptr;
    int status = r.by_row ? make_row_normalised_copy(&rig.instance, word, &rig.row, r.block, &t, &copy, 128)
                          : make_normalised_copy(&rig.instance, word, &word->line_fits[0], &rig.row, r.block, &t, &copy);
    ASSERT_EQ(1, status) << r.name;
    ASSERT_NE(nullptr, copy) << r.name;
    EXPECT_TRUE(copy->polygonal()) << r.name;
    EXPECT_EQ(3, copy->blobs.length()) << r.name;
    // The transform must carry the block it was given, and null when there was none.
    EXPECT_EQ(static_cast<const void*>(r.block), t.block()) << r.name;
    // Baseline at 64, x-height 128 units: the blobs reach the x-height line.
    BOX16 nb = copy->bounding_box();
    EXPECT_NEAR(64, nb.bottom, 1) << r.name;
    // The baseline at 64 plus the x-height of 128 gives 192.
    EXPECT_NEAR(192, nb.top, 1) << r.name;
    // Each normalised blob finds its page blob again.
    const SLINK* p = copy->blobs.first();
    const SLINK* src = word->blobs.first();
    // Source and copy are walked in step, so this also relies on the copy keeping the order of the
    // blobs.
    for (int i = 0; i < 3; ++i, p = p->next, src = src->next) {
      uint8_t found = 0;
      BOX16 got = find_blob_at_box(static_cast<const POLY_BLOB*>(p), word, &t, &found);
      EXPECT_EQ(1, found) << r.name << " blob " << i;
      EXPECT_EQ(static_cast<const C_BLOB*>(src)->bounding_box(), got) << r.name << " blob " << i;
      // The mapped box itself covers the page blob.
      BOX16 mapped = denormalise_box(static_cast<const POLY_BLOB*>(p)->bounding_box(), &t);
      BOX16 page = static_cast<const C_BLOB*>(src)->bounding_box();
      // Mapping rounds outwards, so the box may come back wider than the page blob but must not be
      // narrower.
      EXPECT_LE(mapped.left, page.left);
      EXPECT_GE(mapped.right, page.right);
    }
    // Each round makes its own copy and frees it here; the source word serves both rounds and is
    // freed after the loop.
    WERD::destroyer(copy);
  }
  WERD::destroyer(word);
}

TEST(NormalisedCopies, BadArgumentsLeaveThePlaceEmpty) {
  CopyRig rig;
  WERD* word = RectWord(0, 2);
  NORM_TRANSFORM t;
  // The address is only compared, never used as a word. Since it is not null, a failing call that
  // cleared the place would be noticed.
  WERD* copy = reinterpret_cast<WERD*>(&rig);  // must stay as it is
  // This call lacks the line fit and the next one lacks the row; both must be refused with the
  // same status.
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, make_normalised_copy(&rig.instance, word, nullptr, &rig.row, nullptr, &t, &copy));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, make_row_normalised_copy(&rig.instance, word, nullptr, nullptr, &t, &copy, 10));
  EXPECT_EQ(reinterpret_cast<WERD*>(&rig), copy);
  WERD::destroyer(word);
}

}  // namespace
