// Page checks of the text ordering on OCR test pages (drawn by
// text_order_pages.py): a page ordered end to end (components, rows, words,
// tidying) and the measures taken on its rows and words against the truth:
// text rows kept and rows of dirt removed, noise dots cleaned and letters
// kept, word baselines against their row's, the normalised baseline and
// x-height, and vertical CJK columns. Shared by the page test and the bench.
#ifndef ENGINE_TEST_TEXT_ORDER_CHECKS_H
#define ENGINE_TEST_TEXT_ORDER_CHECKS_H

#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccmain/normalised_copies.h"
#include "ccstruct/bitmap_image.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/text_block.h"
#include "ccstruct/werd.h"
#include "ocr_page_image.h"
#include "textord/component_finding.h"
#include "textord/page_text_order.h"
#include "textord/row_lists.h"
#include "textord/word_lines.h"

namespace text_order_checks {

// Boxes are top-down, x1 and y1 exclusive.
struct Box {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  long Area() const { return x1 > x0 && y1 > y0 ? long(x1 - x0) * (y1 - y0) : 0; }
  long Overlap(const Box& o) const {
    int a = std::max(x0, o.x0), b = std::max(y0, o.y0), c = std::min(x1, o.x1), d = std::min(y1, o.y1);
    return c > a && d > b ? long(c - a) * (d - b) : 0;
  }
  bool Within(const Box& o, int margin) const {
    return x0 >= o.x0 - margin && y0 >= o.y0 - margin && x1 <= o.x1 + margin && y1 <= o.y1 + margin;
  }
};

struct TruthLine {
  int id = 0;
  bool vertical = false;
  Box box;
  double bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
  int x_height = 0;
  double BaselineAt(double x) const { return bx1 == bx0 ? by0 : by0 + (by1 - by0) * (x - bx0) / (bx1 - bx0); }
};
struct TruthGlyph {
  int line = 0;
  bool alnum = false, on_base = false, x_top = false;
  Box box;
};
struct TruthSpeck {
  bool isolated = false;
  Box box;
};
struct TruthJunk {
  int id = 0;
  Box box;
  std::vector<Box> pieces;
};
struct PageTruth {
  int width = 0, height = 0;
  std::string kind, twin;
  std::vector<TruthLine> lines;
  std::vector<TruthGlyph> glyphs;
  std::vector<TruthSpeck> specks;
  std::vector<TruthJunk> junk;
};

inline PageTruth ReadTruth(const std::string& path) {
  PageTruth t;
  std::ifstream in(path);
  std::string key;
  while (in >> key) {
    if (key == "size") {
      in >> t.width >> t.height;
    } else if (key == "kind") {
      in >> t.kind;
    } else if (key == "twin") {
      in >> t.twin;
    } else if (key == "line") {
      TruthLine l;
      int v;
      in >> l.id >> v >> l.box.x0 >> l.box.y0 >> l.box.x1 >> l.box.y1 >> l.bx0 >> l.by0 >> l.bx1 >> l.by1 >> l.x_height;
      l.vertical = v != 0;
      t.lines.push_back(l);
    } else if (key == "glyph") {
      TruthGlyph g;
      int a, b, c;
      in >> g.line >> a >> b >> c >> g.box.x0 >> g.box.y0 >> g.box.x1 >> g.box.y1;
      g.alnum = a != 0;
      g.on_base = b != 0;
      g.x_top = c != 0;
      t.glyphs.push_back(g);
    } else if (key == "speck") {
      TruthSpeck s;
      int i;
      in >> i >> s.box.x0 >> s.box.y0 >> s.box.x1 >> s.box.y1;
      s.isolated = i != 0;
      t.specks.push_back(s);
    } else if (key == "junk") {
      TruthJunk j;
      int n;
      in >> j.id >> j.box.x0 >> j.box.y0 >> j.box.x1 >> j.box.y1 >> n;
      t.junk.push_back(j);
    } else if (key == "piece") {
      int id;
      Box b;
      in >> id >> b.x0 >> b.y0 >> b.x1 >> b.y1;
      for (TruthJunk& j : t.junk)
        if (j.id == id) j.pieces.push_back(b);
    } else {
      std::string rest;
      std::getline(in, rest);
    }
  }
  return t;
}

// The engine's page ordered end to end; the rows and words stay for the
// measures.
struct OrderedPage {
  sdk_engine engine;
  sdk_instance instance;
  std::unique_ptr<BITMAP_IMAGE> image;
  TEXT_BLOCK_LIST blocks;
  int status = -1;
  int height = 0;

