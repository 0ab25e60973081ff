// Learning from whole page images and the chopper's segmentation test,
// through the API object set up with the English data as the OCR pipeline
// does it, on glyphs and pages drawn by the OCR test-page tool.
#include <float.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/engine_setup_steps.h"
#include "api/baseapi.h"
#include "api/recognizer.h"
#include "ccmain/control_lists.h"
#include "ccmain/language_setup.h"
#include "ccmain/page_loop.h"
#include "ccstruct/chop_blob.h"
#include "ccstruct/page_result.h"
#include "classify/training_output.h"
#include "ccutil/result_buffer.h"
#include "ccutil/result_protocol.h"
#include "box_file_truth.h"
#include "english_api_rig.h"
#include "ocr_test_pages.h"
#include "textord/textord_instance.h"

namespace {

OcrTestPages& Pages() {
  static OcrTestPages pages("box_pages.py", "learning-pages");
  return pages;
}

// The English data shared engine-wide, one instance reading through it,
// with the classifier's templates loaded.
struct English : EnglishApi {
  English() { ok = ok && api.recognizer()->inttemp_loaded(); }
  const ADAPTED_CLASS* adapted(const char* text) {
    int id = r()->classes().unichar_to_id(text);
    return id >= 0 && r()->adapted_templates ? r()->adapted_templates->classes[id] : nullptr;
  }
};

// A glyph of the drawn page cut out with a white margin: grey pixels, and
// its baseline and x-height in the cut-out's engine rows.
struct GlyphImage {
  cv::Mat grey;
  float baseline = 0, x_height = 0;
};

constexpr int kMargin = 6;

GlyphImage CutGlyph(const cv::Mat& page, const BoxTruth& g) {
  GlyphImage out;
  int top = page.rows - g.t, bottom = page.rows - g.b;  // top-down rows
  cv::Rect inner(g.l, top, g.r - g.l, bottom - top);
  out.grey = cv::Mat(inner.height + 2 * kMargin, inner.width + 2 * kMargin, CV_8U, cv::Scalar(255));
  page(inner).copyTo(out.grey(cv::Rect(kMargin, kMargin, inner.width, inner.height)));
  out.baseline = kMargin;
  out.x_height = static_cast<float>(inner.height);
  return out;
}

const BoxTruth* Find(const std::vector<BoxTruth>& glyphs, const std::string& text) {
  for (const BoxTruth& g : glyphs)
    if (g.text == text) return &g;
  return nullptr;
}

struct PageData {
  cv::Mat grey;
  std::vector<BoxTruth> truth;
};

PageData LoadPage(const std::string& name) {
  PageData p;
  p.grey = cv::imread(Pages().path(name + ".png"), cv::IMREAD_GRAYSCALE);
  p.truth = ReadBoxTruth(Pages().path(name + ".box"));
  return p;
}

}  // namespace

TEST(BaseApiLearning, CharacterImagesTeachTheAdaptedTemplates) {
  ASSERT_TRUE(Pages().ok());
  PageData page = LoadPage("serif");
  ASSERT_FALSE(page.grey.empty());
  const BoxTruth* a = Find(page.truth, "a");
  ASSERT_NE(nullptr, a);
  GlyphImage glyph = CutGlyph(page.grey, *a);
  English e;
  ASSERT_TRUE(e.ok) << "English language data did not load";
  ASSERT_EQ(1, e.api.AttachRawImage(glyph.grey.data, glyph.grey.cols, glyph.grey.rows, 1, int32_t(glyph.grey.step)));

  ASSERT_NE(nullptr, e.adapted("a"));
  EXPECT_TRUE(adapted_class_is_empty(e.adapted("a")));
  const int64_t adapted_before = e.instance.classifier.counters.chars_adapted;
  // Taught three times as itself: the class's first configuration is made,
  // seen again and made permanent.
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(1, e.api.LearnCharacterImage(&e.instance, "a", 1, glyph.baseline, glyph.x_height, glyph.baseline - 4,
                                           glyph.baseline + glyph.x_height * 1.4f));
  EXPECT_EQ(adapted_before + 3, e.instance.classifier.counters.chars_adapted);
  const ADAPTED_CLASS* learnt = e.adapted("a");
  EXPECT_FALSE(adapted_class_is_empty(learnt));
  EXPECT_EQ(1, learnt->permanent_config_count);
  EXPECT_TRUE(config_is_permanent(learnt, 0));
  EXPECT_GE(e.r()->adapted_templates->permanent_class_count, 1);

  // Taught as another character: that class is started from the glyph.
  EXPECT_TRUE(adapted_class_is_empty(e.adapted("o")));
  ASSERT_EQ(1, e.api.LearnCharacterImage(&e.instance, "o", 1, glyph.baseline, glyph.x_height, glyph.baseline - 4,
                                         glyph.baseline + glyph.x_height * 1.4f));
  EXPECT_FALSE(adapted_class_is_empty(e.adapted("o")));
  EXPECT_EQ(0, e.adapted("o")->permanent_config_count);

  // Refused arguments, and a character the set lacks.
  struct Case {
    const char* text;
    int32_t length;
    float x_height;
  } refused[] = {{nullptr, 1, 20.0f}, {"a", 0, 20.0f}, {"a", 1, 0.0f}, {"\xE2\x98\x83", 3, 20.0f}};
  for (const Case& c : refused)
    EXPECT_EQ(-13, e.api.LearnCharacterImage(&e.instance, c.text, c.length, 0.0f, c.x_height, 0.0f, 30.0f))
        << (c.text ? c.text : "(null)");
  EXPECT_EQ(-13, e.api.LearnCharacterImage(nullptr, "a", 1, 0.0f, 20.0f, 0.0f, 30.0f));
  RecBaseAPI bare;
  EXPECT_EQ(-1, bare.LearnCharacterImage(&e.instance, "a", 1, 0.0f, 20.0f, 0.0f, 30.0f));
  EXPECT_EQ(-1, bare.LearnPageBlob(&e.instance, "a", 0));

  // A page without ink teaches nothing and is no failure.
  const int64_t before_blank = e.instance.classifier.counters.chars_adapted;
  cv::Mat blank(40, 30, CV_8U, cv::Scalar(255));
  ASSERT_EQ(1, e.api.AttachRawImage(blank.data, blank.cols, blank.rows, 1, int32_t(blank.step)));
  EXPECT_EQ(1, e.api.LearnCharacterImage(&e.instance, "e", 1, 8.0f, 20.0f, 2.0f, 36.0f));
  EXPECT_EQ(before_blank, e.instance.classifier.counters.chars_adapted);
  EXPECT_TRUE(adapted_class_is_empty(e.adapted("e")));
}

