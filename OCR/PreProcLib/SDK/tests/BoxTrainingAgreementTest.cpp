// Samples gathered in box-training mode against the trainer's own samples
// of the same glyphs. A page drawn by the OCR test-page tool goes through
// RecognizePage with its box file applied and box training on; every
// sample written is compared with the description the trainer's route
// (trainer::GlyphBlob, the engine's character description) gives for a
// glyph record cut from the same binarised page, with the engine's fitted
// row rounded to whole pixels as the trainer's records carry it.
//
// The two cannot be byte-equal: box training normalises to the fitted row
// (fractional baseline and x-height), the trainer to whole pixels. The
// tolerances follow from that rounding: a baseline off by at most half a
// pixel moves the normalised mean height by 0.5 * 128 / x-height units
// (the feature divides by 256), and an x-height off by at most half a pixel
// scales lengths and moments by at most 0.5 / x-height; the polygon
// vertices of both are rounded to whole normalised units, and the micro
// features' random jitter stays within a quarter of a unit.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/engine_setup_steps.h"
#include "api/baseapi.h"
#include "api/recognizer.h"
#include "ccmain/language_setup.h"
#include "ccmain/page_loop.h"
#include "ccstruct/bitmap_image.h"
#include "ccstruct/pixel_line.h"
#include "ccstruct/text_block.h"
#include "ccutil/result_buffer.h"
#include "ccutil/result_protocol.h"
#include "classify/classify_context.h"
#include "classify/feature_extract.h"
#include "classify/feature_records.h"
#include "classify/training_output.h"
#include "english_api_rig.h"
#include "glyph_blob.h"
#include "ocr_test_pages.h"

