// The library's own pipeline over the real engine and our English data, on a
// page drawn by the OCR test-page tool: the page reads as the engine harness
// reads it, every zone reads only its own lines, zones on their own work
// items read as on one thread, and a table drawn in a cell is read once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "OcrDrawnPage.h"
#include "OcrReadBack.h"
#include "OcrTestEngine.h"
#include "OcrTestPage.h"
#include "OcrZoneCollection.h"
#include "PageImage.h"
#include "TestPages.h"
#include "ZoneOverlaps.h"
#include "tools/engine_page_run.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkocr.h"

namespace {

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// A drawn page with its truth lines (box in pixels and text).
struct DrawnPage {
  struct Line {
    OcrRect box;
    std::string text;
  };
  OcrDrawnProsePage drawn{"zonereal"};
  std::string image;
  std::vector<Line> lines;
  DrawnPage() {
    if (drawn.base.empty()) return;
    int code = 0;
    const std::string listed =
        RunCommand("/usr/bin/python3 -c 'import json,sys\nfor l in json.load(open(sys.argv[1]))[\"lines\"]: "
                   "print(*l[\"box\"], l[\"text\"])' " +
                       drawn.base + ".json",
                   &code);
    if (code != 0) return;
    std::istringstream in(listed);
    for (std::string row; std::getline(in, row);) {
      std::istringstream fields(row);
      Line line;
      fields >> line.box.left >> line.box.top >> line.box.right >> line.box.bottom;
      std::getline(fields >> std::ws, line.text);
      lines.push_back(line);
    }
    image = drawn.base + ".png";
  }
};

struct LoadedBitmap {
  BITMAPHANDLE bitmap;
  explicit LoadedBitmap(const std::string& path) {
    memset(&bitmap, 0, sizeof(bitmap));
    EXPECT_EQ(V_LoadBitmapA(path.c_str(), &bitmap, sizeof(bitmap), 24, VK_ORDER_BGR, nullptr, nullptr), 1);
    bitmap.XResolution = bitmap.YResolution = 300;
  }
};

// The engine harness's reading of the page (the engine API driven as the
// harness drives it: one whole-page layout, no zones).
std::string HarnessText(const BITMAPHANDLE& bitmap) {
  std::vector<uint8_t> grey(size_t(bitmap.Width) * size_t(bitmap.Height));
  std::vector<uint8_t> row(size_t(bitmap.BytesPerLine));
  for (int32_t y = 0; y < bitmap.Height; ++y) {
    if (V_GetBitmapRow(&bitmap, row.data(), y, static_cast<uint32_t>(row.size())) < 1) return "";
    for (int32_t x = 0; x < bitmap.Width; ++x) grey[size_t(y) * size_t(bitmap.Width) + size_t(x)] = row[size_t(x) * 3];
  }
  engine_page_run::PageBits bits;
  bits.from_grey(grey.data(), bitmap.Width, bitmap.Height, size_t(bitmap.Width));
  engine_page_run::Options options;
  options.data = OcrTestLanguageDataDir();
  const engine_page_run::Outcome out = engine_page_run::recognise(bits, options);
  EXPECT_EQ(out.status, 1) << out.step;
  return out.text;
}

TEST(ZoneRealEngine, PageReadsWordForWordAsTheEngineHarness) {
  DrawnPage drawn;
  ASSERT_FALSE(drawn.image.empty()) << "the test-page tool did not draw the page";
  LoadedBitmap loaded(drawn.image);
  const std::vector<std::string> harness = Words(HarnessText(loaded.bitmap));
  ASSERT_GT(harness.size(), 20u);

  OcrTestEngine engine;
  VKOCRPAGE page = nullptr;
  ASSERT_EQ(V_OcrPage_FromBitmap(engine.engine, &page, &loaded.bitmap, 1, nullptr, nullptr), 1);
  ASSERT_EQ(V_OcrPage_Recognize(page, nullptr, nullptr), 1);
  std::string read;
  for (const std::string& zone : ZoneTexts(page)) read += zone + ' ';
  EXPECT_EQ(Words(read), harness);
  V_OcrPage_Destroy(page);  // the page took the bitmap
}

TEST(ZoneRealEngine, EveryZoneReadsItsOwnLinesOnItsOwnWorkItemAsOnOneThread) {
  DrawnPage drawn;
  ASSERT_FALSE(drawn.image.empty()) << "the test-page tool did not draw the page";
  ASSERT_EQ(drawn.lines.size(), 7u);
  // Three zones of the page's lines: 1-2, 3-4 and 5-7.
  const size_t groups[][2] = {{0, 2}, {2, 4}, {4, 7}};
  OcrTestEngine engine;
  std::vector<std::string> byThreads[2];
  for (int32_t threads : {1, 0}) {
    SCOPED_TRACE(threads);
    LoadedBitmap loaded(drawn.image);
    VKOCRPAGE page = nullptr;
    ASSERT_EQ(V_OcrPage_FromBitmap(engine.engine, &page, &loaded.bitmap, 1, nullptr, nullptr), 1);
    for (const auto& group : groups) {
      OcrZoneRecord zone;
      V_OcrZone_DefaultA(&zone);
      zone.Bounds = drawn.lines[group[0]].box;
      for (size_t l = group[0]; l < group[1]; ++l) {
        const OcrRect& b = drawn.lines[l].box;
        zone.Bounds = {std::min(zone.Bounds.left, b.left), std::min(zone.Bounds.top, b.top),
                       std::max(zone.Bounds.right, b.right), std::max(zone.Bounds.bottom, b.bottom)};
      }
      zone.Bounds = {zone.Bounds.left - 8, zone.Bounds.top - 8, zone.Bounds.right + 8, zone.Bounds.bottom + 8};
      ASSERT_EQ(V_OcrPage_AddZoneA(page, &zone), 1);
    }
    ASSERT_EQ(V_OcrSettingManager_SetIntegerValueA(engine.settings, "Recognition.Threading.MaximumThreads", threads),
              1);
    ASSERT_EQ(V_OcrPage_Recognize(page, nullptr, nullptr), 1);
    byThreads[threads == 1 ? 0 : 1] = ZoneTexts(page);
    V_OcrPage_Destroy(page);
  }
  ASSERT_EQ(byThreads[0].size(), 3u);
  EXPECT_EQ(byThreads[1], byThreads[0]);
  // A zone reads its own lines, nothing of the zones above or below it.
  for (size_t z = 0; z < 3; ++z) {
    std::string truth;
    for (size_t l = groups[z][0]; l < groups[z][1]; ++l) truth += drawn.lines[l].text + ' ';
    EXPECT_EQ(Words(byThreads[0][z]), Words(truth)) << z;
  }
}

// Engine zones read only their own lines when another zone's content lies
// in their rectangle: at 300 dpi through their area records, at 150 dpi
// (recognition on a bitmap enlarged twice, or on a black-and-white page
// whose small text the area analysis enlarged: no record fits either) by
// leaving the other zones' blobs out of the cut-out.
TEST(ZoneRealEngine, EngineZonesReadOnlyTheirOwnLinesWhereZonesOverlap) {
  OcrTestEngine engine;
  const struct {
    int32_t dpi;
    bool bilevel;
    int32_t sizePt;
    double working;
  } cases[] = {{300, false, 12, 1.0}, {150, false, 12, 2.0}, {150, true, 10, 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dpi << (c.bilevel ? " dpi, 1-bit" : " dpi"));
    EngineZonedPage zoned(engine, "zoneown", c.dpi, c.bilevel, c.sizePt);
    ASSERT_TRUE(zoned.ok) << "the prose page lays out as several blocks";
    EXPECT_EQ(zoned.working, c.working);
    vkocr::OcrZoneCollection* zones = zoned.page->Zones();
    ASSERT_EQ(V_OcrPage_Recognize(zoned.page, nullptr, nullptr), 1);
    const std::vector<std::string> apart = ZoneTexts(zoned.page);
    size_t words = 0;
    for (const std::string& text : apart) words += Words(text).size();
    ASSERT_GT(words, 40u);
    // Zone 0 stretched over the whole page: every other zone lies in it.
    zones->Entry(0)->zone.Bounds = {0, 0, zoned.width - 1, zoned.height - 1};
    ASSERT_EQ(V_OcrPage_Recognize(zoned.page, nullptr, nullptr), 1);
    const std::vector<std::string> overlapping = ZoneTexts(zoned.page);
    ASSERT_EQ(overlapping.size(), apart.size());
    for (size_t z = 0; z < apart.size(); ++z) EXPECT_EQ(Words(overlapping[z]), Words(apart[z])) << z;
  }
}

// A black-and-white 150-dpi page: the area analysis enlarges its small
// text twice, so the blocks of each area record are in pixels twice the
// page's. Read through those blocks, every character came out twice as far
// from the corner and flipped about the wrong height, outside its zone;
// such a zone is read from its cut-out and reads its text.
TEST(ZoneRealEngine, EngineZonesOfASmallTypeBlackAndWhitePageReadTheirText) {
  OcrTestEngine engine;
  EngineZonedPage zoned(engine, "zonesmall", 150, true, 10);
  ASSERT_TRUE(zoned.ok) << "the prose page lays out as several blocks";
  ASSERT_EQ(zoned.working, 1.0);
  vkocr::OcrZoneCollection* zones = zoned.page->Zones();
  for (size_t z = 0; z < zones->Size(); ++z) {
    const LAYOUT_RESULT* record = vkocr::RecognitionData_ZoneRecord(*zones->Entry(static_cast<int32_t>(z)));
    ASSERT_NE(record, nullptr) << z;
    EXPECT_EQ(vkocr::RecognitionData_RecordScale(record), 2.0) << z;
  }
  ASSERT_EQ(V_OcrPage_Recognize(zoned.page, nullptr, nullptr), 1);
  const std::vector<std::string> texts = ZoneTexts(zoned.page);
  ASSERT_EQ(texts.size(), zones->Size());
  int code = 0;
  const std::string truth = RunCommand(
      "/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[\"text\"])' " + zoned.drawn.base +
          ".json",
      &code);
  ASSERT_EQ(code, 0);
  std::multiset<std::string> expected;
  for (const std::string& w : Words(truth)) expected.insert(w);
  const size_t drawnWords = expected.size();
  ASSERT_GT(drawnWords, 20u);
  // The prose is drawn twice: each word of it is looked for twice.
  for (const std::string& w : Words(truth)) expected.insert(w);
  size_t found = 0, read = 0;
  for (size_t z = 0; z < texts.size(); ++z) {
    const std::vector<std::string> words = Words(texts[z]);
    EXPECT_FALSE(words.empty()) << "zone " << z << " read nothing";
    for (const std::string& w : words) {
      ++read;
      auto it = expected.find(w);
      if (it == expected.end()) continue;
      expected.erase(it);
      ++found;
    }
  }
  EXPECT_GE(found, 2 * drawnWords * 9 / 10) << "of " << 2 * drawnWords << " drawn words, " << read << " read";
  // Every character lies on its own zone.
  OcrPageCharactersRecord page = {sizeof(OcrPageCharactersRecord), nullptr, 0};
  ASSERT_EQ(zoned.page->GetCharacters(&page), 1);
  for (uint32_t z = 0; z < page.Count; ++z) {
    const OcrRect& b = zones->Entry(static_cast<int32_t>(z))->zone.Bounds;
    for (uint32_t i = 0; i < page.Zones[z].Count; ++i) {
      const OcrRect& c = page.Zones[z].Characters[i].Bounds;
      EXPECT_TRUE(c.left >= b.left - 2 && c.right <= b.right + 2 && c.top >= b.top - 2 && c.bottom <= b.bottom + 2)
          << "zone " << z << " character " << i;
    }
  }
  vkocr::OcrPage_FreePageCharacters(&page);
}

// A drawn 300-dpi page recognised with the library's own zoning: its zones'
// text, each zone followed by a space.
struct RecognizedPage {
  OcrTestEngine engine;
  VKOCRPAGE page = nullptr;
  std::string read;
  bool ok = false;
  explicit RecognizedPage(const Page& p) {
    BITMAPHANDLE copy{};
    if (V_CopyBitmap(&copy, &p.b, sizeof(copy), 0) != 1) return;
    copy.XResolution = copy.YResolution = 300;
    if (V_OcrPage_FromBitmap(engine.engine, &page, &copy, 1, nullptr, nullptr) != 1) return;
    if (V_OcrPage_Recognize(page, nullptr, nullptr) != 1) return;
    for (const std::string& zone : ZoneTexts(page)) read += zone + ' ';
    ok = true;
  }
  ~RecognizedPage() {
    if (page) V_OcrPage_Destroy(page);
  }
  RecognizedPage(const RecognizedPage&) = delete;
  RecognizedPage& operator=(const RecognizedPage&) = delete;
};

}  // namespace

