// Word slant on OCR test pages: prose in upright faces, in an italic face,
// and the upright pages sheared by a known amount; the words come from the
// whole text ordering, slanted words are straightened as the page loop does
// and measured again.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <string>
#include <vector>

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
  int words = 0, slanted = 0, straightened = 0, steep_left = 0, light = 0, light_upright = 0;
  void Add(const Counts& o) {
    words += o.words;
    slanted += o.slanted;
    straightened += o.straightened;
    steep_left += o.steep_left;
    light += o.light;
    light_upright += o.light_upright;
  }
  double Rate() const { return words ? double(slanted) / words : 0; }
};

const QUAD_SPLINE& Baseline(const WERD* w) {
  return w->current_line_fit ? w->current_line_fit->spline : w->line_fits[4].spline;
}

// Measures every word, settles light leans over each row as the page loop
// does, and counts the words of three blobs or more (shorter ones carry too
// few turns to judge); slanted words are straightened by the page loop's
// factor and measured again.
int MeasurePage(const cv::Mat& ink, Counts* out) {
  PageComponents page(ink);
  int status = page.Order();
  if (status != 1) return status;
  TextordFixture& f = page.f;
  TEXT_BLOCK_LIST& blocks = page.text_blocks;
  int32_t tallest = 0;
  auto each_row = [&](auto fn) {
    for_each_element<TEXT_BLOCK>(blocks, [&](TEXT_BLOCK* block) { for_each_element<TEXT_ROW>(block->rows, fn); });
  };
  each_row([&](TEXT_ROW* row) {
    for_each_element<WERD>(row->words, [&](WERD* w) {
      BOX16 b = w->bounding_box();
      if (!b.null_box()) tallest = std::max<int32_t>(tallest, b.top - b.bottom);
    });
  });
  int32_t work[1] = {};
  SLANT_SCRATCH* scratch = nullptr;
  auto measure_row = [&](std::vector<WERD*>& words) {
    for (WERD* w : words)
      if (status == 1) status = detect_word_slant(&f.instance, w, work, tallest + 2, &scratch);
    settle_light_slants(words.data(), static_cast<int32_t>(words.size()));
  };
  each_row([&](TEXT_ROW* row) {
    std::vector<WERD*> words;
    for_each_element<WERD>(row->words, [&](WERD* w) { words.push_back(w); });
    measure_row(words);
    std::vector<bool> slanted, light;
    for (WERD* w : words) {
      slanted.push_back(w->slant_state != 0);
      light.push_back(w->slant_light != 0);
      if (w->slant_state == 0) continue;
      const QUAD_SPLINE& base = Baseline(w);
      for_each_element<C_BLOB>(w->blobs, [&](C_BLOB* b) {
        if (b->blob_slant_mark != 0) return;
        for_each_element<CHAIN_OUTLINE>(b->outlines, [&](CHAIN_OUTLINE* o) {
          int32_t stop = 0;
          int32_t y = static_cast<int32_t>(base.y(o->box.left));
          if (status == 1)
            status = shear_outline(o, w->slant_left, w->slant_right, work, y, nullptr, slant_shear_factor(w), 0, &stop);
        });
      });
    }
    measure_row(words);
    for (size_t i = 0; i < words.size(); ++i) {
      WERD* w = words[i];
      if (w->blobs.length() < 3) continue;
      ++out->words;
      if (!slanted[i]) continue;
      ++out->slanted;
      out->light += light[i];
      out->straightened += w->slant_state == 0;
      out->steep_left += w->slant_state != 0 && !w->slant_light;
      out->light_upright += light[i] && w->slant_state == 0;
    }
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
  auto report = [](const std::string& what, const Counts& c) {
    printf("%-22s words %3d found slanted %3d (%.3f; light %d, upright after its shear %d), upright after the "
           "shear %d, a steep lean left %d\n",
           what.c_str(), c.words, c.slanted, c.Rate(), c.light, c.light_upright, c.straightened, c.steep_left);
  };
  while (list >> name >> kind) {
    cv::Mat ink = LoadInk(Pages().path(name + ".png"));
    ASSERT_FALSE(ink.empty()) << name;
    Counts c;
    ASSERT_EQ(MeasurePage(ink, &c), 1) << name;
    report(name + " " + kind, c);
    // An italic face of about 12 degrees is found at 300 and at 200 dpi
    // (a light lean only beside clearly leaning words, so not every word).
    if (kind == "italic") EXPECT_GE(c.Rate(), 0.4) << name;
    (kind == "italic" ? italic : upright).Add(c);
    if (kind == "upright") {
      for (int i = 0; i < 3; ++i) {
        Counts s;
        ASSERT_EQ(MeasurePage(Sheared(ink, kShears[i]), &s), 1) << name;
        char what[64];
        snprintf(what, sizeof what, "%s sheared %.2f", name.c_str(), kShears[i]);
        report(what, s);
        sheared[i].Add(s);
      }
    }
  }
  report("italic", italic);
  report("upright", upright);
  // Upright words stay upright; most words of every lean from 0.22 to 0.40
  // are found (the rest lean lightly beside no clear neighbour).
  EXPECT_LE(upright.Rate(), 0.02);
  for (const Counts& c : sheared) EXPECT_GE(c.Rate(), 0.6);
  // The italic face and the lightest shear, straightened by the page loop's
  // factors, measure upright again.
  int found = italic.slanted, straight = italic.straightened, light = italic.light, light_up = italic.light_upright;
  found += sheared[0].slanted;
  straight += sheared[0].straightened;
  light += sheared[0].light;
  light_up += sheared[0].light_upright;
  EXPECT_GE(straight, found * 95 / 100);
  EXPECT_GT(light, 0);
  EXPECT_GE(light_up, light * 95 / 100);
  // Steeper shears lose their steep lean to the steep factor (what is left
  // of 0.30 or 0.40 after it may still measure as a light lean).
  for (int i = 1; i < 3; ++i) EXPECT_LE(sheared[i].steep_left * 100, sheared[i].slanted * 2) << kShears[i];
}

}  // namespace

}  // namespace unit_SlantPagesTest
