// Row making for a page on OCR test pages with underlines through
// descenders, bold type, two columns and specks: underlines found, line
// recall, and what rule erasure whitens and keeps.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <math.h>
#include <map>

#include "ccstruct/poly_blob.h"
#include "ocr_test_pages.h"
#include "page_rows_support.h"
#include "textord/component_finding.h"
#include "textord/page_rows.h"
#include "textord/row_lists.h"

namespace unit_PageRowChecksTest {

namespace {

// Half-open pixel rectangle: x 10 to 14 covers the four columns 10 to 13, so widths and heights
// are plain differences. Only glyph records set line; elsewhere it stays -1.
struct Rect {
  int x0, y0, x1, y1;  // top-down, exclusive ends
  int line = -1;
};
struct Truth {
  int width = 0, height = 0;
  std::vector<Rect> columns, glyphs, underlines, rules;
  int lines = 0;
  std::map<int, double> baselines;  // line id: baseline row at its start
};

// Reads records that each start with a kind word and are separated by white space. Size, line and
// glyph have layouts of their own; every other kind is read as a bare rectangle, and one that is
// neither column nor rule goes to the underlines. A file that does not open gives an empty Truth.
Truth ReadTruth(const std::string& path) {
  Truth t;
  std::ifstream in(path);
  std::string kind;
  while (in >> kind) {
    Rect r;
    if (kind == "size") {
      in >> t.width >> t.height;
    } else if (kind == "line") {
      double x0, y0, x1, y1;
      int id, xh;
      in >> id >> x0 >> y0 >> x1 >> y1 >> xh;
      // Only the start height is kept; the other fields are read to get past them. CheckPage uses
      // it to recognise lines that share a baseline.
      t.baselines[id] = y0;
      ++t.lines;
    } else if (kind == "glyph") {
      in >> r.line >> r.x0 >> r.y0 >> r.x1 >> r.y1;
      t.glyphs.push_back(r);
    } else {
      in >> r.x0 >> r.y0 >> r.x1 >> r.y1;
      (kind == "column" ? t.columns : kind == "rule" ? t.rules : t.underlines).push_back(r);
    }
  }
  return t;
}

OcrTestPages& Pages() {
  // Made on the first call and then shared by all the page checks, so the constructor runs once.
  static OcrTestPages pages("page_rows3.py", "page-rows3");
  return pages;
}

// Page box (y up) of a top-down rectangle.
BOX16 PageBox(const Rect& r, int H) { return BOX16(int16_t(r.x0), int16_t(H - r.y1), int16_t(r.x1), int16_t(H - r.y0)); }

// Share of the area of inner that lies in outer, so the order of the arguments matters. An
// underline of 100 by 4 inside a box of 120 by 10 gives 1; swapped, the same pair gives 400 /
// 1200, about 0.33.
double Covered(const BOX16& inner, const BOX16& outer) {
  BOX16 i = inner.intersection(outer);
  if (i.null_box()) return 0;
  double a = double(i.right - i.left) * (i.top - i.bottom);
  return a / (double(inner.right - inner.left) * (inner.top - inner.bottom));
}

// Where a box ended up (for looking into a miss).
void Locate(TO_TEXT_BLOCK_LIST& working, const BOX16& want) {
  for_each_element<TO_TEXT_BLOCK>(working, [&](TO_TEXT_BLOCK* block) {
    auto look = [&](const BLOBNBOX_LIST& l, const char* where) {
      for_each_blob(l, [&](BLOBNBOX* b) {
        if (Covered(want, b->box) >= 0.5)
          printf("  in %s: box %d,%d..%d,%d joined %d row size %.1f\n", where, b->box.left, b->box.bottom, b->box.right,
                 b->box.top, int(b->joined), block->row_size);
      });
    };
    for_each_row(block->row_list, [&](TO_ROW* row) { look(row->blob_list, "row"); });
    // In index order of size_class_lists. CheckPage depends on the same order when it leaves out
    // index 1, the underlines.
    const char* names[] = {"blob", "underline", "noise", "small", "large"};
    for (int i = 0; i < 5; ++i) look(*block->size_class_lists(i), names[i]);
  });
}

// Sums over all the pages, so the limits in the test apply to the whole set. worst_rule_iou is a
// running minimum and therefore starts at the highest possible value, 1.
struct Figures {
  int underlines = 0, underlines_found = 0, lines = 0, lines_found = 0, rules = 0, rules_matched = 0;
  double worst_rule_iou = 1;
  int short_underlines = 0;
  std::vector<double> ious;
  int64_t glyph_ink = 0, glyph_ink_kept = 0, rule_ink = 0, rule_ink_erased = 0;
};

// A failed ASSERT returns from this function only, and the caller goes on with the next page. All
// of them come before the first change to the totals, so a page that fails one adds nothing.
void CheckPage(const std::string& name, Figures* all) {
  Truth t = ReadTruth(Pages().path(name + ".txt"));
  cv::Mat ink = LoadInk(Pages().path(name + ".png"));
  ASSERT_FALSE(ink.empty()) << name;
  const int H = ink.rows;
  TextordFixture f;
  f.instance.size_statistics = false;
  // Copying total() bytes in one run needs one byte per pixel and rows that follow each other
  // without padding.
  std::vector<uint8_t> pixels(ink.data, ink.data + ink.total());
  auto image = MakeBilevelImage(&f.instance, ink.cols, ink.rows, pixels);
  // Row making erases rules in this same image, so the pixels read through it further down show
  // the result.
  f.instance.page_image = image.get();
  // One text block per column, reaching halfway into the gutters.
  TEXT_BLOCK_LIST text_blocks;
  for (size_t c = 0; c < t.columns.size(); ++c) {
    // Neighbouring blocks meet in the middle of the gutter: columns 100 to 400 and 460 to 760 both
    // give (400 + 460) / 2 = 430. The outer blocks reach the page edges. The columns must be
    // listed from left to right.
    int left = c == 0 ? 0 : (t.columns[c - 1].x1 + t.columns[c].x0) / 2;
    int right = c + 1 == t.columns.size() ? ink.cols : (t.columns[c].x1 + t.columns[c + 1].x0) / 2;
    TEXT_BLOCK* source = new TEXT_BLOCK;
    source->init("", 1, 0, 0, int16_t(left), 0, int16_t(right), int16_t(H));
    text_blocks.append_element(source);
  }
  TO_TEXT_BLOCK_LIST side, working;
  BOX16 page_box;
  // Fills the working blocks that make_rows then sorts into rows, so the two calls have to stay in
  // this order.
  ASSERT_EQ(1, find_components(&f.instance, &text_blocks, &side, &working, &page_box)) << name;
  int32_t page_class = 0;
  float gradient = 0;
  ASSERT_EQ(1, make_rows(&f.instance, &working, nullptr, &page_class, nullptr, &gradient)) << name;

  // Underlines: each drawn one lies in a blob box of an underline list.
  std::vector<BOX16> separated;
  for_each_element<TO_TEXT_BLOCK>(working, [&](TO_TEXT_BLOCK* block) {
    for_each_blob(block->underline_list, [&](BLOBNBOX* b) { separated.push_back(b->box); });
  });
  int found = 0, short_underlines = 0;
  // The size of the first block sets the width limit for the underlines of every column.
  const float row_size = working.first_block()->row_size;
  for (const Rect& u : t.underlines) {
    // Turns the rectangle over: on a page 1000 high, rows 100 to 110 from the top become bottom
    // 890 and top 900.
    BOX16 ub = PageBox(u, H);
    // Narrower than a rule candidate: it stays with its word by design.
    if (u.x1 - u.x0 < f.engine.rule_blob_min_width * row_size) {
      ++short_underlines;
      continue;
    }
    // One box has to hold 90% of the underline by itself; two halves do not add up. The box may be
    // larger, so an underline joined with descenders still counts.
    bool in_list = std::any_of(separated.begin(), separated.end(), [&](const BOX16& s) { return Covered(ub, s) >= 0.9; });
    found += in_list;
    if (!in_list) {
      printf("%s: underline at %d,%d..%d,%d not separated\n", name.c_str(), u.x0, u.y0, u.x1, u.y1);
      if (getenv("PAGE_ROWS_DEBUG")) Locate(working, ub);
    }
  }
  // Lines: 90% of a line's components in row-list boxes sit in one row that
  // holds at most 5% from other lines (components merged into an underline
  // are counted with the underline).
  auto line_of = [&](const BOX16& b) {
    // A component belongs to the first glyph rectangle that holds its centre. The height is turned
    // back to top-down: bottom 890 and top 900 on a page 1000 high give 105.
    double cx = (b.left + b.right) * 0.5, cy = H - (b.bottom + b.top) * 0.5;
    for (const Rect& g : t.glyphs)
      if (cx >= g.x0 && cx <= g.x1 && cy >= g.y0 && cy <= g.y1) return g.line;
    return -1;
  };
  std::map<TO_ROW*, std::map<int, int>> per_row;
  std::map<int, int> total;
  for_each_element<TO_TEXT_BLOCK>(working, [&](TO_TEXT_BLOCK* block) {
    for_each_row(block->row_list, [&](TO_ROW* row) {
      for_each_blob(row->blob_list, [&](BLOBNBOX* b) {
        int l = line_of(b->box);
        // Specks and other components whose centre is in no glyph are left out of both counts.
        if (l < 0) return;
        ++per_row[row][l];
        ++total[l];
      });
    });
    for (int i : {0, 2, 3, 4})
      for_each_blob(*block->size_class_lists(i), [&](BLOBNBOX* b) {
        int l = line_of(b->box);
        // Raises the total without crediting a row, so a glyph left in one of these lists counts
        // against its line.
        if (l >= 0) ++total[l];
      });
  });
  int lines_found = 0;
  for (auto& kv : total) {
    // Cells of one table row share a text line: only lines on another
    // baseline count against the row.
    int best = 0, in_row = 0;
    for (auto& r : per_row) {
      // Looking with count first keeps the index operator from adding a zero entry for a line the
      // row does not hold.
      int c = r.second.count(kv.first) ? r.second[kv.first] : 0;
      if (c > best) {
        best = c;
        // Counted afresh for each better row, so in the end it describes the row that holds most
        // of the line.
        in_row = 0;
        for (auto& x : r.second)
          if (x.first == kv.first || fabs(t.baselines[x.first] - t.baselines[kv.first]) > 4) in_row += x.second;
      }
    }
    // With 40 of 44 components in one row the first test passes, as 40 >= 39.6. Two strangers in
    // that row also pass, 2 <= 0.05 * 42 = 2.1, but three do not, 3 > 0.05 * 43 = 2.15.
    if (best >= 0.9 * kv.second && in_row - best <= 0.05 * in_row)
      ++lines_found;
    else
      printf("%s: line %d: %d of %d in one row of %d\n", name.c_str(), kv.first, best, kv.second, in_row);
  }
  // Rules standing alone: an erased rule box on each. Rule boxes count rows
  // from the top with the top one row above the first pixel row and the
  // bottom on the last one.
  for (const Rect& r : t.rules) {
    double best = 0;
    for (int32_t i = 0; i < f.instance.erased_rule_boxes.count; ++i) {
      const RULE_BOX& e = f.instance.erased_rule_boxes.items[i];
      int x0 = std::max(r.x0, e.left), x1 = std::min(r.x1, e.right);
      // Adding 1 to both ends gives half-open rows: a box with top 99 and bottom 109 covers rows
      // 100 to 109, thus 100 to 110. Its height is then bottom - top, as used in the union below.
      int y0 = std::max(r.y0, e.top + 1), y1 = std::min(r.y1, e.bottom + 1);
      double inter = x1 > x0 && y1 > y0 ? double(x1 - x0) * (y1 - y0) : 0;
      // Thin rules are judged strictly: a rule of 200 by 4 with a box that covers three of its
      // rows gives 600 / 800 = 0.75 and counts as missed.
      double uni = double(r.x1 - r.x0) * (r.y1 - r.y0) + double(e.right - e.left) * (e.bottom - e.top) - inter;
      best = std::max(best, inter / uni);
    }
    all->worst_rule_iou = std::min(all->worst_rule_iou, best);
    if (best < 0.9) {
      printf("%s: rule at %d,%d..%d,%d: IoU %.3f\n", name.c_str(), r.x0, r.y0, r.x1, r.y1, best);
      if (getenv("PAGE_ROWS_DEBUG")) Locate(working, PageBox(r, H));
    }
    ++all->rules;
    all->rules_matched += best >= 0.9;
  }
  // Rule erasure: glyph ink away from the underlines stays; underline ink
  // away from the glyphs that cross it goes.
  cv::Mat after(H, ink.cols, CV_8U);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < ink.cols; ++x) {
      // Starts as white, so a pixel that get_pixel does not fill in is not taken for ink.
      uint8_t v = 1;
      // The image counts rows from the bottom, so the top row y = 0 is read at H - 1.
      image->get_pixel(x, H - 1 - y, &v);
      // Black is 0 in the image; the result is 1 for ink, so it can be added up directly.
      after.at<uint8_t>(y, x) = v == 0;
    }
  cv::Mat rule_mask(H, ink.cols, CV_8U, cv::Scalar(0)), glyph_mask(H, ink.cols, CV_8U, cv::Scalar(0));
  // OpenCV throws if a rectangle reaches outside the matrix, so the truth boxes have to lie within
  // the page.
  for (const Rect& u : t.underlines) rule_mask(cv::Rect(u.x0, u.y0, u.x1 - u.x0, u.y1 - u.y0)) = 1;
  for (const Rect& g : t.glyphs) glyph_mask(cv::Rect(g.x0, g.y0, g.x1 - g.x0, g.y1 - g.y0)) = 1;
  int64_t glyph_ink = 0, kept = 0, rule_ink = 0, erased = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < ink.cols; ++x) {
      if (!ink.at<uint8_t>(y, x)) continue;
      bool rule = rule_mask.at<uint8_t>(y, x), glyph = glyph_mask.at<uint8_t>(y, x);
      // Ink in both a glyph box and an underline box is counted on neither side, since either
      // outcome can be right at a crossing.
      if (glyph && !rule) {
        ++glyph_ink;
        kept += after.at<uint8_t>(y, x);
      }
      // Away from crossings: no glyph within 3 columns.
      bool near = false;
      // Looks along the same pixel row only. With a glyph whose last column is 49, columns 50 to
      // 52 are near and 53 is the first that counts.
      for (int dx = -3; dx <= 3 && !near; ++dx)
        near = x + dx >= 0 && x + dx < ink.cols && glyph_mask.at<uint8_t>(y, x + dx);
      if (rule && !near) {
        ++rule_ink;
        erased += !after.at<uint8_t>(y, x);
      }
    }
  // How closely the recorded boxes follow the drawn underlines.
  std::vector<double> ious;
  for (const Rect& u : t.underlines) {
    double best = 0;
    for (int32_t i = 0; i < f.instance.erased_rule_boxes.count; ++i) {
      const RULE_BOX& e = f.instance.erased_rule_boxes.items[i];
      int x0 = std::max(u.x0, e.left), x1 = std::min(u.x1, e.right);
      int y0 = std::max(u.y0, e.top + 1), y1 = std::min(u.y1, e.bottom + 1);
      double inter = x1 > x0 && y1 > y0 ? double(x1 - x0) * (y1 - y0) : 0;
      double uni = double(u.x1 - u.x0) * (u.y1 - u.y0) + double(e.right - e.left) * (e.bottom - e.top) - inter;
      best = std::max(best, inter / uni);
    }
    // Underlines that no rule box touches are left out, so the median speaks only of those with a
    // recorded box. Short underlines are included if a box overlaps them.
    if (best > 0) ious.push_back(best);
    if (getenv("PAGE_ROWS_DEBUG")) printf("  underline %d,%d..%d,%d best IoU %.3f\n", u.x0, u.y0, u.x1, u.y1, best);
  }
  if (getenv("PAGE_ROWS_DEBUG"))
    for (int32_t i = 0; i < f.instance.erased_rule_boxes.count; ++i) {
      const RULE_BOX& e = f.instance.erased_rule_boxes.items[i];
      printf("  rule box %d,%d..%d,%d\n", e.left, e.top, e.right, e.bottom);
    }
  std::sort(ious.begin(), ious.end());
  all->ious.insert(all->ious.end(), ious.begin(), ious.end());
  // The second line figure is the number of lines that at least one component was matched to; the
  // truth count stands beside it for comparison. The max calls avoid a division by zero on pages
  // without such ink.
  printf("%-13s class %d  underlines %d/%zu (%d short)  lines %d/%zu (truth %d)  rule boxes %d  glyph ink kept %.4f  rule ink "
         "erased %.4f\n",
         name.c_str(), page_class, found, t.underlines.size() - size_t(short_underlines), short_underlines, lines_found, total.size(), t.lines,
         f.instance.erased_rule_boxes.count, double(kept) / std::max<int64_t>(1, glyph_ink),
         double(erased) / std::max<int64_t>(1, rule_ink));
  all->underlines += int(t.underlines.size()) - short_underlines;
  all->short_underlines += short_underlines;
  all->underlines_found += found;
  all->lines += int(total.size());
  all->lines_found += lines_found;
  all->glyph_ink += glyph_ink;
  all->glyph_ink_kept += kept;
  all->rule_ink += rule_ink;
  all->rule_ink_erased += erased;
  // The keys of per_row point to rows of these blocks, so this stays after their last use.
  cleanup_blocks(&working);
}

}  // namespace

