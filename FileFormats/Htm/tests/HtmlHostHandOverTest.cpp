// The hand-over against a recording host: what each call asks the host and
// what it does with the cache blocks the host hands back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "HtmlFixtures.h"
#include "HtmlLayout.h"
#include "HtmlPrepareTools.h"
#include "vkdrw.h"
#include "vkkrn.h"

namespace {

// One global record because the host functions are plain function pointers with no object behind
// them. Tests set giveBlock, giveKind and status to steer the answer, and read the other fields to
// see what was asked.
struct Host {
  int calls = 0;
  int memoryCalls = 0;
  int bitmapLoads = 0;
  int docCoreLoads = 0;
  std::string path;
  FilterFileInfo asked{};
  FilterLoadOptions options{};
  uint32_t flags = 0;
  uint64_t length = 0;
  void* giveBlock = nullptr;
  // The default kind leaves the choice to the slot, whose KindValue then ends up in the entry.
  int32_t giveKind = VK_KIND_DEFAULT;
  int status = 1;
  std::vector<void*> released;
  int32_t bitmapFlags = 0;
  RowCallback rowCallback = nullptr;
} host;

// The request is copied before the answer overwrites it, so asked shows what the caller sent. The
// two resolutions differ on purpose: 8.5 * 200 = 1700 and 11 * 100 = 1100, so swapped axes would
// show.
void Answer(FilterFileInfo* info) {
  host.asked = *info;
  info->TotalPages = 3;
  info->XResolution = 200;
  info->YResolution = 100;
  info->PageWidthInches = 8.5;
  info->PageHeightInches = 11.0;
  info->SubBlock = host.giveBlock;
  info->SubBlockSize = host.giveBlock ? 64 : 0;
  info->SubBlockKind = host.giveKind;
  // A name that differs from the caller's lets the PDF test see that the caller's own name
  // survives the call.
  std::strcpy(info->Name, "host's name");
}

// The answer is filled in even when status reports a failure, so a test can choose the two
// independently.
int InfoByPath(const char* path, FilterFileInfo* info, uint32_t, uint32_t flags, FilterLoadOptions* options) {
  ++host.calls;
  host.path = path;
  host.flags = flags;
  host.options = *options;
  Answer(info);
  return host.status;
}

// Counted apart from InfoByPath, so a test can tell which road was taken.
int InfoFromMemory(const void*, FilterFileInfo* info, uint32_t, uint64_t length, uint32_t flags,
                   FilterLoadOptions* options) {
  ++host.memoryCalls;
  host.length = length;
  host.flags = flags;
  host.options = *options;
  Answer(info);
  return host.status;
}

// Only notes the block. The blocks given out are arrays inside the fixture and must not be freed.
int ReleaseBlock(int32_t, void* block, uint64_t, int32_t flag) {
  EXPECT_EQ(flag, 1);
  host.released.push_back(block);
  return 1;
}

// Offers just two services and answers null for any other number.
void* Services(int32_t number) {
  if (number == VK_SVC_INFO_FROM_MEMORY) return reinterpret_cast<void*>(&InfoFromMemory);
  if (number == VK_SVC_RELEASE_SUBBLOCK) return reinterpret_cast<void*>(&ReleaseBlock);
  return nullptr;
}

// Serves only as a recognisable address: LoadBitmapPath records it and does not call it.
int Rows(FilterFileInfo*, BITMAPHANDLE*, uint8_t*, uint32_t, int32_t, int32_t, void*) { return 1; }

// Size, depth and order arrive as separate arguments and have to agree with the bitmap they
// describe.
int LoadBitmapPath(const char* path, BITMAPHANDLE* bitmap, uint32_t size, int32_t bpp, int32_t order, int32_t flags,
                   RowCallback callback, void* user, FilterLoadOptions* options, FilterFileInfo* info) {
  ++host.bitmapLoads;
  host.path = path;
  host.bitmapFlags = flags;
  host.rowCallback = callback;
  host.options = *options;
  host.asked = *info;
  EXPECT_EQ(size, bitmap->uStructSize);
  EXPECT_EQ(bpp, bitmap->BitsPerPixel);
  EXPECT_EQ(order, bitmap->Order);
  EXPECT_EQ(user, &host);
  return 1;
}

int LoadDocCoreFile(const char* path, uint64_t, FilterLoadOptions*, FilterFileInfo*) {
  ++host.docCoreLoads;
  host.path = path;
  return 1;
}

// Supplies an info request wired to the recording host, a slot and three tagged blocks: own plays
// the caller's block, sub and other play blocks given by the host. They are members, so only a
// list built around them is ever freed.
struct Fixture : ::testing::Test {
  FilterFileInfo info{};
  FilterLoadOptions options{};
  FilterDataSlot slot{};
  FilterInfoRecord request{};
  GrowBuffer text;
  HtmlLayout layout{};
  uint32_t own[4] = {VK_TAG('P', 'U', 'B', ' '), 0, 0, 0};
  uint32_t sub[4] = {VK_TAG('V', 'W', 'K', 'T'), 0, 0, 0};
  uint32_t other[4] = {VK_TAG('O', 'T', 'H', 'R'), 0, 0, 0};

