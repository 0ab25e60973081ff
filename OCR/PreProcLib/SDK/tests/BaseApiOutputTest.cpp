// The API object's page operation and renderings on a page drawn by the OCR
// test-page tool: RecognizePage refuses a page it cannot read, segments and
// keeps a page result, carves the words along the image's box file when box
// application is on, and runs the page loop entry (absent: -16 recorded).
// With a recognition double that reads each carved word as its label, the
// hOCR's word boxes lie within 2 pixels of the truth and the box lines and
// the plain text agree with it.
#include <gtest/gtest.h>
#include <stdio.h>

#include <fstream>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "api/baseapi.h"
#include "api/layout_entries.h"
#include "api/page_renderings.h"
#include "api/recognizer.h"
#include "ccmain/normalised_copies.h"
#include "ccstruct/image_descriptor.h"
#include "ccstruct/list_elements.h"
#include "ccstruct/page_result.h"
#include "box_file_truth.h"
#include "ocr_test_pages.h"
#include "vkstatus.h"

namespace unit_BaseApiOutputTest {

namespace {

OcrTestPages& Pages() {
  static OcrTestPages pages("box_pages.py", "box-api-pages");
  return pages;
}

struct ApiPage {
  sdk_engine engine;
  sdk_instance instance;
  RecBaseAPI api;
  cv::Mat grey;
  explicit ApiPage(const std::string& png) {
    EXPECT_EQ(1, instance.init(&engine));
    install_layout_entries(&engine);
    instance.size_statistics = false;
    instance.language_code = 0;
    instance.recognition_module_type = 2;
    grey = cv::imread(png, cv::IMREAD_GRAYSCALE);
    EXPECT_FALSE(grey.empty());
    EXPECT_EQ(1, api.InitForMode(&instance, 0, 0));
    EXPECT_EQ(1, api.InitRecognizer(&instance, 0));
  }
  ~ApiPage() { api.End(&instance); }
  int Attach() { return api.AttachRawImage(grey.data, grey.cols, grey.rows, 1, int32_t(grey.step)); }
};

int g_loop_calls = 0;

// Reads every carved word as its label, as a recognition would.
int LabelReader(Recognizer*, sdk_instance* instance, PAGE_RESULT* page, SDK_PROGRESS_MONITOR*, int32_t, int32_t) {
  ++g_loop_calls;
  PAGE_RESULT_ITERATOR it(page);
  for (WERD_RES* word = it.word; word; word = it.forward()) {
    word->best_choice = new WORD_CHOICE;
    CHAR_CODE_SET* set = &instance->box_charset;
    if (word->best_choice->from_text(word->source_word->text.string(), set) != 1) return -7;
    if (word->best_choice->string_and_lengths(set, &word->best_choice->text, &word->best_choice->unichar_lengths) !=
        1)
      return -7;
    word->best_choice->certainty = -2.0f;
    if (make_row_normalised_copy(instance, word->source_word, it.row->row, nullptr, &word->denorm, &word->outword,
                                 it.row->row->x_height) != 1)
      return -7;
    if (word->reject_map.initialise(int16_t(word->best_choice->length())) != 1) return 2;
  }
  return 1;
}

int32_t PageWords(PAGE_RESULT* page) {
  int32_t n = 0;
  PAGE_RESULT_ITERATOR it(page);
  for (WERD_RES* word = it.word; word; word = it.forward()) ++n;
  return n;
}

}  // namespace

TEST(BaseApiOutput, RecognizePageNeedsARawImage) {
  ASSERT_TRUE(Pages().ok());
  ApiPage p(Pages().path("serif.png"));
  // Without an image, and with a descriptor only, nothing runs.
  EXPECT_EQ(-1, p.api.RecognizePage(&p.instance, nullptr, nullptr, 0));
  std::vector<uint8_t> rows(size_t(p.grey.cols) * size_t(p.grey.rows), 0xff);
  ENGINE_IMAGE_DESCRIPTOR d{p.grey.cols, p.grey.rows, 300, 300, p.grey.cols, rows.data(), nullptr, nullptr, nullptr,
                            nullptr};
  ASSERT_EQ(1, p.api.AttachPageImage(&d));
  EXPECT_EQ(-1, p.api.RecognizePage(&p.instance, nullptr, nullptr, 0));
  EXPECT_EQ(nullptr, p.api.BuildPageText(&p.instance, nullptr, 0));
  char* text = reinterpret_cast<char*>(1);
  EXPECT_EQ(0, p.api.BuildBoxText(&p.instance, nullptr, &text, 0, 0));
  EXPECT_EQ(nullptr, text);

  // A raw grey image is segmented and kept as a page result; without the
  // page loop -16 is recorded, and the page still counts as run.
  p.engine.pass_entries.page_loop = nullptr;
  ASSERT_EQ(1, p.Attach());
  EXPECT_EQ(0, p.api.RecognizePage(&p.instance, nullptr, nullptr, 0));
  ASSERT_NE(nullptr, p.api.page_result());
  EXPECT_GT(PageWords(p.api.page_result()), 20);
  p.api.recognizer()->static_templates_loaded = true;
  EXPECT_EQ(0, p.api.RecognizePage(&p.instance, nullptr, nullptr, 0));
  EXPECT_LT(p.instance.error.code, 0);
  int32_t left = -1, top = -1, width = -1, height = -1;
  p.api.QueryBinarizedSizes(&left, &top, &width, &height);
  EXPECT_EQ((std::vector<int32_t>{0, 0, p.grey.cols, p.grey.rows}), (std::vector<int32_t>{left, top, width, height}));
  // Unread words give an empty text and no confidences.
  char* plain = p.api.BuildPageText(&p.instance, p.api.page_result(), 0);
  ASSERT_NE(nullptr, plain);
  EXPECT_STREQ("\n", plain);
  delete[] plain;
  EXPECT_EQ(0, p.api.MeanConfidence(&p.instance, p.api.page_result(), 0));
}

TEST(BaseApiOutput, CarvedAndReadPageRendersItsTruth) {
  ASSERT_TRUE(Pages().ok());
  ApiPage p(Pages().path("sans.png"));
  std::vector<TopDownGlyph> truth = ReadTopDownTruth(Pages().path("sans.box"), p.grey.rows);
  ASSERT_GT(truth.size(), 150u);
  ASSERT_EQ(1, p.Attach());
  ASSERT_EQ(1, p.api.SetImageName(Pages().path("sans.png").c_str()));
  p.api.recognizer()->box_apply_on_ = true;
  p.api.recognizer()->static_templates_loaded = true;
  p.engine.pass_entries.page_loop = LabelReader;
  g_loop_calls = 0;

  // The rendering recognises the page itself when given no page result.
  char* hocr = p.api.BuildHocrPage(&p.instance, nullptr, 1, 0);
  ASSERT_NE(nullptr, hocr);
  EXPECT_EQ(1, g_loop_calls);
  std::string text = hocr;
  delete[] hocr;
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(text.c_str()));
  pugi::xpath_node_set words = doc.select_nodes("//span[@class='ocr_word']");
  EXPECT_GE(words.size() * 100, truth.size() * 90);
  std::string hocr_text;
  for (const pugi::xpath_node& node : words) {
    std::istringstream title(node.node().attribute("title").value());
    std::string bbox;
    int l, t, r, b;
    ASSERT_TRUE(title >> bbox >> l >> t >> r >> b);
    std::string label = node.node().child("span").text().get();
    hocr_text += label;
    bool matched = false;
    for (const TopDownGlyph& g : truth)
      if (g.text == label && abs(g.x0 - l) <= 2 && abs(g.y0 - t) <= 2 && abs(g.x1 - r) <= 2 && abs(g.y1 - b) <= 2)
        matched = true;
    EXPECT_TRUE(matched) << label << " " << l << " " << t << " " << r << " " << b;
  }

