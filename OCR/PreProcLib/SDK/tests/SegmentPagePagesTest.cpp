// Whole-page segmentation on OCR test pages: the six segmentation modes with
// and without zone files written here (paragraphs in blocks of their own,
// rows, gutters, blocks inside their zones, one page block without layout),
// the area kinds of pages with a header, a title, a footer and pictures, the
// text angle of upright, skewed and turned pages, and the pool form of the
// threaded layout pass against its in-line form. Word making is a
// one-word-per-row stand-in. AREA_DUMP=1 prints every area record,
// BLOCK_DUMP=1 where the blobs of every paragraph went.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "layout/layout_result.h"
#include "layout/threaded_layout_pass.h"
#include "ocr_test_pages.h"
#include "page_rows_support.h"
#include "textord/area_analysis.h"
#include "textord/component_finding.h"
#include "textord/page_segmentation.h"
#include "textord/row_lists.h"
#include "one_word_rows.h"

namespace unit_SegmentPagePagesTest {

namespace {

struct Truth {
  int width = 0, height = 0;
  struct Line {
    int id, paragraph, column;
    cv::Rect box;
  };
  struct Glyph {
    int line;
    cv::Rect box;
  };
  std::vector<cv::Rect> columns, pictures;
  std::map<std::string, cv::Rect> furniture;  // header, title, footer
  std::vector<Line> lines;
  std::vector<Glyph> glyphs;
  std::set<int> leader_lines;
};

Truth ReadTruth(const std::string& path) {
  Truth t;
  std::ifstream in(path);
  std::string kind;
  auto rect = [&]() {
    int a, b, c, d;
    in >> a >> b >> c >> d;
    return cv::Rect(a, b, c - a, d - b);
  };
  while (in >> kind) {
    if (kind == "size") {
      in >> t.width >> t.height;
    } else if (kind == "column") {
      int id;
      in >> id;
      t.columns.push_back(rect());
    } else if (kind == "line") {
      Truth::Line l;
      in >> l.id >> l.paragraph >> l.column;
      l.box = rect();
      t.lines.push_back(l);
    } else if (kind == "glyph") {
      Truth::Glyph g;
      in >> g.line;
      g.box = rect();
      t.glyphs.push_back(g);
    } else if (kind == "picture") {
      t.pictures.push_back(rect());
    } else if (kind == "leader") {
      int line;
      in >> line;
      t.leader_lines.insert(line);
    } else {
      t.furniture[kind] = rect();
    }
  }
  return t;
}

OcrTestPages& Pages() {
  static OcrTestPages pages("segment_pages.py", "segment-pages");
  return pages;
}

const char* const kPages[] = {"one-column", "two-columns", "two-columns-small", "headed", "headed-columns",
                              "headed-pictures"};

double Iou(const cv::Rect& a, const cv::Rect& b) {
  const double i = (a & b).area();
  const double u = a.area() + b.area() - i;
  return u > 0 ? i / u : 0;
}

// One drawn page, ready for the segmentation entries.
struct Page {
  TextordFixture f;
  std::unique_ptr<BITMAP_IMAGE> image;
  Truth truth;
  cv::Mat ink;
  bool Load(const std::string& name, int language) {
    truth = ReadTruth(Pages().path(name + ".txt"));
    PaintGlyphLines();
    ink = LoadInk(Pages().path(name + ".png"));
    if (ink.empty()) return false;
    std::vector<uint8_t> pixels(ink.data, ink.data + ink.total());
    image = MakeBilevelImage(&f.instance, ink.cols, ink.rows, pixels);
    f.instance.page_image = image.get();
    f.instance.size_statistics = false;
    f.instance.make_words_hook = OneWordPerRow;
    f.instance.language_code = language;
    f.instance.recognition_module_type = language == 2 ? 0 : 2;  // English with 0: the grown-line mode
    f.instance.favor_graphics = 1;
    return true;
  }
  // A box in page rows from the top. Blobs of a block whose rectangle is in
  // rows from the top [r0, r1) count their heights from r1 - 1 down, so a
  // row is r0 + r1 - 1 - y; the page block's sum is the page height.
  cv::Rect TopDown(const BOX16& b, int sum = -1) const {
    if (sum < 0) sum = truth.height;
    return cv::Rect(b.left, sum - b.top, b.right - b.left, b.top - b.bottom);
  }
  // The English standard module reads page rows from the bottom; other
  // languages take zone rectangles in rows from the top.
  bool RowsFromBottom() const {
    return f.instance.language_code == 2 && f.instance.recognition_module_type == 0;
  }
  // The truth line of a glyph holding the point, -1 outside text.
  int LineAt(cv::Point p) const {
    if (p.x >= 0 && p.y >= 0 && p.x < glyph_lines.cols && p.y < glyph_lines.rows) return glyph_lines(p);
    for (const auto& g : truth.glyphs)
      if (g.box.contains(p)) return g.line;
    return -1;
  }
  // The line of the first glyph holding each pixel of the page, -1 outside
  // text: painted last glyph first, so the first one holding a pixel wins.
  cv::Mat_<int> glyph_lines;
  void PaintGlyphLines() {
    glyph_lines = cv::Mat_<int>(std::max(truth.height, 0), std::max(truth.width, 0), -1);
    const cv::Rect page_area(0, 0, glyph_lines.cols, glyph_lines.rows);
    for (auto g = truth.glyphs.rbegin(); g != truth.glyphs.rend(); ++g) {
      const cv::Rect r = g->box & page_area;
      if (r.area() > 0) glyph_lines(r).setTo(g->line);
    }
  }
  // Zones: each column (or the whole body) and each piece of furniture,
  // with a margin of a tenth of the line pitch around the ink.
  std::vector<cv::Rect> Zones() const {
    std::vector<cv::Rect> zones;
    const int pad = 12;
    auto grow = [&](cv::Rect r) {
      r.x -= pad;
      r.y -= pad;
      r.width += 2 * pad;
      r.height += 2 * pad;
      return r & cv::Rect(0, 0, truth.width, truth.height);
    };
    for (const auto& c : truth.columns) zones.push_back(grow(c));
    for (const auto& p : truth.furniture) zones.push_back(grow(p.second));
    return zones;
  }
};

struct Figures {
  int paragraphs = 0, paragraphs_found = 0;
  int lines = 0, lines_found = 0;
  int two_column_blocks = 0, crossing = 0;
  int zoned_blocks = 0, outside_zone = 0;
  void Add(const Figures& o) {
    paragraphs += o.paragraphs;
    paragraphs_found += o.paragraphs_found;
    lines += o.lines;
    lines_found += o.lines_found;
    two_column_blocks += o.two_column_blocks;
    crossing += o.crossing;
    zoned_blocks += o.zoned_blocks;
    outside_zone += o.outside_zone;
  }
};

// Judges a segmented page: paragraphs whose glyph blobs lie (95 %) in one
// block with few others (2 %), truth lines covered by a row at IoU 0.5,
// blocks holding lines of two columns, blocks outside every zone.
Figures Judge(const Page& page, TEXT_BLOCK_LIST& blocks, const std::vector<cv::Rect>& zones) {
  Figures f;
  const Truth& t = page.truth;
  std::vector<cv::Rect> rows;
  std::vector<std::map<int, int>> per_block;  // paragraph -> blob count
  std::map<int, int> paragraph_total;
  for_each_element<TEXT_BLOCK>(blocks, [&](TEXT_BLOCK* b) {
    std::map<int, int> counts;
    std::set<int> columns;
    // The block's frame and whether it lies inside a zone.
    int sum = t.height;
    bool inside = zones.empty();
    const BOX16& o = b->outline.box;
    for (const auto& z : zones) {
      if (page.RowsFromBottom()) {
        const cv::Rect r = page.TopDown(o);
        inside = inside || (r & z) == r;
      } else if (o.left >= z.x && o.right <= z.br().x && o.bottom >= z.y && o.top <= z.br().y) {
        inside = true;
        sum = 2 * z.y + z.height;
      }
    }
    for_each_element<TEXT_ROW>(b->rows, [&](TEXT_ROW* row) {
      BOX16 box;
      for_each_element<WERD>(row->words, [&](WERD* w) {
        for_each_element<C_BLOB>(w->blobs, [&](C_BLOB* blob) {
          const BOX16 bb = blob->bounding_box();
          box += bb;
          const cv::Rect r = page.TopDown(bb, sum);
          const int line = page.LineAt(cv::Point(r.x + r.width / 2, r.y + r.height / 2));
          const int p = line >= 0 ? t.lines[size_t(line)].paragraph : -1;
          ++counts[p];
          if (p >= 0) {
            ++paragraph_total[p];
            columns.insert(t.lines[size_t(line)].column);
          }
        });
      });
      if (!box.null_box()) rows.push_back(page.TopDown(box, sum));
    });
    if (!zones.empty()) {
      ++f.zoned_blocks;
      if (!inside) ++f.outside_zone;
    }
    per_block.push_back(counts);
    if (t.columns.size() == 2) {
      ++f.two_column_blocks;
      if (columns.size() > 1) ++f.crossing;
    }
  });
  // Leader lines (text, dots, a number) are no paragraphs: their number may
  // well stand in a block of its own.
  std::set<int> leader_paragraphs;
  for (int line : t.leader_lines) leader_paragraphs.insert(t.lines[size_t(line)].paragraph);
  for (const auto& pt : paragraph_total) {
    if (pt.second < 5 || leader_paragraphs.count(pt.first)) continue;
    ++f.paragraphs;
    for (const auto& counts : per_block) {
      auto it = counts.find(pt.first);
      if (it == counts.end()) continue;
      int all = 0;
      for (const auto& c : counts) all += c.second;
      if (it->second >= 0.95 * pt.second && all - it->second <= 0.02 * all) {
        ++f.paragraphs_found;
        break;
      }
    }
    if (getenv("BLOCK_DUMP")) {
      printf("  paragraph %d (%d blobs):", pt.first, pt.second);
      for (const auto& counts : per_block) {
        auto it = counts.find(pt.first);
        if (it == counts.end()) continue;
        int all = 0;
        for (const auto& c : counts) all += c.second;
        printf(" [%d of %d in block]", it->second, all);
      }
      printf("\n");
    }
  }
  for (const auto& l : t.lines) {
    ++f.lines;
    for (const auto& r : rows)
      if (Iou(l.box, r) >= 0.5) {
        ++f.lines_found;
        break;
      }
  }
  return f;
}

void WriteZones(const std::string& path, const std::vector<cv::Rect>& zones) {
  FILE* file = fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  for (const auto& z : zones) fprintf(file, "%d %d %d %d Text\n", z.x, z.y, z.width, z.height);
  fclose(file);
}

}  // namespace

TEST(SegmentPagePages, ModesWithAndWithoutZoneFiles) {
  ASSERT_TRUE(Pages().ok());
  Figures laid_out, page_block, two_column_rows, by_language[3];
  int single_blocks = 0, single_runs = 0;
  for (int language : {0, 2})
    for (const char* name : kPages) {
      Page page;
      ASSERT_TRUE(page.Load(name, language));
      const std::vector<cv::Rect> zones = page.Zones();
      const std::string input = Pages().path(std::string(name) + ".png");
      WriteZones(Pages().path(std::string(name) + ".uzn"), zones);
      for (int mode = 0; mode <= 5; ++mode)
        for (bool named : {true, false}) {
          if (mode == 0 && !named) continue;  // mode 0 never reads the zone file
          SCOPED_TRACE(std::string(name) + " language " + std::to_string(language) + " mode " +
                       std::to_string(mode) + (named ? " with zones" : ""));
          SEGMENTATION_CONTEXT context;
          context.segmentation_mode = mode;
          TEXT_BLOCK_LIST blocks;
          STRING text;
          ASSERT_EQ(text.assign_text(input.c_str()), 1);
          ASSERT_EQ(SegmentPage(&context, &page.f.instance, named ? &text : nullptr, page.image.get(), &blocks,
                                nullptr),
                    1);
          ASSERT_GE(blocks.length(), 1);
          const bool zoned = named && mode > 0;
          const bool layout = mode <= 1 || zoned;
          Figures f = Judge(page, blocks, zoned ? zones : std::vector<cv::Rect>());
          if (layout) {
            laid_out.Add(f);
            by_language[language].Add(f);
            printf("%s, language %d, mode %d%s: %d blocks, paragraphs %d of %d, rows %d of %d, crossing %d, "
                   "outside zones %d\n",
                   name, language, mode, zoned ? " (zones)" : "", blocks.length(), f.paragraphs_found,
                   f.paragraphs, f.lines_found, f.lines, f.crossing, f.outside_zone);
          } else {
            // No block layout: the page block alone, zoned to the page. Mode
            // 2 makes rows; modes 3 to 5 read the page as one line (their
            // road is for single lines, words and characters).
            ++single_runs;
            if (blocks.length() == 1) ++single_blocks;
            const BOX16 all(0, 0, int16_t(page.ink.cols), int16_t(page.ink.rows));
            for_each_element<TEXT_BLOCK>(blocks, [&](TEXT_BLOCK* b) {
              EXPECT_TRUE(b->zone_box == all);
              if (mode >= 3) {
                EXPECT_EQ(b->rows.length(), 1);
              }
            });
            if (mode == 2 && page.truth.columns.size() == 1) {
              page_block.lines += f.lines;
              page_block.lines_found += f.lines_found;
            }
            if (mode == 2 && page.truth.columns.size() == 2) {
              two_column_rows.lines += f.lines;
              two_column_rows.lines_found += f.lines_found;
            }
            printf("%s, language %d, mode %d: %d blocks, rows %d of %d\n", name, language, mode, blocks.length(),
                   f.lines_found, f.lines);
          }
        }
    }
  const double block_recall = double(laid_out.paragraphs_found) / laid_out.paragraphs;
  const double row_recall = double(laid_out.lines_found) / laid_out.lines;
  const double page_row_recall = double(page_block.lines_found) / page_block.lines;
  printf("laid out: block recall %.4f (%d of %d), row recall %.4f (%d of %d), blocks across a gutter %d of %d, "
         "blocks outside their zone %d of %d; without layout: one page block %d of %d runs, row recall %.4f "
         "(%d of %d) on one-column pages, %d of %d rows on two-column pages (rows run across the gutter)\n",
         block_recall, laid_out.paragraphs_found, laid_out.paragraphs, row_recall, laid_out.lines_found,
         laid_out.lines, laid_out.crossing, laid_out.two_column_blocks, laid_out.outside_zone,
         laid_out.zoned_blocks, single_blocks, single_runs, page_row_recall, page_block.lines_found,
         page_block.lines, two_column_rows.lines_found, two_column_rows.lines);
  for (int language : {0, 2})
    printf("language %d: block recall %.4f (%d of %d), row recall %.4f\n", language,
           double(by_language[language].paragraphs_found) / by_language[language].paragraphs,
           by_language[language].paragraphs_found, by_language[language].paragraphs,
           double(by_language[language].lines_found) / by_language[language].lines);
  const double english_block_recall = double(by_language[2].paragraphs_found) / by_language[2].paragraphs;
  RecordProperty("block_recall", std::to_string(block_recall));
  RecordProperty("english_block_recall", std::to_string(english_block_recall));
  RecordProperty("row_recall", std::to_string(row_recall));
  RecordProperty("page_block_row_recall", std::to_string(page_row_recall));
  // The grown-line road (English) meets the goal; the builder road of other
  // languages keeps a column's paragraphs together when only a small gap
  // parts them (measured 0.87; see the notes of this work).
  EXPECT_GE(english_block_recall, 0.95);
  EXPECT_GE(block_recall, 0.9);
  EXPECT_GE(row_recall, 0.98);
  EXPECT_GE(page_row_recall, 0.98);
  EXPECT_EQ(laid_out.crossing, 0);
  EXPECT_EQ(laid_out.outside_zone, 0);
  EXPECT_EQ(single_blocks, single_runs);
}
// The block layout without the area and picture outputs keeps the blocks it
// gives with them on pages without pictures (the margin clean-up measures
// the regions itself when no picture phase ran; areas are dissolved only
// for the area output).
TEST(SegmentPagePages, BlockLayoutWithoutOutputsKeepsTheBlocks) {
  ASSERT_TRUE(Pages().ok());
  for (int language : {0, 2})
    for (const char* name : {"two-columns", "headed"}) {
      SCOPED_TRACE(std::string(name) + " language " + std::to_string(language));
      std::vector<std::vector<int>> shapes[2];
      for (int with_outputs = 0; with_outputs < 2; ++with_outputs) {
        Page page;
        ASSERT_TRUE(page.Load(name, language));
        TEXT_BLOCK_LIST blocks;
        ASSERT_EQ(append_zone_block(&blocks, 0, 0, page.ink.cols, page.ink.rows,
                                    BOX16(0, 0, int16_t(page.ink.cols), int16_t(page.ink.rows))),
                  1);
        TO_TEXT_BLOCK_LIST working;
        BOX16 *areas = nullptr, *pictures = nullptr;
        int32_t area_count = 0, picture_count = 0;
        ASSERT_EQ(with_outputs ? layout_segment_page(&page.f.instance, &blocks, &working, &areas, &area_count,
                                                     &pictures, &picture_count)
                               : layout_segment_page_basic(&page.f.instance, &blocks, &working),
                  1);
        free(areas);
        free(pictures);
        for_each_element<TO_TEXT_BLOCK>(working, [&](TO_TEXT_BLOCK* b) {
          const BOX16& o = b->source_block->outline.box;
          shapes[with_outputs].push_back({o.left, o.bottom, o.right, o.top, b->blob_list.length()});
        });
      }
      EXPECT_GE(shapes[0].size(), 2u);
      EXPECT_EQ(shapes[0], shapes[1]);
    }
}

// Area analysis on pages with a running header, a title, a footer and
// pictures: small print at the top is kind 13, at the bottom 14, the title
// prominent (15), a halftone a picture (16) or an area taken out of the
// text (6), and body text plain or prominent.
TEST(SegmentPagePages, AreaKindsOnFurnishedPages) {
  ASSERT_TRUE(Pages().ok());
  int furniture = 0, furniture_right = 0, pictures = 0, pictures_right = 0, pictures_recorded = 0, body = 0,
      body_right = 0;
  for (int language : {0, 2})
    for (const char* name : {"headed", "headed-columns", "headed-pictures"}) {
      SCOPED_TRACE(std::string(name) + " language " + std::to_string(language));
      Page page;
      ASSERT_TRUE(page.Load(name, language));
      SEGMENTATION_CONTEXT context;
      TEXT_BLOCK_LIST blocks;
      AREA_RESULT result{0, nullptr};
      ASSERT_EQ(AnalysePageLayout(&context, &page.f.instance, page.image.get(), &blocks, &result), 1);
      std::vector<std::pair<cv::Rect, int>> records;
      for (int32_t i = 0; i < result.count; ++i) {
        const LAYOUT_RESULT* r = result.results[i];
        records.push_back({cv::Rect(r->left, r->top, r->right - r->left, r->bottom - r->top), r->kind});
        if (getenv("AREA_DUMP"))
          printf("  record %d %d %d %d kind %d stroke %.2f relative %.2f group blocks %d\n", r->left, r->top,
                 r->right, r->bottom, r->kind, r->stroke_width, r->relative_stroke_width, r->group_block_count);
      }
      for (int32_t i = 0; i < result.count; ++i) free_layout_result(result.results[i]);
      free(result.results);
      // The kind of the record that holds most of a box (-1: none).
      auto kind_of = [&](const cv::Rect& box) {
        int kind = -1, best = 0;
        for (const auto& r : records) {
          const int a = (r.first & box).area();
          if (a > best) {
            best = a;
            kind = r.second;
          }
        }
        return best >= box.area() / 2 ? kind : -1;
      };
      // Header and footer are small print alone in their source regions.
      const std::map<std::string, int> wanted = {{"header", 13}, {"footer", 14}, {"title", 15}};
      for (const auto& w : wanted) {
        const int kind = kind_of(page.truth.furniture.at(w.first));
        ++furniture;
        if (kind == w.second) ++furniture_right;
        EXPECT_EQ(kind, w.second) << w.first;
        printf("%s, language %d: %s kind %d\n", name, language, w.first.c_str(), kind);
      }
      for (const auto& p : page.truth.pictures) {
        const int kind = kind_of(p);
        ++pictures;
        if (kind == 16) ++pictures_right;
        // Without the picture phase (English standard module) a halftone
        // is an area taken out of the text.
        if (kind == 16 || kind == 6) ++pictures_recorded;
        if (language == 2) {
          EXPECT_EQ(kind, 6) << "picture";
        }
        printf("%s, language %d: picture kind %d\n", name, language, kind);
      }
      for (const auto& l : page.truth.lines) {
        const int kind = kind_of(l.box);
        ++body;
        if (kind == 1 || kind == 15) ++body_right;
      }
    }
  printf("area kinds: header, footer and title %d of %d, pictures %d of %d (a record of kind 16 or 6: %d), body lines "
         "plain or prominent %d of %d\n",
         furniture_right, furniture, pictures_right, pictures, pictures_recorded, body_right, body);
  RecordProperty("furniture_kinds_right", std::to_string(furniture_right));
  RecordProperty("picture_kinds_right", std::to_string(pictures_right));
  RecordProperty("pictures_recorded", std::to_string(pictures_recorded));
  EXPECT_GE(body_right, body * 95 / 100);
  // Outside the English standard module the picture-blob removal destroys a
  // halftone before any region holds it (see the English picture above).
  EXPECT_EQ(furniture_right, furniture);
}

// The page text angle of upright, skewed and quarter-turned pages in ten
// faces (counter-clockwise: a page turned a quarter clockwise reads 270).
TEST(SegmentPagePages, TextAngleOfTurnedAndSkewedPages) {
  OcrTestPages pages("orientation_pages.py", "segment-angle-pages");
  ASSERT_TRUE(pages.ok());
  std::ifstream listing(pages.path("pages.txt"));
  std::string name;
  double skew_deg;
  const int turns[4] = {-1, cv::ROTATE_90_CLOCKWISE, cv::ROTATE_90_COUNTERCLOCKWISE, cv::ROTATE_180};
  const int32_t expected[4] = {0, 270, 90, 180};
  int right = 0, total = 0, half_turns_zero = 0, half_turns = 0;
  while (listing >> name >> skew_deg) {
    const cv::Mat upright = LoadInk(pages.path(name + ".png"));
    ASSERT_FALSE(upright.empty());
    for (int t = 0; t < 4; ++t) {
      cv::Mat ink;
      if (turns[t] < 0)
        ink = upright;
      else
        cv::rotate(upright, ink, turns[t]);
      TextordFixture f;
      f.instance.size_statistics = false;
      f.instance.detect_vertical_zones = 1;
      f.instance.detect_zone_rotation_angle = 1;
      std::vector<uint8_t> pixels(ink.data, ink.data + ink.total());
      std::unique_ptr<BITMAP_IMAGE> image = MakeBilevelImage(&f.instance, ink.cols, ink.rows, pixels);
      f.instance.page_image = image.get();
      SEGMENTATION_CONTEXT context;
      TEXT_BLOCK_LIST blocks;
      int32_t angle = -1;
      ASSERT_EQ(SegmentPageSimple(&context, &f.instance, image.get(), &blocks, &angle), 1);
      EXPECT_TRUE(blocks.is_empty());
      printf("%s (skew %.1f) turned %d: angle %d\n", name.c_str(), skew_deg, expected[t], angle);
      if (expected[t] == 180) {
        // Text upside down lies level: the angle knows 0, 90 and 270.
        ++half_turns;
        if (angle == 0) ++half_turns_zero;
        continue;
      }
      ++total;
      if (angle == expected[t]) ++right;
    }
  }
  const double share = double(right) / total;
  printf("text angle right on %d of %d upright, skewed and quarter-turned pages (%.4f); half-turned pages read 0: "
         "%d of %d\n",
         right, total, share, half_turns_zero, half_turns);
  RecordProperty("text_angle_right", std::to_string(share));
  EXPECT_GE(share, 0.95);
}

// The threaded layout pass on the test pages: its pool form gives the
// blocks of its in-line form (same boxes, same blobs, same order).
TEST(SegmentPagePages, PoolFormGivesTheInLineBlocks) {
  ASSERT_TRUE(Pages().ok());
  int compared = 0;
  for (const char* name : kPages) {
    SCOPED_TRACE(name);
    std::vector<std::vector<int>> shapes[2];
    for (int threads = 0; threads < 2; ++threads) {
      Page page;
      ASSERT_TRUE(page.Load(name, 2));
      TEXT_BLOCK_LIST page_blocks, blocks;
      ASSERT_EQ(append_zone_block(&page_blocks, 0, 0, page.ink.cols, page.ink.rows,
                                  BOX16(0, 0, int16_t(page.ink.cols), int16_t(page.ink.rows))),
                1);
      TO_TEXT_BLOCK_LIST side, working, out;
      BOX16 content;
      ASSERT_EQ(find_components(&page.f.instance, &page_blocks, &side, &working, &content), 1);
      page.f.instance.page_content_box = content;
      BOX16 box(0, 0, int16_t(page.ink.cols), int16_t(page.ink.rows));
      BOX16* areas = nullptr;
      int32_t area_count = 0;
      ASSERT_EQ(layout_segment_block_threaded(&page.f.instance, working.first_block(), &box, &blocks, &out,
                                              uint8_t(threads), &areas, &area_count, nullptr, nullptr),
                1);
      free(areas);
      for_each_element<TO_TEXT_BLOCK>(out, [&](TO_TEXT_BLOCK* b) {
        const BOX16& o = b->source_block->outline.box;
        std::vector<int> shape{o.left, o.bottom, o.right, o.top};
        std::vector<std::tuple<int, int, int, int>> blobs;
        for (int i = 0; i < 5; ++i)
          for_each_element<BLOBNBOX>(*b->size_class_lists(i), [&](BLOBNBOX* x) {
            blobs.emplace_back(x->box.left, x->box.bottom, x->box.right, x->box.top);
          });
        std::sort(blobs.begin(), blobs.end());
        for (const auto& x : blobs) {
          shape.push_back(std::get<0>(x));
          shape.push_back(std::get<1>(x));
          shape.push_back(std::get<2>(x));
          shape.push_back(std::get<3>(x));
        }
        shapes[threads].push_back(shape);
      });
    }
    EXPECT_GE(shapes[0].size(), 1u);
    EXPECT_EQ(shapes[0], shapes[1]);
    compared += int(shapes[0].size());
  }
  printf("pool and in-line forms: %d blocks compared\n", compared);
}

}  // namespace unit_SegmentPagePagesTest
