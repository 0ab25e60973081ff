/*
 * Checks blob geometry, word deletion, packed marks, point-ring scaling, block lists and data path
 * selection against values worked out by hand. Small builders link points into a ring, hang rings
 * on outlines, outlines on blobs and blobs into a word. The geometry cases rest on the boxes given
 * to the outlines, since the ring points get no coordinates. Deleting a word takes its blobs and
 * outlines with it, so a blob goes into one word only.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ccstruct/chop_blob.h"
#include "ccstruct/feature_outline_utils.h"
#include "ccutil/data_path.h"
#include "ccutil/engine_string.h"

namespace {

EDGE_POINT* Loop(int points) {
  EDGE_POINT* first = new_edge_point();
  EDGE_POINT* p = first;
  for (int i = 1; i < points; ++i) {
    p->next_point = new_edge_point();
    p = p->next_point;
  }
  p->next_point = first;
  return first;
}

// The y axis points up, so t is larger than b. The child is inset by one on each side and gets no
// child of its own, because the recursive call leaves the flag false.
CHOP_OUTLINE* Outline(int l, int t, int r, int b, bool child = false) {
  CHOP_OUTLINE* o = new_outline_record();
  o->box_left = static_cast<int16_t>(l);
  o->box_top = static_cast<int16_t>(t);
  o->box_right = static_cast<int16_t>(r);
  o->box_bottom = static_cast<int16_t>(b);
  o->first_point = Loop(4);
  if (child) o->child_outlines = Outline(l + 1, t - 1, r - 1, b + 1);
  return o;
}

CHOP_BLOB* Blob(CHOP_OUTLINE* first) {
  CHOP_BLOB* b = new_blob_record();
  b->first_outline = first;
  return b;
}

CHOP_WORD* Word(const std::vector<CHOP_BLOB*>& blobs) {
  CHOP_WORD* w = new_word_record();
  w->target_text = strdup("word");
  for (size_t i = 0; i + 1 < blobs.size(); ++i) blobs[i]->next_blob = blobs[i + 1];
  w->first_blob = blobs.empty() ? nullptr : blobs[0];
  return w;
}

TEST(ChopBlob, Geometry) {
  TPOINT tl{9, 9}, br{9, 9}, c;
  blob_bounding_box(nullptr, &tl, &br);
  EXPECT_EQ(tl.x + tl.y + br.x + br.y, 0);
  CHOP_BLOB* empty = Blob(nullptr);
  blob_bounding_box(empty, &tl, &br);
  EXPECT_EQ(tl.x + tl.y + br.x + br.y, 0);

  CHOP_OUTLINE* o = Outline(-3, 7, 4, -2);
  // This sibling lies inside the first box, so blob a still spans -3..4 by -2..7 and its centre
  // (0.5, 2.5) truncates to (0, 2).
  o->next_outline = Outline(0, 3, 1, 0, true);
  CHOP_BLOB* a = Blob(o);
  blob_centre(a, &c);
  EXPECT_EQ(c.x, 0);
  EXPECT_EQ(c.y, 2);
  CHOP_BLOB* b = Blob(Outline(10, 6, 14, 1));
  CHOP_BLOB* d = Blob(Outline(20, 8, 23, -1));
  CHOP_WORD* w = Word({a, b, d});
  blobs_bounding_box(a, &tl, &br);
  EXPECT_EQ(tl.x, -3);
  EXPECT_EQ(tl.y, 8);
  EXPECT_EQ(br.x, 23);
  EXPECT_EQ(br.y, -2);
  blobs_centre(a, &c);
  EXPECT_EQ(c.x, 10);
  EXPECT_EQ(c.y, 3);
  EXPECT_EQ(count_blobs(a), 3);
  EXPECT_EQ(count_blobs(nullptr), 0);

  WIDTH_AND_GAP* wg = nullptr;
  ASSERT_EQ(blob_widths_and_gaps(a, &wg), 1);
  // Entry 0 pairs the blob count with the first width, 4 - (-3) = 7. Later entries pair the gap
  // before a blob with its width: 10 - 4 = 6 and 14 - 10 = 4 for the second.
  EXPECT_EQ(wg[0].first, 3);
  EXPECT_EQ(wg[0].second, 7);
  EXPECT_EQ(wg[1].first, 6);
  EXPECT_EQ(wg[1].second, 4);
  EXPECT_EQ(wg[2].first, 6);
  EXPECT_EQ(wg[2].second, 3);
  free(wg);
  ASSERT_EQ(blob_widths_and_gaps(nullptr, &wg), 1);
  EXPECT_EQ(wg[0].first, 0);
  EXPECT_EQ(wg[0].second, 0);
  free(wg);

  BOX_CORNERS* boxes = nullptr;
  ASSERT_EQ(blob_boxes_scaled(a, &boxes, 2.0f, 100.0f), 1);
  // x is divided by the scale and then moved by the offset: 10 / 2 + 100 = 105. y is only divided:
  // 6 / 2 = 3.
  EXPECT_EQ(boxes[1].left, 105);
  EXPECT_EQ(boxes[1].right, 107);
  EXPECT_EQ(boxes[1].top, 3);
  EXPECT_EQ(boxes[2].bottom, 0);  // -0.5 truncates to 0
  free(boxes);

  int32_t count = 0, average = 0;
  average_blob_width(a, -5, &count, &average);  // heights -9, -5, -9 (y upwards)
  EXPECT_EQ(count, 1);
  EXPECT_EQ(average, 4);
  average_blob_width(a, 100, &count, &average);
  EXPECT_EQ(count, 0);

  int32_t x = 0, y = 0;
  CHOP_BLOB* small = Blob(Outline(2, 10, 5, 4));
  blob_centre_eighths(small, &x, &y);
  // In eighths the centre is four times the sum of opposite edges: (2 + 5) * 4 = 28. The far blob
  // gives 60010 * 4 = 240040, which needs the 32-bit result.
  EXPECT_EQ(x, 28);
  EXPECT_EQ(y, 56);
  CHOP_BLOB* far = Blob(Outline(30000, 10, 30010, 4));
  blob_centre_eighths(far, &x, &y);
  EXPECT_EQ(x, 240040);
  delete_word(Word({empty, small, far}));
  delete_word(w);
}

// Many wide blobs: their widths pass 16 bits when summed.
TEST(ChopBlob, AverageWidthSumsIn32Bits) {
  std::vector<CHOP_BLOB*> blobs;
  for (int i = 0; i < 3; ++i) blobs.push_back(Blob(Outline(0, 10, 30000, 0)));
  CHOP_WORD* w = Word(blobs);
  int32_t count = 0, average = 0;
  average_blob_width(w->first_blob, -10, &count, &average);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(average, 30000);
  delete_word(w);
}

// Blobs of split pieces point into one outline chain: freed once (the
// sanitiser reports a double free or a leak otherwise).
std::vector<CHOP_BLOB*> SharedRuns(int count) {
  std::vector<CHOP_BLOB*> blobs;
  // Each push advances i, so exactly count blobs come back. Blobs 0, 1 and 2 enter one chain at
  // its first, second and third outline; at i = 21 a blob without outlines is added.
  for (int i = 0; i < count;) {
    CHOP_OUTLINE* head = Outline(i, 5, i + 1, 0, true);
    head->next_outline = Outline(i, 4, i + 1, 1);
    head->next_outline->next_outline = Outline(i, 3, i + 1, 2);
    blobs.push_back(Blob(head));
    if (++i < count && i % 3 != 0) {
      blobs.push_back(Blob(head->next_outline));
      ++i;
    }
    if (i < count && i % 3 == 2) {
      blobs.push_back(Blob(head->next_outline->next_outline));
      ++i;
    }
    if (i < count && i % 7 == 0) {
      blobs.push_back(Blob(nullptr));
      ++i;
    }
  }
  return blobs;
}

TEST(ChopBlob, DeleteWordFreesSharedChainsOnce) {
  for (int count : {1, 3, 10, 511, 512, 600, 4095, 4096, 5000}) {
    delete_word(Word(SharedRuns(count)));
    delete_word_unmarked(Word(SharedRuns(count)));
  }
  delete_word(Word({}));
  delete_word(nullptr);
}

TEST(ChopBlob, Marks) {
  uint8_t marks[4] = {};
  set_mark(marks, 0, true, true);
  set_mark(marks, 9, true, true);
  // Packed marks run from the high bit down: index 9 is the second bit of byte 1, hence 0x40. With
  // the packed argument false, each index is a whole byte and any non-zero value reads as set.
  EXPECT_EQ(marks[0], 0x80);
  EXPECT_EQ(marks[1], 0x40);
  EXPECT_TRUE(get_mark(marks, 9, true));
  EXPECT_FALSE(get_mark(marks, 8, true));
  set_mark(marks, 9, true, false);
  EXPECT_EQ(marks[1], 0);
  marks[2] = 7;
  EXPECT_TRUE(get_mark(marks, 2, false));
  set_mark(marks, 2, false, false);
  EXPECT_FALSE(get_mark(marks, 2, false));
}

TEST(FeatureOutlineUtils, RingsAndBlocks) {
  FPOINT one{3, 5};
  LIST_CELL single{&one, nullptr};
  // A cell linked to itself must be scaled once and the walk must then stop: (3 - 1) * 2 = 4 and
  // (5 - 1) * 3 = 12.
  single.next = &single;
  normalise_point_ring(&single, 1, 1, 2, 3);
  EXPECT_FLOAT_EQ(one.x, 4);
  EXPECT_FLOAT_EQ(one.y, 12);
  FPOINT pts[3] = {{1, 1}, {2, 2}, {3, 3}};
  LIST_CELL cells[3] = {{&pts[0], &cells[1]}, {&pts[1], &cells[2]}, {&pts[2], &cells[0]}};
  normalise_point_ring(&cells[1], 1, 0, 10, 1);
  EXPECT_FLOAT_EQ(pts[0].x, 0);
  EXPECT_FLOAT_EQ(pts[1].x, 10);
  EXPECT_FLOAT_EQ(pts[2].x, 20);

  LIST list = nullptr;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(push(list, malloc(16), &list), 1);
  free_block_list(list);
  free_block_list(nullptr);
}

TEST(DataPath, GivenAndOwnModule) {
  STRING path;
  uint8_t error = 7;
  EXPECT_EQ(set_data_path("/opt/engine/data/", &path, &error), 1);
  EXPECT_STREQ(path.string(), "/opt/engine/data/");
  EXPECT_EQ(error, 0);
  error = 7;
  EXPECT_EQ(set_data_path(nullptr, &path, &error), 1);
  EXPECT_EQ(error, 0);
  // The engine is linked into the test program: its module is the program.
  char self[4096];
  // readlink writes no terminating zero, so the string below is built from the returned length.
  const ssize_t selfLength = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(selfLength, 0);
  const std::string program(self, static_cast<size_t>(selfLength));
  EXPECT_NE(std::string(path.string()).find(program.substr(program.rfind('/') + 1)), std::string::npos) << path.string();
  EXPECT_LT(set_data_path("x", nullptr, &error), 0);
}

}  // namespace