  // The plain text holds the same characters (one-character words).
  char* plain = p.api.BuildPageText(&p.instance, p.api.page_result(), 0);
  ASSERT_NE(nullptr, plain);
  std::string plain_text;
  for (const char* c = plain; *c; ++c)
    if (*c != ' ' && *c != '\n') plain_text += *c;
  delete[] plain;
  EXPECT_EQ(hocr_text, plain_text);

  // The box lines: the same characters, boxes within 2 pixels of the truth
  // (engine rows, as box files count them).
  char* boxes = nullptr;
  ASSERT_EQ(1, p.api.BuildBoxText(&p.instance, p.api.page_result(), &boxes, 0, 0));
  std::istringstream lines(boxes);
  delete[] boxes;
  std::string line, box_text;
  int near = 0, total = 0;
  while (std::getline(lines, line)) {
    std::istringstream f(line);
    std::string ch;
    int l, b, r, t, page;
    ASSERT_TRUE(f >> ch >> l >> b >> r >> t >> page) << line;
    box_text += ch;
    ++total;
    for (const TopDownGlyph& g : truth)
      if (g.text == ch && abs(g.x0 - l) <= 2 && abs(p.grey.rows - g.y1 - b) <= 2 && abs(g.x1 - r) <= 2 &&
          abs(p.grey.rows - g.y0 - t) <= 2) {
        ++near;
        break;
      }
  }
  EXPECT_EQ(hocr_text, box_text);
  EXPECT_EQ(total, near);
  EXPECT_EQ(90, p.api.MeanConfidence(&p.instance, p.api.page_result(), 0));