  // ink: 0/1 bytes, top row first. cjk: a Japanese instance whose page
  // block was marked columnar by page segmentation. setup: changes to the
  // engine settings.
  OrderedPage(const std::vector<uint8_t>& ink, int width, int rows, bool cjk,
              const std::function<void(sdk_engine*)>& setup = nullptr) {
    instance.init(&engine);
    instance.size_statistics = false;
    instance.script_class = 2;
    if (cjk) {
      instance.cjk_mode = 1;
      instance.language_code = 1;
      instance.script_class = 1;
      instance.wide_script = true;
      instance.simple_transition_limit = 32;
    }
    if (setup) setup(&engine);
    height = rows;
    image = MakeBilevelImage(&instance, width, rows, ink);
    if (!image) return;
    instance.page_image = image.get();
    TEXT_BLOCK* source = new TEXT_BLOCK;
    source->init("", 1, 0, 0, 0, 0, int16_t(width), int16_t(rows));
    blocks.append_element(source);
    TO_TEXT_BLOCK_LIST side, working;
    BOX16 page_box;
    status = find_components(&instance, &blocks, &side, &working, &page_box);
    if (status != 1) {
      cleanup_blocks(&working);
      return;
    }
    if (cjk) for_each_element<TO_TEXT_BLOCK>(working, [](TO_TEXT_BLOCK* b) { b->columnar = 1; });
    status = textord_page(&instance, &blocks, &side, &working, nullptr);
    cleanup_blocks(&working);
  }
  OrderedPage(const OrderedPage&) = delete;
  OrderedPage& operator=(const OrderedPage&) = delete;

