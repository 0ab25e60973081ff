// Box application on pages drawn by the OCR test-page tool: the page goes
// through binarisation, layout and the engine's own word making, then is
// carved along the box file written from the page's truth. Every labelled
// word must lie on a glyph of its own character, and nearly every glyph
// must get its word.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api/baseapi.h"
#include "api/layout_entries.h"
#include "api/recognizer.h"
#include "ccmain/box_application.h"
#include "ccstruct/image_descriptor.h"
#include "ccstruct/list_elements.h"
#include "ccstruct/text_block.h"
#include "ocr_test_pages.h"
#include "page_rows.h"

namespace {

OcrTestPages& Pages() {
  static OcrTestPages pages("box_pages.py", "box-pages");
  return pages;
}

struct TruthBox {
  std::string text;
  BOX16 box;
};

std::vector<TruthBox> ReadBoxes(const std::string& path) {
  std::vector<TruthBox> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    TruthBox t;
    int l, b, r, top, page;
    if (s >> t.text >> l >> b >> r >> top >> page) {
      t.box = BOX16(int16_t(l), int16_t(b), int16_t(r), int16_t(top));
      out.push_back(t);
    }
  }
  return out;
}

// The page's words as the engine makes them, in a block list of our own.
struct SegmentedPage {
  sdk_engine engine;
  sdk_instance instance;
  RecBaseAPI api;
  PageRows page;
  ENGINE_IMAGE_DESCRIPTOR d{};
  TEXT_BLOCK_LIST* blocks = nullptr;
  explicit SegmentedPage(const std::string& png) {
    EXPECT_EQ(1, instance.init(&engine));
    install_layout_entries(&engine);
    instance.size_statistics = false;
    instance.language_code = 0;
    instance.recognition_module_type = 2;
    cv::Mat ink = LoadInk(png);
    page.width = ink.cols;
    page.height = ink.rows;
    page.stride = (ink.cols + 7) / 8;
    page.bits.assign(size_t(page.stride) * size_t(page.height), 0xff);
    for (int r = 0; r < ink.rows; ++r)
      for (int c = 0; c < ink.cols; ++c)
        if (ink.at<uint8_t>(r, c)) page.bits[size_t(r) * page.stride + c / 8] &= uint8_t(~(0x80 >> (c % 8)));
    EXPECT_EQ(1, api.InitForMode(&instance, 0, 0));
    EXPECT_EQ(1, api.InitRecognizer(&instance, 0));
    d = {page.width, page.height, 300, 300, page.stride, &page, nullptr, nullptr, &ReadRow, nullptr};
    EXPECT_EQ(1, api.AttachPageImage(&d));
    EXPECT_EQ(1, api.GetBlocks(&instance, nullptr, &blocks, 0));
  }
  ~SegmentedPage() {
    delete blocks;
    api.End(&instance);
  }
};

}  // namespace

TEST(BoxPages, CarvedWordsLandOnTheirCharacters) {
  ASSERT_TRUE(Pages().ok());
  for (const char* name : {"serif", "sans"}) {
    SegmentedPage p(Pages().path(std::string(name) + ".png"));
    ASSERT_NE(nullptr, p.blocks) << name;
    std::vector<TruthBox> truth = ReadBoxes(Pages().path(std::string(name) + ".box"));
    ASSERT_GT(truth.size(), 150u) << name;
    STRING image;
    ASSERT_EQ(1, image.assign_text(Pages().path(std::string(name) + ".png").c_str()));
    Recognizer* recogniser = p.api.recognizer();
    ASSERT_EQ(1, apply_box_file(recogniser, &p.instance, &image, p.blocks)) << name;

    int words = 0, wrong = 0;
    for_each_element<TEXT_BLOCK>(*p.blocks, [&](TEXT_BLOCK* block) {
      for_each_element<TEXT_ROW>(block->rows, [&](TEXT_ROW* row) {
        int16_t previous_left = INT16_MIN;
        for_each_element<WERD>(row->words, [&](WERD* word) {
          ++words;
          EXPECT_EQ(1, word->blobs.length());
          BOX16 box = word->bounding_box();
          EXPECT_GE(box.left, previous_left);  // rows end sorted
          previous_left = box.left;
          // The word lies inside a truth box of its own character.
          bool found = false;
          for (const TruthBox& t : truth)
            if (t.text == word->text.string() && box_major_overlap(t.box, box) && box.left >= t.box.left - 1 &&
                box.right <= t.box.right + 1)
              found = true;
          if (!found) {
            ++wrong;
            ADD_FAILURE() << name << ": '" << word->text.string() << "' at " << box.left << "," << box.bottom;
          }
        });
      });
    });
    EXPECT_EQ(0, wrong) << name;
    printf("%s: %d of %zu glyphs carved into labelled words\n", name, words, truth.size());
    // Glyphs whose ink touches a neighbour's share one outline and fail as
    // a box; all others are carved.
    EXPECT_GE(words * 100, int(truth.size()) * 90) << name << ": " << words << " of " << truth.size();
    EXPECT_LE(words, int(truth.size())) << name;
  }
}
