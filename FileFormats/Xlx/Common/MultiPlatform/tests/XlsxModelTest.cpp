// The workbook model's small operations: page-to-sheet mapping, context
// lifecycle on odd blocks, page geometry and the shared buffer services.
#include <gtest/gtest.h>

#include <cstring>

#include <pugixml.hpp>

#include "XlsxModel.h"
#include "XlsxTestSupport.h"
#include "vkkrn.h"
#include "vkstatus.h"

using namespace testing;

namespace xlsx_model_test {

TEST(XlsxPages, SheetOfAPageAcrossSheets) {
  XlsxSheet sheets[3] = {};
  sheets[0].pageCount = 2;
  sheets[1].pageCount = 3;
  sheets[2].pageCount = 1;
  // The index is the page, counted from one, so slot 0 is filler that the loop does not read.
  // Sheet numbers count from one too: pages 3 to 5 fall on sheet 2, and page 7, past the six that
  // exist, gives 4, one more than the sheet count.
  const int expected[] = {0, 1, 1, 2, 2, 2, 3, 4};
  for (int page = 1; page <= 7; ++page) EXPECT_EQ(XlsxSheets_FindSheetOfPage(sheets, 3, page), expected[page]) << page;
  // With no array or no sheets the answer is 1 whatever the page.
  EXPECT_EQ(XlsxSheets_FindSheetOfPage(nullptr, 3, 5), 1);
  EXPECT_EQ(XlsxSheets_FindSheetOfPage(sheets, 0, 5), 1);
  int32_t sheet = -1, inSheet = -1;
  // Both outputs count from zero, unlike the sheet numbers above: 1 and 2 are the second sheet and
  // its third page.
  XlsxWorkbook_LocatePage(sheets, 3, 2, 5, &sheet, &inSheet);
  EXPECT_EQ(sheet, 1);
  EXPECT_EQ(inSheet, 2);
  // With 0 as the third argument the 3 is not a page of the whole workbook, which would lie on the
  // second sheet; the result is the first page of the third.
  XlsxWorkbook_LocatePage(sheets, 3, 0, 3, &sheet, &inSheet);
  EXPECT_EQ(sheet, 2);
  EXPECT_EQ(inSheet, 0);
}

TEST(XlsxContext, ResetAndFreeIgnoreOddBlocks) {
  EXPECT_EQ(XlsxLoadContext_Reset(nullptr, nullptr, 0), VK_SUCCESS);
  // The first word is not the context tag and the rest are zero. Reset still reports success, and
  // the next word must stay zero although flags of 5 are passed.
  uint32_t foreign[64] = {0x12345678u};
  EXPECT_EQ(XlsxLoadContext_Reset(reinterpret_cast<XlsxLoadContext*>(foreign), nullptr, 5), VK_SUCCESS);
  EXPECT_EQ(foreign[1], 0u);
  EXPECT_EQ(XlsxLoadContext_Free(nullptr), VK_SUCCESS);
  const int64_t before = xlsx_test::LiveResources();
  XlsxLoadContext* context = nullptr;
  RenderSettings settings{};
  settings.uStructSize = VK_RENDERSETTINGS_SIZE;
  settings.XResolution = 77;
  ASSERT_EQ(XlsxLoadContext_Create(&context, &settings, 0x40), VK_SUCCESS);
  EXPECT_EQ(context->tag, kXlsxContextTag);
  // Compares the bytes in memory order, so this also pins how the tag constant is laid out, not
  // just its integer value.
  EXPECT_EQ(std::memcmp(&context->tag, "xslx", 4), 0);
  EXPECT_EQ(context->settings.XResolution, 77);
  EXPECT_EQ(context->loadFlags, 0x40u);
  settings.XResolution = 88;
  EXPECT_EQ(XlsxLoadContext_Reset(context, &settings, 1), VK_SUCCESS);
  EXPECT_EQ(context->settings.XResolution, 88);
  EXPECT_EQ(XlsxLoadContext_Free(context), VK_SUCCESS);
  EXPECT_EQ(xlsx_test::LiveResources(), before);
}

TEST(XlsxGeometry, SettingsBecomeInches) {
  RenderSettings s{};
  s.uStructSize = VK_RENDERSETTINGS_SIZE;
  s.Unit = 0;  // pixels
  s.XResolution = 100;
  s.YResolution = 200;
  s.PageSizeMode = 7;
  s.PageWidth = 1000;
  s.PageHeight = 400;
  s.LeftMargin = 50;
  s.TopMargin = 100;
  XlsxPageGeometry g{};
  // The larger resolution, 200, is taken for both axes and divides every length: 1000 / 200 = 5
  // wide, 50 / 200 = 0.25 for the left margin.
  XlsxPageGeometry_FromSettings(&g, &s, nullptr, 96);
  EXPECT_EQ(g.resolutionX, 200);
  EXPECT_EQ(g.resolutionY, 200);
  EXPECT_EQ(g.pageSizeMode, 1);
  EXPECT_EQ(g.unitMode, 1);
  EXPECT_DOUBLE_EQ(g.pageWidth, 5);
  EXPECT_DOUBLE_EQ(g.pageHeight, 2);
  EXPECT_DOUBLE_EQ(g.left, 0.25);
  EXPECT_DOUBLE_EQ(g.top, 0.5);
  // Mode 0 ignores the 1000 by 400 still set and gives 8.5 by 11 inches; zero resolutions fall
  // back to the 96 passed in.
  s.PageSizeMode = 0;
  s.XResolution = s.YResolution = 0;
  XlsxPageGeometry_FromSettings(&g, &s, nullptr, 96);
  EXPECT_DOUBLE_EQ(g.pageWidth, 8.5);
  EXPECT_DOUBLE_EQ(g.pageHeight, 11);
  EXPECT_EQ(g.resolutionX, 96);
}

TEST(XlsxServicesSmall, GrowBufferContainsAndCopies) {
  void* buffer = nullptr;
  EXPECT_EQ(XlsxGrowBuffer(&buffer, 4, 0, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(XlsxGrowBuffer(nullptr, 4, 0, 2), VK_ERR_INVALID_PARAMETER);
  ASSERT_EQ(XlsxGrowBuffer(&buffer, 4, 0, 2), VK_SUCCESS);
  static_cast<int32_t*>(buffer)[1] = 7;
  // Growing from 2 to 10 elements keeps the old ones and zeroes the new ones.
  ASSERT_EQ(XlsxGrowBuffer(&buffer, 4, 2, 10), VK_SUCCESS);
  EXPECT_EQ(static_cast<int32_t*>(buffer)[1], 7);
  EXPECT_EQ(static_cast<int32_t*>(buffer)[9], 0);
  // Asking for fewer elements than the buffer has is no error.
  EXPECT_EQ(XlsxGrowBuffer(&buffer, 4, 10, 3), VK_SUCCESS);
  V_LocalFree(buffer, VK_SRC);
  EXPECT_EQ(XlsxContainsNoCase("http://x/Hyperlink", "hyperLINK"), 1);
  EXPECT_EQ(XlsxContainsNoCase("worksheet", "sheets"), 0);
  EXPECT_EQ(XlsxContainsNoCase("", "a"), 0);
  EXPECT_EQ(XlsxContainsNoCase(nullptr, "a"), 0);
  char* copy = XlsxStrDupN("abcdef", 3);
  EXPECT_STREQ(copy, "abc");
  XlsxStrFree(&copy);
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(XlsxCallStatusCallback(nullptr), VK_SUCCESS);
}

TEST(XlsxServicesSmall, ListsGrowByTwentySlots) {
  XlsxList* list = nullptr;
  EXPECT_EQ(XlsxGrowList(nullptr), VK_ERR_INVALID_PARAMETER);
  // The first call creates the list from the null pointer, and each call adds one to the length;
  // the 21st outgrows the first 20 slots.
  for (int i = 0; i < 21; ++i) ASSERT_EQ(XlsxGrowList(&list), VK_SUCCESS);
  EXPECT_EQ(list->length, 21);
  EXPECT_EQ(list->capacity, 40);
  // The list holds a pointer to itself, so freeing it must release the slots but not what they
  // point to.
  list->slots[20] = list;
  XlsxList_Free(&list);
  EXPECT_EQ(list, nullptr);
}

TEST(XlsxServicesSmall, OleObjectAndControlAnchors) {
  pugi::xml_document d;
  d.load_string("<mc:AlternateContent><mc:Choice><oleObject><objectPr r:id='rId7'><anchor>"
                "<from><xdr:col>2</xdr:col><xdr:colOff>15</xdr:colOff><xdr:row>4</xdr:row><xdr:rowOff>9</xdr:rowOff></from>"
                "<to><xdr:col>6</xdr:col><xdr:row>10</xdr:row></to></anchor></objectPr></oleObject>"
                "<control><controlPr r:id='rId9'/></control></mc:Choice></mc:AlternateContent>");
  XlsxOleAnchor anchor{};
  // The XML has no colOff under "to", so this value must survive the read.
  anchor.toColumnOffset = 33;
  XlsxReadOleObjectAnchor(d.first_child(), 0, &anchor);
  EXPECT_STREQ(anchor.relationshipId, "rId7");
  // Columns and rows count from zero in the XML and from one in the anchor, so 2 becomes 3;
  // offsets are taken unchanged.
  EXPECT_EQ(anchor.fromColumn, 3);
  EXPECT_EQ(anchor.fromColumnOffset, 15);
  EXPECT_EQ(anchor.fromRow, 5);
  EXPECT_EQ(anchor.fromRowOffset, 9);
  EXPECT_EQ(anchor.toColumn, 7);
  EXPECT_EQ(anchor.toRow, 11);
  EXPECT_EQ(anchor.toColumnOffset, 33);
  XlsxOleAnchor control{};
  // The second argument, 1, picks the control instead of the oleObject. It has no anchor, yet its
  // cells still come out as 1, not 0.
  XlsxReadOleObjectAnchor(d.first_child(), 1, &control);
  EXPECT_STREQ(control.relationshipId, "rId9");
  EXPECT_EQ(control.fromColumn, 1);
  EXPECT_EQ(control.toRow, 1);
}

}  // namespace xlsx_model_test