  Box TopDown(const BOX16& b) const { return Box{b.left, height - b.top, b.right, height - b.bottom}; }
  template <typename F>
  void ForEachRow(F f) {
    for_each_element<TEXT_BLOCK>(blocks, [&](TEXT_BLOCK* block) {
      for_each_element<TEXT_ROW>(block->rows, [&](TEXT_ROW* row) { f(row); });
    });
  }
};

// A found row: its words' blobs (top-down boxes) and what they are.
struct FoundRow {
  TEXT_ROW* row = nullptr;
  bool vertical = false;
  std::vector<Box> blobs;
  std::vector<int> word_blobs;  // for each blob, the blob count of its word
  int glyph_blobs = 0;          // blobs over some glyph's box
};

inline std::vector<FoundRow> FoundRows(OrderedPage& page, const PageTruth& t) {
  std::vector<FoundRow> out;
  page.ForEachRow([&](TEXT_ROW* row) {
    FoundRow r;
    r.row = row;
    r.vertical = row->vertical != 0;
    for_each_element<WERD>(row->words, [&](WERD* w) {
      const int count = w->blobs.length();
      for_each_element<C_BLOB>(w->blobs, [&](C_BLOB* b) {
        BOX16 bb = b->bounding_box();
        if (bb.null_box()) return;
        Box box = page.TopDown(bb);
        r.blobs.push_back(box);
        r.word_blobs.push_back(count);
        for (const TruthGlyph& g : t.glyphs)
          if (box.Overlap(g.box) > 0) {
            ++r.glyph_blobs;
            break;
          }
      });
    });
    out.push_back(r);
  });
  return out;
}

// A glyph is in a row when the row's blobs over it (those mostly inside its
// box, or covering half of it) together cover half its box: a character of
// separate strokes (two bars, an i) counts as found.
inline bool GlyphIn(const TruthGlyph& g, const FoundRow& r) {
  Box u{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
  bool any = false;
  for (const Box& b : r.blobs) {
    long o = b.Overlap(g.box);
    if (o == 0 || (2 * o < b.Area() && 2 * o < g.box.Area())) continue;
    u = Box{std::min(u.x0, b.x0), std::min(u.y0, b.y0), std::max(u.x1, b.x1), std::max(u.y1, b.y1)};
    any = true;
  }
  return any && 2 * u.Overlap(g.box) >= g.box.Area();
}

// Row of each glyph (-1: in none).
inline std::vector<int> GlyphRows(const PageTruth& t, const std::vector<FoundRow>& rows) {
  std::vector<int> where(t.glyphs.size(), -1);
  for (size_t i = 0; i < t.glyphs.size(); ++i)
    for (size_t r = 0; r < rows.size() && where[i] < 0; ++r)
      if (GlyphIn(t.glyphs[i], rows[r])) where[i] = int(r);
  return where;
}

struct RowFigures {
  int text_lines = 0, lines_kept = 0;  // a line is kept when 90% of its glyphs lie in one row holding <= 5% others
  int rows = 0, junk_rows_kept = 0;    // rows of which at most half the blobs lie on glyphs
  int empty_rows = 0;                  // rows left without words by the word clean-up (kept, as written)
  int junk_bands = 0, bands_left = 0;  // bands with three or more pieces left in rows
  int pieces = 0, pieces_left = 0;
};

inline RowFigures MeasureRows(const PageTruth& t, const std::vector<FoundRow>& rows, bool vertical) {
  RowFigures f;
  std::vector<int> where = GlyphRows(t, rows);
  std::vector<std::vector<int>> row_lines(rows.size());
  for (size_t i = 0; i < t.glyphs.size(); ++i)
    if (where[i] >= 0) row_lines[where[i]].push_back(t.glyphs[i].line);
  for (const TruthLine& l : t.lines) {
    if (l.vertical != vertical) continue;
    std::vector<int> counts(rows.size(), 0);
    int n = 0;
    for (size_t i = 0; i < t.glyphs.size(); ++i) {
      if (t.glyphs[i].line != l.id) continue;
      ++n;
      if (where[i] >= 0) ++counts[where[i]];
    }
    if (n == 0) continue;
    ++f.text_lines;
    bool kept = false;
    for (size_t r = 0; r < rows.size(); ++r) {
      if (counts[r] * 10 < n * 9) continue;
      int others = int(row_lines[r].size()) - counts[r];
      if (others * 20 <= int(row_lines[r].size())) kept = true;
      break;
    }
    f.lines_kept += kept;
    if (!kept && getenv("TEXT_ORDER_DEBUG")) {
      size_t best = 0;
      for (size_t r = 1; r < rows.size(); ++r)
        if (counts[r] > counts[best]) best = r;
      int spread = 0, found = 0;
      for (size_t r = 0; r < rows.size(); ++r) {
        spread += counts[r] > 0;
        found += counts[r];
      }
      printf("  line %d at y %d not kept: %d glyphs, %d in rows, over %d rows; the best row holds %d of them and %zu "
             "glyphs in all\n",
             l.id, l.box.y0, n, found, spread, rows.empty() ? 0 : counts[best],
             rows.empty() ? 0 : row_lines[best].size());
    }
  }
  for (const FoundRow& r : rows) {
    ++f.rows;
    if (r.blobs.empty())
      ++f.empty_rows;
    else if (2 * r.glyph_blobs <= int(r.blobs.size()))
      ++f.junk_rows_kept;
  }
  for (const TruthJunk& j : t.junk) {
    ++f.junk_bands;
    int left = 0;
    for (const Box& p : j.pieces) {
      ++f.pieces;
      bool in = false;
      for (const FoundRow& r : rows)
        for (const Box& b : r.blobs)
          if (b.Within(p, 1) && b.Overlap(p) > 0) in = true;
      left += in;
    }
    f.pieces_left += left;
    if (left >= 3) ++f.bands_left;
  }
  return f;
}

struct SpeckFigures {
  int isolated = 0, left = 0;  // isolated noise dots, and those still a blob of a word
  int alone = 0, in_text_rows = 0;  // of those left: words of their own; in rows mostly of glyphs
  int by_size[4] = {}, left_by_size[4] = {};  // by the larger side: 1-2, 3-4, 5-6, 7 px and more
};

inline SpeckFigures MeasureSpecks(const PageTruth& t, const std::vector<FoundRow>& rows) {
  SpeckFigures f;
  for (const TruthSpeck& s : t.specks) {
    if (!s.isolated) continue;
    ++f.isolated;
    int side = std::max(s.box.x1 - s.box.x0, s.box.y1 - s.box.y0);
    int k = side <= 2 ? 0 : side <= 4 ? 1 : side <= 6 ? 2 : 3;
    ++f.by_size[k];
    bool in = false;
    for (const FoundRow& r : rows)
      for (size_t i = 0; i < r.blobs.size(); ++i)
        if (r.blobs[i].Within(s.box, 1) && r.blobs[i].Overlap(s.box) > 0) {
          in = true;
          f.alone += r.word_blobs[i] == 1;
          f.in_text_rows += 2 * r.glyph_blobs > int(r.blobs.size());
        }
    f.left += in;
    f.left_by_size[k] += in;
    if (in && getenv("TEXT_ORDER_DEBUG")) {
      for (const FoundRow& r : rows)
        for (const Box& b : r.blobs)
          if (b.Within(s.box, 1) && b.Overlap(s.box) > 0)
            printf("  dot left %d,%d %dx%d in a row of %zu blobs (%d on glyphs) xh %.1f\n", s.box.x0, s.box.y0,
                   s.box.x1 - s.box.x0, s.box.y1 - s.box.y0, r.blobs.size(), r.glyph_blobs, r.row->x_height);
    }
  }
  return f;
}

// Letters and digits found in some row; a letter of the twin page that the
// noisy page lost.
inline std::vector<bool> LettersFound(const PageTruth& t, const std::vector<FoundRow>& rows) {
  std::vector<int> where = GlyphRows(t, rows);
  std::vector<bool> found(t.glyphs.size());
  for (size_t i = 0; i < t.glyphs.size(); ++i) found[i] = t.glyphs[i].alnum && where[i] >= 0;
  return found;
}

inline std::vector<double> Sorted(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v;
}
inline double Median(const std::vector<double>& v) {
  if (v.empty()) return NAN;
  std::vector<double> s = Sorted(v);
  return s.size() % 2 ? s[s.size() / 2] : (s[s.size() / 2 - 1] + s[s.size() / 2]) / 2;
}

struct BaselineFigures {
  int words = 0, within = 0;                // word fitted baseline within 1 px of the row's at every blob
  int chosen = 0, chosen_within = 0;        // the same for the word's chosen line set
  std::vector<double> word_row;             // largest distance per word
  std::vector<double> row_truth;            // row baseline against the drawn one, per glyph on the baseline
  int glyphs = 0;                           // normalised bottoms of glyphs ending on the baseline
  int bottoms_ok = 0;                       // ... at 64 +- 1
  int tops = 0, tops_ok = 0;                // normalised x-height letters 128 +- 2 high above the baseline
  int row_count = 0, rows_ok = 0;           // rows whose median bottom and median top are in tolerance
  std::vector<double> bottoms, top_values;  // normalised bottoms; tops less 64
};

// Index of the glyph a blob is (IoU 0.9 and more), -1 for none.
inline int GlyphOfBlob(const PageTruth& t, const Box& b) {
  for (size_t i = 0; i < t.glyphs.size(); ++i) {
    long o = b.Overlap(t.glyphs[i].box);
    if (o > 0 && 10 * o >= 9 * (b.Area() + t.glyphs[i].box.Area() - o)) return int(i);
  }
  return -1;
}

inline BaselineFigures MeasureBaselines(OrderedPage& page, const PageTruth& t) {
  BaselineFigures f;
  page.ForEachRow([&](TEXT_ROW* row) {
    if (row->vertical) return;
    std::vector<double> row_bottoms, row_tops;
    for_each_element<WERD>(row->words, [&](WERD* w) {
      std::vector<Box> boxes;
      std::vector<int> glyph_of;
      bool text = false;
      for_each_element<C_BLOB>(w->blobs, [&](C_BLOB* b) {
        Box box = page.TopDown(b->bounding_box());
        boxes.push_back(box);
        int g = GlyphOfBlob(t, box);
        glyph_of.push_back(g);
        if (g >= 0 && t.glyphs[g].alnum) text = true;
      });
      if (!text) return;
      // Word baseline against the row's, at each blob's centre.
      auto distance = [&](const WORD_LINE_FIT& fit) {
        double d = 0;
        for (const Box& b : boxes) {
          double x = (b.x0 + b.x1) / 2.0;
          d = std::max(d, fabs(double(fit.spline.y(x)) - double(row->baseline.y(x))));
        }
        return d;
      };
      const WORD_LINE_FIT& fitted = w->line_fits[FITTED_LINES];
      if (fitted.spline.segment_count() > 0) {
        double d = distance(fitted);
        if (d > 1.0 && getenv("TEXT_ORDER_DEBUG")) {
          Box wb = page.TopDown(w->bounding_box());
          printf("  word %d,%d..%d,%d of %zu blobs: fitted baseline %.2f px from the row's (%d segments)\n", wb.x0,
                 wb.y0, wb.x1, wb.y1, boxes.size(), d, fitted.spline.segment_count());
        }
        ++f.words;
        f.within += d <= 1.0;
        f.word_row.push_back(d);
      }
      if (w->current_line_fit && w->current_line_fit->spline.segment_count() > 0) {
        ++f.chosen;
        f.chosen_within += distance(*w->current_line_fit) <= 1.0;
      }
      // The engine's normalised copy: the word's chosen lines, else the row's.
      NORM_TRANSFORM transform;
      WERD* copy = nullptr;
      int status = w->current_line_fit
                       ? make_normalised_copy(&page.instance, w, w->current_line_fit, row, nullptr, &transform, &copy)
                       : make_row_normalised_copy(&page.instance, w, row, nullptr, &transform, &copy, row->x_height);
      if (status != 1 || !copy) return;
      size_t i = 0;
      for_each_element<POLY_BLOB>(copy->blobs, [&](POLY_BLOB* p) {
        if (i >= glyph_of.size()) return;
        int g = glyph_of[i];
        const Box& box = boxes[i++];
        if (g < 0) return;
        // The outline's own extent: a polygon's box reaches one unit past
        // its highest corner.
        float bottom = 1e9f, top = -1e9f;
        for_each_element<OUTLINE>(p->outlines, [&](OUTLINE* o) {
          for_each_element<POLY_POINT>(o->points, [&](POLY_POINT* q) {
            bottom = std::min(bottom, q->pos.y);
            top = std::max(top, q->pos.y);
          });
        });
        struct {
          double bottom, top;
        } n{bottom, top};
        const TruthGlyph& glyph = t.glyphs[g];
        if (glyph.on_base) {
          ++f.glyphs;
          f.bottoms_ok += fabs(n.bottom - 64.0) <= 1.0;
          f.bottoms.push_back(n.bottom);
          row_bottoms.push_back(n.bottom);
          const TruthLine& l = t.lines[glyph.line];
          double x = (box.x0 + box.x1) / 2.0;
          f.row_truth.push_back(fabs((page.height - row->baseline.y(x)) - l.BaselineAt(x)));
        }
        if (glyph.x_top) {
          // The x-height line stands 128 above the baseline at 64.
          ++f.tops;
          f.tops_ok += fabs(n.top - 64.0 - 128.0) <= 2.0;
          f.top_values.push_back(n.top - 64.0);
          row_tops.push_back(n.top - 64.0);
          if (getenv("TEXT_ORDER_DEBUG"))
            printf("  x-letter top %.1f above the row's baseline %.2f px: row xh %.2f, set %d xh %.2f\n", n.top,
                   (page.height - box.y0) - row->baseline.y((box.x0 + box.x1) / 2.0), row->x_height,
                   w->current_line_fit ? int(w->current_line_fit - w->line_fits) : -1,
                   w->current_line_fit ? w->current_line_fit->x_height : 0.0f);
        }
      });
      WERD::destroyer(copy);
    });
    if (row_bottoms.empty() || row_tops.empty()) return;
    ++f.row_count;
    f.rows_ok += fabs(Median(row_bottoms) - 64) <= 1.0 && fabs(Median(row_tops) - 128) <= 2.0;
  });
  return f;
}

inline double Share(int part, int whole) { return whole ? double(part) / whole : 1.0; }

// Settings: no junk-row removal, no word noise clean-up, or neither.
inline void NoJunkRowRemoval(sdk_engine* e) { e->junk_row_removal = false; }
inline void NoWordCleanup(sdk_engine* e) { e->word_noise_cleanup = false; }
inline void Untidied(sdk_engine* e) {
  NoJunkRowRemoval(e);
  NoWordCleanup(e);
}

}  // namespace text_order_checks

#endif