// White words on a dark band above black prose, as a title band of a
// spreadsheet print: the band is zoned as text, not as a picture, and read
// inverted; the prose reads as before.
TEST(ZoneRealEngine, WhiteTextOnADarkBandIsReadInverted) {
  Page p(2400, 900, 300);
  p.Fill(0, 0, 2000, 160, 0x1F3864);  // from the page's corner
  p.Text("Stock list of the western depot", 30, 30, 1900, 120, 24, 0xFFFFFF);
  p.Text("the quarterly report shows steady growth in most regions", 30, 300, 2300, 100, 14);
  RecognizedPage r(p);
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.page->Image()->InvertedTextRects().size(), 1u);
  const std::vector<std::string> words = Words(r.read);
  for (const char* want : {"Stock", "list", "western", "depot", "quarterly", "growth", "regions"})
    EXPECT_NE(std::find(words.begin(), words.end(), want), words.end()) << want << " in: " << r.read;
}


// A 2 x 2 table whose first cell holds a line, a 2 x 2 table and another
// line, its inner rules near enough to meet the outer ones or apart: every
// word is read once, the inner table's by its own cells only.
TEST(ZoneRealEngine, NestedTableWordsAreReadOnce) {
  for (const int gap : {11, 60}) {
    Page p(2400, 1500, 300);
    const int left = 150, top = 150, w = 1000, h = 600;
    for (int i = 0; i <= 2; ++i) {
      p.Line(left, top + i * h, left + 2 * w, top + i * h, 3);
      p.Line(left + i * w, top, left + i * w, top + 2 * h, 3);
    }
    const int il = left + gap, it = top + 150, iw = 380, ih = 130;
    for (int i = 0; i <= 2; ++i) {
      p.Line(il, it + i * ih, il + 2 * iw, it + i * ih, 3);
      p.Line(il + i * iw, it, il + i * iw, it + 2 * ih, 3);
    }
    const char* inner[] = {"harbour", "meadow", "lantern", "orchard"};
    p.Text("outer before", left + 60, top + 40, w - 120, 90, 14);
    for (int c = 0; c < 4; ++c) p.Text(inner[c], il + (c % 2) * iw + 40, it + (c / 2) * ih + 25, iw - 80, 90, 14);
    p.Text("outer after", left + 60, it + 2 * ih + 40, w - 120, 90, 14);
    p.Text("river stone", left + w + 60, top + 60, w - 120, 90, 14);
    p.Text("silver birch", left + 60, top + h + 60, w - 120, 90, 14);
    p.Text("copper kettle", left + w + 60, top + h + 60, w - 120, 90, 14);
    RecognizedPage r(p);
    ASSERT_TRUE(r.ok);
    const std::vector<std::string> words = Words(r.read);
    for (const char* want : {"harbour", "meadow", "lantern", "orchard", "before", "after", "stone", "kettle"})
      EXPECT_EQ(std::count(words.begin(), words.end(), want), 1) << want << ", gap " << gap << ", in: " << r.read;
  }
}
