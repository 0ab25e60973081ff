// The plug-in's entry points called as the file host calls them: the page
// description, the parse kept in the slot and its reuse, pages painted at
// once from one parse, the page painter's size rules and bad input.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Common/XlsViwerPage.h"
#include "Workbook.h"
#include "Wrksheet.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkkrn_io.h"
#include "vkstatus.h"

extern "C" {
int fltInfo(FilterInfoRecord *record);
int fltLoad(FilterLoadRecord *record);
int fltSave(void *record);
int fltFreeData(void *block, int32_t flag);
}

using namespace testing;

namespace xls_plugin_test {

std::string PluginFixture(const std::string &name) {
  const char *dir = std::getenv("VK_TEST_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/fixtures/" + name;
}

RenderSettings PluginSettings(int32_t resolution = 96, int32_t kind = 0,
                              double width = 0, double height = 0) {
  RenderSettings s{};
  s.uStructSize = VK_RENDERSETTINGS_SIZE;
  s.Unit = 1;
  s.XResolution = s.YResolution = resolution;
  s.PageSizeMode = kind;
  s.PageWidth = width;
  s.PageHeight = height;
  return s;
}

// One fltInfo call over an open file.
struct InfoCall {
  FilterFileInfo info{};
  FilterLoadOptions options{};
  FilterInfoRecord record{};
  VKRHANDLE file = VK_INVALID_RHANDLE;
  InfoCall(const std::string &path, FilterDataSlot *slot,
           const RenderSettings &settings, uint32_t flags, int32_t page = 1) {
    V_InitFileInfo(&info);
    options.uStructSize = sizeof options;
    options.PageNumber = page;
    file = V_RedirectedOpenA(path.c_str(), 0x8000, 0x100);
    record.FileName = path.c_str();
    name = path;
    record.FileName = name.c_str();
    record.File = file;
    record.FileInfo = &info;
    record.Slot = slot;
    record.Options = &options;
    record.RenderFlags = flags;
    record.Settings = settings;
  }
  ~InfoCall() {
    if (file != VK_INVALID_RHANDLE)
      V_RedirectedClose(file);
  }
  int Run() { return fltInfo(&record); }
  std::string name;
};

// One fltLoad call whose rows are collected.
struct LoadCall {
  FilterFileInfo info{};
  FilterLoadOptions options{};
  FilterLoadRecord record{};
  std::string name;
  std::vector<uint8_t> pixels;
  int32_t width = 0, rows = 0;
  LoadCall(const std::string &path, FilterDataSlot *slot,
           const RenderSettings &settings, uint32_t flags, int32_t page)
      : name(path) {
    V_InitFileInfo(&info);
    options.uStructSize = sizeof options;
    options.PageNumber = page;
    record.FileName = name.c_str();
    record.FileInfo = &info;
    record.Slot = slot;
    record.Options = &options;
    record.RenderFlags = flags;
    record.Settings = settings;
    record.UserData = this;
    record.Callback = [](FilterFileInfo *, BITMAPHANDLE *bitmap, uint8_t *row,
                         uint32_t, int32_t, int32_t count, void *user) -> int {
      auto *self = static_cast<LoadCall *>(user);
      self->width = bitmap->Width;
      self->pixels.insert(self->pixels.end(), row,
                          row + static_cast<size_t>(bitmap->Width) * 3 * count);
      self->rows += count;
      return 1;
    };
  }
  int Run() { return fltLoad(&record); }
};

struct PluginSlot {
  FilterDataSlot slot{};
  ~PluginSlot() {
    void *block = slot.Block;
    if (block)
      fltFreeData(block, 0);
  }
};

// The slot's block by value (the slot's layout leaves it unaligned).
void *HeldBlock(const PluginSlot &holder) {
  void *block = nullptr;
  std::memcpy(&block,
              reinterpret_cast<const uint8_t *>(&holder.slot) +
                  offsetof(FilterDataSlot, Block),
              sizeof block);
  return block;
}

struct PageCase {
  const char *fixture;
  uint32_t flags;
  int32_t pages;
};

class XlsPluginPages : public TestWithParam<PageCase> {};

TEST_P(XlsPluginPages, DescribesTheWorkbook) {
  PluginSlot slot;
  InfoCall call(PluginFixture(GetParam().fixture), &slot.slot,
                PluginSettings(0), GetParam().flags);
  ASSERT_EQ(call.Run(), VK_SUCCESS);
  EXPECT_EQ(call.info.Format, VK_FMT_XLS);
  EXPECT_EQ(call.info.TotalPages, GetParam().pages);
  EXPECT_EQ(call.info.BitsPerPixel, 24);
  EXPECT_GT(call.info.Width, 0);
  EXPECT_GT(call.info.Height, 0);
  EXPECT_GT(call.info.XResolution, 0);
  ASSERT_NE(HeldBlock(slot), nullptr);
  // The cached path reports the same page and the same normalised resolution.
  InfoCall again(PluginFixture(GetParam().fixture), &slot.slot,
                 PluginSettings(0), GetParam().flags);
  void *block = HeldBlock(slot);
  ASSERT_EQ(again.Run(), VK_SUCCESS);
  EXPECT_EQ(HeldBlock(slot), block);
  EXPECT_EQ(again.info.TotalPages, call.info.TotalPages);
  EXPECT_EQ(again.info.Width, call.info.Width);
  EXPECT_EQ(again.info.XResolution, call.info.XResolution);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, XlsPluginPages,
                         Values(PageCase{"paint.xls", 0, 1},
                                PageCase{"cells.xls", 0, 2},
                                PageCase{"pages.xls", 0, 1},
                                PageCase{"default_password.xls", 0, 1}));

TEST(XlsPlugin, AChangedFlagsWordParsesAgainIntoPrintedPages) {
  PluginSlot slot;
  InfoCall whole(PluginFixture("pages.xls"), &slot.slot, PluginSettings(96), 0);
  ASSERT_EQ(whole.Run(), VK_SUCCESS);
  InfoCall printed(PluginFixture("pages.xls"), &slot.slot, PluginSettings(96),
                   kXlsFlagPaginate);
  ASSERT_EQ(printed.Run(), VK_SUCCESS);
  EXPECT_EQ(whole.info.TotalPages, 1);
  EXPECT_GT(printed.info.TotalPages, 1);
  // Page numbers beyond the count report the count.
  InfoCall beyond(PluginFixture("pages.xls"), &slot.slot, PluginSettings(96),
                  kXlsFlagPaginate, 999);
  ASSERT_EQ(beyond.Run(), VK_SUCCESS);
  EXPECT_EQ(beyond.info.PageNumber, printed.info.TotalPages);
}

TEST(XlsPlugin, PagesPaintedAtOnceFromOneParseMatchThoseOneAfterTheOther) {
  const std::string path = PluginFixture("cells.xls");
  PluginSlot slot;
  InfoCall info(path, &slot.slot, PluginSettings(96), 0);
  ASSERT_EQ(info.Run(), VK_SUCCESS);
  ASSERT_EQ(info.info.TotalPages, 2);
  LoadCall first(path, &slot.slot, PluginSettings(96), 0, 1),
      second(path, &slot.slot, PluginSettings(96), 0, 2);
  ASSERT_EQ(first.Run(), VK_SUCCESS);
  ASSERT_EQ(second.Run(), VK_SUCCESS);
  EXPECT_GT(first.rows, 0);
  EXPECT_NE(first.pixels, second.pixels);
  for (int round = 0; round < 2; ++round) {
    LoadCall a(path, &slot.slot, PluginSettings(96), 0, 1),
        b(path, &slot.slot, PluginSettings(96), 0, 2);
    int sa = 0, sb = 0;
    std::thread ta([&] { sa = a.Run(); }), tb([&] { sb = b.Run(); });
    ta.join();
    tb.join();
    ASSERT_EQ(sa, VK_SUCCESS);
    ASSERT_EQ(sb, VK_SUCCESS);
    EXPECT_EQ(a.pixels, first.pixels);
    EXPECT_EQ(b.pixels, second.pixels);
  }
  // Without a slot the call parses for itself and paints the same page.
  LoadCall alone(path, nullptr, PluginSettings(96), 0, 2);
  ASSERT_EQ(alone.Run(), VK_SUCCESS);
  EXPECT_EQ(alone.pixels, second.pixels);
}

TEST(XlsPlugin, TheHostMaximumScalesALargerPage) {
  const std::string path = PluginFixture("paint.xls");
  LoadCall full(path, nullptr, PluginSettings(96), 0, 1);
  ASSERT_EQ(full.Run(), VK_SUCCESS);
  const int32_t width = full.width, height = full.rows;
  LoadCall capped(path, nullptr, PluginSettings(96), 0, 1);
  capped.record.PageWidth = width / 2;
  capped.record.PageHeight = height / 2;
  ASSERT_EQ(capped.Run(), VK_SUCCESS);
  EXPECT_EQ(capped.width, width / 2);
  EXPECT_EQ(capped.rows, height / 2);
  // Only one side beyond the maximum keeps the page's size.
  LoadCall one(path, nullptr, PluginSettings(96), 0, 1);
  one.record.PageWidth = width / 2;
  one.record.PageHeight = height * 2;
  ASSERT_EQ(one.Run(), VK_SUCCESS);
  EXPECT_EQ(one.width, width);
  EXPECT_EQ(one.rows, height);
}

TEST(XlsPlugin, BadCallsAndFilesGiveTheirStatus) {
  EXPECT_EQ(fltInfo(nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(fltLoad(nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(fltSave(nullptr), VK_ERR_NOT_AVAILABLE);
  int32_t other = 0x41414141;
  EXPECT_EQ(fltFreeData(nullptr, 0), VK_SUCCESS);
  EXPECT_EQ(fltFreeData(&other, 0), VK_SUCCESS);
  PluginSlot slot;
  {
    InfoCall margins(PluginFixture("paint.xls"), &slot.slot,
                     PluginSettings(96, 1, 8.5, 11), 0);
    margins.record.Settings.LeftMargin = margins.record.Settings.RightMargin =
        5;
    EXPECT_EQ(margins.Run(), VK_ERR_INVALID_PARAMETER);
    EXPECT_EQ(HeldBlock(slot), nullptr);
  }
  {
    InfoCall noHandle(PluginFixture("paint.xls"), &slot.slot,
                      PluginSettings(96), 0);
    noHandle.record.File = VK_INVALID_RHANDLE;
    EXPECT_EQ(noHandle.Run(), VK_ERR_INVALID_PARAMETER);
  }
  {
    InfoCall notXls(PluginFixture("picture.png"), &slot.slot,
                    PluginSettings(96), 0);
    EXPECT_LT(notXls.Run(), 0);
    EXPECT_EQ(HeldBlock(slot), nullptr);
  }
  LoadCall missing(PluginFixture("missing.xls"), nullptr, PluginSettings(96), 0,
                   1);
  EXPECT_EQ(missing.Run(), VK_ERR_FILE_OPEN);
  LoadCall notXls(PluginFixture("picture.png"), nullptr, PluginSettings(96), 0,
                  1);
  EXPECT_EQ(notXls.Run(), VK_ERR_FORMAT);
  EXPECT_EQ(notXls.rows, 0);
}

TEST(XlsPlugin, AWholeSheetPageTooLargeForABitmapFailsBeforeAnyIsMade) {
  XlsSheet sheet;
  XlsPageRect page{100000, 100000, 0, 0};
  sheet.pages = &page;
  sheet.pageCount = 1;
  sheet.width = sheet.height = 100000;
  XlsWorkbook wb;
  wb.sheets = &sheet;
  wb.sheetCount = 1;
  EXPECT_EQ(XlsView_PaintPage(&wb, 100000, 100000), VK_ERR_PAGE_TOO_LARGE);
  sheet.pages = nullptr;
  sheet.pageCount = 0;
  wb.sheets = nullptr;
}

struct ScaleCase {
  int32_t fit;
  double sx, sy, wantX, wantY;
};

TEST(XlsPlugin, PageScaleByFitFlag) {
  const ScaleCase cases[] = {{0, 1.4, 0.8, 1, 1},     {1, 1.4, 0.8, 0.8, 0.8},
                             {1, 1.4, 1.2, 1, 1},     {2, 1.4, 1.2, 1.2, 1.2},
                             {3, 1.4, 1.2, 1.4, 1.4}, {4, 1.4, 1.2, 1.4, 1.2}};
  for (const ScaleCase &c : cases) {
    double x = 0, y = 0;
    XlsView_PageScale(0, c.fit, c.sx, c.sy, &x, &y);
    EXPECT_DOUBLE_EQ(x, c.wantX) << c.fit;
    EXPECT_DOUBLE_EQ(y, c.wantY) << c.fit;
    XlsView_PageScale(2, c.fit, c.sx, c.sy, &x, &y);
    EXPECT_DOUBLE_EQ(x, 1);
  }
}

} // namespace xls_plugin_test
