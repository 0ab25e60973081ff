// The pitch decision, the character cells and fixed-pitch word making on
// drawn pages of monospace fonts (and a proportional page for comparison):
// rows decided fixed, cell edges against the fonts' true advances, and
// tightly tracked text cut into one blob a cell.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ccstruct/poly_blob.h"
#include "drawn_page.h"
#include "ocr_test_pages.h"
#include "page_rows_support.h"
#include "textord/component_finding.h"
#include "textord/fixed_pitch.h"
#include "textord/fixed_pitch_words.h"
#include "textord/page_rows.h"
#include "textord/pitch_fields.h"
#include "textord/row_lists.h"

namespace {

struct Line {
  double x0 = 0, baseline = 0, end = 0;  // top-down
  int x_height = 0;
  std::vector<double> cells;  // pen edges of every glyph cell
};
struct Glyph {
  int line, x0, y0, x1, y1;  // top-down, exclusive ends
};
struct Truth {
  int width = 0, height = 0;
  bool mono = false;
  double pitch = 0;
  std::map<int, Line> lines;
  std::vector<Glyph> glyphs;
};

Truth ReadTruth(const std::string& path) {
  Truth t;
  std::ifstream in(path);
  std::string kind;
  while (in >> kind) {
    if (kind == "size") {
      in >> t.width >> t.height;
    } else if (kind == "mono") {
      int m;
      in >> m >> t.pitch;
      t.mono = m != 0;
    } else if (kind == "line") {
      int id;
      Line l;
      in >> id >> l.x0 >> l.baseline >> l.x_height >> l.end;
      t.lines[id] = l;
    } else if (kind == "cell") {
      int id;
      double x;
      in >> id >> x;
      t.lines[id].cells.push_back(x);
    } else if (kind == "glyph") {
      Glyph g;
      in >> g.line >> g.x0 >> g.y0 >> g.x1 >> g.y1;
      t.glyphs.push_back(g);
    }
  }
  return t;
}

OcrTestPages& Pages() {
  static OcrTestPages pages("mono_pages.py", "mono-pages");
  return pages;
}

bool IsFixed(const TO_ROW* row) {
  int32_t d = row_pitch_decision(row);
  return d == PITCH_FIXED || d == PITCH_CORRECTED_FIXED;
}

struct PageFigures {
  int rows = 0, fixed = 0;
  int edges = 0, edges_near = 0;
  int glyphs = 0, glyphs_one_blob = 0;
};

// The truth line a row lies on: the nearest baseline within an x-height.
int LineOf(const Truth& t, TO_ROW* row) {
  BLOBNBOX* first = row->blob_list.first_box();
  if (!first) return -1;
  double x = first->box.left;
  double y = t.height - row->baseline.y(x);
  int best = -1;
  double best_d = 1e9;
  for (const auto& l : t.lines) {
    double d = fabs(l.second.baseline - y);
    if (d < best_d && d < l.second.x_height) {
      best_d = d;
      best = l.first;
    }
  }
  return best;
}

void CheckPage(const std::string& name, PageFigures* fig, bool cut_words) {
  Truth t = ReadTruth(Pages().path(name + ".txt"));
  cv::Mat ink = LoadInk(Pages().path(name + ".png"));
  ASSERT_FALSE(ink.empty()) << name;
  const int H = ink.rows;
  PageComponents page(ink);
  ASSERT_EQ(1, page.MakeRowsAndPitch(ink.cols, ink.rows)) << name;
  TextordFixture& f = page.f;
  TO_TEXT_BLOCK_LIST& working = page.working;

  for_each_element<TO_TEXT_BLOCK>(working, [&](TO_TEXT_BLOCK* block) {
    for_each_row(block->row_list, [&](TO_ROW* row) {
      int id = LineOf(t, row);
      if (id < 0) return;
      const Line& line = t.lines[id];
      ++fig->rows;
      if (getenv("MONO_PAGES_VERBOSE"))
        printf("  line %d: decision %d pitch %.2f (true %.2f)\n", id, row_pitch_decision(row), row_fixed_pitch(row),
               t.pitch);
      if (!IsFixed(row)) return;
      ++fig->fixed;
      // Edges inside the line against the nearest pen edge.
      for (SLINK* e = row_char_cells(row).first(); e; e = e == row_char_cells(row).last ? nullptr : e->next) {
        double x = static_cast<ICOORDELT*>(e)->pos.x;
        if (x <= line.x0 + 2 || x >= line.end - 2) continue;
        double near = 1e9;
        for (double c : line.cells) near = fmin(near, fabs(c - x));
        ++fig->edges;
        fig->edges_near += near <= 2.0;
      }
      if (!cut_words) return;
      TEXT_ROW* text_row = nullptr;
      ASSERT_EQ(1, fixed_pitch_words(&f.instance, row, &text_row)) << name;
      if (!text_row) return;
      std::vector<BOX16> blobs;
      for_each_element<WERD>(text_row->words, [&](WERD* w) {
        for (SLINK* b = w->blobs.first(); b; b = b == w->blobs.last ? nullptr : b->next)
          blobs.push_back(blob_box_by_kind(b, w->polygonal()));
      });
      // A glyph is cut right when exactly one blob has its centre in the
      // glyph's box and that blob holds most of the glyph.
      for (const Glyph& g : t.glyphs) {
        if (g.line != id) continue;
        BOX16 gb(int16_t(g.x0), int16_t(H - g.y1), int16_t(g.x1), int16_t(H - g.y0));
        int inside = 0;
        bool holds = false;
        for (const BOX16& b : blobs) {
          int cx = (b.left + b.right) / 2;
          if (cx < gb.left || cx >= gb.right) continue;
          ++inside;
          BOX16 i = b.intersection(gb);
          holds = !i.null_box() && double(i.right - i.left) * (i.top - i.bottom) >=
                                       0.6 * double(gb.right - gb.left) * (gb.top - gb.bottom);
        }
        ++fig->glyphs;
        fig->glyphs_one_blob += inside == 1 && holds;
      }
      TEXT_ROW::destroyer(text_row);
    });
  });
}

double Share(int n, int d) { return d ? double(n) / d : 0; }

}  // namespace

