/*
 * Drives the plug-in's information and load entry points with CSV files, while function doubles
 * play the host and note in g_log what they are handed. The information call turns the text into a
 * workbook package and passes it to the host from memory; the slot then keeps the package and the
 * host's nested block, and later calls are checked to reuse both. CsvInfoCall puts together the
 * record for an information call. The doubles share the one global log, so each test resets it
 * first.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "FilterData.h"
#include "TxtFilter.h"
#include "TxtTestSupport.h"
#include "ZipFiles.h"
#include "vkbitmap.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

extern "C" {
int fltInfo(FilterInfoRecord* record);
int fltLoad(FilterLoadRecord* record);
}

namespace {

// What the host doubles were handed.
struct HostLog {
  // A copy of the bytes, so that it can be compared after the call has returned.
  std::string package;
  int32_t nestedFormat = 0;
  uint32_t nestedFlags = 0;
  uint32_t mode = 0;
  FilterLoadOptions options = {};
  int infoCalls = 0, loadCalls = 0, engineCalls = 0;
  // Saves and restores in the order they came: 0 for a save, the given state for a restore.
  std::vector<uint64_t> states;
  void* subBlock = nullptr;
};
HostLog g_log;

// Answers with fixed values (640 by 480, two pages) that the tests then look for in the outer file
// information.
int InfoDouble(const void* data, FilterFileInfo* info, uint32_t size, uint64_t length, uint32_t flags,
               FilterLoadOptions* options) {
  ++g_log.infoCalls;
  g_log.package.assign(static_cast<const char*>(data), length);
  g_log.nestedFormat = info->Format;
  g_log.nestedFlags = info->Flags;
  g_log.mode = flags;
  g_log.options = *options;
  EXPECT_EQ(size, (uint32_t)VK_FILEINFO_SIZE);
  info->Width = 640;
  info->Height = 480;
  info->XResolution = info->YResolution = 150;
  info->TotalPages = 2;
  info->One = 1;
  info->ColorHint = 1;
  // A nested block is made only when the caller wants to keep one and brings none; a supplied
  // block is handed back unchanged, so reuse shows as the same pointer.
  if ((flags & VK_SLOT_KEEP_BLOCK) && !(options->Flags & VK_LO_SUBBLOCK_SUPPLIED)) {
    g_log.subBlock = V_LocalAllocInit(1, 16, VK_SRC);
    std::memcpy(g_log.subBlock, "XLX1", 4);
    info->SubBlock = g_log.subBlock;
    info->SubBlockSize = 16;
    info->SubBlockKind = VK_KIND_DEFAULT;
  } else if (options->Flags & VK_LO_SUBBLOCK_SUPPLIED) {
    info->SubBlock = options->SubBlock;
  }
  return 1;
}

// Never calls the row callback; it only records the call and checks the arguments.
int LoadDouble(const void* data, BITMAPHANDLE*, uint32_t bitmapSize, int32_t bpp, int32_t, int32_t flags,
               RowCallback, void*, uint64_t length, FilterLoadOptions* options, FilterFileInfo* info) {
  ++g_log.loadCalls;
  g_log.package.assign(static_cast<const char*>(data), length);
  g_log.options = *options;
  g_log.nestedFormat = info->Format;
  EXPECT_EQ(bitmapSize, (uint32_t)VK_BITMAPHANDLE_SIZE);
  EXPECT_EQ(bpp, 24);
  EXPECT_EQ(flags, 32);
  return 1;
}

// Fails without an engine, so a successful load also shows that the host's engine was passed on.
int EngineDouble(const void* data, void*, uint64_t length, FilterLoadOptions*, FilterFileInfo*, void* engine) {
  ++g_log.engineCalls;
  g_log.package.assign(static_cast<const char*>(data), length);
  return engine ? 1 : -13;
}

// The value is arbitrary, but the test expects to see it again in the restores.
uint64_t SaveDouble() {
  g_log.states.push_back(0);
  return 0x1234;
}
void RestoreDouble(uint64_t state) { g_log.states.push_back(state); }
// Hands out the save function as 14 and the restore function as 13, and null for other numbers.
void* Services(int32_t number) {
  if (number == 14) return reinterpret_cast<void*>(&SaveDouble);
  if (number == 13) return reinterpret_cast<void*>(&RestoreDouble);
  return nullptr;
}

// Opens the bytes as a ZIP archive and looks for the main part of an XLSX workbook, so a package
// that is no archive fails as well.
bool HoldsWorkbook(const std::string& package) {
  unzFile zip = Unzip_OpenMemory(package.data(), package.size());
  if (!zip) return false;
  const bool found = unzLocateFile(zip, "xl/workbook.xml", 0) == UNZ_OK;
  unzClose(zip);
  return found;
}

// The record points at this object's own members and at the caller's path, so both must stay in
// place until the call is done.
struct CsvInfoCall {
  FilterFileInfo info = {};
  FilterLoadOptions options = {};
  FilterInfoRecord record = {};
  VKRHANDLE file = VK_INVALID_RHANDLE;
  CsvInfoCall(const std::string& path, FilterDataSlot* slot) {
    info.uStructSize = VK_FILEINFO_SIZE;
    info.Format = VK_FMT_CSV;
    info.Flags = VK_FI_TEXT_EXPECTED;
    options.uStructSize = VK_LOADOPTIONS_SIZE;
    options.PageNumber = 1;
    file = V_RedirectedOpenA(path.c_str(), 0, 256);
    record.FileName = path.c_str();
    // A handle of 0 goes to the plug-in as -1, and the destructor does not close it.
    record.File = file == 0 ? -1 : (int64_t)file;
    record.FileInfo = &info;
    record.Slot = slot;
    record.Options = &options;
    record.InfoFromMemory = InfoDouble;
    record.GetService = Services;
    CsvStyleOptions csv = {};
    csv.Fill1 = csv.Fill2 = 0xFFFFFF;
    std::memcpy(&record.Csv, &csv, sizeof csv);
  }
  ~CsvInfoCall() {
    if (file != VK_INVALID_RHANDLE && file != 0) V_RedirectedClose(file);
  }
};

TEST(CsvFilterRoad, InformationConvertsOnceAndKeepsBothBlocks) {
  g_log = HostLog();
  txt_test::TempFile csv("\xEF\xBB\xBFname,value\nx,1\n");
  FilterDataSlot slot = {};
  slot.KindValue = 17;
  {
    // The inner scope closes the file before it is unlinked further down.
    CsvInfoCall call(csv.path, &slot);
    ASSERT_EQ(fltInfo(&call.record), 1);
    EXPECT_EQ(call.info.Format, VK_FMT_CSV);
    EXPECT_EQ(call.info.TotalPages, 2);
    EXPECT_EQ(call.info.Width, 640);
    // Three bytes a pixel: 480 * 640 * 3 = 921600.
    EXPECT_EQ(call.info.SizeDisk, 480u * 640 * 3);
    EXPECT_NE(call.info.Flags & VK_FI_HAS_BOM, 0u);
  }
  EXPECT_EQ(g_log.nestedFormat, 351);
  EXPECT_EQ(g_log.nestedFlags, 0x1000u);
  EXPECT_EQ(g_log.mode, 3u);
  EXPECT_TRUE(HoldsWorkbook(g_log.package));
  // One save, a restore of 0x1234 with 0x4B added in the upper half (0x4B00001234), then a restore
  // of the plain saved state.
  EXPECT_EQ(g_log.states, (std::vector<uint64_t>{0, 0x1234 | (0x4Bull << 32), 0x1234}));
  ASSERT_EQ(slot.Kind, VK_KIND_LIST);
  const auto* list = static_cast<const FilterDataList*>(slot.Block);
  ASSERT_EQ(list->Count, 2);
  EXPECT_EQ(FilterData_Tag(list->Entries[0].Block), kTxtPackageTag);
  // The entry is 4 bytes longer than the package, the size of a tag.
  EXPECT_EQ(list->Entries[0].Size, g_log.package.size() + 4);
  EXPECT_EQ(list->Entries[1].Block, g_log.subBlock);
  // The entry takes the slot's KindValue, not the VK_KIND_DEFAULT that the double reported.
  EXPECT_EQ(list->Entries[1].Kind, 17);
  // Kept aside because the next call overwrites the log.
  const std::string first = g_log.package;

  // The second call takes the package from the slot: the file is gone.
  unlink(csv.path.c_str());
  CsvInfoCall again(csv.path, &slot);
  ASSERT_EQ(fltInfo(&again.record), 1);
  EXPECT_EQ(g_log.package, first);
  EXPECT_NE(g_log.options.Flags & VK_LO_SUBBLOCK_SUPPLIED, 0u);
  EXPECT_EQ(g_log.options.SubBlock, list->Entries[1].Block);
  // Still two entries: reuse adds no second copy of either block.
  EXPECT_EQ(static_cast<const FilterDataList*>(slot.Block)->Count, 2);

  // Loads relay the cached package, with the nested block supplied.
  FilterFileInfo info = again.info;
  BITMAPHANDLE templ = {};
  V_InitBitmap(&templ, VK_BITMAPHANDLE_SIZE, 640, 480, 24);
  FilterLoadRecord load = {};
  load.FileName = csv.path.c_str();
  load.Bitmap = &templ;
  load.FileInfo = &info;
  load.Slot = &slot;
  FilterLoadOptions options = {};
  options.uStructSize = VK_LOADOPTIONS_SIZE;
  options.PageNumber = 2;
  load.Options = &options;
  load.LoadBitmapMemory = LoadDouble;
  load.LoadEngineMemory = EngineDouble;
  ASSERT_EQ(fltLoad(&load), 1);
  EXPECT_EQ(g_log.loadCalls, 1);
  EXPECT_EQ(g_log.nestedFormat, 351);
  EXPECT_EQ(g_log.package, first);
  EXPECT_EQ(g_log.options.PageNumber, 2);
  EXPECT_NE(g_log.options.Flags & VK_LO_SUBBLOCK_SUPPLIED, 0u);
  // The nested load saw format 351, yet the caller's information ends up as CSV again.
  EXPECT_EQ(info.Format, VK_FMT_CSV);
  // Any non-null address will do, as EngineDouble only tests for null.
  int engine = 0;
  load.Engine = &engine;
  // Sets the format and flags back to what a host passes in before the second load.
  info.Format = VK_FMT_CSV;
  info.Flags = VK_FI_TEXT_EXPECTED;
  ASSERT_EQ(fltLoad(&load), 1);
  EXPECT_EQ(g_log.engineCalls, 1);
  EXPECT_EQ(g_log.loadCalls, 1) << "no rows from a load into an engine";
  V_FreeBitmap(&templ);
  txt_test::ClearSlot(&slot);
}

// With no slot to keep a nested block in, the mode is 1 instead of 3 and InfoDouble makes none.
TEST(CsvFilterRoad, WithoutASlotTheHostIsAskedToCountOnly) {
  g_log = HostLog();
  txt_test::TempFile csv("a,b\n");
  CsvInfoCall call(csv.path, nullptr);
  ASSERT_EQ(fltInfo(&call.record), 1);
  EXPECT_EQ(g_log.mode, 1u);
  EXPECT_EQ(g_log.subBlock, nullptr);
  // A fresh load opens the file by name.
  FilterFileInfo info = call.info;
  BITMAPHANDLE templ = {};
  V_InitBitmap(&templ, VK_BITMAPHANDLE_SIZE, 64, 48, 24);
  FilterLoadRecord load = {};
  // No slot means no cached package, so the load has to open this path and reports that it cannot.
  load.FileName = "/nonexistent/file.csv";
  load.Bitmap = &templ;
  load.FileInfo = &info;
  load.LoadBitmapMemory = LoadDouble;
  EXPECT_EQ(fltLoad(&load), VK_ERR_FILE_OPEN);
  V_FreeBitmap(&templ);
}

}  // namespace
