// Component finding on the OCR test pages, judged by OpenCV: every loop
// that is not tiny has the box OpenCV gives its component or hole, every
// component has OpenCV's hole count, specks are noise, body glyphs are
// ordinary blobs, a glyph pasted five times larger is large, and the line
// size follows the font.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "ccstruct/text_block.h"
#include "textord/component_finding.h"
#include "textord/crack_scan.h"
#include "textord/size_classes.h"
#include "ocr_test_pages.h"
#include "textord_fixture.h"

namespace {

struct Truth {
  int width = 0, height = 0;
  struct Glyph {
    int ch;
    cv::Rect box;
  };
  std::vector<Glyph> glyphs;
  std::vector<cv::Rect> specks;
};

// Each record is a word and its numbers: size has width and height, glyph a character code and
// then left, top, right, bottom, speck just the four edges. Edges turn into OpenCV's origin and
// size, so "glyph 72 10 20 25 45" becomes code 72 with Rect(10, 20, 15, 25). A file that cannot be
// opened gives an empty Truth.
Truth ReadTruth(const std::string& path) {
  Truth t;
  std::ifstream in(path);
  std::string kind;
  while (in >> kind) {
    int a, b, c, d, e;
    if (kind == "size") {
      in >> t.width >> t.height;
    } else if (kind == "glyph") {
      in >> a >> b >> c >> d >> e;
      t.glyphs.push_back({a, cv::Rect(b, c, d - b, e - c)});
    } else if (kind == "speck") {
      in >> a >> b >> c >> d;
      t.specks.push_back(cv::Rect(a, b, c - a, d - b));
    }
  }
  return t;
}

OcrTestPages& Pages() {
  static OcrTestPages pages("component_pages.py", "component-pages");
  return pages;
}

// Page rectangle (top-down) to the engine's box (y up).
BOX16 ToBox(const cv::Rect& r, int height) {
  // On a page 100 high, a rectangle with y 10 and height 20 becomes bottom 70 and top 90.
  return BOX16(int16_t(r.x), int16_t(height - r.y - r.height), int16_t(r.x + r.width), int16_t(height - r.y));
}

// Pairs sort by box first and then by hole count, so two sorted vectors are equal only when they
// hold the same components, whatever order these were found in.
typedef std::pair<std::array<int, 4>, int> Component;  // box, holes

std::array<int, 4> Key(const BOX16& b) { return {b.left, b.bottom, b.right, b.top}; }
bool Tiny(const BOX16& b) { return (b.right - b.left) * (b.top - b.bottom) <= 2; }

// OpenCV's view: 8-connected ink components with the count of their
// 4-connected holes that are not tiny.
std::vector<Component> OpenCvComponents(const cv::Mat& ink) {
  int h = ink.rows;
  cv::Mat labels, stats, centroids;
  int n = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
  cv::Mat background = ink == 0;
  cv::Mat hole_labels, hole_stats, hole_centroids;
  // Holes are 4-connected because ink is 8-connected: two ink pixels touching at a corner close a
  // hole, and the background must not leak between them. Label 0 here is the ink.
  int holes = cv::connectedComponentsWithStats(background, hole_labels, hole_stats, hole_centroids, 4, CV_32S);
  std::vector<int> hole_count(size_t(n), 0);
  std::vector<bool> seen(size_t(holes), false);
  for (int y = 0; y < h; ++y) {
    const int* row = hole_labels.ptr<int>(y);
    for (int x = 0; x < ink.cols; ++x) {
      int l = row[x];
      if (l == 0 || seen[size_t(l)]) continue;
      seen[size_t(l)] = true;  // first pixel of the hole in raster order
      int hx = hole_stats.at<int>(l, cv::CC_STAT_LEFT), hy = hole_stats.at<int>(l, cv::CC_STAT_TOP);
      int hw = hole_stats.at<int>(l, cv::CC_STAT_WIDTH), hh = hole_stats.at<int>(l, cv::CC_STAT_HEIGHT);
      // A region at the page edge is not enclosed. Skipping it also keeps x - 1 below inside the
      // row.
      if (hx == 0 || hy == 0 || hx + hw == ink.cols || hy + hh == h) continue;  // open background
      if (hw * hh <= 2) continue;
      // The first pixel of a hole has ink to its left and above, and these two touch at a corner,
      // so both belong to the component around the hole. Its label picks the count to raise.
      ++hole_count[size_t(labels.at<int>(y, x - 1))];
    }
  }
  std::vector<Component> out;
  for (int i = 1; i < n; ++i) {
    cv::Rect r(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
               stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
    BOX16 b = ToBox(r, h);
    if (Tiny(b)) continue;
    out.push_back({Key(b), hole_count[size_t(i)]});
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Ours: every anticlockwise outline at any depth of every blob, with the
// count of its hole children.
void CollectComponents(const CHAIN_OUTLINE_LIST& list, bool outer, std::vector<Component>* out) {
  // Nesting alternates between ink and hole, so the flag flips with each level. For a ring with a
  // dot inside, the ring is recorded with one hole, the hole is only passed through, and the dot
  // is recorded with none.
  for_each_element<CHAIN_OUTLINE>(list, [&](CHAIN_OUTLINE* o) {
    if (outer) {
      if (!Tiny(o->box)) out->push_back({Key(o->box), o->children.length()});
    }
    CollectComponents(o->children, !outer, out);
  });
}

// Keeps one run's instance, image and lists together, because the instance holds a bare pointer to
// the image and the tests read the lists after Run. f comes first so that it is destroyed last.
// Run adds to the lists, so use a new object for each page.
struct PageRun {
  TextordFixture f;
  std::unique_ptr<BITMAP_IMAGE> image;
  TEXT_BLOCK_LIST blocks;
  TO_TEXT_BLOCK_LIST side, working;
  int height = 0;
  int Run(const cv::Mat& ink) {
    height = ink.rows;
    // Assumes one byte per pixel in unbroken rows, so that total() is also the byte count.
    std::vector<uint8_t> pixels(ink.data, ink.data + ink.total());
    image = MakeBilevelImage(&f.instance, ink.cols, ink.rows, pixels);
    f.instance.page_image = image.get();
    TEXT_BLOCK* block = new TEXT_BLOCK;
    block->init("", 1, 0, 0, 0, 0, int16_t(ink.cols), int16_t(ink.rows));
    blocks.append_element(block);
    BOX16 page_box;
    return find_components(&f.instance, &blocks, &side, &working, &page_box);
  }
  // Which list holds the blob box with this box: 0 blob .. 4 large, -1 none.
  std::map<std::array<int, 4>, int> ListOfBox() const {
    std::map<std::array<int, 4>, int> m;
    TO_TEXT_BLOCK* b = working.first_block();
    for (int i = 0; i < 5; ++i)
      for_each_element<BLOBNBOX>(*b->size_class_lists(i), [&](BLOBNBOX* x) { m[Key(x->box)] = i; });
    return m;
  }
};

}  // namespace

TEST(ComponentPages, LoopsAndHolesMatchOpenCv) {
  ASSERT_TRUE(Pages().ok());
  for (const char* name : {"prose-serif", "prose-sans", "mixed", "degraded"}) {
    cv::Mat ink = LoadInk(Pages().path(std::string(name) + ".png"));
    ASSERT_FALSE(ink.empty()) << name;
    // The flat scan: outer loops and holes against OpenCV's components.
    {
      TextordFixture f;
      std::vector<uint8_t> pixels(ink.data, ink.data + ink.total());
      auto image = MakeBilevelImage(&f.instance, ink.cols, ink.rows, pixels);
      CHAIN_OUTLINE_LIST outlines;
      SLINK_ITERATOR sink(&outlines);
      f.instance.outline_sink = &sink;
      BOX16 box(0, 0, int16_t(ink.cols), int16_t(ink.rows));
      ASSERT_EQ(1, scan_area_cracks(&f.instance, image.get(), box, box, nullptr, nullptr));
      std::vector<std::array<int, 4>> outer, ours_holes;
      for_each_element<CHAIN_OUTLINE>(outlines, [&](CHAIN_OUTLINE* o) {
        (o->turn_direction() > 0 ? outer : ours_holes).push_back(Key(o->box));
      });
      std::sort(outer.begin(), outer.end());
      std::vector<std::array<int, 4>> cv_outer;
      for (const Component& c : OpenCvComponents(ink)) cv_outer.push_back(c.first);
      // Tiny filters only OpenCV's side here, so equality also needs the scan to keep tiny loops
      // out of the sink.
      EXPECT_EQ(cv_outer, outer) << name;
      EXPECT_GT(outer.size(), 300u) << name;
    }
    // Through component finding: components with their hole counts, over
    // every list a blob can end in.
    PageRun run;
    run.f.instance.size_statistics = false;  // small text would be scaled up, away from OpenCV's boxes
    ASSERT_EQ(1, run.Run(ink)) << name;
    std::vector<Component> ours;
    TO_TEXT_BLOCK* block = run.working.first_block();
    ASSERT_NE(nullptr, block);
    for (int i = 0; i < 5; ++i)
      for_each_element<BLOBNBOX>(*block->size_class_lists(i),
                                 [&](BLOBNBOX* b) { CollectComponents(b->outline_blob->outlines, true, &ours); });
    // Some blobs end up in lists on the instance instead of the block; without them components
    // would be missing from the comparison.
    for (C_BLOB_LIST* l : {&run.f.instance.rejected_blobs, &run.f.instance.line_blobs, &run.f.instance.small_blobs})
      for_each_element<C_BLOB>(*l, [&](C_BLOB* b) { CollectComponents(b->outlines, true, &ours); });
    std::sort(ours.begin(), ours.end());
    EXPECT_EQ(OpenCvComponents(ink), ours) << name;
  }
}

TEST(ComponentPages, SizeClassesOnTextPages) {
  ASSERT_TRUE(Pages().ok());
  for (const char* name : {"prose-serif", "prose-sans"}) {
    Truth truth = ReadTruth(Pages().path(std::string(name) + ".txt"));
    cv::Mat ink = LoadInk(Pages().path(std::string(name) + ".png"));
    // Paste a glyph five times larger below the text.
    const Truth::Glyph* model = nullptr;
    // H, o and e are drawn in one piece, so the enlarged copy is a single component.
    for (const auto& g : truth.glyphs)
      if (g.ch == 'H' || g.ch == 'o' || g.ch == 'e') {
        model = &g;
        break;
      }
    ASSERT_NE(nullptr, model);
    // Room for the copy with 10 rows above and 10 below. The added rows raise the text when y
    // counts upwards, so the boxes below need page.rows, not ink.rows, as their height.
    int margin = model->box.height * 5 + 20;
    cv::Mat page;
    cv::copyMakeBorder(ink, page, 0, margin, 0, 0, cv::BORDER_CONSTANT, cv::Scalar(0));
    cv::Mat big;
    // Nearest neighbour turns a pixel into a 5 by 5 square, so the copy stays two-valued and its
    // box is exactly five times the model's.
    cv::resize(ink(model->box), big, cv::Size(), 5, 5, cv::INTER_NEAREST);
    cv::Rect pasted(40, ink.rows + 10, big.cols, big.rows);
    big.copyTo(page(pasted));

    PageRun run;
    ASSERT_EQ(1, run.Run(page)) << name;
    auto lists = run.ListOfBox();
    int height = page.rows;
    // A missing box reads as 0 through operator[] and so fails as well.
    EXPECT_EQ(4, lists[Key(ToBox(pasted, height))]) << name << ": the pasted glyph is large";

    int specks = 0, specks_noise = 0;
    for (const cv::Rect& s : truth.specks) {
      BOX16 b = ToBox(s, height);
      if (Tiny(b) || !lists.count(Key(b))) continue;  // tiny loops are small blobs; merged ones skipped
      ++specks;
      specks_noise += lists[Key(b)] == 2;
    }
    EXPECT_GT(specks, 5) << name;
    EXPECT_EQ(specks, specks_noise) << name << ": specks are noise";

    int body = 0, in_blob_list = 0, matched = 0, alnum = 0;
    std::vector<int> ascenders;
    for (const auto& g : truth.glyphs) {
      // i and j are two components, so no single blob box would equal the whole glyph's.
      if (!isalnum(g.ch) || g.ch == 'i' || g.ch == 'j') continue;
      ++alnum;
      if (strchr("bdhkl", g.ch)) ascenders.push_back(g.box.height);
      auto it = lists.find(Key(ToBox(g.box, height)));
      // A glyph that has merged with a neighbour has no box of its own; it lowers the matched
      // share but stays out of the 99 percent check.
      if (it == lists.end()) continue;
      ++matched;
      ++body;
      in_blob_list += it->second == 0;
    }
    EXPECT_GT(matched, alnum * 9 / 10) << name;
    // Multiplying out avoids rounding: 495 of 500 passes, 494 does not.
    EXPECT_GE(in_blob_list * 100, body * 99) << name << ": " << in_blob_list << " of " << body;

    ASSERT_FALSE(ascenders.empty());
    std::nth_element(ascenders.begin(), ascenders.begin() + ascenders.size() / 2, ascenders.end());
    float ascender = float(ascenders[ascenders.size() / 2]);
    TO_TEXT_BLOCK* block = run.working.first_block();
    // Dividing by the factor turns row_size into a line size that can be held against the median
    // ascender height. With a median of 20 pixels, 17 to 23 pass.
    float line = block->row_size / float(run.f.engine.row_size_factor);
    EXPECT_NEAR(ascender, line, 0.15f * ascender) << name;
    RecordProperty(std::string(name) + "_line_size", std::to_string(line));
    RecordProperty(std::string(name) + "_body_glyphs", std::to_string(in_blob_list) + "/" + std::to_string(body) +
                                                          " of " + std::to_string(alnum));
    RecordProperty(std::string(name) + "_specks", std::to_string(specks_noise) + "/" + std::to_string(specks));
    RecordProperty(std::string(name) + "_ascender", std::to_string(ascender));
  }
}
