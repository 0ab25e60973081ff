// The page layout's first half on OCR test pages, stopped after grouping:
// regions keep to one column, gutters of two line heights are not bridged,
// halftone blobs are removed while text stays, and text blocks turned a
// quarter turn are found vertical with the right angle.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <map>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "ccstruct/text_block.h"
#include "layout/layout_graph.h"
#include "layout/region_direction.h"
#include "textord/component_finding.h"
#include "ocr_test_pages.h"
#include "textord_fixture.h"

namespace unit_LayoutPagesTest {

namespace {

// Boxes here are in image coordinates with y growing downwards, while blob boxes grow upwards;
// LayoutRun::Centre converts between them.
struct Truth {
  int width = 0, height = 0, turn = 0;
  struct Line {
    int column;
    cv::Rect box;
  };
  std::vector<Line> lines;
  std::vector<cv::Rect> pictures;
};

// Reads a word and then the numbers that belong to it. An unknown word is skipped, and its numbers
// are then read and skipped as words too. A file that can't be opened gives an empty Truth of size
// 0.
Truth ReadTruth(const std::string& path) {
  Truth t;
  std::ifstream in(path);
  std::string kind;
  while (in >> kind) {
    int a, b, c, d, e;
    if (kind == "size") {
      in >> t.width >> t.height;
    } else if (kind == "line") {
      in >> a >> b >> c >> d >> e;
      t.lines.push_back({a, cv::Rect(b, c, d - b, e - c)});
    } else if (kind == "picture") {
      in >> a >> b >> c >> d;
      t.pictures.push_back(cv::Rect(a, b, c - a, d - b));
    } else if (kind == "turn") {
      in >> t.turn;
    }
  }
  return t;
}

// The static makes the pages on first use and shares them between the tests, which check ok()
// before reading any.
OcrTestPages& Pages() {
  static OcrTestPages pages("layout_pages.py", "layout-pages");
  return pages;
}

// Components of a page through component finding, then the graph.
struct LayoutRun {
  // Runs one page: Find first, since it fills `truth`, `height` and `working`, then Graph, which
  // reads them.
  TextordFixture f;
  std::unique_ptr<BITMAP_IMAGE> image;
  TEXT_BLOCK_LIST blocks;
  TO_TEXT_BLOCK_LIST side, working;
  LAYOUT_PASS pass;
  Truth truth;
  int height = 0;

  int Find(const std::string& name) {
    truth = ReadTruth(Pages().path(name + ".txt"));
    cv::Mat ink = LoadInk(Pages().path(name + ".png"));
    // An unreadable image gives -1, so the caller's check for status 1 fails before the graph is
    // tried.
    if (ink.empty()) return -1;
    height = ink.rows;
    // Copies one byte for each element from a single pointer, which needs an image of one 8-bit
    // channel whose rows lie without gaps.
    std::vector<uint8_t> pixels(ink.data, ink.data + ink.total());
    image = MakeBilevelImage(&f.instance, ink.cols, ink.rows, pixels);
    // The instance gets a bare pointer; `image` keeps the ownership and so must live as long as
    // the run.
    f.instance.page_image = image.get();
    f.instance.size_statistics = false;  // keep page coordinates
    TEXT_BLOCK* block = new TEXT_BLOCK;
    // One block covers the whole page. The casts limit pages to 32767 pixels a side.
    block->init("", 1, 0, 0, 0, 0, int16_t(ink.cols), int16_t(ink.rows));
    blocks.append_element(block);
    BOX16 page_box;
    int status = find_components(&f.instance, &blocks, &side, &working, &page_box);
    f.instance.page_content_box = BOX16(0, 0, int16_t(ink.cols), int16_t(ink.rows));
    return status;
  }
  int Graph() {
    BOX16 page(0, 0, int16_t(truth.width), int16_t(truth.height));
    return layout_build_graph(&f.instance, working.first_block(), &page, 30, &pass);
  }
  // The destructor body runs before the members are destroyed, so the blobs return to a block in
  // `working` that still exists.
  ~LayoutRun() { layout_pass_restore(&pass); }

