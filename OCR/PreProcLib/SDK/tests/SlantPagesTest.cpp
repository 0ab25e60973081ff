// Word slant on OCR test pages: prose in upright faces, in an italic face,
// and the upright pages sheared by a known amount; the words come from the
// whole text ordering, slanted words are straightened as the page loop does
// and measured again.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <string>

#include "ccstruct/outline_shear.h"
#include "drawn_page.h"
#include "ocr_test_pages.h"
#include "page_rows_support.h"
#include "textord/component_finding.h"
#include "textord/page_text_order.h"
#include "textord/row_lists.h"
#include "textord/word_slant.h"

namespace unit_SlantPagesTest {

namespace {

OcrTestPages& Pages() {
  static OcrTestPages pages("slant_pages.py", "slant-pages");
  return pages;
}

struct Counts {
  int words = 0, slanted = 0, straightened = 0, own_diagonals = 0;
  void Add(const Counts& o) {
    words += o.words;
    slanted += o.slanted;
    straightened += o.straightened;
    own_diagonals += o.own_diagonals;
  }
  double Rate() const { return words ? double(slanted) / words : 0; }
};

const QUAD_SPLINE& Baseline(const WERD* w) {
  return w->current_line_fit ? w->current_line_fit->spline : w->line_fits[4].spline;
}

// Words of three blobs or more (shorter ones carry too few turns to judge).
int MeasurePage(const cv::Mat& ink, Counts* out) {
  PageComponents page(ink);
  int status = page.Order();
  if (status != 1) return status;
  TextordFixture& f = page.f;
  TEXT_BLOCK_LIST& blocks = page.text_blocks;
  int32_t tallest = 0;
  auto each_word = [&](auto fn) {
    for_each_element<TEXT_BLOCK>(blocks, [&](TEXT_BLOCK* block) {
      for_each_element<TEXT_ROW>(block->rows, [&](TEXT_ROW* row) { for_each_element<WERD>(row->words, fn); });
    });
  };
  each_word([&](WERD* w) {
    BOX16 b = w->bounding_box();
    if (!b.null_box()) tallest = std::max<int32_t>(tallest, b.top - b.bottom);
  });
  int32_t work[1] = {};
  SLANT_SCRATCH* scratch = nullptr;
  each_word([&](WERD* w) {
    if (status != 1 || w->blobs.length() < 3) return;
    status = detect_word_slant(&f.instance, w, work, tallest + 2, &scratch);
    ++out->words;
    if (w->slant_state == 0) return;
    ++out->slanted;
    for_each_element<C_BLOB>(w->blobs, [&](C_BLOB* b) { out->own_diagonals += b->blob_slant_mark == 2; });
    const QUAD_SPLINE& base = Baseline(w);
    for_each_element<C_BLOB>(w->blobs, [&](C_BLOB* b) {
      if (b->blob_slant_mark != 0) return;
      for_each_element<CHAIN_OUTLINE>(b->outlines, [&](CHAIN_OUTLINE* o) {
        int32_t stop = 0;
        int32_t y = static_cast<int32_t>(base.y(o->box.left));
        if (status == 1) status = shear_outline(o, w->slant_left, w->slant_right, work, y, nullptr, -0.24f, 0, &stop);
      });
    });
    if (status == 1) status = detect_word_slant(&f.instance, w, work, tallest + 2, &scratch);
    out->straightened += w->slant_state == 0;
  });
  free(scratch);
  return status;
}

cv::Mat Sheared(const cv::Mat& ink, double k) {
  cv::Mat m = (cv::Mat_<double>(2, 3) << 1, k, -k * ink.rows, 0, 1, 0);
  cv::Mat out;
  cv::warpAffine(ink, out, m, ink.size(), cv::INTER_NEAREST | cv::WARP_INVERSE_MAP);
  return out;
}

TEST(SlantPages, LeaningPagesAreFoundUprightPagesAreNot) {
  ASSERT_TRUE(Pages().ok());
  std::ifstream list(Pages().path("pages.txt"));
  std::string name, kind;
  Counts upright, italic, sheared[3];
  const double kShears[3] = {0.22, 0.30, 0.40};
  while (list >> name >> kind) {
    cv::Mat ink = LoadInk(Pages().path(name + ".png"));
    ASSERT_FALSE(ink.empty()) << name;
    Counts c;
    ASSERT_EQ(MeasurePage(ink, &c), 1) << name;
    printf("%-10s %-8s words %3d found slanted %3d (%.3f), upright after the shear %d\n", name.c_str(), kind.c_str(),
           c.words, c.slanted, c.Rate(), c.straightened);
    (kind == "italic" ? italic : upright).Add(c);
    if (kind == "upright") {
      for (int i = 0; i < 3; ++i) {
        Counts s;
        ASSERT_EQ(MeasurePage(Sheared(ink, kShears[i]), &s), 1) << name;
        printf("%-10s sheared %.2f words %3d found slanted %3d (%.3f), upright after the shear %d\n", name.c_str(),
               kShears[i], s.words, s.slanted, s.Rate(), s.straightened);
        sheared[i].Add(s);
      }
    }
  }
  printf("italic found slanted %.3f (straightened %d/%d), upright found slanted %.3f\n", italic.Rate(),
         italic.straightened, italic.slanted, upright.Rate());
  for (int i = 0; i < 3; ++i)
    printf("sheared %.2f found slanted %.3f (straightened %d/%d, letters with their own diagonals %d)\n",
           kShears[i], sheared[i].Rate(), sheared[i].straightened, sheared[i].slanted, sheared[i].own_diagonals);
  // Upright words stay upright. Straight strokes reach the measure's
  // forward-turn density only from a lean of about 0.25, so pages sheared
  // by 0.40 are found and the usual italic lean (about 0.21) mostly is not.
  EXPECT_LE(upright.Rate(), 0.02);
  EXPECT_GE(sheared[2].Rate(), 0.55);
  EXPECT_GT(sheared[1].Rate(), sheared[0].Rate());
  EXPECT_GT(sheared[2].Rate(), sheared[1].Rate());
  EXPECT_GE(italic.Rate(), upright.Rate());
  // What the page loop's shear straightens is upright when measured again.
  int found = italic.slanted, straight = italic.straightened;
  for (const Counts& c : sheared) {
    found += c.slanted;
    straight += c.straightened;
  }
  EXPECT_GE(straight, found * 95 / 100);
}

}  // namespace

}  // namespace unit_SlantPagesTest
