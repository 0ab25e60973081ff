/*
 * Builds small blobs from corner lists and rectangles, packs them into a word and checks what
 * check_word_shapes writes back: the blob count after splitting, the flags for heights, bottoms
 * and ends, and the square mark. Each case gets a fresh ShapeRig, so no setting carries over. The
 * rig is set up first, then Run makes the word and calls the pass.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Engine/engine_files.h"
#include "Engine/sdk_instance.h"
#include "ccmain/word_shape_checks.h"
#include "ccstruct/page_result.h"
#include "ccstruct/text_block.h"
#include "ccstruct/werd.h"
#include "page_builders.h"

namespace unit_WordShapeChecksTest {

namespace {

ICOORD P(int x, int y) { return ICOORD(static_cast<int16_t>(x), static_cast<int16_t>(y)); }

// Corners are joined by unit steps, x before y, so a slanted edge would come out as an L. The
// modulo leads the last corner back to the first and closes the path. From (0,0) to (3,0) the loop
// adds three codes of 64.
C_BLOB* PolygonBlob(const std::vector<ICOORD>& corners) {
  std::vector<uint8_t> dirs;
  for (size_t i = 0; i < corners.size(); ++i) {
    ICOORD a = corners[i], b = corners[(i + 1) % corners.size()];
    while (a.x != b.x) {
      dirs.push_back(a.x < b.x ? 64 : 0);
      a.x = static_cast<int16_t>(a.x + (a.x < b.x ? 1 : -1));
    }
    while (a.y != b.y) {
      dirs.push_back(a.y < b.y ? 96 : 32);
      a.y = static_cast<int16_t>(a.y + (a.y < b.y ? 1 : -1));
    }
  }
  CHAIN_OUTLINE* o = new CHAIN_OUTLINE;
  // The step count is narrowed to 16 bits, so the perimeter has to stay below 32768.
  EXPECT_EQ(1, o->from_directions(corners[0], dirs.data(), static_cast<int16_t>(dirs.size())));
  CHAIN_OUTLINE_LIST list;
  list.append_element(o);
  return new C_BLOB(&list, 1.0f, 1.0f);
}

// Two blocks of the height joined along the bottom by a bar 2 high.
C_BLOB* Bridged(int width, int height, int x0, int x1) {
  // For 39, 20, 15, 24 this gives two blocks 15 wide with a notch of 9 between them. The notch
  // needs x0 below x1 and a height over 2.
  return PolygonBlob({P(0, 0), P(width, 0), P(width, height), P(x1, height), P(x1, 2), P(x0, 2), P(x0, height),
                      P(0, height)});
}

struct ShapeRig {
  sdk_engine engine;
  sdk_instance instance;
  TEXT_ROW row;
  WERD word;
  WERD_RES result;
  WORD_SHAPE_CHECKS checks;
  ShapeRig() {
    instance.init(&engine);
    row.x_height = 20;
  }
  // The x-height given here goes to the word result only; the row keeps its 20 unless a test
  // changes it.
  int Run(std::vector<C_BLOB*> blobs, float x_height = 20) {
    C_BLOB_LIST list;
    for (C_BLOB* b : blobs) list.append_element(b);
    EXPECT_EQ(1, word.init(&list, 1, "w", 0));
    result.source_word = &word;
    result.x_height = x_height;
    return check_word_shapes(nullptr, &instance, &result, &row, nullptr, &checks);
  }
};

// 39/20 is 1.95 and splits without the flag or field mode. 36/20 is 1.8 and needs one of them, and
// at x-height 30 even both together leave it whole.
TEST(WordShapeChecks, WideBlobsGoToTheSplit) {
  struct Row {
    const char* name;
    float x_height;
    int mode;
    uint8_t special_zone;
    int width, height, x0, x1;
    int32_t blobs;  // after the pass
  } rows[] = {
      {"ratio 1.95 in any mode", 27, 0, 0, 39, 20, 15, 24, 2},
      {"ratio 1.8, plain mode", 27, 0, 0, 36, 20, 14, 22, 1},
      {"ratio 1.8 with the zone flag", 27, 0, 1, 36, 20, 14, 22, 2},
      {"ratio 1.8 in field data", 27, 3, 0, 36, 20, 14, 22, 2},
      {"ratio 1.8, x-height 30, field data", 30, 3, 1, 36, 20, 14, 22, 1},
      {"nine high is never split", 5, 0, 1, 40, 9, 15, 25, 1},
  };
  for (const Row& r : rows) {
    ShapeRig rig;
    rig.instance.special_zone = r.special_zone;
    ASSERT_EQ(1, sdk_set_recognition_mode(&rig.instance, r.mode));
    ASSERT_EQ(1, rig.Run({Bridged(r.width, r.height, r.x0, r.x1)}, r.x_height)) << r.name;
    EXPECT_EQ(r.blobs, rig.checks.blob_count) << r.name;
  }
}

// Heights of 20, 30 and 20 are not uniform, yet the ends agree, as the outer two match; 30 against
// 24 fails both checks.
TEST(WordShapeChecks, UniformityAndEnds) {
  struct Row {
    const char* name;
    std::vector<BOX16> boxes;
    bool uniform, aligned, ends;
  } rows[] = {
      {"even heights and bottoms", {BOX16(0, 0, 8, 20), BOX16(10, 1, 18, 22), BOX16(20, 0, 28, 22)}, true, true, true},
      {"one tall blob", {BOX16(0, 0, 8, 20), BOX16(10, 0, 18, 30), BOX16(20, 0, 28, 20)}, false, true, true},
      {"ends differ by 6", {BOX16(0, 0, 10, 30), BOX16(20, 0, 30, 24)}, false, true, false},
      {"ends close within 3 and 2", {BOX16(0, 0, 10, 30), BOX16(20, 1, 30, 29)}, true, true, true},
      {"wide first tall blob", {BOX16(0, 0, 20, 30), BOX16(30, 0, 40, 26)}, false, true, false},
  };
  for (const Row& r : rows) {
    ShapeRig rig;
    std::vector<C_BLOB*> blobs;
    for (const BOX16& b : r.boxes) blobs.push_back(RectBlob(b.left, b.bottom, b.right, b.top));
    ASSERT_EQ(1, rig.Run(blobs)) << r.name;
    EXPECT_EQ(r.uniform, rig.checks.uniform_heights) << r.name;
    EXPECT_EQ(r.aligned, rig.checks.aligned_bottoms) << r.name;
    EXPECT_EQ(r.ends, rig.checks.ends_agree) << r.name;
    EXPECT_EQ(static_cast<int32_t>(r.boxes.size()), rig.checks.blob_count) << r.name;
  }
}

// Blobs without outlines are no error, but the flags differ: heights and bottoms come out false,
// the ends true.
TEST(WordShapeChecks, EmptyBlobs) {
  ShapeRig rig;
  rig.row.x_height = 0;
  ASSERT_EQ(1, rig.Run({new C_BLOB, new C_BLOB}));
  EXPECT_FALSE(rig.checks.uniform_heights);
  EXPECT_FALSE(rig.checks.aligned_bottoms);
  EXPECT_TRUE(rig.checks.ends_agree);
}

// The side has to exceed min_blob_size: 30 passes a limit of 10 but not one of 30.
TEST(WordShapeChecks, SquareBlob) {
  struct Row {
    const char* name;
    bool hole;
    int width, height, min_size;
    uint8_t square;
  } rows[] = {
      {"filled square", false, 30, 30, 10, 1},
      {"square at the size limit", false, 30, 30, 30, 0},
      {"ring", true, 30, 30, 10, 0},
      {"too tall", false, 20, 30, 10, 0},
  };
  for (const Row& r : rows) {
    ShapeRig rig;
    rig.instance.min_blob_size = r.min_size;
    CHAIN_OUTLINE_LIST list;
    list.append_element(MakeRect(0, 0, r.width, r.height));
    if (r.hole) list.append_element(MakeRect(8, 8, r.width - 8, r.height - 8, true));
    ASSERT_EQ(1, rig.Run({new C_BLOB(&list, 1.0f, 1.0f)})) << r.name;
    EXPECT_EQ(r.square, rig.result.square_blob) << r.name;
  }
  ShapeRig rig;
  WORD_SHAPE_CHECKS checks;
  // Run also passes null as first and fifth argument and gets 1, so the refusal here comes from
  // the null result.
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, check_word_shapes(nullptr, &rig.instance, nullptr, &rig.row, nullptr, &checks));
}

}  // namespace

}  // namespace unit_WordShapeChecksTest
