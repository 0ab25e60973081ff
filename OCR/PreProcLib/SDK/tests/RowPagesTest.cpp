// Row making on one-column OCR test pages (8-24 pt, skewed up to 5 degrees)
// against the pages' truth: line recall, baseline error, page gradient,
// x-height, and numbered runs for dotted leaders.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "ccstruct/poly_blob.h"
#include "ccstruct/text_block.h"
#include "textord/blob_merging.h"
#include "textord/component_finding.h"
#include "textord/page_gradient.h"
#include "textord/repeated_runs.h"
#include "textord/row_bands.h"
#include "textord/row_culling.h"
#include "textord/row_fits.h"
#include "textord/row_lists.h"
#include "textord/row_placement.h"
#include "textord/row_xheight.h"
#include "drawn_page.h"
#include "textord_fixture.h"

namespace {

// The baseline runs from (x0, y0) to (x1, y1) in image coordinates, with y growing downward.
// Component boxes have y growing upward, so every comparison goes through H - y.
struct TruthLine {
  double x0, y0, x1, y1;
  int x_height;
};
struct TruthBox {
  int line;
  int x0, y0, x1, y1;
};
struct Truth {
  int width = 0, height = 0;
  std::vector<TruthLine> lines;
  std::vector<TruthBox> glyphs, leaders;
};

// Each record starts with its kind: size, line or glyph, and any other word is taken as a leader
// box. Reading stops when no further kind can be read, so a missing file gives an empty Truth.
Truth ReadTruth(const std::string& path) {
  Truth t;
  std::ifstream in(path);
  std::string kind;
  while (in >> kind) {
    if (kind == "size") {
      in >> t.width >> t.height;
    } else if (kind == "line") {
      // The id is read and dropped. Lines must therefore stand in the file in id order from 0,
      // since glyph boxes name their line by its position in this vector.
      int id;
      TruthLine l;
      in >> id >> l.x0 >> l.y0 >> l.x1 >> l.y1 >> l.x_height;
      t.lines.push_back(l);
    } else {
      TruthBox b;
      in >> b.line >> b.x0 >> b.y0 >> b.x1 >> b.y1;
      (kind == "glyph" ? t.glyphs : t.leaders).push_back(b);
    }
  }
  return t;
}

// Runs the page script into a fresh temporary directory, reads the page names from pages.txt, and
// removes the directory when destroyed. ok() tells whether the script ended with status 0; check
// it before relying on names().
class PageDir {
 public:
  PageDir() {
    // mkdtemp overwrites the X's in place, so this has to be a writable array.
    char templ[] = "/tmp/row-pages-XXXXXX";
    dir_ = mkdtemp(templ);
    const char* python = getenv("ENGINE_PYTHON");
    std::string command = std::string(python ? python : "python3") + " " + ENGINE_TEST_DIR + "/row_pages.py " +
                          ENGINE_OCRTRUTH + " " + dir_;
    ok_ = system(command.c_str()) == 0;
    std::ifstream in(dir_ + "/pages.txt");
    std::string name;
    while (in >> name) names_.push_back(name);
  }
  ~PageDir() { (void)system(("rm -rf " + dir_).c_str()); }
  bool ok() const { return ok_; }
  const std::vector<std::string>& names() const { return names_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
  bool ok_ = false;
  std::vector<std::string> names_;
};

PageDir& Pages() {
  // The pages are drawn once, at the first call, and stay on disk until the program ends.
  static PageDir pages;
  return pages;
}

// The row making of a block as the page driver runs it, without the steps
// that other parts of text ordering own (underlines, group pruning).
int MakeRows(sdk_instance* instance, TO_TEXT_BLOCK_LIST* blocks, float* gradient) {
  // No gradient is known yet, so the first placement gets a null one and lets blobs open rows
  // freely. The lines then fitted to these rows supply the page gradient that later steps take.
  PLACEMENT_PASS initial;
  initial.pass = 0;
  initial.poor_overlap_makes_new_row = initial.new_rows_allowed = true;
  initial.split_rows_at_end = true;
  int status = 1;
  for_each_element<TO_TEXT_BLOCK>(*blocks, [&](TO_TEXT_BLOCK* block) {
    // A lambda cannot end the walk early, so after a failure the remaining blocks and rows are
    // passed over without work.
    if (status == 1) status = place_blobs_in_rows(instance, block, nullptr, initial);
    for_each_row(block->row_list, [&](TO_ROW* row) {
      if (status == 1) status = fit_row_line(row);
    });
  });
  if (status != 1) return status;
  float error = 0;
  status = estimate_page_gradient(instance, blocks, gradient, &error);
  if (status != 1) return status;
  float g = *gradient;
  FLOAT_POINT rotation{1.0f, 0.0f};
  for_each_element<TO_TEXT_BLOCK>(*blocks, [&](TO_TEXT_BLOCK* block) {
    // Keeps the first failing status. Its argument is worked out before step looks at status, so
    // step by itself does not stop later work; the status tests in front of the calls do.
    auto step = [&](int s) {
      if (status == 1) status = s;
    };
    int32_t left = block->source_block->outline.box.left;
    step(fit_parallel_rows(instance, block, left, true, g));
    if (status == 1) step(cull_rows(instance, block, left, true, g, rotation));
    if (status == 1) step(rebuild_row_bands(instance, block, left, true, g, rotation));
    if (status != 1) return;
    // Takes the blobs out of the rows but keeps the rows, now culled and with rebuilt bands, for
    // the passes below to fill again.
    for_each_row(block->row_list, [&](TO_ROW* row) { append_blobs(&block->blob_list, &row->blob_list); });
    PLACEMENT_PASS pass;
    pass.pass = 1;
    pass.split_rows_at_end = true;
    step(place_blobs_in_rows(instance, block, &g, pass));
    // Large blobs join only after the ordinary ones have been placed, and pass 2 may open new rows
    // for what fits nowhere.
    append_blobs(&block->blob_list, &block->large_list);
    pass.pass = 2;
    pass.poor_overlap_makes_new_row = pass.new_rows_allowed = pass.pad_small_new_rows = true;
    if (status == 1) step(place_blobs_in_rows(instance, block, &g, pass));
    append_blobs(&block->blob_list, &block->noise_list);
    // Starting from a fresh PLACEMENT_PASS drops the new-row settings of pass 2, which would
    // otherwise carry over to the noise blobs.
    pass = PLACEMENT_PASS();
    pass.pass = 3;
    pass.check_row_extents = pass.split_rows_at_end = true;
    if (status == 1) step(place_blobs_in_rows(instance, block, &g, pass));
    append_blobs(&block->blob_list, &block->small_list);
    // Small blobs come last and skip the extent check that the noise blobs went through.
    pass.check_row_extents = false;
    if (status == 1) step(place_blobs_in_rows(instance, block, &g, pass));
    // The passes added blobs in waves, so each row is put in left-to-right order before the fits
    // and the merging.
    for_each_row(block->row_list, [&](TO_ROW* row) {
      if (status == 1) step(sort_blobs_by_left(&row->blob_list));
    });
    if (status == 1) step(fit_parallel_rows(instance, block, left, false, g));
    int32_t merged = 0, groups = 0;
    if (status == 1) step(merge_overlapping_blobs_ext(instance, nullptr, block, &merged, &groups, rotation));
    // Merging can change the boxes in a row, so the lines are fitted once more before the
    // baselines.
    if (status == 1) step(fit_parallel_rows(instance, block, left, false, g));
    if (status == 1) step(fit_row_baselines(instance, block, left, true, nullptr, g));
    if (status == 1) step(estimate_block_xheight(instance, block, nullptr, g));
    for_each_row(block->row_list, [&](TO_ROW* row) {
      if (status == 1) step(mark_repeated_runs(instance, row, nullptr, block->row_size * 0.5f));
    });
  });
  return status;
}

// Sums over all pages. Pages with leaders go into the toc counts and the others into lines and
// found, but xheight_ok covers both, so its share is taken of found + toc_found.
struct Figures {
  int lines = 0, found = 0, xheight_ok = 0, toc_lines = 0, toc_found = 0;
  std::vector<double> baseline_errors;
  double worst_gradient_error = 0;
  int leader_boxes = 0, leader_grouped = 0;
};

// Sorts its own copy and picks the element at index q * size, capped at the last one: ten values
// at 0.5 give index 5, the sixth smallest. An empty vector gives 0.
double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

// Matches rows to truth lines by the components they hold and adds the results to all. A failing
// ASSERT leaves only this function, so the caller still goes on to the next page.
void MeasurePage(const std::string& name, Figures* all) {
  Truth t = ReadTruth(Pages().path(name + ".txt"));
  cv::Mat grey = cv::imread(Pages().path(name + ".png"), cv::IMREAD_GRAYSCALE);
  ASSERT_FALSE(grey.empty()) << name;
  cv::Mat ink = grey < 128;
  PageComponents page(ink);
  ASSERT_EQ(1, page.status) << name;
  TextordFixture& f = page.f;
  TO_TEXT_BLOCK_LIST& working = page.working;
  float gradient = 0;
  ASSERT_EQ(1, MakeRows(&f.instance, &working, &gradient)) << name;

  const int H = t.height;
  // Truth line of a component: the glyph box holding its centre.
  auto line_of = [&](const BOX16& b) {
    double cx = (b.left + b.right) * 0.5, cy = H - (b.bottom + b.top) * 0.5;
    // The first glyph box around the centre wins. A component in no glyph box gives -1 and counts
    // neither for nor against a row.
    for (const TruthBox& g : t.glyphs)
      if (cx >= g.x0 && cx <= g.x1 && cy >= g.y0 && cy <= g.y1) return g.line;
    return -1;
  };
  std::vector<TO_ROW*> rows;
  std::map<TO_ROW*, std::map<int, int>> per_row;
  std::vector<int> total(t.lines.size(), 0);
  for_each_element<TO_TEXT_BLOCK>(working, [&](TO_TEXT_BLOCK* block) {
    for_each_row(block->row_list, [&](TO_ROW* row) {
      rows.push_back(row);
      for_each_blob(row->blob_list, [&](BLOBNBOX* b) {
        int l = line_of(b->box);
        if (l < 0) return;
        ++per_row[row][l];
        ++total[size_t(l)];
      });
    });
    // Components still in the size class lists belong to no row but count in the totals, so
    // leaving them out lowers a line's share instead of hiding the loss.
    for (int i = 0; i < 5; ++i)
      for_each_blob(*block->size_class_lists(i), [&](BLOBNBOX* b) {
        int l = line_of(b->box);
        if (l >= 0) ++total[size_t(l)];
      });
  });
  double truth_gradient = 0;
  // The minus turns image y upward: a line going from y 100 to y 90 over 1000 pixels climbs at
  // +0.01.
  for (const TruthLine& l : t.lines) truth_gradient += -(l.y1 - l.y0) / (l.x1 - l.x0);
  truth_gradient /= double(t.lines.size());
  double gradient_error = fabs(gradient - truth_gradient);
  all->worst_gradient_error = std::max(all->worst_gradient_error, gradient_error);
  int found = 0, xheight_ok = 0;
  for (size_t l = 0; l < t.lines.size(); ++l) {
    TO_ROW* best = nullptr;
    int best_count = 0;
    for (TO_ROW* row : rows) {
      // Indexing adds a zero entry where the row has nothing of this line, which leaves the sum
      // below unchanged.
      int c = per_row[row][int(l)];
      if (c > best_count) {
        best_count = c;
        best = row;
      }
    }
    int in_row = 0;
    if (best)
      for (auto& kv : per_row[best]) in_row += kv.second;
    // A line is found when one row holds at least 90% of its components and other lines make up at
    // most 5% of that row. With 92 of 100 components, a row of 96 passes (4 against 4.8) and a row
    // of 97 fails (5 against 4.85).
    if (!best || best_count < 0.9 * total[l] || in_row - best_count > 0.05 * in_row) {
      printf("%s: line %d not found: %d of %d components in one row of %d\n", name.c_str(), int(l), best_count,
             total[l], in_row);
      continue;
    }
    ++found;
    const TruthLine& tl = t.lines[l];
    if (fabs(best->x_height - tl.x_height) <= 0.1 * tl.x_height) ++xheight_ok;
    for (const TruthBox& g : t.glyphs) {
      if (g.line != int(l)) continue;
      double x = (g.x0 + g.x1) * 0.5;
      // The true baseline at the glyph's centre, interpolated between the line's ends and flipped
      // to y upward. There is one error per glyph, so long lines weigh more in the percentiles.
      double truth_y = H - (tl.y0 + (tl.y1 - tl.y0) * (x - tl.x0) / (tl.x1 - tl.x0));
      all->baseline_errors.push_back(fabs(best->baseline.y(x) - truth_y));
    }
  }
  int leader_boxes = 0, leader_grouped = 0;
  for (TO_ROW* row : rows)
    for_each_blob(row->blob_list, [&](BLOBNBOX* b) {
      double cy = H - (b->box.bottom + b->box.top) * 0.5;
      // Leader boxes get one pixel of slack above and below, none sideways.
      for (const TruthBox& r : t.leaders)
        if ((b->box.left + b->box.right) * 0.5 >= r.x0 && (b->box.left + b->box.right) * 0.5 <= r.x1 && cy >= r.y0 - 1 &&
            cy <= r.y1 + 1) {
          ++leader_boxes;
          // A group_id other than 0 counts as belonging to a repeated run.
          leader_grouped += b->group_id != 0;
        }
    });
  // Destroying rows frees no blobs: hand them back first.
  printf("%-9s lines %3d found %3d  x-height ok %3d  gradient %.5f truth %.5f  leaders %d/%d\n", name.c_str(),
         int(t.lines.size()), found, xheight_ok, gradient, truth_gradient, leader_grouped, leader_boxes);
  // The contents page checks the runs; its lines are counted apart, since
  // a line ends there in a wide gap of leader dots.
  if (t.leaders.empty()) {
    all->lines += int(t.lines.size());
    all->found += found;
  } else {
    all->toc_lines += int(t.lines.size());
    all->toc_found += found;
  }
  all->xheight_ok += xheight_ok;
  all->leader_boxes += leader_boxes;
  all->leader_grouped += leader_grouped;
  EXPECT_LE(gradient_error, 0.002) << name;
}

}  // namespace

// The limits here hold for the figures pooled over all pages; only the gradient is checked page by
// page, in MeasurePage.
TEST(RowPages, LinesBaselinesGradientAndXHeights) {
  ASSERT_TRUE(Pages().ok());
  ASSERT_FALSE(Pages().names().empty());
  Figures all;
  for (const std::string& name : Pages().names()) MeasurePage(name, &all);
  double median = Percentile(all.baseline_errors, 0.5), p95 = Percentile(all.baseline_errors, 0.95);
  printf("contents page lines found %d/%d\n", all.toc_found, all.toc_lines);
  printf("recall %.4f (%d/%d)  baseline median %.2f p95 %.2f px  x-height within 10%% %d/%d  leaders %d/%d\n",
         double(all.found) / all.lines, all.found, all.lines, median, p95, all.xheight_ok, all.found + all.toc_found,
         all.leader_grouped, all.leader_boxes);
  EXPECT_GE(all.found, 0.99 * all.lines);
  EXPECT_LE(median, 1.0);
  EXPECT_LE(p95, 2.0);
  EXPECT_GE(all.toc_found, 0.95 * all.toc_lines);
  EXPECT_GE(all.xheight_ok, 0.95 * (all.found + all.toc_found));
  // Enough leader boxes must be seen first: with none, the share test below would pass as 0 >= 0.
  EXPECT_GT(all.leader_boxes, 40);
  EXPECT_GE(all.leader_grouped, 0.9 * all.leader_boxes);
}
