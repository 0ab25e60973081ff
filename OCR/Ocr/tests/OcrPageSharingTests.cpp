// The managed layer's record of a page's sharing mode: set together with
// the page image's mode, read back from the page; the page image's own
// setter leaves the record alone.
#include <gtest/gtest.h>

#include "OcrTestPage.h"
#include "vkbitmap.h"
#include "vkocr.h"
#include "vkstatus.h"

namespace {

TEST(PageSharingMode, TheMirrorFollowsCreationAndTheManagedSetter) {
  struct Case {
    const char* label;
    int32_t view;       // view perspective of the caller's bitmap
    int32_t created;    // sharing mode given to FromBitmap
    int32_t mirror;     // read back after creation
  };
  const Case cases[] = {
      {"caller's top-left bitmap", VK_VIEW_TOPLEFT, 0, 0},
      {"page owns it", VK_VIEW_TOPLEFT, 1, 1},
      // Turning a caller's bitmap upright makes a private copy first.
      {"caller's bottom-left bitmap", VK_VIEW_BOTTOMLEFT, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    OcrTestEngine engine;
    BITMAPHANDLE bitmap = MakeWhiteBitmap(64, 48, 1, c.view);
    VKOCRPAGE page = nullptr;
    ASSERT_EQ(V_OcrPage_FromBitmap(engine.engine, &page, &bitmap, c.created, nullptr, nullptr), 1);
    EXPECT_EQ(OcrPage_GetBitmapSharingMode(page), c.mirror);
    // The page image's setter changes ownership but not the record.
    EXPECT_EQ(V_OcrPage_SetPageImageSharingMode(page, c.mirror ? 0 : 1), 1);
    EXPECT_EQ(OcrPage_GetBitmapSharingMode(page), c.mirror);
    EXPECT_EQ(V_OcrPage_SetPageImageSharingMode(page, c.mirror), 1);
    // The managed setter changes both: handing a caller's bitmap to the page
    // means the page frees it (LeakSanitizer sees no leak, ASan no double free).
    EXPECT_EQ(OcrPage_SetBitmapSharingMode(page, 1), 1);
    EXPECT_EQ(OcrPage_GetBitmapSharingMode(page), 1);
    EXPECT_EQ(V_OcrPage_Destroy(page), 1);
    // A private copy was made at creation: the original stays the caller's.
    if (c.created == 0 && c.mirror == 1) {
      EXPECT_EQ(V_FreeBitmap(&bitmap), 1);
    }
  }
  EXPECT_EQ(OcrPage_SetBitmapSharingMode(nullptr, 1), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(OcrPage_GetBitmapSharingMode(nullptr), VK_ERR_INVALID_PARAMETER);
}

TEST(PageSharingMode, GivingTheBitmapBackLeavesItToTheCaller) {
  OcrTestEngine engine;
  BITMAPHANDLE bitmap = MakeWhiteBitmap(64, 48);
  VKOCRPAGE page = nullptr;
  ASSERT_EQ(V_OcrPage_FromBitmap(engine.engine, &page, &bitmap, 1, nullptr, nullptr), 1);
  EXPECT_EQ(OcrPage_SetBitmapSharingMode(page, 0), 1);
  EXPECT_EQ(OcrPage_GetBitmapSharingMode(page), 0);
  EXPECT_EQ(V_OcrPage_Destroy(page), 1);
  // The pixels are still the caller's to use and free.
  EXPECT_EQ(V_FillBitmap(&bitmap, 0), 1);
  EXPECT_EQ(V_FreeBitmap(&bitmap), 1);
}

}  // namespace