  // Box centre in page rows (top-down).
  cv::Point Centre(const BOX16& b) const { return cv::Point((b.left + b.right) / 2, height - (b.bottom + b.top) / 2); }
  // Column of the truth line holding the point, -1 outside every line.
  int ColumnAt(cv::Point p) const {
    // cv::Rect::contains leaves out the right and bottom edges, so a point on the border of two
    // adjoining boxes belongs to one of them.
    for (const auto& l : truth.lines)
      if (l.box.contains(p)) return l.column;
    return -1;
  }
  int LineAt(cv::Point p) const {
    for (size_t i = 0; i < truth.lines.size(); ++i)
      if (truth.lines[i].box.contains(p)) return int(i);
    return -1;
  }
  bool InPicture(cv::Point p) const {
    for (const auto& r : truth.pictures)
      if (r.contains(p)) return true;
    return false;
  }
};

}  // namespace

TEST(LayoutPages, RegionsKeepToOneColumnAndGuttersStayOpen) {
  ASSERT_TRUE(Pages().ok());
  int64_t labelled = 0, pure = 0;
  int cases = 0, bridged = 0, big_regions = 0;
  for (const char* name : {"gutter-serif", "gutter-sans", "gutter-small", "picture-a", "picture-b"}) {
    LayoutRun run;
    ASSERT_EQ(run.Find(name), 1) << name;
    ASSERT_EQ(run.Graph(), 1) << name;
    ASSERT_GT(run.pass.region_count, 1) << name;
    // Purity: nodes of each region against the region's commonest column.
    for (int r = 0; r < run.pass.region_count; ++r) {
      std::map<int, int> counts;
      int n = 0;
      for (LAYOUT_NODE* node = run.pass.regions[r].first_node; node; node = node->region_next) {
        int c = run.ColumnAt(run.Centre(node->blob->box));
        // Nodes outside the known lines, such as picture dots, count neither for nor against
        // purity.
        if (c < 0) continue;
        ++counts[c];
        ++n;
      }
      int best = 0;
      for (auto& kv : counts) best = std::max(best, kv.second);
      // A region with 60 nodes in one column and 2 in the other adds 62 here and 60 to `pure`.
      // Summing nodes rather than averaging regions keeps tiny regions from dominating the figure.
      labelled += n;
      pure += best;
      if (n >= 50) ++big_regions;
    }
    // Gutters: a left-column line with a right-column line beside it is
    // bridged when a link joins one of its nodes to the other column.
    std::vector<int> line_bridged(run.truth.lines.size(), 0);
    for (int i = 0; i < run.pass.node_count; ++i) {
      LAYOUT_NODE* a = &run.pass.nodes[i];
      cv::Point pa = run.Centre(a->blob->box);
      int la = run.LineAt(pa);
      // Looking from the left column alone is enough, since links are held by both of their nodes.
      if (la < 0 || run.truth.lines[size_t(la)].column != 0) continue;
      // Sets a flag for the line, so several links across the gutter from one line still count as
      // one bridged case.
      for (int k = 0; k < a->neighbour_count; ++k)
        if (run.ColumnAt(run.Centre(a->neighbours[k]->blob->box)) == 1) line_bridged[size_t(la)] = 1;
    }
    for (size_t i = 0; i < run.truth.lines.size(); ++i) {
      const auto& l = run.truth.lines[i];
      if (l.column != 0) continue;
      bool beside = false;
      for (const auto& m : run.truth.lines)
        if (m.column == 1 && m.box.y < l.box.y + l.box.height && l.box.y < m.box.y + m.box.height) beside = true;
      // A line with nothing to its right has no gutter to bridge and would only flatter the ratio.
      if (!beside) continue;
      ++cases;
      bridged += line_bridged[i];
    }
  }
  // These two minimums also keep the divisions from running on a zero count.
  ASSERT_GT(labelled, 2000);
  double purity = double(pure) / double(labelled);
  ASSERT_GT(cases, 40);
  double open = 1.0 - double(bridged) / cases;
  RecordProperty("region_purity", std::to_string(purity));
  RecordProperty("gutters_open", std::to_string(open));
  printf("region purity %.4f over %lld nodes (%d regions of 50 text nodes or more); gutters open %.4f over %d "
         "line pairs\n", purity, (long long)labelled, big_regions, open, cases);
  // High purity alone would be reached by regions of single glyphs; this bound rules that out.
  EXPECT_GE(big_regions, 8);  // text columns group into large regions, not words
  EXPECT_GE(purity, 0.98);
  EXPECT_GE(open, 0.95);
}

TEST(LayoutPages, HalftoneBlobsGoAndTextStays) {
  ASSERT_TRUE(Pages().ok());
  for (int module : {1, 2}) {
    int pictures_before = 0, pictures_after = 0, text_before = 0, text_after = 0;
    for (const char* name : {"picture-a", "picture-b"}) {
      LayoutRun run;
      ASSERT_EQ(run.Find(name), 1) << name;
      // Set between Find and Graph, so the components are found the same way for both module types
      // and only the graph step sees the difference.
      run.f.instance.recognition_module_type = module;
      TO_TEXT_BLOCK* block = run.working.first_block();
      // The counts before must be taken now: Graph empties these lists into nodes.
      for (BLOBNBOX_LIST* l : {&block->blob_list, &block->large_list, &block->small_list, &block->noise_list})
        for_each_element<BLOBNBOX>(*l, [&](BLOBNBOX* b) {
          cv::Point p = run.Centre(b->box);
          if (run.InPicture(p)) ++pictures_before;
          else if (run.ColumnAt(p) >= 0) ++text_before;
        });
      ASSERT_EQ(run.Graph(), 1) << name;
      // Blobs that the build removed have no node, so the nodes that remain are the survivors.
      for (int i = 0; i < run.pass.node_count; ++i) {
        cv::Point p = run.Centre(run.pass.nodes[i].blob->box);
        if (run.InPicture(p)) ++pictures_after;
        else if (run.ColumnAt(p) >= 0) ++text_after;
      }
    }
    ASSERT_GT(pictures_before, 500);
    double removed = 1.0 - double(pictures_after) / pictures_before;
    double kept = double(text_after) / text_before;
    printf("module %d: halftone removed %.4f of %d, text kept %.4f of %d\n", module, removed, pictures_before, kept,
           text_before);
    EXPECT_GE(removed, 0.95) << module;
    EXPECT_GE(kept, 0.99) << module;
  }
}

TEST(LayoutPages, TurnedTextBlocksAreVerticalWithTheirAngle) {
  ASSERT_TRUE(Pages().ok());
  int blocks = 0, right = 0;
  for (const char* name : {"turn-90-a", "turn-270-a", "turn-90-b", "turn-270-b", "turn-90-c", "turn-270-c"}) {
    LayoutRun run;
    ASSERT_EQ(run.Find(name), 1) << name;
    // Both switches are set before Graph and stay on for the classification of each region.
    run.f.instance.detect_vertical_zones = 1;
    run.f.instance.detect_zone_rotation_angle = 1;
    ASSERT_EQ(run.Graph(), 1) << name;
    // The truth file stores quarter turns, so 3 stands for 270 degrees.
    const int want = run.truth.turn * 90;
    for (int r = 0; r < run.pass.region_count; ++r) {
      LAYOUT_REGION* region = &run.pass.regions[r];
      int text = 0;
      for (LAYOUT_NODE* node = region->first_node; node; node = node->region_next)
        if (run.ColumnAt(run.Centre(node->blob->box)) >= 0) ++text;
      // Classification has to succeed on stray marks as well; their direction is simply not
      // judged.
      ASSERT_EQ(classify_region_direction(&run.f.instance, region), 1);
      if (text < 20) continue;  // a text block, not a stray mark
      ++blocks;
      if (region->vertical == 1 && region->rotation_angle == want) ++right;
      else
        printf("%s: region of %d text nodes: vertical %d angle %d (confidence %d)\n", name, text, region->vertical,
               region->rotation_angle, region->rotation_confidence);
    }
  }
  // At least as many text blocks as there are pages, which also keeps the division below from a
  // zero count.
  ASSERT_GE(blocks, 6);
  double share = double(right) / blocks;
  printf("turned blocks: %d of %d vertical with the right angle (%.3f)\n", right, blocks, share);
  // With just six blocks this lets none fail, as 5 / 6 is 0.83; with ten, one may.
  EXPECT_GE(share, 0.9);
}

}  // namespace unit_LayoutPagesTest
