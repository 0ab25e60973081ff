// The layout pass end to end on drawn blocks: output order, the retry when
// memory runs out, the clean state after a failure, and the switches that
// turn the picture and area outputs off.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "Engine/sdk_instance.h"
#include "layout/block_fields.h"
#include "layout/layout_pass.h"
#include "layout_builders.h"

namespace unit_LayoutPassTest {

namespace {

// Draws an L from two rectangles that share the edge x = l + 2: a stem 2 wide and h high, and a
// foot 2 high. Glyph(100, 500, 8, 20) gives (100,500)-(102,520) and (102,500)-(108,502), so the
// whole shape measures 8 by 20. w must exceed 2 for the foot to have any width, and the
// coordinates must fit in 16 bits.
BLOBNBOX* Glyph(int l, int b, int w, int h) {
  return RectsBox({BOX16(int16_t(l), int16_t(b), int16_t(l + 2), int16_t(b + h)),
                   BOX16(int16_t(l + 2), int16_t(b), int16_t(l + w), int16_t(b + 2))});
}

// A test draws into block with Paragraph, calls Run, and reads the results from blocks, working
// and the area and picture members. Everything Run touches lives here, so a second Run in one test
// starts from what the first one left.
struct PassFixture : ::testing::Test {
  sdk_engine engine;
  sdk_instance instance;
  TO_TEXT_BLOCK block;
  BOX16 page{0, 0, 2000, 2000};
  TEXT_BLOCK_LIST blocks;
  TO_TEXT_BLOCK_LIST working;
  // The pass hands back an array that TearDown releases with free. Starting at null keeps that
  // free harmless when no run has written the pointer.
  BOX16* areas = nullptr;
  BOX16* pictures = nullptr;
  // -1 cannot be a real count, so a test can tell "not written" from "written as zero".
  int32_t area_count = -1, picture_count = -1;
  // Counts what Paragraph draws. A blob appended directly must be added to the expected total by
  // hand.
  int glyphs = 0;

