// The measured-word cache gives the engine's sizes, and a page render of a
// long paragraph measures only up to its page, once.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "DocxMeasureCache.h"
#include "DocxPageRender.h"
#include "DocxStructs.h"
#include "DocxTestSupport.h"
#include "DrawText.h"
#include "RecordingEngine.h"
#include "vkdrw.h"
#include "vkstatus.h"

namespace docx_measure_cache_test {

DrawFontDesc FontOf(const char* face, double height, int32_t weight) {
  DrawFontDesc desc;
  std::memset(&desc, 0, sizeof desc);
  desc.height = height;
  desc.logHeight = -static_cast<int32_t>(height + 0.5);
  desc.weight = weight;
  std::snprintf(desc.faceName, sizeof desc.faceName, "%s", face);
  return desc;
}

size_t MeasureCalls(const RecordingEngine& engine) { return engine.With("measure '").size(); }

// A document whose measure engine records what reaches it.
struct MeasuringDocument {
  vkdrw::Engine* real = nullptr;
  RecordingEngine* recorder = nullptr;
  DocxDocument* document = nullptr;
  MeasuringDocument() {
    if (V_Drw_Create(V_Drw_GetDefaultEngine(), &real) != VK_SUCCESS) return;
    recorder = new RecordingEngine(real);
    document = DocxDocument::New();
    if (document) document->measureEngine = recorder;
  }
  ~MeasuringDocument() {
    if (document) {
      document->measureEngine = nullptr;
      DocxDocument::Delete(VK_SRC, document);
    }
    delete recorder;
    if (real) V_Drw_Destroy(real);
  }
};

// One paragraph of numbered words over several pages (python-docx's template).
const std::string& LongParagraphFixture() {
  static std::string path;
  if (path.empty()) {
    path = ::testing::TempDir() + "/docx_measure_long_paragraph.docx";
    if (!std::ifstream(path).good()) {
      // Each process writes its own copy; the rename puts a whole one in place.
      const std::string made = path + "." + std::to_string(getpid()) + ".part.docx";
      DocxTest_Run(DocxTest_Python() +
                   " -c \"import docx,sys; d=docx.Document(); d.add_paragraph(' '.join('w%04d' % i for i in "
                   "range(4000))); d.save(sys.argv[1])\" " +
                   made);
      std::rename(made.c_str(), path.c_str());
    }
  }
  return path;
}

std::vector<int> NumberedWords(const std::string& text) {
  std::vector<int> numbers;
  for (size_t at = text.find('w'); at != std::string::npos; at = text.find('w', at + 1))
    if (at + 4 < text.size() && std::isdigit(static_cast<unsigned char>(text[at + 1])))
      numbers.push_back(std::atoi(text.c_str() + at + 1));
  return numbers;
}

}  // namespace docx_measure_cache_test