TEST(BaseApiLearning, ThresholdsAndDirectLearning) {
  English e;
  ASSERT_TRUE(e.ok) << "English language data did not load";
  // A glyph drawn as one square blob in baseline units: a box of ink.
  CHOP_BLOB* blob = new_blob_record();
  ASSERT_NE(nullptr, blob);
  CHOP_OUTLINE* outline = new_outline_record();
  blob->first_outline = outline;
  const int corners[4][2] = {{-40, 64}, {40, 64}, {40, 192}, {-40, 192}};
  EDGE_POINT* first = nullptr;
  EDGE_POINT* previous = nullptr;
  for (const auto& c : corners) {
    EDGE_POINT* p = new_edge_point();
    p->x = int16_t(c[0]);
    p->y = int16_t(c[1]);
    if (!first) first = p;
    if (previous) {
      previous->next_point = p;
      p->prev_point = previous;
    }
    previous = p;
  }
  previous->next_point = first;
  first->prev_point = previous;
  for (EDGE_POINT* p = first;;) {
    p->step_x = int16_t(p->next_point->x - p->x);
    p->step_y = int16_t(p->next_point->y - p->y);
    if ((p = p->next_point) == first) break;
  }
  outline->first_point = first;

  float threshold = -1.0f;
  const int id = e.r()->classes().unichar_to_id("l");
  ASSERT_GT(id, 0);
  ASSERT_EQ(1, e.r()->adapt_threshold(&e.instance, blob, nullptr, id, &threshold));
  EXPECT_GE(threshold, 0.0f);
  EXPECT_LE(threshold, 1.0f);
  EXPECT_EQ(-13, e.r()->adapt_threshold(&e.instance, blob, nullptr, -1, &threshold));
  EXPECT_EQ(-13, e.r()->adapt_threshold(&e.instance, blob, nullptr, 1 << 20, &threshold));
  EXPECT_EQ(-13, e.r()->adapt_threshold(&e.instance, nullptr, nullptr, id, &threshold));
  EXPECT_EQ(-13, e.r()->learn_blob_as(&e.instance, blob, nullptr, -1, 0.1f));
  ASSERT_EQ(1, e.r()->learn_blob_as(&e.instance, blob, nullptr, id, 0.1f));
  EXPECT_FALSE(adapted_class_is_empty(e.adapted("l")));
  free_chop_blob(blob);
}