  // In box training the page is not recognised: samples are written instead.
  std::string base = Pages().path("sans-samples");
  ASSERT_EQ(1, p.instance.training.base_name.assign_text(base.c_str()));
  p.api.recognizer()->box_train_on_ = true;
  EXPECT_EQ(0, p.api.RecognizePage(&p.instance, nullptr, nullptr, 0));
  EXPECT_EQ(1, g_loop_calls);
  ASSERT_NE(nullptr, p.api.page_result());
}

namespace {

int32_t g_pass = -1;
SDK_PROGRESS_MONITOR* g_monitor = nullptr;

int PassRecorder(Recognizer*, sdk_instance*, PAGE_RESULT*, SDK_PROGRESS_MONITOR* monitor, int32_t, int32_t pass) {
  g_pass = pass;
  g_monitor = monitor;
  return 1;
}

}  // namespace

TEST(BaseApiOutput, RectanglesPassesAndAccessors) {
  ASSERT_TRUE(Pages().ok());
  ApiPage p(Pages().path("serif.png"));
  const int32_t step = int32_t(p.grey.step);
  EXPECT_EQ(nullptr, p.api.RecognizeRectText(&p.instance, nullptr, p.grey.data, 1, step, 0, 0, 9, 100, 0));
  char* text = p.api.RecognizeRectText(&p.instance, nullptr, p.grey.data, 1, step, 0, 0, p.grey.cols,
                                       p.grey.rows / 2, 0);
  ASSERT_NE(nullptr, text);
  EXPECT_STREQ("\n", text);  // segmented; without a page loop nothing is read
  delete[] text;
  int32_t left, top, width, height;
  p.api.QueryBinarizedSizes(&left, &top, &width, &height);
  EXPECT_EQ((std::vector<int32_t>{0, 0, p.grey.cols, p.grey.rows / 2}), (std::vector<int32_t>{left, top, width, height}));

  // The passes on a block list go through the page loop entry.
  p.engine.pass_entries.page_loop = nullptr;
  ASSERT_EQ(1, p.Attach());
  TEXT_BLOCK_LIST* blocks = nullptr;
  ASSERT_EQ(1, p.api.GetBlocks(&p.instance, nullptr, &blocks, 0));
  ASSERT_NE(nullptr, blocks);
  PAGE_RESULT* first = p.api.RecognizeFirstPass(&p.instance, blocks);
  ASSERT_NE(nullptr, first);
  EXPECT_LT(p.instance.error.code, 0);
  p.engine.pass_entries.page_loop = PassRecorder;
  EXPECT_EQ(first, p.api.RecognizeSecondPass(&p.instance, blocks, first));
  EXPECT_EQ(2, g_pass);
  EXPECT_EQ(1, p.api.RecognizeWithMonitor(&p.instance, first));
  EXPECT_EQ(0, g_pass);
  EXPECT_EQ(&p.instance.progress, g_monitor);
  PAGE_RESULT* again = p.api.RecognizeFirstPass(&p.instance, blocks);
  EXPECT_EQ(1, g_pass);
  delete again;
  delete first;
  RecBaseAPI::FreeBlockList(blocks);
  RecBaseAPI::FreeBlockList(nullptr);

  // Cleared, the page cannot be recognised.
  p.api.ClearImage(&p.instance);
  EXPECT_EQ(-1, p.api.RecognizePage(&p.instance, nullptr, nullptr, 0));

  // Accessors without language data.
  EXPECT_EQ(0, p.api.GetDictionaryCount());
  EXPECT_EQ(nullptr, p.api.GetDictionary(0));
  EXPECT_FALSE(p.api.IsDictionaryWord("the"));
  EXPECT_EQ(0, p.api.GetLayoutMode());
  EXPECT_STREQ("", p.api.GetLanguage());
  p.api.ForgetAdaptedTemplates(&p.instance);

  // The baseline of a single row: offset at x 0 and the rise per pixel.
  TEXT_BLOCK_LIST one;
  auto* block = new TEXT_BLOCK;
  ASSERT_EQ(1, block->init("", 1, 0, 0, 0, 0, 100, 100));
  one.append_element(block);
  auto* row = new TEXT_ROW;
  QUAD_SPLINE line;
  int32_t starts[2] = {-32768, 32767};
  double coeffs[3] = {0, 0.5, 10};
  ASSERT_EQ(1, line.build(1, starts, coeffs));
  ASSERT_EQ(1, row->init_from_baseline(line, 0, 0, 20, 8, -6));
  block->rows.append_element(row);
  int32_t offset = 0;
  float slope = 0;
  ASSERT_EQ(1, p.api.GetSingleRowBaseline(&one, &offset, &slope));
  EXPECT_EQ(10, offset);
  EXPECT_FLOAT_EQ(0.5f, slope);
  block->rows.append_element(new TEXT_ROW);
  EXPECT_EQ(0, p.api.GetSingleRowBaseline(&one, &offset, &slope));
}

