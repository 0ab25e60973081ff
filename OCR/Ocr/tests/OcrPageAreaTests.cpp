// The page area, black-list, custom data and hit test, and what an area
// does to recognition and to the page record written for the document writer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "OcrEngine.h"
#include "OcrPage.h"
#include "OcrZone.h"
#include "OcrZoneCollection.h"
#include "OcrScriptedPipeline.h"
#include "OcrTestPage.h"
#include "vkocr.h"
// Zone Ids of a page record in an intermediate document file (UINT32_MAX
// when it cannot be read).
uint32_t ReadLdZoneIds(const char* path, uint32_t page, std::vector<int32_t>* ids);
bool ReadLdZoneBytes(const char* path, uint32_t page, uint32_t zone, uint8_t* bytes);

namespace {

class PageAreaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vkocr::OcrEngine_SetRecognitionPipeline(page_.engine.engine, &pipeline_);
    // Text zones 0 and 1 side by side, a graphic 2 inside the left half, a
    // graphic 3 across the middle.
    const OcrZoneRecord zones[] = {MakeZone(50, 50, 450, 150), MakeZone(550, 50, 950, 150),
                                   MakeZone(100, 300, 400, 500, OcrZoneType_Graphic),
                                   MakeZone(300, 600, 700, 800, OcrZoneType_Graphic)};
    for (const OcrZoneRecord& zone : zones) ASSERT_EQ(V_OcrPage_AddZoneA(page_.page, &zone), 1);
    pipeline_.script[0] = {L"left", L"half"};
    pipeline_.script[1] = {L"right", L"half"};
  }
  void SetArea(OcrRect area, int32_t percentage = 0) {
    OcrPageAreaOptions options = {sizeof(options), area, percentage, 0};
    ASSERT_EQ(V_OcrPage_SetAreaOptions(page_.page, &options), 1);
  }
  // Zone count of the page record written into an intermediate document file.
  uint32_t WrittenZones() {
    char folder[] = "/tmp/ocrarea_XXXXXX";
    EXPECT_NE(mkdtemp(folder), nullptr);
    std::string path = std::string(folder) + "/page.vkd";
    VKOCRDOCUMENTMANAGER manager = nullptr;
    V_OcrEngine_GetDocumentManager(page_.engine.engine, &manager);
    VKOCRDOCUMENT document = nullptr;
    EXPECT_EQ(V_OcrDocumentManager_CreateDocumentA(manager, &document, 0, path.c_str()), 1);
    EXPECT_EQ(V_OcrDocument_AddPage(document, page_.page), 1);
    V_OcrDocument_Destroy(document);
    uint32_t count = ReadLdZoneIds(path.c_str(), 1, &zoneIds_);
    unlink(path.c_str());
    rmdir(folder);
    return count;
  }

  OcrTestPage page_{1000, 1000};
  ScriptedPipeline pipeline_;
  std::vector<int32_t> zoneIds_;
};

TEST_F(PageAreaTest, AreaOptionsBlackListCustomDataAndHitTest) {
  OcrPageAreaOptions options = {sizeof(options), {1, 2, 3, 4}, 7, 1};
  EXPECT_EQ(V_OcrPage_GetAreaOptions(page_.page, &options), 1);  // none set: untouched
  EXPECT_EQ(options.Area.right, 3);
  SetArea({0, 0, 500, 1000}, 80);
  OcrPageAreaOptions back = {sizeof(back), {}, 0, 0};
  EXPECT_EQ(V_OcrPage_GetAreaOptions(page_.page, &back), 1);
  EXPECT_EQ(back.Area.right, 500);
  EXPECT_EQ(back.IntersectPercentage, 80);
  back.uStructSize = 24;
  EXPECT_EQ(V_OcrPage_SetAreaOptions(page_.page, &back), VK_ERR_RECORD_SIZE);
  EXPECT_EQ(V_OcrPage_GetAreaOptions(page_.page, &back), VK_ERR_RECORD_SIZE);
  EXPECT_EQ(V_OcrPage_SetAreaOptions(page_.page, nullptr), 1);

  int32_t index = 7;
  EXPECT_EQ(V_OcrPage_HitTestZone(page_.page, 450, 150, &index), 1);  // right-bottom edge
  EXPECT_EQ(index, 0);
  EXPECT_EQ(V_OcrPage_HitTestZone(page_.page, 500, 200, &index), 1);
  EXPECT_EQ(index, -1);

  struct {
    uint32_t size;
    void* inner;
  } data = {16, nullptr}, wrong = {12, nullptr};
  EXPECT_EQ(V_OcrPage_SetZoneCustomData(page_.page, 1, &wrong), 1);  // ignored
  void* got = &got;
  EXPECT_EQ(V_OcrPage_GetZoneCustomData(page_.page, 1, &got), 1);
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(V_OcrPage_SetZoneCustomData(page_.page, 1, &data), 1);
  EXPECT_EQ(V_OcrPage_GetZoneCustomData(page_.page, 1, &got), 1);
  EXPECT_EQ(got, &data);
  EXPECT_EQ(V_OcrPage_SetZoneCustomData(page_.page, 4, &data), VK_ERR_INVALID_PARAMETER);

  const OcrRect excluded[] = {{60, 60, 90, 90}};
  EXPECT_EQ(V_OcrPage_SetBlackListZones(page_.page, excluded, 1), 1);
  EXPECT_EQ(V_OcrPage_Recognize(page_.page, nullptr, nullptr), 1);
  ASSERT_EQ(pipeline_.blackList.size(), 1u);
  EXPECT_EQ(pipeline_.blackList[0].right, 90);
  EXPECT_EQ(V_OcrPage_SetBlackListZones(page_.page, nullptr, 0), 1);
  EXPECT_EQ(V_OcrPage_Recognize(page_.page, nullptr, nullptr), 1);
  EXPECT_TRUE(pipeline_.blackList.empty());
  EXPECT_EQ(V_OcrPage_SetBlackListZones(page_.page, nullptr, 2), VK_ERR_INVALID_PARAMETER);
}

