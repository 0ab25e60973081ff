// Blob merging in row making on italic prose drawn by the OCR test-page tool:
// with tight tracking an i's dot leans over the next letter's box, and must
// still join its own stem, not crown the next letter.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "drawn_page.h"
#include "ocr_test_pages.h"
#include "textord/row_lists.h"

namespace unit_ItalicDotPagesTest {

namespace {

OcrTestPages& Pages() {
  static OcrTestPages pages("italic_dot_pages.py", "italic-dot-pages");
  return pages;
}

// An i's box and the columns of the letter after it (page pixels, top row 0).
struct DottedI {
  int x0, y0, x1, y1, next_x0, next_y0, next_x1;
};

std::vector<DottedI> ReadDottedIs(const std::string& path) {
  std::vector<DottedI> v;
  std::ifstream in(path);
  std::string tag;
  DottedI d;
  while (in >> tag >> d.x0 >> d.y0 >> d.x1 >> d.y1 >> d.next_x0 >> d.next_y0 >> d.next_x1) v.push_back(d);
  return v;
}

struct Counts {
  int dots = 0, with_stem = 0, on_next = 0;
};

// Each i's dot column at the dot's height: the group box (a blob box not
// joined to another, grown by its joined ones) reaching there either starts
// at the i's stem or, misplaced, starts right of it and runs over the next
// letter.
void MeasurePage(const std::string& name, Counts* counts) {
  cv::Mat ink = LoadInk(Pages().path(name + ".png"));
  ASSERT_FALSE(ink.empty()) << name;
  PageComponents page(ink);
  ASSERT_EQ(1, page.MakeRowsAndPitch(ink.cols, ink.rows)) << name;
  std::vector<BOX16> groups;
  for_each_element<TO_TEXT_BLOCK>(page.working, [&](TO_TEXT_BLOCK* block) {
    for_each_row(block->row_list, [&](TO_ROW* row) {
      for_each_blob(row->blob_list, [&](BLOBNBOX* b) {
        if (!b->joined) groups.push_back(b->box);
      });
    });
  });
  const int H = ink.rows;
  for (const DottedI& i : ReadDottedIs(Pages().path(name + ".txt"))) {
    ++counts->dots;
    const int dot_x = i.x1 - 3;  // the lean puts the dot at the box's right
    bool with_stem = false, on_next = false;
    for (const BOX16& g : groups) {
      int top_row = H - 1 - g.top;
      if (g.left > dot_x || g.right < dot_x || top_row > i.y0 + 3 || H - 1 - g.bottom < i.y1 - 3) continue;
      if (g.left <= i.x0 + 2 && g.right < i.next_x1 - 3) with_stem = true;
      // A dot crowning the next letter (unless that letter rises as high).
      if (g.left > i.x0 + 2 && g.right >= i.next_x1 - 3 && i.next_y0 > i.y0 + 6) on_next = true;
    }
    // Each dot counts once; a group crowning the next letter outweighs one
    // at the stem.
    if (on_next)
      ++counts->on_next;
    else if (with_stem)
      ++counts->with_stem;
  }
}

}  // namespace

TEST(ItalicDotPages, DotsStayWithTheirStems) {
  ASSERT_TRUE(Pages().ok());
  std::ifstream listing(Pages().path("pages.txt"));
  std::string name;
  int pages = 0;
  while (listing >> name) {
    Counts c;
    MeasurePage(name, &c);
    ++pages;
    ASSERT_GE(c.dots, 40) << name;
    printf("%s: %d dots, %d with their stems, %d on the next letter\n", name.c_str(), c.dots, c.with_stem, c.on_next);
    EXPECT_LE(c.on_next, c.dots / 5) << name;
    EXPECT_GE(c.with_stem, c.dots * 6 / 10) << name;
  }
  EXPECT_EQ(3, pages);
}

}  // namespace unit_ItalicDotPagesTest