  void SetUp() override {
    // The record outlives each test, so it has to be reset before anything else is set up.
    host = Host();
    info.uStructSize = VK_FILEINFO_SIZE;
    options.uStructSize = VK_LOADOPTIONS_SIZE;
    // An unusual page number tells whether a call passes the caller's page on or puts its own in
    // its place.
    options.PageNumber = 9;
    slot.KindValue = 77;
    slot.Flags = VK_SLOT_COUNT_PAGES;
    request.FileName = "book.epub";
    request.FileInfo = &info;
    request.Slot = &slot;
    request.Options = &options;
    request.FileInfoByPath = &InfoByPath;
    request.InfoFromMemory = &InfoFromMemory;
    request.GetService = &Services;
    const char html[] = "<html><body>chapter</body></html>";
    ASSERT_EQ(text.AppendBytes(html, sizeof html - 1), 1);
  }
  void TearDown() override {
    // The list is allocated by the hand-over, but its entries point to fixture members. So the
    // list alone is released, and a slot that holds a bare block is left as it is.
    if (slot.Kind == VK_KIND_LIST && slot.Block) V_LocalFree(slot.Block, VK_SRC);
  }
  const FilterDataList* List() const { return static_cast<const FilterDataList*>(slot.Block); }
};

TEST_F(Fixture, InfoAtIndexOneMakesATwoEntryList) {
  // The slot starts with a single block of kind 5. Storing at index 1 has to keep that block, so
  // it moves to entry 0 of a new list with its kind.
  slot.Block = own;
  slot.Size = 16;
  slot.Kind = 5;
  host.giveBlock = sub;
  ASSERT_EQ(HtmlPrep_InfoThroughHostI(&request, &layout, &text, "/tmp/ch1.html", 1, 2), 1);
  EXPECT_EQ(host.path, "/tmp/ch1.html");
  EXPECT_EQ(host.asked.Format, VK_FMT_HTML);
  EXPECT_EQ(host.asked.Flags, 4096u);
  EXPECT_EQ(host.flags, VK_SLOT_COUNT_PAGES | 3u);
  // The page argument replaces the 9 in the options the host sees.
  EXPECT_EQ(host.options.PageNumber, 2);
  // Nothing is cached at index 1 yet, so no block may be announced to the host.
  EXPECT_EQ(host.options.Flags & VK_LO_SUBBLOCK_SUPPLIED, 0u);
  EXPECT_EQ(layout.pageCount, 3);
  EXPECT_EQ(layout.pageWidth, 1700);
  EXPECT_EQ(layout.pageHeight, 1100) << "height at the vertical resolution";
  ASSERT_EQ(slot.Kind, VK_KIND_LIST);
  EXPECT_EQ(slot.Size, 0u);
  ASSERT_EQ(List()->Tag, VK_TAG_LIST);
  ASSERT_EQ(List()->Count, 2);
  // The size covers the list itself, 16 + 2 * 24 = 64. It equals the 64 bytes that Answer reports
  // for its block only by coincidence.
  EXPECT_EQ(List()->TotalSize, 64u);
  EXPECT_EQ(List()->Entries[0].Block, own);
  EXPECT_EQ(List()->Entries[0].Kind, 5);
  EXPECT_EQ(List()->Entries[1].Block, sub);
  EXPECT_EQ(List()->Entries[1].Kind, 77) << "kind -1 takes the slot's";

  // The second request passes the cached block back.
  ASSERT_EQ(HtmlPrep_InfoThroughHostI(&request, &layout, &text, "/tmp/ch1.html", 1, 2), 1);
  EXPECT_EQ(host.options.Flags & VK_LO_SUBBLOCK_SUPPLIED, VK_LO_SUBBLOCK_SUPPLIED);
  EXPECT_EQ(host.options.SubBlock, sub);
  EXPECT_EQ(host.options.SubBlockSize, 64u);
  // The host returned the block that entry 1 already holds, which is no conflict and adds no
  // entry.
  EXPECT_EQ(List()->Count, 2);

  // A different block for an occupied entry is a conflict. The cached block stays and the new one
  // must be released, or nobody would own it.
  host.giveBlock = other;
  EXPECT_EQ(HtmlPrep_InfoThroughHostI(&request, &layout, &text, "/tmp/ch1.html", 1, 2), VK_ERR_LIST_OCCUPIED);
  EXPECT_EQ(List()->Entries[1].Block, sub);
  ASSERT_EQ(host.released.size(), 1u) << "the block without a place goes back to the host";
  EXPECT_EQ(host.released[0], other);

  // A later index grows the list.
  ASSERT_EQ(HtmlPrep_InfoThroughHostI(&request, &layout, &text, "/tmp/ch3.html", 3, 1), 1);
  ASSERT_EQ(List()->Count, 4);
  EXPECT_EQ(List()->TotalSize, 16u + 4 * 24);
  EXPECT_EQ(List()->Entries[2].Block, nullptr);
  EXPECT_EQ(List()->Entries[3].Block, other);
}

TEST_F(Fixture, IndexZeroAndMemoryRoad) {
  host.giveBlock = sub;
  // An empty path sends the text itself to the host. At index 0 the block goes straight into the
  // slot and no list is made.
  ASSERT_EQ(HtmlPrep_InfoThroughHostI(&request, &layout, &text, "", 0, 1), 1);
  EXPECT_EQ(host.memoryCalls, 1);
  EXPECT_EQ(host.calls, 0);
  EXPECT_EQ(host.length, text.length);
  EXPECT_EQ(slot.Block, sub);
  EXPECT_EQ(slot.Kind, 77);
  host.giveBlock = other;
  // The occupied rule holds for a bare slot as well.
  EXPECT_EQ(HtmlPrep_InfoThroughHostI(&request, &layout, &text, "", 0, 1), VK_ERR_LIST_OCCUPIED);
  EXPECT_EQ(host.options.SubBlock, sub) << "the slot's own block was passed at index 0";
  // Emptied so that the load form below starts without a cached block.
  slot.Block = nullptr;

  // The load form finds the from-memory function through the service table.
  FilterLoadRecord load{};
  load.FileInfo = &info;
  load.Slot = &slot;
  load.Options = &options;
  load.FileInfoByPath = &InfoByPath;
  load.GetService = &Services;
  host.giveBlock = nullptr;
  ASSERT_EQ(HtmlPrep_InfoThroughHostL(&load, &layout, &text, nullptr, 0, 1), 1);
  // Two info calls and this load call make three. The null path took the memory road just as ""
  // did.
  EXPECT_EQ(host.memoryCalls, 3);

  GrowBuffer empty;
  // Empty text is refused even though a path is given.
  EXPECT_EQ(HtmlPrep_InfoThroughHostI(&request, &layout, &empty, "/x.html", 0, 1), VK_ERR_INVALID_PARAMETER);
  // Passing both an info and a load record is refused.
  EXPECT_EQ(HtmlPrep_InfoThroughHost(&request, &load, &layout, &text, "/x.html", 0, 1), VK_ERR_INVALID_PARAMETER);
  host.status = VK_ERR_FORMAT;
  EXPECT_EQ(HtmlPrep_InfoThroughHostI(&request, &layout, &text, "/x.html", 0, 1), VK_ERR_FORMAT);
  request.Slot = nullptr;
  host.status = 1;
  host.giveBlock = sub;
  // The host succeeded and gave a block, but without a slot there is nowhere to keep it.
  EXPECT_EQ(HtmlPrep_InfoThroughHostI(&request, &layout, &text, "/x.html", 0, 1), VK_ERR_NULL_POINTER);
}

// The slot's kind claims a list, but the block is not a valid one. The call has to refuse it and
// not store the host's block there.
TEST_F(Fixture, MalformedListIsRefused) {
  uint8_t bogus[64] = {'V', 'M', 'L', 'T', 9, 0, 0, 0};
  slot.Block = bogus;
  slot.Kind = VK_KIND_LIST;
  host.giveBlock = sub;
  EXPECT_EQ(HtmlPrep_InfoThroughHostI(&request, &layout, &text, "/x.html", 1, 1), VK_ERR_INVALID_PARAMETER);
  // The bogus block lives on the stack, so it must leave the slot before TearDown would pass it to
  // V_LocalFree.
  slot.Block = nullptr;
  slot.Kind = 0;
}

TEST_F(Fixture, PdfInfoStoresThePdfFiltersBlockAtEntryOne) {
  const std::string& dir = htmlfixtures::Dir();
  if (dir.empty()) GTEST_SKIP() << "fixture script did not run";
  const std::string source = dir + "/bom.html";
  // The source page starts with a UTF-8 mark. The mark has to show up as a flag in the question
  // about the PDF, although the PDF is a different file.
  htmlfixtures::WriteFile(source, "\xEF\xBB\xBF<html></html>");
  request.FileName = source.c_str();
  std::strcpy(info.Name, "page.html");
  slot.Block = own;
  slot.Size = 16;
  slot.Kind = 5;
  host.giveBlock = sub;
  FilterFileInfo pdfInfo{};
  // The last argument says that a cache exists, yet the slot holds only its own bare block. So the
  // first call must not offer any block to the host.
  ASSERT_EQ(HtmlPrep_InfoThroughHostPdf(&request, &pdfInfo, "/tmp/conv.pdf", VK_REDIRECT_OSFILE, 1), 1);
  EXPECT_EQ(host.path, "/tmp/conv.pdf");
  EXPECT_EQ(host.asked.Format, VK_FMT_PDF);
  EXPECT_EQ(host.asked.Flags, 4096u + VK_FI_HAS_BOM);
  EXPECT_EQ(host.flags, VK_SLOT_COUNT_PAGES | 2u);
  EXPECT_EQ(host.options.uStructSize, 84u);
  EXPECT_EQ(host.options.Flags & VK_LO_SUBBLOCK_SUPPLIED, 0u);
  // The host was asked about a PDF, but the caller gets its HTML format and its own name back,
  // with only the measured values such as the page count taken over.
  EXPECT_EQ(info.Format, VK_FMT_HTML);
  EXPECT_STREQ(info.Name, "page.html");
  EXPECT_EQ(info.TotalPages, 3);
  // The block now belongs to the slot's list, so the record must not point to it as well.
  EXPECT_EQ(info.SubBlock, nullptr);
  ASSERT_EQ(slot.Kind, VK_KIND_LIST);
  EXPECT_EQ(List()->Entries[0].Block, own);
  EXPECT_EQ(List()->Entries[1].Block, sub);

  // Cached: entry 1 goes back to the host; another block is handed back.
  host.giveBlock = other;
  // Unlike the layout form, which reports VK_ERR_LIST_OCCUPIED, this one succeeds: it keeps the
  // cached block and releases the new one.
  ASSERT_EQ(HtmlPrep_InfoThroughHostPdf(&request, &pdfInfo, "/tmp/conv.pdf", VK_REDIRECT_OSFILE, 1), 1);
  EXPECT_EQ(host.options.SubBlock, sub);
  ASSERT_EQ(host.released.size(), 1u);
  EXPECT_EQ(host.released[0], other);
  EXPECT_EQ(List()->Entries[1].Block, sub);
}

TEST_F(Fixture, PdfLoadRoadsAndRefusals) {
  // Forty pixels of three bytes give 120 bytes a line, and 30 lines give 3600 bytes.
  std::vector<uint8_t> pixels(40 * 30 * 3, 255);
  BITMAPHANDLE bitmap{};
  bitmap.uStructSize = VK_BITMAPHANDLE_SIZE;
  bitmap.Width = 40;
  bitmap.Height = 30;
  bitmap.BitsPerPixel = 24;
  bitmap.BytesPerLine = 120;
  bitmap.Data = pixels.data();
  bitmap.DataSize = static_cast<int64_t>(pixels.size());
  bitmap.ViewPerspective = VK_VIEW_TOPLEFT;
  bitmap.Order = VK_ORDER_BGR;
  FilterLoadRecord load{};
  load.Bitmap = &bitmap;
  load.Callback = &Rows;
  load.UserData = &host;
  load.FileInfo = &info;
  load.Slot = &slot;
  load.Options = &options;
  load.LoadBitmapPath = &LoadBitmapPath;
  load.LoadDocCoreFile = &LoadDocCoreFile;
  ASSERT_EQ(HtmlPrep_LoadThroughHost(&load, &info, "/tmp/conv.pdf", VK_REDIRECT_OSFILE, 0), 1);
  EXPECT_EQ(host.bitmapLoads, 1);
  EXPECT_EQ(host.bitmapFlags, 32);
  EXPECT_EQ(host.rowCallback, &Rows);
  // The info record held no size, so 40 by 30 can only have come from the bitmap.
  EXPECT_EQ(host.asked.Width, 40);
  EXPECT_EQ(host.asked.Height, 30);
  EXPECT_EQ(host.options.PageNumber, 9);

  // Mode 0 went to the bitmap loader, while mode 2 goes to the document core loader. The other
  // modes tried below reach neither.
  load.Mode = 2;
  ASSERT_EQ(HtmlPrep_LoadThroughHost(&load, &info, "/tmp/conv.pdf", VK_REDIRECT_OSFILE, 0), 1);
  EXPECT_EQ(host.docCoreLoads, 1);
  for (int32_t mode : {1, 3, 4}) {
    load.Mode = mode;
    EXPECT_EQ(HtmlPrep_LoadThroughHost(&load, &info, "/tmp/conv.pdf", VK_REDIRECT_OSFILE, 0), VK_ERR_NOT_AVAILABLE)
        << mode;
  }
  // A drawing engine that is not the document core's is refused too.
  vkdrw::Engine* engine = nullptr;
  ASSERT_EQ(V_Drw_FromBitmap(1, &engine, &bitmap), 1);
  // Back to the mode that worked before, so the engine alone causes the refusal.
  load.Mode = 0;
  load.Engine = engine;
  EXPECT_EQ(HtmlPrep_LoadThroughHost(&load, &info, "/tmp/conv.pdf", VK_REDIRECT_OSFILE, 0), VK_ERR_NOT_AVAILABLE);
  V_Drw_Destroy(engine);
  // Both counts still stand at 1, which shows that the refused calls never reached the host.
  EXPECT_EQ(host.bitmapLoads, 1);
  EXPECT_EQ(host.docCoreLoads, 1);
}

}  // namespace