TEST_F(PageAreaTest, RecognitionKeepsToTheArea) {
  SetArea({0, 0, 500, 1000});
  ASSERT_EQ(V_OcrPage_Recognize(page_.page, nullptr, nullptr), 1);
  // Zone 1 lay outside: typed None for the run, so never read.
  EXPECT_EQ(std::count(pipeline_.order.begin(), pipeline_.order.end(), 1), 0);
  EXPECT_EQ(std::count(pipeline_.order.begin(), pipeline_.order.end(), 0), 1);
  OcrZoneRecord zone;
  zone.uStructSize = sizeof(zone);
  ASSERT_EQ(V_OcrPage_GetZoneAtA(page_.page, 1, &zone), 1);
  EXPECT_EQ(zone.ZoneType, OcrZoneType_Text);  // given back
  // An area through the "f" of "left half" (characters 36 pixels wide from
  // x 52) keeps the characters at least half inside it; the last kept one
  // ends the word, and the line the dropped "half" ended.
  pipeline_.order.clear();
  SetArea({0, 0, 150, 1000});
  ASSERT_EQ(V_OcrPage_Recognize(page_.page, nullptr, nullptr), 1);
  OcrPageCharactersRecord characters = {sizeof(characters), nullptr, 0};
  ASSERT_EQ(V_OcrPage_GetRecognizedCharacters(page_.page, &characters), 1);
  ASSERT_EQ(characters.Count, 4u);
  std::wstring kept;
  for (uint32_t c = 0; c < characters.Zones[0].Count; ++c) kept += wchar_t(characters.Zones[0].Characters[c].Code);
  ASSERT_EQ(kept, L"lef");
  EXPECT_EQ(characters.Zones[0].Characters[2].Positions & 5u, 5u);
  EXPECT_EQ(characters.Zones[1].Count, 0u);
  V_OcrPage_FreePageCharacters(&characters);
}

// An engine text zone whose engine data name font styles (words 2 and 7)
// gets the font indexes of those styles in words 3 and 8.
TEST_F(PageAreaTest, EngineZonesCarryTheirFontIndexes) {
  OcrZoneRecord zone = MakeZone(50, 200, 450, 260);
  zone.IsEngineZone = 1;
  int32_t words[9] = {0, 0, 0x30, -7, 0, 0, 0, 0x00, -7};
  memcpy(zone.EngineData, words, sizeof(words));
  ASSERT_EQ(V_OcrPage_AddZoneA(page_.page, &zone), 1);
  // Only engine zoning makes engine zones; the API clears the flag.
  page_.page->Zones()->Entry(4)->zone.IsEngineZone = 1;
  pipeline_.script[4] = {L"engine"};
  ASSERT_EQ(V_OcrPage_Recognize(page_.page, nullptr, nullptr), 1);
  char folder[] = "/tmp/ocrengine_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  std::string path = std::string(folder) + "/page.vkd";
  VKOCRDOCUMENTMANAGER manager = nullptr;
  V_OcrEngine_GetDocumentManager(page_.engine.engine, &manager);
  VKOCRDOCUMENT document = nullptr;
  ASSERT_EQ(V_OcrDocumentManager_CreateDocumentA(manager, &document, 0, path.c_str()), 1);
  ASSERT_EQ(V_OcrDocument_AddPage(document, page_.page), 1);
  V_OcrDocument_Destroy(document);
  uint8_t bytes[400];
  ASSERT_TRUE(ReadLdZoneBytes(path.c_str(), 1, 4, bytes));
  int32_t back[9];
  memcpy(back, bytes + offsetof(OcrZoneRecord, EngineData), sizeof(back));
  EXPECT_EQ(back[3], 0);  // proportional serif
  EXPECT_EQ(back[8], 3);  // neither
  ASSERT_TRUE(ReadLdZoneBytes(path.c_str(), 1, 0, bytes));
  memcpy(back, bytes + offsetof(OcrZoneRecord, EngineData), sizeof(back));
  EXPECT_EQ(back[3], 0);  // not an engine zone: untouched
  unlink(path.c_str());
  rmdir(folder);
}

TEST_F(PageAreaTest, ThePageRecordHoldsExactlyTheZonesItCounts) {
  ASSERT_EQ(V_OcrPage_Recognize(page_.page, nullptr, nullptr), 1);
  EXPECT_EQ(WrittenZones(), 4u);
  // Left half: text zone 0 (it has characters) and graphic 2 (inside);
  // graphic 3 crosses the edge.
  zoneIds_.clear();
  SetArea({0, 0, 500, 1000});
  EXPECT_EQ(WrittenZones(), 2u);
  EXPECT_EQ(zoneIds_, (std::vector<int32_t>{0, 2}));
  // A graphic whose edges are the area's is written.
  SetArea({300, 600, 700, 800});
  zoneIds_.clear();
  EXPECT_EQ(WrittenZones(), 1u);
  EXPECT_EQ(zoneIds_, std::vector<int32_t>{3});
  // No zone qualifies: no entry, and the count says so.
  SetArea({20, 900, 60, 950});
  EXPECT_EQ(WrittenZones(), 0u);
}

}  // namespace
