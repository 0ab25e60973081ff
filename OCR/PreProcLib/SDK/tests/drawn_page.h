// A page drawn with OpenCV's line fonts, or any ink page, and its components
// found, for the page row-making, text-ordering and word-making tests.
#ifndef ENGINE_TEST_DRAWN_PAGE_H
#define ENGINE_TEST_DRAWN_PAGE_H

#include <functional>
#include <memory>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "ccstruct/poly_blob.h"
#include "page_rows_support.h"
#include "textord/component_finding.h"
#include "textord/fixed_pitch.h"
#include "textord/page_rows.h"
#include "textord/page_text_order.h"
#include "textord/row_lists.h"

// Six lines of text (optionally underlined through the descenders) on a
// 1000 x 700 page.
inline cv::Mat DrawPage(bool ruled) {
  cv::Mat ink(700, 1000, CV_8U, cv::Scalar(0));
  const char* lines[] = {"quickly jumping foxes typify gray dogs", "pretty syntax yields happy parsing",
                         "the lazy quartz boxes glow by night", "many people enjoy playing outdoors",
                         "keep every page simple and legible", "row making groups glyphs by lines"};
  for (int i = 0; i < 6; ++i) {
    int y = 80 + 100 * i;
    cv::putText(ink, lines[i], cv::Point(40, y), cv::FONT_HERSHEY_DUPLEX, 1.2, cv::Scalar(1), 2, cv::LINE_8);
    if (ruled && i % 2 == 0) cv::line(ink, cv::Point(40, y + 8), cv::Point(900, y + 8), cv::Scalar(1), 3, cv::LINE_8);
  }
  return ink;
}

// An ink page (0/1 bytes, top row first) as one block over the whole page,
// its components found; `status` is the component finding's. `setup` changes
// the instance before the page image is made.
struct PageComponents {
  TextordFixture f;
  std::unique_ptr<BITMAP_IMAGE> image;
  TEXT_BLOCK_LIST text_blocks;
  TO_TEXT_BLOCK_LIST side, working;
  int status = -1;
  explicit PageComponents(const cv::Mat& ink, const std::function<void(sdk_instance*)>& setup = nullptr) {
    f.instance.size_statistics = false;
    if (setup) setup(&f.instance);
    std::vector<uint8_t> pixels(ink.data, ink.data + ink.total());
    image = MakeBilevelImage(&f.instance, ink.cols, ink.rows, pixels);
    f.instance.page_image = image.get();
    TEXT_BLOCK* source = new TEXT_BLOCK;
    source->init("", 1, 0, 0, 0, 0, int16_t(ink.cols), int16_t(ink.rows));
    text_blocks.append_element(source);
    BOX16 page_box;
    status = find_components(&f.instance, &text_blocks, &side, &working, &page_box);
  }
  ~PageComponents() { cleanup_blocks(&working); }
  // Rows made over the whole page and the pitch of each decided: 1, or the
  // first failing status.
  int MakeRowsAndPitch(int cols, int rows) {
    if (status != 1) return status;
    int32_t page_class = 0;
    float gradient = 0;
    int s = make_rows(&f.instance, &working, nullptr, &page_class, nullptr, &gradient);
    if (s != 1) return s;
    const int16_t page_size[2] = {int16_t(cols), int16_t(rows)};
    return compute_fixed_pitch(&f.instance, page_size, &working, true, nullptr, gradient, 0);
  }
  // The whole text ordering of the page, its working blobs freed after it;
  // the status, also kept in `status`.
  int Order() {
    if (status != 1) return status;
    status = textord_page(&f.instance, &text_blocks, &side, &working, nullptr);
    cleanup_blocks(&working);
    return status;
  }
  PageComponents(const PageComponents&) = delete;
  PageComponents& operator=(const PageComponents&) = delete;
};

struct DrawnPage : PageComponents {
  explicit DrawnPage(const cv::Mat& ink) : PageComponents(ink) { EXPECT_EQ(1, status); }
  int Rows() const {
    int n = 0;
    for_each_element<TO_TEXT_BLOCK>(working, [&](TO_TEXT_BLOCK* b) { n += b->row_list.length(); });
    return n;
  }
  bool InkAt(int x, int top_row) {
    uint8_t v = 1;
    image->get_pixel(x, image->ysize - 1 - top_row, &v);
    return v == 0;
  }
};

#endif
