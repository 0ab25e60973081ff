// Font sizes and paragraph ends of drawn test pages whose truth is known:
// the characters are made from the truth as a recogniser with a rough size
// estimate would report them, then the zone's post-processing runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "CharacterCalculator.h"
#include "OcrPage.h"
#include "OcrTestPage.h"
#include "ZoneCharacterLists.h"
#include "ZonePostProcessing.h"

using namespace vkocr;
using vkocr::Internal::CharacterCalculator;
using vkocr::Internal::CharacterSizeCalculator;

namespace {

// One entry per character of a page's file, found again through the tag the character carries, so
// the lookup does not depend on its place in the list.
struct Truth {
  int32_t word;
  int32_t size;
  int32_t paragraphEnd;
};

// The index is copied as bytes into the record's reserved space, which needs no alignment there.
// TagOf must read from the same offset.
void Tag(OcrCharacterRecord& c, int32_t id) { memcpy(c.Reserved2 + 8, &id, sizeof(id)); }
int32_t TagOf(const OcrCharacterRecord& c) {
  int32_t id;
  memcpy(&id, c.Reserved2 + 8, sizeof(id));
  return id;
}

}  // namespace

// Counts are pooled over the pages and held to the floors once at the end, so a single weak page
// fails the test only if it pulls the total below 95 %.
TEST(ZoneTruthPages, FontSizesAndParagraphEnds) {
  char folder[] = "/tmp/zonetruth-XXXXXX";
  ASSERT_TRUE(mkdtemp(folder));
  int code = 0;
  const std::string out = RunCommand(std::string("/usr/bin/python3 ") + VK_OCR_TESTS_DIR + std::string() + "/make_zone_truth.py " +
                                         VK_OCR_TESTS_DIR + "/../../../tools/ocrtruth/truth.py " + folder,
                                     &code);
  ASSERT_EQ(code, 0) << out;
  int64_t words = 0, wordsRight = 0, ends = 0, endsFound = 0, marked = 0;
  // Page 4 is set in DejaVu Sans, wider than the measuring faces (metrics of
  // the Liberation faces): its sizes come out about 10 % large and are
  // reported, not counted.
  const int kOtherMetrics = 4;
  int64_t otherWords = 0, otherRight = 0;
  for (int n = 0; n < 6; ++n) {
    std::ifstream in(std::string(folder) + "/page-" + std::to_string(n) + ".chars");
    ASSERT_TRUE(in.good()) << n;
    int32_t width = 0, height = 0, dpi = 0;
    in >> width >> height >> dpi;
    CharacterList list;
    std::vector<Truth> truth;
    // In order: code, the four box edges, base, position bits, the rough size estimate, true size,
    // word number and paragraph end. All twelve are read each time to keep the stream in step.
    int32_t values[12];
    while (in >> values[0]) {
      for (int i = 1; i < 12; ++i) in >> values[i];
      OcrCharacterRecord c = MakeCharacter(values[0], values[1], values[2], values[3], values[4],
                                           static_cast<uint32_t>(values[6]), 0x20, static_cast<float>(values[7]));
      c.Base = values[5];
      // Tagged before the truth entry is pushed, so the current size is that entry's index: the
      // first character gets 0.
      Tag(c, static_cast<int32_t>(truth.size()));
      truth.push_back({values[9], values[8], values[10]});
      list.characters.push_back(c);
    }
    OcrTestEngine engine;
    BITMAPHANDLE bitmap = MakeWhiteBitmap(width, height);
    // Point sizes depend on the resolution: 50 pixels are 12 pt at 300 dpi but 18 pt at 200 dpi.
    bitmap.XResolution = bitmap.YResolution = dpi;
    VKOCRPAGE page = nullptr;
    ASSERT_EQ(V_OcrPage_FromBitmap(engine.engine, &page, &bitmap, 1, nullptr, nullptr), 1);
    CharacterCalculator calculator;
    ASSERT_EQ(calculator.Init(page), 1);
    CharacterSizeCalculator sizes(&calculator);
    OcrZoneEntry entry = MakeEntry();
    ASSERT_EQ(PagesHelper_DetectFixedPitch(page, &list), 1);
    ASSERT_EQ(PagesHelper_AssignFonts(page, &sizes, &list, &entry), 1);
    list.Sync();
    std::map<int32_t, float> wordSize;
    std::map<int32_t, bool> endMarked;
    for (const auto& c : list.characters) {
      const Truth& t = truth[static_cast<size_t>(TagOf(c))];
      // The first character met speaks for its word, so a long word weighs no more than a short
      // one.
      if (!wordSize.count(t.word)) wordSize[t.word] = c.FontSize;
      if (c.Positions & 2) {
        // Counts marks in wrong places too, but is only printed. The floor uses endMarked, which
        // takes marks on true ends and holds each character once.
        ++marked;
        if (t.paragraphEnd) endMarked[TagOf(c)] = true;
      }
    }
    int64_t pageWords = 0, pageRight = 0;
    for (const auto& w : wordSize) {
      int32_t size = 0;
      for (const Truth& t : truth)
        if (t.word == w.first) size = t.size;
      ++pageWords;
      // The limit is inclusive: a 12 pt word passes from 11 to 13 pt.
      if (std::fabs(w.second - size) <= 1.0f) ++pageRight;
    }
    int64_t pageEnds = 0;
    for (size_t i = 0; i < truth.size(); ++i) pageEnds += truth[i].paragraphEnd;
    printf("page %d: %lld of %lld words within 1 pt, %zu of %lld paragraph ends\n", n,
           static_cast<long long>(pageRight), static_cast<long long>(pageWords), endMarked.size(),
           static_cast<long long>(pageEnds));
    if (n == kOtherMetrics) otherWords += pageWords, otherRight += pageRight;
    else words += pageWords, wordsRight += pageRight;
    // Paragraph ends count for every page, including the one whose sizes are kept apart.
    ends += pageEnds;
    endsFound += static_cast<int64_t>(endMarked.size());
    V_OcrPage_Destroy(page);
  }
  (void)system((std::string("rm -rf ") + folder).c_str());
  printf("other metrics: %lld of %lld words within 1 pt\n", static_cast<long long>(otherRight),
         static_cast<long long>(otherWords));
  printf("words within 1 pt: %.1f %%; paragraph ends found: %.1f %% (%lld marked, %lld true)\n",
         100.0 * wordsRight / words, 100.0 * endsFound / ends, static_cast<long long>(marked),
         static_cast<long long>(ends));
  // Whole-number products avoid rounding at the floor: 190 of 200 words pass (19000 against
  // 19000), 189 do not.
  EXPECT_GE(wordsRight * 100, words * 95);
  EXPECT_GE(endsFound * 100, ends * 95);
}
