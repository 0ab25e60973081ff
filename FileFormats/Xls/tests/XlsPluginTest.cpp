// The plug-in's entry points called as the file host calls them: the page
// description, the parse kept in the slot and its reuse, pages painted at
// once from one parse, the page painter's size rules and bad input.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Common/XlsViwerPage.h"
#include "OLEFormatMetaData.h"
#include "VkOlePropsTsv.h"
#include "Workbook.h"
#include "Wrksheet.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkkrn_io.h"
#include "vkstatus.h"

extern "C" {
// C linkage drops parameter types from the symbol names, so the linker cannot notice a mismatch.
// These declarations must be kept equal to the definitions by hand.
int fltInfo(FilterInfoRecord* record);
int fltLoad(FilterLoadRecord* record);
int fltSave(void* record);
int fltFreeData(void* block, int32_t flag);
int fltReadFileMetaDataItems(MetaDataRequest* request);
}

using namespace testing;

namespace xls_plugin_test {

// Without the environment variable the path is relative to the working directory: "paint.xls"
// becomes "./fixtures/paint.xls".
std::string PluginFixture(const std::string& name) {
  const char* dir = std::getenv("VK_TEST_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/fixtures/" + name;
}

// Value-initialisation leaves every field not set here at zero, margins included. Tests that need
// margins write them into the record's Settings afterwards.
RenderSettings PluginSettings(int32_t resolution = 96, int32_t kind = 0, double width = 0, double height = 0) {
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
  // The record keeps raw pointers to this object's info, options and name, so an InfoCall must
  // stay where it was built until Run returns. The slot is borrowed and must outlive the call.
  InfoCall(const std::string& path, FilterDataSlot* slot, const RenderSettings& settings, uint32_t flags,
           int32_t page = 1) {
    V_InitFileInfo(&info);
    options.uStructSize = sizeof options;
    options.PageNumber = page;
    file = V_RedirectedOpenA(path.c_str(), 0x8000, 0x100);
    record.FileName = path.c_str();
    // Callers pass temporaries such as PluginFixture(...), which end with the declaration. The
    // record's name therefore has to point into a copy that lives as long as the call.
    name = path;
    record.FileName = name.c_str();
    record.File = file;
    record.FileInfo = &info;
    record.Slot = slot;
    record.Options = &options;
    record.RenderFlags = flags;
    record.Settings = settings;
  }
  // Closes the handle kept in file rather than record.File, so a test may overwrite record.File
  // with an invalid handle and the file is still closed.
  ~InfoCall() {
    if (file != VK_INVALID_RHANDLE) V_RedirectedClose(file);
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
  // Both stay 0 when the callback never runs; the failure tests read rows to show that nothing was
  // delivered. After a complete load, rows is the page height.
  int32_t width = 0, rows = 0;
  // No file handle is passed, only the name. As with InfoCall, the record points into this object,
  // and UserData is its address, so it must not be copied or moved before Run.
  LoadCall(const std::string& path, FilterDataSlot* slot, const RenderSettings& settings, uint32_t flags, int32_t page)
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
    record.LoadFromMemory = V_LoadBitmapMemoryA;  // the file host's picture decoder
    // The lambda captures nothing because it has to convert to a plain function pointer; the
    // object comes back through the user argument instead.
    record.Callback = [](FilterFileInfo*, BITMAPHANDLE* bitmap, uint8_t* row, uint32_t, int32_t, int32_t count,
                         void* user) -> int {
      auto* self = static_cast<LoadCall*>(user);
      self->width = bitmap->Width;
      // Takes the rows as packed 24-bit pixels: a width of 100 and a count of 10 append 3000
      // bytes. Padding between rows would be copied as pixels. The cast comes first so that the
      // product is computed in size_t and not in 32 bits.
      self->pixels.insert(self->pixels.end(), row, row + static_cast<size_t>(bitmap->Width) * 3 * count);
      self->rows += count;
      return 1;
    };
  }
  int Run() { return fltLoad(&record); }
};

// Owns what the plug-in leaves in the slot and frees it at scope end. Declare it before the calls
// that use it: locals are destroyed in reverse order, so the calls end first and the block goes
// last.
struct PluginSlot {
  FilterDataSlot slot{};
  ~PluginSlot() {
    void* block = slot.Block;
    if (block) fltFreeData(block, 0);
  }
};

// The slot's block by value (the slot's layout leaves it unaligned).
void* HeldBlock(const PluginSlot& holder) {
  void* block = nullptr;
  // Copying the bytes avoids forming a misaligned reference, which the gtest comparison macros
  // would need since they take their arguments by reference.
  std::memcpy(&block, reinterpret_cast<const uint8_t*>(&holder.slot) + offsetof(FilterDataSlot, Block), sizeof block);
  return block;
}

struct PageCase {
  const char* fixture;
  uint32_t flags;
  int32_t pages;
};

// Empty on purpose: it only carries the parameter, and each test builds its own slot, so no parse
// passes from one case to the next.
class XlsPluginPages : public TestWithParam<PageCase> {};

TEST_P(XlsPluginPages, DescribesTheWorkbook) {
  PluginSlot slot;
  // A resolution of 0 leaves the choice to the plug-in. The test fixes no number and only wants a
  // positive value that the second call repeats.
  InfoCall call(PluginFixture(GetParam().fixture), &slot.slot, PluginSettings(0), GetParam().flags);
  ASSERT_EQ(call.Run(), VK_SUCCESS);
  EXPECT_EQ(call.info.Format, VK_FMT_XLS);
  EXPECT_EQ(call.info.TotalPages, GetParam().pages);
  EXPECT_EQ(call.info.BitsPerPixel, 24);
  EXPECT_GT(call.info.Width, 0);
  EXPECT_GT(call.info.Height, 0);
  EXPECT_GT(call.info.XResolution, 0);
  ASSERT_NE(HeldBlock(slot), nullptr);
  // The cached path reports the same page and the same normalised resolution.
  InfoCall again(PluginFixture(GetParam().fixture), &slot.slot, PluginSettings(0), GetParam().flags);
  // Taken before the second call: an unchanged address afterwards shows that the kept parse was
  // used and not replaced by a new one.
  void* block = HeldBlock(slot);
  ASSERT_EQ(again.Run(), VK_SUCCESS);
  EXPECT_EQ(HeldBlock(slot), block);
  EXPECT_EQ(again.info.TotalPages, call.info.TotalPages);
  EXPECT_EQ(again.info.Width, call.info.Width);
  EXPECT_EQ(again.info.XResolution, call.info.XResolution);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, XlsPluginPages,
                         Values(PageCase{"paint.xls", 0, 1}, PageCase{"cells.xls", 0, 2}, PageCase{"pages.xls", 0, 1},
                                PageCase{"default_password.xls", 0, 1}, PageCase{"shapes.xls", 0, 2}));

TEST(XlsPlugin, AChangedFlagsWordParsesAgainIntoPrintedPages) {
  PluginSlot slot;
  InfoCall whole(PluginFixture("pages.xls"), &slot.slot, PluginSettings(96), 0);
  ASSERT_EQ(whole.Run(), VK_SUCCESS);
  // Same file, slot and settings as the call before; only the flags differ. Reusing the first
  // parse here would report its single page again.
  InfoCall printed(PluginFixture("pages.xls"), &slot.slot, PluginSettings(96), kXlsFlagPaginate);
  ASSERT_EQ(printed.Run(), VK_SUCCESS);
  EXPECT_EQ(whole.info.TotalPages, 1);
  EXPECT_GT(printed.info.TotalPages, 1);
  // Page numbers beyond the count report the count.
  InfoCall beyond(PluginFixture("pages.xls"), &slot.slot, PluginSettings(96), kXlsFlagPaginate, 999);
  ASSERT_EQ(beyond.Run(), VK_SUCCESS);
  // Page 999 is clamped to the last page rather than refused.
  EXPECT_EQ(beyond.info.PageNumber, printed.info.TotalPages);
}

// Cells, and drawing objects (shapes, a picture, a check box, a chart).
class XlsPluginParallel : public TestWithParam<const char*> {};

TEST_P(XlsPluginParallel, PagesPaintedAtOnceFromOneParseMatchThoseOneAfterTheOther) {
  const std::string path = PluginFixture(GetParam());
  PluginSlot slot;
  InfoCall info(path, &slot.slot, PluginSettings(96), 0);
  ASSERT_EQ(info.Run(), VK_SUCCESS);
  // The page numbers 1 and 2 are fixed below, so a fixture added to this suite must have exactly
  // two pages.
  ASSERT_EQ(info.info.TotalPages, 2);
  LoadCall first(path, &slot.slot, PluginSettings(96), 0, 1), second(path, &slot.slot, PluginSettings(96), 0, 2);
  ASSERT_EQ(first.Run(), VK_SUCCESS);
  ASSERT_EQ(second.Run(), VK_SUCCESS);
  EXPECT_GT(first.rows, 0);
  // Guards the comparisons below: if both pages looked alike, a thread that painted the other
  // thread's page would go unnoticed.
  EXPECT_NE(first.pixels, second.pixels);
  for (int round = 0; round < 2; ++round) {
    // Each thread gets its own record and pixel buffer, so the slot and the parse it holds are
    // what the two loads share.
    LoadCall a(path, &slot.slot, PluginSettings(96), 0, 1), b(path, &slot.slot, PluginSettings(96), 0, 2);
    int sa = 0, sb = 0;
    std::thread ta([&] { sa = a.Run(); }), tb([&] { sb = b.Run(); });
    // Both joins come before any ASSERT. A failed ASSERT returns from the test, and destroying a
    // thread that is still joinable terminates the process. The joins also make sa, sb and the
    // pixels visible to this thread.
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

INSTANTIATE_TEST_SUITE_P(Fixtures, XlsPluginParallel, Values("cells.xls", "shapes.xls"));

// A private temporary folder (TMPDIR) for the length of a test, so that
// other tests' files do not show in it.
struct PrivateTemporaryFolder {
  std::string folder, saved;
  bool had = false;
  // setenv changes the whole process and is not safe beside threads that read the environment, so
  // create this object while no other thread runs.
  PrivateTemporaryFolder() {
    const char* env = std::getenv("TMPDIR");
    // Kept apart from the value so that the destructor can tell an unset TMPDIR from an empty one
    // and restore exactly what was there.
    had = env != nullptr;
    // Copied because the pointer from getenv may no longer be valid once setenv has run.
    if (had) saved = env;
    std::string pattern = std::string(env && *env ? env : "/tmp") + "/xls_plugin_XXXXXX";
    // mkdtemp writes the generated name over the six X characters, hence the writable buffer. On
    // failure folder stays empty and TMPDIR is left alone, so users must check folder first.
    if (mkdtemp(&pattern[0])) folder = pattern;
    if (!folder.empty()) setenv("TMPDIR", folder.c_str(), 1);
  }
  ~PrivateTemporaryFolder() {
    if (had) setenv("TMPDIR", saved.c_str(), 1);
    else unsetenv("TMPDIR");
    // rmdir removes only an empty folder, so files left behind by a failing test stay on disk.
    if (!folder.empty()) rmdir(folder.c_str());
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list, the same answer as an empty folder.
    if (DIR* dir = opendir(folder.c_str())) {
      while (const dirent* entry = readdir(dir))
        if (std::strcmp(entry->d_name, ".") && std::strcmp(entry->d_name, "..")) names.push_back(entry->d_name);
      closedir(dir);
    }
    return names;
  }
};

// A kept parse, its pages and fltFreeData leave no kernel resource and no
// temporary file behind; the first round warms the process-wide caches.
TEST(XlsPlugin, FreeDataLeavesNoResourceAndNoTemporaryFile) {
  const std::string path = PluginFixture("shapes.xls");
  PrivateTemporaryFolder temporary;
  ASSERT_FALSE(temporary.folder.empty());
  int64_t before = 0;
  for (int round = 0; round < 2; ++round) {
    // Counted after the first round, so what the caches took then is part of the baseline. If they
    // hold 5 resources, the second round must end at 5 again.
    if (round == 1) before = V_ResourceCount(0);
    {
      // The inner block ends the slot's life, and so calls fltFreeData, before the folder is
      // listed and the resources are counted.
      PluginSlot slot;
      InfoCall info(path, &slot.slot, PluginSettings(96), 0);
      ASSERT_EQ(info.Run(), VK_SUCCESS);
      for (int32_t page = 1; page <= info.info.TotalPages; ++page) {
        LoadCall load(path, &slot.slot, PluginSettings(96), 0, page);
        ASSERT_EQ(load.Run(), VK_SUCCESS);
      }
      ASSERT_NE(HeldBlock(slot), nullptr);
    }
    EXPECT_TRUE(temporary.Names().empty());
  }
  EXPECT_EQ(V_ResourceCount(0), before);
}

TEST(XlsPlugin, TheHostMaximumScalesALargerPage) {
  const std::string path = PluginFixture("paint.xls");
  LoadCall full(path, nullptr, PluginSettings(96), 0, 1);
  ASSERT_EQ(full.Run(), VK_SUCCESS);
  const int32_t width = full.width, height = full.rows;
  LoadCall capped(path, nullptr, PluginSettings(96), 0, 1);
  // This is the host's limit in the load record, a different field from Settings.PageWidth. The
  // halves are integer divisions: a width of 801 gives a limit of 400, and the result must match
  // it exactly.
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
  // A block the plug-in did not make. It lies on the stack, so releasing it would be an error, and
  // it is four bytes long, so a check that read further would run past it.
  int32_t other = 0x41414141;
  EXPECT_EQ(fltFreeData(nullptr, 0), VK_SUCCESS);
  EXPECT_EQ(fltFreeData(&other, 0), VK_SUCCESS);
  PluginSlot slot;
  {
    InfoCall margins(PluginFixture("paint.xls"), &slot.slot, PluginSettings(96, 1, 8.5, 11), 0);
    // The two side margins add up to 10 on a page 8.5 wide, which leaves no room for content.
    margins.record.Settings.LeftMargin = margins.record.Settings.RightMargin = 5;
    EXPECT_EQ(margins.Run(), VK_ERR_INVALID_PARAMETER);
    // The slot is shared by the three failing calls and must stay empty, so that a failed call
    // leaves nothing for a later one to reuse.
    EXPECT_EQ(HeldBlock(slot), nullptr);
  }
  {
    InfoCall noHandle(PluginFixture("paint.xls"), &slot.slot, PluginSettings(96), 0);
    noHandle.record.File = VK_INVALID_RHANDLE;
    EXPECT_EQ(noHandle.Run(), VK_ERR_INVALID_PARAMETER);
  }
  {
    InfoCall notXls(PluginFixture("picture.png"), &slot.slot, PluginSettings(96), 0);
    // Only the sign is checked for fltInfo; the exact status for a file of another format is
    // pinned for fltLoad below.
    EXPECT_LT(notXls.Run(), 0);
    EXPECT_EQ(HeldBlock(slot), nullptr);
  }
  LoadCall missing(PluginFixture("missing.xls"), nullptr, PluginSettings(96), 0, 1);
  EXPECT_EQ(missing.Run(), VK_ERR_FILE_OPEN);
  LoadCall notXls(PluginFixture("picture.png"), nullptr, PluginSettings(96), 0, 1);
  EXPECT_EQ(notXls.Run(), VK_ERR_FORMAT);
  EXPECT_EQ(notXls.rows, 0);
}

TEST(XlsPlugin, AWholeSheetPageTooLargeForABitmapFailsBeforeAnyIsMade) {
  XlsSheet sheet;
  XlsPageRect page{100000, 100000, 0, 0};
  // The sheet borrows a local page rather than an allocated array, and the workbook borrows the
  // sheet in the same way.
  sheet.pages = &page;
  sheet.pageCount = 1;
  sheet.width = sheet.height = 100000;
  XlsWorkbook wb;
  wb.sheets = &sheet;
  wb.sheetCount = 1;
  // The page has 10^10 pixels, beyond the range of a 32-bit count and about 30 GB at three bytes
  // each. The refusal has to come from arithmetic on the sizes, not from a failed allocation.
  EXPECT_EQ(XlsView_PaintPage(&wb, 100000, 100000), VK_ERR_PAGE_TOO_LARGE);
  // The borrowed pointers are taken back before the objects go out of scope, so their destruction
  // cannot reach the test's locals.
  sheet.pages = nullptr;
  sheet.pageCount = 0;
  wb.sheets = nullptr;
}

TEST(XlsPlugin, AWholeSheetPageOfHugeColumnsAndRowsIsRefusedBeforeItsBitmap) {
  // huge.xls (make_huge_fixture.py): over 100,000 pixels each way at 96 dpi.
  const std::string path = PluginFixture("huge.xls");
  PluginSlot slot;
  InfoCall info(path, &slot.slot, PluginSettings(96), 0);
  // Describing the sheet succeeds and reports its full size; only painting it is refused.
  ASSERT_EQ(info.Run(), VK_SUCCESS);
  EXPECT_GT(info.info.Width, 100000);
  EXPECT_GT(info.info.Height, 100000);
  LoadCall load(path, &slot.slot, PluginSettings(96), 0, 1);
  EXPECT_EQ(load.Run(), VK_ERR_PAGE_TOO_LARGE);
  EXPECT_EQ(load.rows, 0);
  // Printed pages of the same sheet are paper-sized and drawn.
  LoadCall printed(path, nullptr, PluginSettings(96), kXlsFlagPaginate, 1);
  EXPECT_EQ(printed.Run(), VK_SUCCESS);
  EXPECT_GT(printed.rows, 0);
}

// sx and sy are the scales at which the page would fit across and down; wantX and wantY are the
// scales expected for the fit flag.
struct ScaleCase {
  int32_t fit;
  double sx, sy, wantX, wantY;
};

TEST(XlsPlugin, PageScaleByFitFlag) {
  // Flag 0 keeps 1. Flag 1 takes the smaller scale but never enlarges: 1.4 and 0.8 give 0.8, while
  // 1.4 and 1.2 give 1. Flag 2 takes the smaller without that limit (1.2), flag 3 the larger
  // (1.4), and flag 4 scales each side by its own.
  const ScaleCase cases[] = {{0, 1.4, 0.8, 1, 1},     {1, 1.4, 0.8, 0.8, 0.8}, {1, 1.4, 1.2, 1, 1},
                             {2, 1.4, 1.2, 1.2, 1.2}, {3, 1.4, 1.2, 1.4, 1.4}, {4, 1.4, 1.2, 1.4, 1.2}};
  for (const ScaleCase& c : cases) {
    double x = 0, y = 0;
    XlsView_PageScale(0, c.fit, c.sx, c.sy, &x, &y);
    EXPECT_DOUBLE_EQ(x, c.wantX) << c.fit;
    EXPECT_DOUBLE_EQ(y, c.wantY) << c.fit;
    // With 2 as the first argument the horizontal scale is 1 whatever the flag. x still holds the
    // previous result, so where that was not 1 the call must have written it.
    XlsView_PageScale(2, c.fit, c.sx, c.sy, &x, &y);
    EXPECT_DOUBLE_EQ(x, 1);
  }
}

// The host's item holder: its +12 points to the items the callback makes.
struct ItemHolder {
  uint8_t bytes[24] = {};
  std::vector<MetaDataItem> items;
  static int Allocate(void* holder, int32_t count) {
    auto* self = static_cast<ItemHolder*>(holder);
    // Sizes the vector once with zeroed items. The address is taken only afterwards, because
    // assign may move the storage; the vector must not grow while the plug-in fills it.
    self->items.assign(static_cast<size_t>(count), MetaDataItem{});
    MetaDataItem* at = self->items.data();
    // An 8-byte pointer at offset 12 is not aligned, so it is copied bytewise into bytes 12 to 19.
    std::memcpy(self->bytes + 12, &at, sizeof at);
    return 1;
  }
};

// A null password stands for none given. The strings are copied into the map before the holder
// ends. If the callback never runs the map is empty, and if a name occurs twice the later value
// wins.
std::map<std::string, std::string> ReadItems(const std::string& path, int* status, const char* password = nullptr) {
  ItemHolder holder;
  PasswordSource source{};
  source.Password = password;
  MetaDataRequest request{};
  request.Password = &source;
  request.FileName = path.c_str();
  request.Holder = &holder;
  request.Callback = ItemHolder::Allocate;
  *status = fltReadFileMetaDataItems(&request);
  std::map<std::string, std::string> out;
  for (const MetaDataItem& item : holder.items) out[item.Name] = item.Value;
  return out;
}

TEST(XlsPluginProperties, TheItemsOlefileReads) {
  const auto expected = VkReadOlePropsTsv(PluginFixture("props.tsv"));
  // Without this, a missing or empty table would let the loop below pass without comparing
  // anything.
  ASSERT_GE(expected.size(), 6u);
  int status = 0;
  const auto items = ReadItems(PluginFixture("props.xls"), &status);
  EXPECT_EQ(status, VK_SUCCESS);
  for (const auto& e : expected) {
    const auto found = items.find(e.first);
    ASSERT_NE(found, items.end()) << e.first;
    EXPECT_EQ(found->second, e.second) << e.first;
  }
  // A workbook without a summary gives no items and success.
  const auto none = ReadItems(PluginFixture("cells.xls"), &status);
  EXPECT_EQ(status, VK_SUCCESS);
  EXPECT_TRUE(none.empty());
  ReadItems(PluginFixture("picture.png"), &status);
  EXPECT_LT(status, 0);
}

std::string ProtectedFixture(const std::string& name) {
  const char* dir = std::getenv("VK_TEST_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/../../Dox/Common/Shared/tests/fixtures/decrypt/" + name;
}

TEST(XlsPluginProperties, AProtectedWorkbookGivesItsEncryptedSummary) {
  int status = 0;
  const auto items = ReadItems(ProtectedFixture("cryptoapi128.xls"), &status, "Secret-42");
  EXPECT_EQ(status, VK_SUCCESS);
  // The title and author scripts/fixtures/make_cryptoapi_xls.py gave it.
  EXPECT_EQ(items.count("title") ? items.at("title") : "", "CryptoAPI fixture");
  // at() throws for a missing key; testing count first turns a missing item into an ordinary
  // failed comparison with "".
  EXPECT_EQ(items.count("author") ? items.at("author") : "", "Grace Hopper");
  // Without the password nothing is reported.
  EXPECT_TRUE(ReadItems(ProtectedFixture("cryptoapi128.xls"), &status).empty());
}

// The reason is compared only in rows that must not open, so it is 0 in the others.
struct PasswordCase {
  const char* fixture;
  const char* password;
  bool opens;
  int reason;  // what fltInfo keeps behind -1863
};

TEST(XlsPlugin, ProtectedWorkbooksOpenWithTheirPasswordOnly) {
  const PasswordCase cases[] = {{"rc4.xls", "Secret-42", true, 0},
                                {"rc4.xls", nullptr, false, VK_ERR_NO_PASSWORD},
                                {"rc4.xls", "wrong", false, VK_ERR_WRONG_PASSWORD},
                                {"cryptoapi128.xls", "Secret-42", true, 0},
                                {"cryptoapi128.xls", "wrong", false, VK_ERR_WRONG_PASSWORD},
                                {"cryptoapi40.xls", nullptr, false, VK_ERR_NO_PASSWORD}};
  for (const PasswordCase& c : cases) {
    PluginSlot slot;
    PasswordSource source{};
    source.Password = c.password;
    InfoCall call(ProtectedFixture(c.fixture), &slot.slot, PluginSettings(96), 0);
    call.record.Password = &source;
    const int status = call.Run();
    if (c.opens) {
      EXPECT_EQ(status, VK_SUCCESS) << c.fixture;
      EXPECT_EQ(call.info.TotalPages, 1) << c.fixture;
    } else {
      // fltInfo reports failure in two parts: the return value only says that a detail was stored,
      // and DetailStatus tells a missing password from a wrong one.
      EXPECT_EQ(status, VK_ERR_DETAIL_STORED) << c.fixture;
      EXPECT_EQ(call.record.DetailStatus, c.reason) << c.fixture;
      EXPECT_EQ(HeldBlock(slot), nullptr) << c.fixture;
      // A page load has no record for the reason: the status itself.
      PasswordSource again{};
      again.Password = c.password;
      LoadCall load(ProtectedFixture(c.fixture), nullptr, PluginSettings(96), 0, 1);
      load.record.Password = &again;
      EXPECT_EQ(load.Run(), c.reason) << c.fixture;
    }
  }
}

// A property set of (identifier, typed value) pairs; count overrides the
// stored number of properties when not negative.
std::vector<uint8_t> PropertySet(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& properties,
                                 int64_t count = -1, uint32_t valueShift = 0) {
  // Writes little-endian: 48 becomes 30 00 00 00. It indexes the vector afresh at each byte, so
  // growth between calls does no harm, but the four bytes must already exist.
  auto put32 = [](std::vector<uint8_t>* out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  // The stream header of an OLE property set: the byte-order mark FE FF, the number of sets (1) at
  // 24 and the start of the first set (48) at 44. The rest stays zero.
  std::vector<uint8_t> out(48, 0);
  out[0] = 0xFE;
  out[1] = 0xFF;
  put32(&out, 24, 1);
  put32(&out, 44, 48);
  const size_t head = out.size();
  // Room for the whole identifier and offset table is made before any value is appended, so the
  // first value of a single-property set lies at 8 + 8 = 16 from the set's start.
  out.resize(head + 8 + 8 * properties.size(), 0);
  put32(&out, head + 4, count >= 0 ? static_cast<uint32_t>(count) : static_cast<uint32_t>(properties.size()));
  for (size_t i = 0; i < properties.size(); ++i) {
    put32(&out, head + 8 + 8 * i, properties[i].first);
    // Offsets count from the start of the set, not of the stream, and are taken before the value
    // is appended. valueShift falsifies them: 16 becomes 100016 with a shift of 100000.
    put32(&out, head + 12 + 8 * i, static_cast<uint32_t>(out.size() - head) + valueShift);
    out.insert(out.end(), properties[i].second.begin(), properties[i].second.end());
  }
  // The set's size is known only now. One property Lpstr("t") takes 12 bytes after the 16 of the
  // table, giving 28.
  put32(&out, head, static_cast<uint32_t>(out.size() - head));
  return out;
}

// Only the low 16 bits of the type are stored; the two zero bytes after them pad the header to
// four.
std::vector<uint8_t> Typed(uint32_t type, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> out = {static_cast<uint8_t>(type), static_cast<uint8_t>(type >> 8), 0, 0};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<uint8_t> Lpstr(const std::string& text) {
  // The stored length counts the NUL but not the padding added below. Two bytes of it are written,
  // so the text must stay under 65535 bytes.
  const uint32_t n = static_cast<uint32_t>(text.size() + 1);
  std::vector<uint8_t> body = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), 0, 0};
  body.insert(body.end(), text.begin(), text.end());
  body.push_back(0);
  while (body.size() % 4) body.push_back(0);
  return Typed(30, body);
}

TEST(XlsPluginProperties, DamagedAndEdgePropertySets) {
  // One object serves all the parses below, so the empty strings expected later also show that
  // values from an earlier set do not linger.
  OleSummaryItems items;
  // An 8-bit title in the default code page reaches the host as UTF-8.
  auto set = PropertySet({{2, Lpstr("caf\xE9")},
                          {4, Lpstr("Ada")},
                          {9, Typed(3, {8, 0, 0, 0})},
                          {12, Typed(64, {0, 0, 0, 0, 0, 0, 0, 0})}});
  ASSERT_EQ(OLEFormatMetaData_Parse(set.data(), set.size(), &items), VK_SUCCESS);
  // The slots in values do not follow the identifiers: property 2 lands in 7, 3 in 6, 4 in 0, 9 in
  // 5 and 12 in 1.
  EXPECT_STREQ(items.values[7], "caf\xC3\xA9");
  EXPECT_STREQ(items.values[0], "Ada");
  EXPECT_STREQ(items.values[5], "8");
  EXPECT_STREQ(items.values[1], "");  // a zero time is no date
  // The set's own code page (1251, Cyrillic) when it names one.
  set = PropertySet({{1, Typed(2, {0xE3, 0x04, 0, 0})}, {3, Lpstr("\xCF\xF0\xE8")}});
  ASSERT_EQ(OLEFormatMetaData_Parse(set.data(), set.size(), &items), VK_SUCCESS);
  // 1251 is 0x04E3, stored as E3 04. The three Cyrillic bytes become six in UTF-8, two for each
  // letter.
  EXPECT_STREQ(items.values[6], "\xD0\x9F\xD1\x80\xD0\xB8");
  // 200 bytes are no title; 126 bytes and the NUL stay whole.
  set = PropertySet({{2, Lpstr(std::string(199, 'x'))}, {3, Lpstr(std::string(126, 'y'))}});
  ASSERT_EQ(OLEFormatMetaData_Parse(set.data(), set.size(), &items), VK_SUCCESS);
  EXPECT_STREQ(items.values[7], "");
  EXPECT_EQ(std::strlen(items.values[6]), 126u);
  // A count of 2^32-1 stops at the stream's end at once.
  set = PropertySet({{2, Lpstr("t")}}, 0xFFFFFFFFll);
  // The set holds one real property, which must still be read; trusting the count alone would mean
  // over four billion turns.
  EXPECT_EQ(OLEFormatMetaData_Parse(set.data(), set.size(), &items), VK_SUCCESS);
  EXPECT_STREQ(items.values[7], "t");
  // A value offset past the stream is a short read.
  set = PropertySet({{2, Lpstr("t")}}, -1, 100000);
  EXPECT_EQ(OLEFormatMetaData_Parse(set.data(), set.size(), &items), VK_ERR_FILE_READ);
  // Not little-endian: no items, no error.
  set[0] = 0;
  // The set still carries the bad offset that gave a read error above. Success here shows that the
  // byte order is checked before any value is read.
  EXPECT_EQ(OLEFormatMetaData_Parse(set.data(), set.size(), &items), VK_SUCCESS);
  EXPECT_STREQ(items.values[7], "");
}

}  // namespace xls_plugin_test