TEST(MonoPages, MonospaceRowsAreFixedWithCellsOnTheAdvances) {
  ASSERT_TRUE(Pages().ok());
  PageFigures all;
  for (const char* name : {"liberation-mono", "dejavu-sans-mono", "nimbus-mono", "free-mono"}) {
    PageFigures fig;
    CheckPage(name, &fig, false);
    printf("%s: rows %d fixed %d (%.3f), edges %d within 2 px %d (%.3f)\n", name, fig.rows, fig.fixed,
           Share(fig.fixed, fig.rows), fig.edges, fig.edges_near, Share(fig.edges_near, fig.edges));
    all.rows += fig.rows;
    all.fixed += fig.fixed;
    all.edges += fig.edges;
    all.edges_near += fig.edges_near;
  }
  printf("monospace: rows fixed %.3f, cell edges within 2 px %.3f\n", Share(all.fixed, all.rows),
         Share(all.edges_near, all.edges));
  EXPECT_GT(all.rows, 40);
  EXPECT_GE(Share(all.fixed, all.rows), 0.95);
  EXPECT_GE(Share(all.edges_near, all.edges), 0.98);
}

TEST(MonoPages, ProportionalRowsAreNotFixed) {
  ASSERT_TRUE(Pages().ok());
  PageFigures fig;
  CheckPage("serif-prose", &fig, false);
  printf("serif-prose: rows %d wrongly fixed %d (%.3f)\n", fig.rows, fig.fixed, Share(fig.fixed, fig.rows));
  EXPECT_GT(fig.rows, 10);
  EXPECT_LE(Share(fig.fixed, fig.rows), 0.02);
}

TEST(MonoPages, TightlyTrackedTextIsCutOneBlobACell) {
  // Liberation Mono closed up by a tenth of an em (spaces too): wide letters
  // touch. Rows decided fixed are cut into one blob a cell.
  ASSERT_TRUE(Pages().ok());
  PageFigures fig;
  CheckPage("tight-mono", &fig, true);
  printf("tight-mono: rows %d fixed %d (%.3f), glyphs of fixed rows %d one blob %d (%.3f)\n", fig.rows, fig.fixed,
         Share(fig.fixed, fig.rows), fig.glyphs, fig.glyphs_one_blob, Share(fig.glyphs_one_blob, fig.glyphs));
  EXPECT_GT(fig.glyphs, 200);
  EXPECT_GE(Share(fig.glyphs_one_blob, fig.glyphs), 0.95);
  // The pitch decision settles fewer tracked rows fixed than plain ones.
  EXPECT_GE(Share(fig.fixed, fig.rows), 0.6);
}