TEST(BaseApiLearning, PageBlobsBecomeTrainingSamples) {
  ASSERT_TRUE(Pages().ok());
  PageData page = LoadPage("serif");
  const BoxTruth* g = Find(page.truth, "g");
  ASSERT_NE(nullptr, g);
  GlyphImage glyph = CutGlyph(page.grey, *g);
  English e;
  ASSERT_TRUE(e.ok) << "English language data did not load";
  char folder[] = "/tmp/page-blob-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folder));
  std::string base = std::string(folder) + "/samples";
  ASSERT_EQ(1, e.instance.training.base_name.assign_text(base.c_str()));
  ASSERT_EQ(1, e.api.AttachRawImage(glyph.grey.data, glyph.grey.cols, glyph.grey.rows, 1, int32_t(glyph.grey.step)));
  ASSERT_GT(e.r()->font_info_table.count, 0);
  // The layout's outline cache is neither used nor changed.
  e.instance.outline_cache_mode = 1;
  EXPECT_EQ(1, e.api.LearnPageBlob(&e.instance, "g", 0));
  EXPECT_EQ(1, e.api.LearnPageBlob(&e.instance, "g", 1 << 20));
  EXPECT_EQ(1, e.instance.outline_cache_mode);
  EXPECT_EQ(nullptr, e.instance.outline_cache);
  EXPECT_EQ(-13, e.api.LearnPageBlob(&e.instance, "", 0));
  EXPECT_EQ(-13, e.api.LearnPageBlob(&e.instance, nullptr, 0));
  // Ink only at the page's bottom lies at the bottom of the page's row
  // (the image's top row is the row's top).
  cv::Mat low(100, 40, CV_8U, cv::Scalar(255));
  cv::rectangle(low, cv::Rect(5, 80, 12, 12), cv::Scalar(0), cv::FILLED);
  ASSERT_EQ(1, e.api.AttachRawImage(low.data, low.cols, low.rows, 1, int32_t(low.step)));
  EXPECT_EQ(1, e.api.LearnPageBlob(&e.instance, ".", 0));
  close_training_file(&e.instance);
  // Small ink is not scaled up as the page layout would, and the page's
  // size decision and set-aside lists stay as they were.
  EXPECT_EQ(1.0f, e.instance.image_scale_x);
  EXPECT_EQ(1.0f, e.instance.image_scale_y);
  EXPECT_TRUE(e.instance.size_statistics);
  EXPECT_TRUE(e.instance.rejected_blobs.is_empty());
  EXPECT_TRUE(e.instance.line_blobs.is_empty());

  std::ifstream in(base + ".tr");
  std::stringstream all;
  all << in.rdbuf();
  std::string text = all.str();
  std::string font = e.r()->font_info_table.entries[0].name;
  for (char& c : font)
    if (c == ' ') c = '_';
  // Two samples of the "g": under the first font's name, then under none;
  // each with the micro features and the one normalisation feature.
  std::istringstream lines(text);
  std::vector<std::string> heads;
  std::vector<float> norm_y;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(font + " g ", 0) == 0 || line.rfind("UnknownFont g ", 0) == 0) heads.push_back(line);
    if (line.rfind("cn 1", 0) == 0) {
      std::string values;
      std::getline(lines, values);
      norm_y.push_back(std::stof(values));
    }
  }
  ASSERT_EQ(2u, heads.size()) << text;
  EXPECT_EQ(font + " g  2", heads[0]);
  EXPECT_EQ("UnknownFont g  2", heads[1]);
  ASSERT_EQ(3u, norm_y.size());
  // 64 + 128 x 14 / 100 units: (82 - 64) / 256 = 0.07; turned over it would be 0.43.
  EXPECT_NEAR(0.07f, norm_y[2], 0.02f);
  // The row is as high as the page: the ink's mean height lies between the
  // bottom (64) and the top (192) of the normalised page.
  EXPECT_GT(norm_y[0], 0.0f);
  EXPECT_LT(norm_y[0], 0.5f);
  EXPECT_FLOAT_EQ(norm_y[0], norm_y[1]);
  EXPECT_EQ(0, system((std::string("rm -rf ") + folder).c_str()));
}