TEST(PageRowChecks, UnderlinesLinesAndRuleErasure) {
  ASSERT_TRUE(Pages().ok());
  Figures all;
  for (const char* name : {"underlined", "bold-columns", "mixed", "struck"}) CheckPage(name, &all);
  printf("rules %d/%d with IoU >= 0.9 (worst %.3f)\n", all.rules_matched, all.rules, all.worst_rule_iou);
  // Each page added its own sorted run, so the joined list needs sorting again before the median
  // is taken. For an even count the upper middle value is used: index 2 of 4.
  std::sort(all.ious.begin(), all.ious.end());
  printf("short underlines left with their words: %d; IoU of rule boxes with the underlines they hold: median %.3f "
         "(%zu)\n",
         all.short_underlines, all.ious.empty() ? 0.0 : all.ious[all.ious.size() / 2], all.ious.size());
  printf("underlines %d/%d  lines %d/%d  glyph ink kept %.4f  rule ink erased %.4f\n", all.underlines_found,
         all.underlines, all.lines_found, all.lines, double(all.glyph_ink_kept) / std::max<int64_t>(1, all.glyph_ink),
         double(all.rule_ink_erased) / std::max<int64_t>(1, all.rule_ink));
  EXPECT_EQ(all.underlines, all.underlines_found);
  // The shares are taken over all pages together, so a page with much text weighs more than one
  // with little. Underlines, in contrast, allow no miss at all.
  EXPECT_GE(all.lines_found, 0.99 * all.lines);
  EXPECT_GE(all.glyph_ink_kept, 0.98 * double(all.glyph_ink));
  EXPECT_GE(all.rule_ink_erased, 0.95 * double(all.rule_ink));
}

}  // namespace unit_PageRowChecksTest