namespace unit_BoxTrainingAgreementTest {

namespace {

OcrTestPages& Pages() {
  static OcrTestPages pages("box_pages.py", "box-agreement");
  return pages;
}

// One written sample: its label and its feature sets by short name.
struct Sample {
  std::string label;
  std::vector<std::vector<float>> micro;
  std::vector<float> norm;
};

// Parses the training text: "\n<font> <label>  <sets>\n", then per set
// "<name> <count>\n" and a line of values per feature.
std::vector<Sample> ParseSamples(const std::string& text) {
  std::vector<Sample> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::istringstream head(line);
    std::string font;
    Sample s;
    int sets = 0;
    if (!(head >> font >> s.label >> sets)) continue;
    for (int i = 0; i < sets && std::getline(in, line); ++i) {
      std::istringstream set_head(line);
      std::string name;
      int count = 0;
      set_head >> name >> count;
      for (int k = 0; k < count && std::getline(in, line); ++k) {
        std::istringstream values(line);
        std::vector<float> v;
        for (float f; values >> f;) v.push_back(f);
        if (name == "mf") s.micro.push_back(v);
        if (name == "cn") s.norm = v;
      }
    }
    out.push_back(s);
  }
  return out;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// The words box training writes, in its order, with their rows.
struct Carved {
  WERD* word;
  const TEXT_ROW* row;
};

std::vector<Carved> CarvedWords(TEXT_BLOCK_LIST* blocks) {
  std::vector<Carved> out;
  for_each_element<TEXT_BLOCK>(*blocks, [&](TEXT_BLOCK* block) {
    for_each_element<TEXT_ROW>(block->rows, [&](TEXT_ROW* row) {
      for_each_element<WERD>(row->words, [&](WERD* word) {
        if (word->text.length() > 0 && word->blobs.length() == 1) out.push_back({word, row});
      });
    });
  });
  return out;
}

// The trainer's glyph record of a carved word: the ink of the binarised
// page inside the word's box, a blank margin round it, the fitted row's
// baseline and x-height rounded to whole pixels.
trainer::Glyph GlyphRecord(BITMAP_IMAGE* page, WERD* word, const TEXT_ROW* row) {
  constexpr int kMargin = 2;
  BOX16 box = word->bounding_box();
  trainer::Glyph g;
  g.class_id = 1;
  g.width = box.right - box.left + 2 * kMargin;
  g.height = box.top - box.bottom + 2 * kMargin;
  g.bits.assign(size_t(g.width) * size_t(g.height), 0);
  PIXEL_LINE line;
  for (int y = box.bottom; y < box.top; ++y) {
    if (page->get_line(0, y, page->xsize, &line, 0) != 1) continue;
    int r = g.height - 1 - (y - (box.bottom - kMargin));
    for (int x = box.left; x < box.right; ++x)
      g.bits[size_t(r) * size_t(g.width) + size_t(x - box.left + kMargin)] = line.pixels[x * page->bytespp] ? 0 : 1;
  }
  double centre = (box.left + box.right) / 2.0;
  double baseline = row->baseline.y(centre) - (box.bottom - kMargin);
  g.baseline_row = static_cast<int>(lround(g.height - baseline));
  g.x_height = static_cast<int>(lround(row->x_height));
  return g;
}

std::string DirectDescription(const CLASSIFY_CONTEXT* context, const trainer::Glyph& g) {
  CHOP_BLOB* blob = trainer::GlyphBlob(g);
  if (!blob) return "";
  CHARACTER_DESCRIPTION* description = nullptr;
  std::string text;
  if (ExtractCharacterDescription(context, blob, &description) == 1) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* memory = open_memstream(&buffer, &size);
    fprintf(memory, "\nUnknownFont x ");
    WriteCharacterDescription(&context->defs, memory, description);
    fclose(memory);
    text.assign(buffer, size);
    free(buffer);
    FreeCharacterDescription(description);
  }
  trainer::FreeGlyphBlob(blob);
  return text;
}

// A micro feature as the piece of outline it stands for: centre, length
// and direction (in turns), in the moment-normalised space of its sample.
struct Segment {
  double x0, y0, x1, y1;
};

Segment SegmentOf(const std::vector<float>& f) {
  double angle = f[3] * 2.0 * M_PI, half = f[2] / 2.0;
  return {f[0] - half * cos(angle), f[1] - half * sin(angle), f[0] + half * cos(angle), f[1] + half * sin(angle)};
}

double PointToSegment(double x, double y, const Segment& s) {
  double dx = s.x1 - s.x0, dy = s.y1 - s.y0, n = dx * dx + dy * dy;
  double t = n > 0 ? ((x - s.x0) * dx + (y - s.y0) * dy) / n : 0.0;
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  return hypot(x - (s.x0 + t * dx), y - (s.y0 + t * dy));
}

// Mean distance from points along one sample's micro features to the
// outline the other's trace. The features cut the outline at its marked
// extremities, which move with a unit of rounding, so the features are
// compared as the outline they draw rather than one by one.
double OutlineDistance(const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b) {
  if (a.empty() || b.empty()) return a.empty() && b.empty() ? 0.0 : 1.0;
  std::vector<Segment> other;
  for (const auto& f : b) other.push_back(SegmentOf(f));
  double sum = 0;
  int points = 0;
  for (const auto& f : a) {
    Segment s = SegmentOf(f);
    for (int k = 0; k <= 4; ++k) {
      double x = s.x0 + (s.x1 - s.x0) * k / 4.0, y = s.y0 + (s.y1 - s.y0) * k / 4.0;
      double best = 1e9;
      for (const Segment& o : other) best = std::min(best, PointToSegment(x, y, o));
      sum += best;
      ++points;
    }
  }
  return sum / points;
}

// Micro features are scaled so that a sample's spread (its moment) is 0.2;
// a glyph of this size spreads over some 35 normalised units, so one unit
// of rounding is about 0.006 and the tolerance some three units.
constexpr double kMicroTolerance = 0.02;

struct Agreement {
  int samples = 0, within = 0, controls = 0, control_within = 0;
  double worst_mean_y = 0, worst_scale = 0, worst_micro = 0;
  double sum_micro_count_ratio = 0;
};

void CompareOnPage(const std::string& name, Agreement* total) {
  cv::Mat grey = cv::imread(Pages().path(name + ".png"), cv::IMREAD_GRAYSCALE);
  ASSERT_FALSE(grey.empty());
  std::vector<Sample> written, direct;
  std::vector<float> x_heights;
  {
    EnglishApi english;
    ASSERT_TRUE(english.ok) << english.failed;
    sdk_instance& instance = english.instance;
    RecBaseAPI& api = english.api;
    ASSERT_EQ(1, api.AttachRawImage(grey.data, grey.cols, grey.rows, 1, int32_t(grey.step)));
    ASSERT_EQ(1, api.SetImageName(Pages().path(name + ".png").c_str()));
    std::string base = Pages().path(name + "-samples");
    ASSERT_EQ(1, instance.training.base_name.assign_text(base.c_str()));
    api.recognizer()->box_apply_on_ = true;
    api.recognizer()->box_train_on_ = true;
    ASSERT_EQ(0, api.RecognizePage(&instance, nullptr, nullptr, 0));
    close_training_file(&instance);
    written = ParseSamples(ReadAll(base + ".tr"));

    ASSERT_NE(nullptr, api.page_blocks());
    ASSERT_NE(nullptr, instance.page_image);
    std::vector<Carved> carved = CarvedWords(api.page_blocks());
    ASSERT_EQ(carved.size(), written.size());
    for (const Carved& c : carved) {
      trainer::Glyph g = GlyphRecord(instance.page_image, c.word, c.row);
      std::vector<Sample> one = ParseSamples(DirectDescription(instance.classifier.context, g));
      ASSERT_EQ(1u, one.size());
      one[0].label = c.word->text.string();
      direct.push_back(one[0]);
      x_heights.push_back(c.row->x_height);
    }
    api.End(&instance);
  }
  ASSERT_GT(written.size(), 150u);

  Agreement page;
  for (size_t i = 0; i < written.size(); ++i) {
    const Sample& a = written[i];
    const Sample& b = direct[i];
    ASSERT_EQ(a.label, b.label);
    ASSERT_EQ(4u, a.norm.size());
    ASSERT_EQ(4u, b.norm.size());
    const double xh = x_heights[i];
    // Mean height: half a pixel of baseline, and the scale's share of it.
    const double mean_y_bound = 0.5 * 128.0 / xh / 256.0 + fabs(a.norm[0]) * (0.5 / xh) + 0.004;
    const double mean_y = fabs(a.norm[0] - b.norm[0]);
    // Length and moments: the x-height's half pixel as a share, and two
    // steps of their integer measures (length / 2560, moments / 256).
    const double quantum[4] = {0, 2.0 / 2560, 2.0 / 256, 2.0 / 256};
    double scale = 0;  // the largest difference as a share of its bound
    for (int k = 1; k < 4; ++k) {
      double bound = (0.5 / xh + 0.02) * fabs(b.norm[k]) + quantum[k];
      scale = std::max(scale, fabs(a.norm[k] - b.norm[k]) / bound);
    }
    const double micro = std::max(OutlineDistance(a.micro, b.micro), OutlineDistance(b.micro, a.micro));
    bool ok = mean_y <= mean_y_bound && scale <= 1.0 && micro <= kMicroTolerance &&
              std::abs(int(a.micro.size()) - int(b.micro.size())) <= std::max<int>(2, int(b.micro.size()) / 5);
    // The same tests against the trainer's sample of the next glyph of
    // another character must mostly fail, or they would tell nothing.
    for (size_t j = 1; j < direct.size(); ++j) {
      const Sample& other = direct[(i + j) % direct.size()];
      if (other.label == a.label) continue;
      ++page.controls;
      page.control_within += fabs(a.norm[0] - other.norm[0]) <= mean_y_bound &&
                             std::max(OutlineDistance(a.micro, other.micro), OutlineDistance(other.micro, a.micro)) <=
                                 kMicroTolerance;
      break;
    }
    ++page.samples;
    page.within += ok;
    page.worst_mean_y = std::max(page.worst_mean_y, mean_y);
    page.worst_scale = std::max(page.worst_scale, scale);
    page.worst_micro = std::max(page.worst_micro, micro);
    page.sum_micro_count_ratio += b.micro.empty() ? 1.0 : double(a.micro.size()) / double(b.micro.size());
    if (!ok)
      printf("  %s sample %zu '%s': mean y %.4f (bound %.4f), scale %.3f of its bound, outline %.4f, counts %zu/%zu\n",
             name.c_str(), i, a.label.c_str(), mean_y, mean_y_bound, scale, micro, a.micro.size(), b.micro.size());
  }
  printf("box training against the trainer, %s: %d of %d samples within tolerance; worst mean-height difference "
         "%.4f, worst length or moment difference %.2f of its bound, worst outline distance of the micro features "
         "%.4f, micro-feature count ratio %.3f\n",
         name.c_str(), page.within, page.samples, page.worst_mean_y, page.worst_scale, page.worst_micro,
         page.sum_micro_count_ratio / page.samples);
  printf("  against the next glyph of another character: %d of %d within\n", page.control_within, page.controls);
  EXPECT_GE(page.within * 100, page.samples * 95);
  EXPECT_LE(page.control_within * 100, page.controls * 5);
  total->samples += page.samples;
  total->within += page.within;
}

}  // namespace

TEST(BoxTrainingAgreement, SamplesMatchTheTrainersOwnWithinRounding) {
  ASSERT_TRUE(Pages().ok());
  Agreement total;
  CompareOnPage("serif", &total);
  CompareOnPage("sans", &total);
  EXPECT_GT(total.samples, 300);
}

}  // namespace unit_BoxTrainingAgreementTest
