// The page object: copies cut from an area, bitmap replacement, the overlay,
// inversion and the analyses that need the recognition engine.
#include <gtest/gtest.h>

#include <cstring>

#include "OcrEngine.h"
#include "OcrScriptedPipeline.h"
#include "OcrTestPage.h"
#include "vkbitmap.h"
#include "vkocr.h"

namespace {

class PageObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vkocr::OcrEngine_SetRecognitionPipeline(page_.engine.engine, &pipeline_);
    const OcrZoneRecord zones[] = {MakeZone(50, 50, 450, 150), MakeZone(550, 50, 950, 150)};
    for (const OcrZoneRecord& zone : zones) ASSERT_EQ(V_OcrPage_AddZoneA(page_.page, &zone), 1);
    pipeline_.script[0] = {L"left"};
    pipeline_.script[1] = {L"right"};
    ASSERT_EQ(V_OcrPage_Recognize(page_.page, nullptr, nullptr), 1);
  }
  OcrTestPage page_{1000, 600};
  ScriptedPipeline pipeline_;
};

TEST_F(PageObjectTest, CopiesAreCutFromTheArea) {
  // The right half: zone 1 moves to the copy's origin with its characters.
  OcrPageAreaOptions options = {sizeof(options), {500, 0, 1000, 600}, 0, 0};
  ASSERT_EQ(V_OcrPage_SetAreaOptions(page_.page, &options), 1);
  VKOCRPAGE copy = nullptr;
  ASSERT_EQ(V_OcrPage_Copy(page_.page, &copy), 1);
  BITMAPHANDLE bitmap;
  ASSERT_EQ(V_OcrPage_GetBitmap(copy, 0, &bitmap, sizeof(bitmap)), 1);
  EXPECT_EQ(bitmap.Width, 500);
  EXPECT_EQ(bitmap.Height, 600);
  uint32_t count = 0;
  ASSERT_EQ(V_OcrPage_GetZoneCount(copy, &count), 1);
  ASSERT_EQ(count, 1u);
  OcrZoneRecord zone;
  zone.uStructSize = sizeof(zone);
  ASSERT_EQ(V_OcrPage_GetZoneAtA(copy, 0, &zone), 1);
  EXPECT_EQ(zone.Bounds.left, 50);
  EXPECT_EQ(zone.Bounds.right, 450);
  EXPECT_EQ(zone.Id, 0);
  wchar_t* text = nullptr;
  int32_t length = 0;
  ASSERT_EQ(V_OcrPage_GetText(copy, 0, &text, &length), 1);
  EXPECT_EQ(std::wstring(text, length), L"right\r\n");
  V_OcrMemory_Free(text);
  OcrPageCharactersRecord characters = {sizeof(characters), nullptr, 0};
  ASSERT_EQ(V_OcrPage_GetRecognizedCharacters(copy, &characters), 1);
  ASSERT_EQ(characters.Count, 1u);
  EXPECT_EQ(characters.Zones[0].Characters[0].Bounds.left, 52);
  V_OcrPage_FreePageCharacters(&characters);
  EXPECT_EQ(V_OcrPage_Destroy(copy), 1);

  // An area off the page gives -2 and no page; one covering it all copies it all.
  options.Area = {2000, 2000, 3000, 3000};
  ASSERT_EQ(V_OcrPage_SetAreaOptions(page_.page, &options), 1);
  copy = reinterpret_cast<VKOCRPAGE>(&options);
  EXPECT_EQ(V_OcrPage_Copy(page_.page, &copy), VK_ERR_NO_BITMAP_DATA);
  EXPECT_EQ(copy, nullptr);
  options.Area = {0, 0, 1000, 600};
  ASSERT_EQ(V_OcrPage_SetAreaOptions(page_.page, &options), 1);
  ASSERT_EQ(V_OcrPage_Copy(page_.page, &copy), 1);
  ASSERT_EQ(V_OcrPage_GetZoneCount(copy, &count), 1);
  EXPECT_EQ(count, 2u);
  V_OcrPage_Destroy(copy);
}

TEST_F(PageObjectTest, ReplacedBitmapsAndTheOverlay) {
  // Free-old 0: the old bitmap the page owned stays the caller's to free
  // (ASan would see a double free otherwise).
  BITMAPHANDLE old;
  ASSERT_EQ(V_OcrPage_GetBitmap(page_.page, 0, &old, sizeof(old)), 1);
  BITMAPHANDLE replacement = MakeWhiteBitmap(800, 500);
  ASSERT_EQ(V_OcrPage_SetBitmap(page_.page, &replacement, 0), 1);
  V_FreeBitmap(&old);
  BITMAPHANDLE now;
  ASSERT_EQ(V_OcrPage_GetBitmap(page_.page, 0, &now, sizeof(now)), 1);
  EXPECT_EQ(now.Width, 800);
  uint32_t count = 0;
  V_OcrPage_GetZoneCount(page_.page, &count);
  EXPECT_EQ(count, 2u);
  int32_t recognized = 0;
  V_OcrPage_IsRecognized(page_.page, &recognized);
  EXPECT_EQ(recognized, 1);
  BITMAPHANDLE empty = {};
  EXPECT_EQ(V_OcrPage_SetBitmap(page_.page, &empty, 1), VK_ERR_EMPTY_BITMAP);

  BITMAPHANDLE overlay = MakeWhiteBitmap(400, 300, 24);
  ASSERT_EQ(V_OcrPage_SetOverlayBitmap(page_.page, &overlay), 1);
  BITMAPHANDLE back = {};
  ASSERT_EQ(V_OcrPage_GetOverlayBitmap(page_.page, &back, sizeof(back)), 1);
  EXPECT_EQ(back.Width, 400);
  EXPECT_EQ(back.Data, overlay.Data);
  ASSERT_EQ(V_OcrPage_SetOverlayBitmap(page_.page, nullptr), 1);
  ASSERT_EQ(V_OcrPage_GetOverlayBitmap(page_.page, &back, sizeof(back)), 1);
  EXPECT_EQ(back.Width, 0);
  V_FreeBitmap(&overlay);
}

TEST_F(PageObjectTest, InversionAndEngineAnalyses) {
  int32_t inverted = -1;
  ASSERT_EQ(V_OcrPage_IsInverted(page_.page, &inverted), 1);
  EXPECT_EQ(inverted, 0);
  BITMAPHANDLE dark = MakeWhiteBitmap(600, 400);
  V_FillBitmap(&dark, 0x000000);
  VKOCRPAGE page = nullptr;
  ASSERT_EQ(V_OcrPage_FromBitmap(page_.engine.engine, &page, &dark, 1, nullptr, nullptr), 1);
  ASSERT_EQ(V_OcrPage_IsInverted(page, &inverted), 1);
  EXPECT_EQ(inverted, 1);
  V_OcrPage_Destroy(page);
  // Without the recognition engine skew and orientation come from the image
  // library's analyses; a blank page has no skew and no lines to turn.
  int32_t angle = 5, confidence = 7;
  EXPECT_EQ(V_OcrPage_GetDeskewAngle(page_.page, &angle), 1);
  EXPECT_EQ(angle, 0);
  EXPECT_EQ(V_OcrPage_GetRotateAngle(page_.page, &angle, &confidence), 1);
  EXPECT_EQ(angle, 0);
  EXPECT_EQ(confidence, 0);
}

}  // namespace