TEST(BaseApiOutput, GreyMapLanguageReloadsAndConfigProbe) {
  ASSERT_TRUE(Pages().ok());
  ApiPage p(Pages().path("serif.png"));
  std::string map = Pages().path("serif-dump.pgm");
  remove(map.c_str());
  EXPECT_EQ(-13, p.api.DumpPageBitmap(&p.instance, nullptr));
  EXPECT_EQ(-13, p.api.DumpPageBitmap(nullptr, map.c_str()));

  // The binarised page, top row first: ink black, paper white.
  ASSERT_EQ(1, p.Attach());
  ASSERT_EQ(0, p.api.RecognizePage(&p.instance, nullptr, nullptr, 0));
  ASSERT_EQ(1, p.api.DumpPageBitmap(&p.instance, map.c_str()));
  cv::Mat dumped = cv::imread(map, cv::IMREAD_UNCHANGED);
  ASSERT_FALSE(dumped.empty());
  ASSERT_EQ(CV_8UC1, dumped.type());
  ASSERT_EQ(p.grey.size(), dumped.size());
  int64_t agree = 0, ink = 0;
  for (int y = 0; y < dumped.rows; ++y)
    for (int x = 0; x < dumped.cols; ++x) {
      uint8_t d = dumped.at<uint8_t>(y, x);
      EXPECT_TRUE(d == 0 || d == 255);
      bool dark = p.grey.at<uint8_t>(y, x) < 128;
      ink += d == 0;
      agree += (d == 0) == dark;
    }
  EXPECT_GT(ink, 1000);
  EXPECT_GE(agree * 1000, int64_t(dumped.total()) * 995);
  // A file that cannot be made gives its status and no file.
  std::string bad = Pages().path("no-such-folder/dump.pgm");
  EXPECT_EQ(VK_ERR_FILE_NOT_OPENED, p.api.DumpPageBitmap(&p.instance, bad.c_str()));
  remove(map.c_str());

  // Configuration probe: nothing to probe without a recogniser; a missing
  // file is no failure (the bare name is left to the caller).
  EXPECT_EQ(-13, p.api.LoadConfigFile(nullptr, 0));
  EXPECT_EQ(1, p.api.LoadConfigFile("no-such-config", 0));
  EXPECT_EQ(1, p.api.LoadConfigFile("../../etc/passwd", 0));

  // Reloads without language data fail with the data step's status and
  // leave a recogniser to try again with.
  Recognizer* before = p.api.recognizer();
  ASSERT_NE(nullptr, before);
  int reload = p.api.ReloadDictionaries(&p.instance, 0);
  EXPECT_NE(1, reload);
  EXPECT_EQ(before, p.api.recognizer());
  EXPECT_EQ(-13, p.api.ReloadDictionaries(nullptr, 0));

  // New names drop the recogniser; the failed set-up leaves none behind but
  // keeps the names; the same names then only forget the adapted templates.
  EXPECT_EQ(-13, p.api.ReinitLanguage(&p.instance, nullptr, "eng", 0));
  int reinit = p.api.ReinitLanguage(&p.instance, "/nowhere/eng.dat", "eng", 0);
  EXPECT_NE(1, reinit);
  EXPECT_EQ(nullptr, p.api.recognizer());
  EXPECT_STREQ("/nowhere/eng.dat", p.api.language_data_file());
  EXPECT_STREQ("eng", p.api.language_name());
  EXPECT_EQ(0, p.api.LoadConfigFile("any", 0));
  ASSERT_EQ(1, p.api.InitRecognizer(&p.instance, 0));
  EXPECT_EQ(1, p.api.ReinitLanguage(&p.instance, "/nowhere/eng.dat", "eng", 0));
  ASSERT_NE(nullptr, p.api.recognizer());
  EXPECT_EQ(1, p.api.LoadConfigFile("any", 0));
}

}  // namespace unit_BaseApiOutputTest