  void SetUp() override {
    instance.init(&engine);
    instance.language_code = 0;
    // Drawn glyphs are plain strokes, not type: keep picture detection out.
    instance.recognition_module_type = 0;
    instance.page_content_box = page;
  }
  // The failure counter is a global that outlives the fixture, so it is cleared here to keep an
  // injected failure out of the next test.
  void TearDown() override {
    layout_pass_fail_after_lines = 0;
    free(areas);
    free(pictures);
  }
  // Rows run downwards from top, which is the bottom edge of the first row. Paragraph(100, 600, 4,
  // 20) puts bottoms at 600, 570, 540 and 510 and spans x from 100 to 100 + 19 x 12 + 8 = 336,
  // with 4 px between glyphs and 10 px between rows.
  void Paragraph(int x, int top, int rows, int per_row) {
    for (int r = 0; r < rows; ++r)
      for (int i = 0; i < per_row; ++i) {
        block.blob_list.append_element(Glyph(x + i * 12, top - r * 30, 8, 20));
        ++glyphs;
      }
  }
  int Run() {
    return layout_segment_block(&instance, &block, &page, &blocks, &working, 0, &areas, &area_count, &pictures,
                                &picture_count);
  }
  // Counts blob_list alone, so a blob that ended up in another size list of an output block is
  // missing from the sum.
  int OutputBlobs() {
    int n = 0;
    for_each_element<TO_TEXT_BLOCK>(working, [&](TO_TEXT_BLOCK* b) { n += b->blob_list.length(); });
    return n;
  }
};

// The paragraphs are drawn in the order 600, 1500, 1100, so neither the drawing order nor its
// reverse gives the expected result.
TEST_F(PassFixture, BlocksComeOutTopOfThePageFirst) {
  Paragraph(100, 600, 4, 20);
  Paragraph(100, 1500, 3, 20);
  Paragraph(100, 1100, 5, 20);
  ASSERT_EQ(Run(), 1);
  // An assertion that stops the test, because bottoms[0] to bottoms[2] are indexed below.
  ASSERT_EQ(working.length(), 3);
  ASSERT_EQ(blocks.length(), 3);
  std::vector<int> bottoms;
  for_each_element<TO_TEXT_BLOCK>(working, [&](TO_TEXT_BLOCK* b) {
    // The lowest rows were drawn at 1440, 980 and 510, in the expected output order.
    bottoms.push_back(b->source_block->outline.box.bottom);
    EXPECT_EQ(block_region_count(b), 3);
  });
  EXPECT_GT(bottoms[0], bottoms[1]);
  EXPECT_GT(bottoms[1], bottoms[2]);
  EXPECT_EQ(OutputBlobs(), glyphs);
  // Blobs move to the output rather than being copied: the input list ends empty while the total
  // stays the same.
  EXPECT_EQ(block.blob_list.length(), 0);
  // The text blocks of the output are the blocks in progress' own.
  EXPECT_EQ(working.first_block()->source_block, blocks.first());
}

TEST_F(PassFixture, RetryAfterRunningOutOfMemoryKeepsEveryBlob) {
  Paragraph(100, 600, 4, 20);
  // A long thin rule: the stroke filter sets it aside.
  block.blob_list.append_element(RectsBox({BOX16(1500, 100, 1503, 900)}));
  const int all = glyphs + 1;
  struct Case {
    // With two injected failures the retry fails too: status 2, and every blob is back in the
    // block. With one, the second attempt succeeds. The order of the cases matters, because the
    // failed run leaves the full input for the next one, while a successful run empties the block.
    int failures, status, left_in_block;
  } cases[] = {{2, 2, all}, {1, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failures);
    layout_pass_fail_after_lines = c.failures;
    EXPECT_EQ(Run(), c.status);
    EXPECT_EQ(block.blob_list.length(), c.left_in_block);
    if (c.status == 1) {
      EXPECT_EQ(OutputBlobs(), glyphs);  // the rule went through both attempts
    } else {
      EXPECT_EQ(working.length(), 0);
      EXPECT_EQ(blocks.length(), 0);
      // This holds because the failing case comes first; after a successful run the count would no
      // longer be -1.
      EXPECT_EQ(area_count, -1);  // not written
      // A blob given back to the caller must not keep a pointer to a node of the abandoned
      // attempt.
      for_each_element<BLOBNBOX>(block.blob_list, [](BLOBNBOX* b) { EXPECT_EQ(b->layout_node, nullptr); });
    }
  }
}

TEST_F(PassFixture, SwitchesTurnThePictureAndAreaOutputsOff) {
  struct Case {
    int module, language;
  } cases[] = {{0, 0}, {1, 3}};
  for (const Case& c : cases) {
    // Each case draws its own block, since a successful pass takes the blobs out of it.
    TO_TEXT_BLOCK local;
    for (int i = 0; i < 20; ++i) local.blob_list.append_element(Glyph(100 + 12 * i, 500, 8, 20));
    instance.recognition_module_type = c.module;
    instance.language_code = c.language;
    // Address 1 is a marker that is never dereferenced. Finding null afterwards proves that the
    // pass wrote null, which a pointer that started as null could not show.
    BOX16 *a = reinterpret_cast<BOX16*>(1), *p = reinterpret_cast<BOX16*>(1);
    int32_t na = -1, np = -1;
    TEXT_BLOCK_LIST out;
    TO_TEXT_BLOCK_LIST work;
    ASSERT_EQ(layout_segment_block(&instance, &local, &page, &out, &work, 0, &a, &na, &p, &np), 1);
    // Each case checks the output its own switch turns off: module 0 the pictures, language 3 the
    // areas.
    if (c.module == 0) {
      EXPECT_EQ(p, nullptr);
      EXPECT_EQ(np, 0);
    }
    if (c.language == 3) {
      EXPECT_EQ(a, nullptr);
      EXPECT_EQ(na, 0);
    }
    // The marker did not come from the allocator, so it must be swapped for null if the pass left
    // it in place.
    free(a == reinterpret_cast<BOX16*>(1) ? nullptr : a);
    free(p == reinterpret_cast<BOX16*>(1) ? nullptr : p);
  }
}

TEST_F(PassFixture, BadArgumentsAndBandFactor) {
  Paragraph(100, 600, 2, 10);
  EXPECT_EQ(layout_segment_block(nullptr, &block, &page, &blocks, &working, 0, nullptr, nullptr, nullptr, nullptr),
            -13);
  EXPECT_EQ(layout_segment_block(&instance, nullptr, &page, &blocks, &working, 0, nullptr, nullptr, nullptr, nullptr),
            -13);
  EXPECT_EQ(layout_segment_block(&instance, &block, nullptr, &blocks, &working, 0, nullptr, nullptr, nullptr, nullptr),
            -13);
  EXPECT_EQ(layout_segment_block(&instance, &block, &page, nullptr, &working, 0, nullptr, nullptr, nullptr, nullptr),
            -13);
  // With 2 as the seventh argument the single pass returns 1 but outputs nothing and keeps the
  // blobs in the block. The last call of this test needs them there as its input.
  EXPECT_EQ(layout_segment_block_pass(&instance, &block, &page, &blocks, &working, 0, 2, nullptr, nullptr, nullptr,
                                      nullptr),
            1);
  EXPECT_EQ(block.blob_list.length(), glyphs);
  EXPECT_EQ(working.length(), 0);
  // Null area and picture outputs skip their steps.
  EXPECT_EQ(layout_segment_block(&instance, &block, &page, &blocks, &working, 0, nullptr, nullptr, nullptr, nullptr),
            1);
  EXPECT_EQ(OutputBlobs(), glyphs);
}

// Random boxes of every shape (specks, rules, glyphs, large blots, nested
// and overlapping) through every mode: the pass completes, every blob it
// outputs is in exactly one block, and ASan sees no leak or stray access.
TEST(LayoutPassRandom, RandomBoxesInEveryMode) {
  struct Mode {
    int language, module, cjk, favor, vertical;
  } modes[] = {{0, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, {0, 2, 0, 1, 0}, {1, 2, 1, 0, 0}, {0, 2, 0, 1, 1}, {1, 0, 1, 0, 1}};
  for (const Mode& m : modes) {
    // Packs the mode into one number, a digit per setting: {1, 2, 1, 0, 0} is traced as 12100 and
    // {0, 2, 0, 1, 1} as 2011.
    SCOPED_TRACE(m.language * 10000 + m.module * 1000 + m.cjk * 100 + m.favor * 10 + m.vertical);
    sdk_engine engine;
    sdk_instance instance;
    instance.init(&engine);
    instance.language_code = m.language;
    instance.recognition_module_type = m.module;
    instance.cjk_mode = m.cjk;
    instance.favor_graphics = uint8_t(m.favor);
    instance.detect_vertical_zones = m.vertical;
    BOX16 page(0, 0, 1500, 1500);
    instance.page_content_box = page;
    // The seed is fixed by the mode, so a failure repeats with the same boxes. Modes may share a
    // seed: the third (7 + 6) and the last (7 + 1 + 5) both use 13 and draw the same page.
    std::mt19937 random(7 + m.language + 3 * m.module + 5 * m.vertical);
    TO_TEXT_BLOCK block;
    for (int i = 0; i < 1500; ++i) {
      // Six kinds in ten are glyphs; specks, flat rules, upright rules and blots take one each.
      const int kind = int(random() % 10);
      int w, h;
      if (kind < 6) {
        w = 4 + int(random() % 12);
        h = 10 + int(random() % 20);
      } else if (kind == 6) {
        w = 1 + int(random() % 3);
        h = 1 + int(random() % 3);
      } else if (kind == 7) {
        w = 100 + int(random() % 600);
        h = 2 + int(random() % 3);
      } else if (kind == 8) {
        w = 2 + int(random() % 3);
        h = 100 + int(random() % 600);
      } else {
        w = 30 + int(random() % 200);
        h = 30 + int(random() % 200);
      }
      // The longest side is 699, so the modulus stays positive. x is at most 1500 - w - 1, which
      // keeps the right edge at 1499 or less, and the same goes for y.
      const int x = int(random() % unsigned(1500 - w)), y = int(random() % unsigned(1500 - h));
      // The kind, not a measurement, picks the list: blots go to the large list, specks to the
      // noise list, glyphs and rules to blob_list.
      BLOBNBOX* b = kind < 6 ? Glyph(x, y, w, h) : RectsBox({BOX16(int16_t(x), int16_t(y), int16_t(x + w), int16_t(y + h))});
      (kind == 9 ? block.large_list : kind == 6 ? block.noise_list : block.blob_list).append_element(b);
    }
    TEXT_BLOCK_LIST out;
    TO_TEXT_BLOCK_LIST work;
    BOX16 *areas = nullptr, *pictures = nullptr;
    int32_t na = 0, np = 0;
    ASSERT_EQ(layout_segment_block(&instance, &block, &page, &out, &work, 0, &areas, &na, &pictures, &np), 1);
    EXPECT_EQ(out.length(), work.length());
    std::set<BLOBNBOX*> seen;
    for_each_element<TO_TEXT_BLOCK>(work, [&](TO_TEXT_BLOCK* t) {
      for (int i = 0; i < 5; ++i)
        for_each_element<BLOBNBOX>(*t->size_class_lists(i), [&](BLOBNBOX* b) {
          // insert reports false for a pointer already in the set, which catches a blob listed
          // twice in one block or in two blocks. Totals are not compared, so a blob that the pass
          // sets aside does not fail the test.
          EXPECT_TRUE(seen.insert(b).second);
          EXPECT_EQ(b->layout_node, nullptr);
        });
    });
    EXPECT_EQ(block.blob_list.length(), 0);
    free(areas);
    free(pictures);
  }
}

}  // namespace

}  // namespace unit_LayoutPassTest