TEST(BaseApiLearning, ChopTestReadsEveryWordByItsPieces) {
  ASSERT_TRUE(Pages().ok());
  PageData page = LoadPage("serif");
  ASSERT_FALSE(page.grey.empty());
  English e;
  ASSERT_TRUE(e.ok) << "English language data did not load";
  EXPECT_EQ(-1, e.api.ChopTestPage(&e.instance, nullptr, nullptr, 0));  // no image yet
  RecBaseAPI bare;
  EXPECT_EQ(-1, bare.ChopTestPage(&e.instance, nullptr, nullptr, 0));
  ASSERT_EQ(1, e.api.AttachRawImage(page.grey.data, page.grey.cols, page.grey.rows, 1, int32_t(page.grey.step)));
  ASSERT_EQ(0, e.api.ChopTestPage(&e.instance, nullptr, nullptr, 0));
  PAGE_RESULT* result = e.api.page_result();
  ASSERT_NE(nullptr, result);
  int words = 0, read = 0, pieces_match = 0;
  std::string page_text;
  PAGE_RESULT_ITERATOR it(result);
  for (WERD_RES* w = it.restart_page(); w; w = it.forward()) {
    ++words;
    ASSERT_NE(nullptr, w->best_choice);
    ASSERT_NE(nullptr, w->second_choice);
    if (w->best_choice->length() > 0 && w->best_choice->certainty > -FLT_MAX) ++read;
    if (w->outword && w->outword->blobs.length() == w->best_choice->length()) ++pieces_match;
    page_text += std::string(w->best_choice->text.string() ? w->best_choice->text.string() : "") + " ";
  }
  EXPECT_GT(words, 15);
  EXPECT_EQ(words, read);
  EXPECT_EQ(words, pieces_match);
  // The page's characters, in reading order, against the truth's.
  std::string truth_chars, read_chars;
  for (const BoxTruth& g : page.truth) truth_chars += g.text;
  for (char c : page_text)
    if (c != ' ') read_chars += c;
  // Cut without the search that joins pieces again, a word reads as at
  // least as many characters as it has.
  printf("chop test: %d words, %zu characters read for %zu drawn\n%s\n", words, read_chars.size(),
         truth_chars.size(), page_text.c_str());
  EXPECT_GE(read_chars.size() * 10, truth_chars.size() * 8);

  // A page result of the caller's is cut again as it stands, with fresh
  // choices for every word.
  WERD_RES* first = PAGE_RESULT_ITERATOR(result).restart_page();
  ASSERT_NE(nullptr, first);
  WORD_CHOICE* old_choice = first->best_choice;
  const std::string old_text = old_choice->text.string() ? old_choice->text.string() : "";
  ASSERT_EQ(0, e.api.ChopTestPage(&e.instance, result, nullptr, 0));
  EXPECT_EQ(result, e.api.page_result());
  ASSERT_NE(nullptr, first->best_choice);
  EXPECT_EQ(old_text, first->best_choice->text.string() ? first->best_choice->text.string() : "");
}

// A word's blobs are classified afresh: the blob match table keeps
// choices by normalised box, and a blob of another word or page in the
// same place must not take them. Two pages alike but for one glyph, a "b"
// and the same ink mirrored (a "d" with the very same box), cut one after
// the other on one instance.
namespace {

cv::Mat PageWithGlyph(bool mirrored) {
  cv::Mat page(260, 1100, CV_8U, cv::Scalar(255));
  const int baseline = 160;
  cv::putText(page, "mow", cv::Point(40, baseline), cv::FONT_HERSHEY_SIMPLEX, 2.0, cv::Scalar(0), 5);
  cv::putText(page, "b", cv::Point(420, baseline), cv::FONT_HERSHEY_SIMPLEX, 2.0, cv::Scalar(0), 5);
  cv::putText(page, "now", cv::Point(600, baseline), cv::FONT_HERSHEY_SIMPLEX, 2.0, cv::Scalar(0), 5);
  if (mirrored) {
    cv::Mat cell = page(cv::Rect(400, 0, 150, page.rows));
    cv::Rect ink = cv::boundingRect(cell < 128);
    cv::Mat glyph = cell(ink);
    cv::Mat flipped;
    cv::flip(glyph, flipped, 1);
    flipped.copyTo(glyph);
  }
  return page;
}

std::string GlyphReading(English& e, const cv::Mat& page) {
  EXPECT_EQ(1, e.api.AttachRawImage(page.data, page.cols, page.rows, 1, int32_t(page.step)));
  EXPECT_EQ(0, e.api.ChopTestPage(&e.instance, nullptr, nullptr, 0));
  std::string text;
  PAGE_RESULT_ITERATOR it(e.api.page_result());
  for (WERD_RES* w = it.restart_page(); w; w = it.forward()) {
    BOX16 box = w->source_word->bounding_box();
    if (box.left >= 400 && box.right <= 550 && w->best_choice && w->best_choice->text.string())
      text = w->best_choice->text.string();
  }
  return text;
}

}  // namespace

TEST(BaseApiLearning, ChopTestReadsEachWordForItself) {
  English e;
  ASSERT_TRUE(e.ok) << "English language data did not load";
  cv::Mat b_page = PageWithGlyph(false), d_page = PageWithGlyph(true);
  // Recognised first, as a session would: the word matcher's table is in use.
  ASSERT_EQ(1, e.api.AttachRawImage(b_page.data, b_page.cols, b_page.rows, 1, int32_t(b_page.step)));
  ASSERT_EQ(0, e.api.RecognizePage(&e.instance, nullptr, nullptr, 0));
  std::string b = GlyphReading(e, b_page);
  std::string d = GlyphReading(e, d_page);
  printf("the glyph read as '%s', mirrored as '%s'\n", b.c_str(), d.c_str());
  ASSERT_FALSE(b.empty());
  EXPECT_EQ("d", d);
  EXPECT_NE(b, d);
}