// Every size (and font metrics) equals the engine's, whether it came from the cache or not;
// spans the cache cannot key (long, with a NUL) always reach the engine.
TEST(DocxMeasureCache, SizesAreTheEnginesAndRepeatsAreNotMeasuredAgain) {
  using namespace docx_measure_cache_test;
  MeasuringDocument m;
  ASSERT_NE(m.document, nullptr);
  DrawFontDesc garbled = FontOf("Liberation Serif", 16, 400);
  std::memset(garbled.faceName + 17, 'x', sizeof garbled.faceName - 17);  // bytes after the name's end
  const std::string longest(38, 'm'), tooLong(39, 'm');
  // Face names filling all 32 bytes, no NUL: the last byte tells them apart.
  auto fullFace = [](char last) {
    DrawFontDesc desc = FontOf("", 16, 400);
    std::memset(desc.faceName, 'F', sizeof desc.faceName);
    desc.faceName[sizeof desc.faceName - 1] = last;
    return desc;
  };
  const struct {
    std::string text;
    DrawFontDesc desc;
    bool cached;
  } cases[] = {
      {"word", FontOf("Liberation Serif", 16, 400), true},
      {"word", FontOf("Liberation Serif", 16, 700), true},  // same text, bold: its own size
      {"word ", FontOf("Liberation Serif", 16, 400), true},
      {"word", FontOf("Liberation Sans", 21.5, 400), true},
      {"\xc3\x9c" "ber\xc3\x9f", FontOf("Liberation Serif", 16, 400), true},
      {longest, FontOf("Liberation Serif", 16, 400), true},
      {tooLong, FontOf("Liberation Serif", 16, 400), false},
      {std::string("ab\0cd", 5), FontOf("Liberation Serif", 16, 400), false},
      {"word", garbled, true},
      {"word", fullFace('a'), true},
      {"word", fullFace('b'), true},  // its own entry, reaching the engine once
  };
  for (const auto& c : cases) {
    DrawTextSize expected{};
    ASSERT_EQ(DrawObjs_MeasureText(m.real, c.text.data(), static_cast<int32_t>(c.text.size()), &c.desc, &expected), 1);
    for (int round = 0; round < 2; ++round) {
      const size_t before = MeasureCalls(*m.recorder);
      DrawTextSize got{-1, -1};
      EXPECT_EQ(DocxMeasure_Text(m.document, c.text.data(), static_cast<int32_t>(c.text.size()), &c.desc, &got), 1);
      EXPECT_EQ(got.width, expected.width) << c.text << " round " << round;
      EXPECT_EQ(got.height, expected.height) << c.text << " round " << round;
      const bool measured = MeasureCalls(*m.recorder) > before;
      // A garbled face tail is the same font as the clean one measured above.
      const bool firstTime = round == 0 && &c != &cases[8];
      EXPECT_EQ(measured, !c.cached || firstTime) << c.text << " round " << round;
    }
  }
  // A font's metrics are the engine's, asked of it once.
  for (const DrawFontDesc& desc : {cases[0].desc, cases[1].desc, cases[3].desc}) {
    DrawTextMetrics expected{}, got{}, again{};
    ASSERT_EQ(DrawObjs_GetTextMetrics(m.real, &desc, &expected), 1);
    EXPECT_EQ(DocxMeasure_Metrics(m.document, &desc, &got), 1);
    const size_t calls = m.recorder->calls.size();
    EXPECT_EQ(DocxMeasure_Metrics(m.document, &desc, &again), 1);
    EXPECT_EQ(m.recorder->calls.size(), calls);
    EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0);
    EXPECT_EQ(std::memcmp(&again, &expected, sizeof got), 0);
  }
  // Bad arguments still get the engine's answer.
  DrawTextSize size{};
  const DrawFontDesc desc = FontOf("Liberation Serif", 16, 400);
  EXPECT_EQ(DocxMeasure_Text(m.document, "word", 4, nullptr, &size), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(DocxMeasure_Text(m.document, "word", 4, &desc, nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(DocxMeasure_Text(nullptr, "word", 4, &desc, &size), VK_ERR_INVALID_PARAMETER);
}

// More words and fonts than the cache holds: it empties itself and stays
// right, within its fixed size.
TEST(DocxMeasureCache, StaysRightPastItsBounds) {
  using namespace docx_measure_cache_test;
  MeasuringDocument m;
  ASSERT_NE(m.document, nullptr);
  for (int i = 0; i < 14000; ++i) {
    const DrawFontDesc desc = FontOf(i % 2 ? "Liberation Serif" : "Liberation Sans", 10 + i % 100, 400);
    const std::string word = "v" + std::to_string(i * 7919 % 100000);
    DrawTextSize expected{}, got{};
    DrawObjs_MeasureText(m.real, word.data(), static_cast<int32_t>(word.size()), &desc, &expected);
    DocxMeasure_Text(m.document, word.data(), static_cast<int32_t>(word.size()), &desc, &got);
    ASSERT_EQ(got.width, expected.width) << word;
    EXPECT_LE(DocxMeasure_CachedCount(m.document->measureCache), 16384 * 3 / 4);
  }
  EXPECT_GT(DocxMeasure_CachedCount(m.document->measureCache), 0);
}

// The ASCII excess one run keeps reaches the runs after it of the same
// font, scale and grid step only; eight sets are kept, the oldest goes.
TEST(DocxMeasureCache, AsciiExcessKeptByFontScaleAndStep) {
  using namespace docx_measure_cache_test;
  MeasuringDocument m;
  ASSERT_NE(m.document, nullptr);
  const DrawFontDesc serif = FontOf("Liberation Serif", 25, 400), bold = FontOf("Liberation Serif", 25, 700);
  uint8_t known[128];
  double excess[128];
  std::memset(known, 1, sizeof known);
  DocxMeasure_LoadAsciiExcess(m.document, &serif, 1, 57.6, known, excess);
  for (int c = 0; c < 128; ++c) ASSERT_EQ(known[c], 0) << c;
  DocxMeasure_KeepAsciiExcess(m.document, &serif, 1, 57.6, 'e', 0.25);
  DocxMeasure_KeepAsciiExcess(m.document, &serif, 1, 57.6, 0x80, 0.5);  // not ASCII: not kept
  const struct {
    const DrawFontDesc* desc;
    double scale, perPixel;
    bool kept;
  } cases[] = {{&serif, 1, 57.6, true}, {&bold, 1, 57.6, false}, {&serif, 0.5, 57.6, false}, {&serif, 1, 28.8, false}};
  for (const auto& c : cases) {
    DocxMeasure_LoadAsciiExcess(m.document, c.desc, c.scale, c.perPixel, known, excess);
    EXPECT_EQ(known['e'], c.kept ? 1 : 0) << c.desc->weight << " " << c.scale << " " << c.perPixel;
    if (c.kept) {
      EXPECT_EQ(excess['e'], 0.25);
    }
    EXPECT_EQ(known['f'], 0);
  }
  for (int i = 1; i <= 8; ++i) DocxMeasure_KeepAsciiExcess(m.document, &serif, 1 + i, 57.6, 'e', i);
  DocxMeasure_LoadAsciiExcess(m.document, &serif, 1, 57.6, known, excess);
  EXPECT_EQ(known['e'], 0);  // the ninth set took the first's place
  DocxMeasure_LoadAsciiExcess(m.document, &serif, 9, 57.6, known, excess);
  EXPECT_EQ(known['e'], 1);
  EXPECT_EQ(excess['e'], 8);
  DocxMeasure_LoadAsciiExcess(nullptr, &serif, 1, 57.6, known, excess);  // no document: nothing known
  EXPECT_EQ(known['e'], 0);
}

// A render of a long paragraph's first page measures its text only up to
// that page, and a second render of it nothing: its words come from the
// cache the first gave back. Every word is drawn on exactly one page.
TEST(DocxMeasureCache, PageOfALongParagraphMeasuresUpToItselfOnce) {
  using namespace docx_measure_cache_test;
  const std::string& path = LongParagraphFixture();
  DocxLoadContext* context = DocxTest_LoadForRenders(path);
  ASSERT_NE(context, nullptr);
  ASSERT_GE(context->pageCount, 4);
  ASSERT_NE(context->measureCache, nullptr);  // pagination's, handed over
  vkdrw::Engine* measure = context->measureEngine;
  ASSERT_NE(measure, nullptr);
  RecordingEngine recorder(measure);
  context->measureEngine = &recorder;
  const DocxTestPageRender first = DocxTest_RenderPage(path, context, 1);
  const size_t firstCalls = MeasureCalls(recorder);
  const DocxTestPageRender again = DocxTest_RenderPage(path, context, 1);
  const size_t againCalls = MeasureCalls(recorder) - firstCalls;
  std::vector<int> all;
  for (int32_t page = 1; page <= context->pageCount; ++page) {
    const DocxTestPageRender render = DocxTest_RenderPage(path, context, page);
    ASSERT_EQ(render.status, VK_SUCCESS) << page;
    const std::vector<int> words = NumberedWords(render.text);
    EXPECT_FALSE(words.empty()) << page;
    all.insert(all.end(), words.begin(), words.end());
  }
  context->measureEngine = measure;
  DocxLoadContext::Release(context);
  ASSERT_EQ(first.status, VK_SUCCESS);
  EXPECT_EQ(again.text, first.text);
  const std::vector<int> firstWords = NumberedWords(first.text);
  ASSERT_GT(firstWords.size(), 100u);
  // Each word drawn is laid out once and drawn once (two spans); the rest
  // of the paragraph is not measured.
  EXPECT_LT(firstCalls, 2 * firstWords.size() + 200) << firstWords.size() << " words on page 1";
  EXPECT_LT(againCalls, firstCalls / 10);
  ASSERT_EQ(all.size(), 4000u);
  for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], static_cast<int>(i)) << i;
}
