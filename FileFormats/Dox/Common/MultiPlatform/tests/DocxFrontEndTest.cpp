#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Docx.h"
#include "DocxLayoutStandIn.h"
#include "DocxTestSupport.h"
#include "FilterData.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_front_end_test {

// A host's status callback that stops at once; the tests expect its return value back unchanged as
// the result of the front-end call.
int Cancel(int32_t, void*) { return VK_ERR_USER_ABORT; }

// Hands back the same wrong password each time, as a user repeating it; the
// decrypter owns and frees the text.
struct PasswordScript {
  // One V_LocalAlloc buffer, used up by the decrypter, so a test has to allocate a new one before
  // each call that may ask for a password.
  char* answer = nullptr;
  int calls = 0;
};

int ScriptedPassword(const char*, char** text, void* user) {
  auto* script = static_cast<PasswordScript*>(user);
  ++script->calls;
  *text = script->answer;
  return 1;
}

// Searches the slot the way the front end does, so a test sees the block that a later call would
// find; null when there is none.
DoxmBlock* SlotBlock(const FilterDataSlot& slot) { return Docx_FindCachedBlock(&slot); }

// Flag 0 is the one that really frees. The slot is cleared afterwards so that no later lookup
// reads the freed block; an empty slot is fine.
void FreeSlot(FilterDataSlot* slot) {
  if (DoxmBlock* block = SlotBlock(*slot)) Docx_FreeData(block, 0);
  slot->Block = nullptr;
}

class DocxFrontEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    DocxStandInConfig config;
    DocxStandIn_Configure(config);
    resources_ = V_ResourceCount(0);
  }
  // Runs after the test's locals are gone, so what the call records hold is released by then and
  // only a leaked block or copy shifts the count.
  void TearDown() override { EXPECT_EQ(V_ResourceCount(0), resources_); }
  std::string Plain() { return DocxTest_Fixture("pydocx.docx"); }

 private:
  int64_t resources_ = 0;
};

}  // namespace docx_front_end_test

using docx_front_end_test::DocxFrontEnd;
using docx_front_end_test::FreeSlot;
using docx_front_end_test::SlotBlock;

// A parse is kept as long as the settings that reach the layout are unchanged. In page size mode 0
// the resolution and size fields do not count; in mode 1 a single differing byte forces a new
// parse.
TEST_F(DocxFrontEnd, SettingsThatKeepTheLayoutReuseTheParseAndOneChangedLayoutByteRebuildsInPlace) {
  DocxInfoCall call(Plain());
  ASSERT_TRUE(call.Opened());
  ASSERT_EQ(Docx_GetInfo(&call.record), VK_SUCCESS);
  DoxmBlock* block = SlotBlock(call.slot);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(call.slot.Kind, 77);
  const uint64_t slotSize = call.slot.Size;  // packed host records: copy before comparing
  EXPECT_EQ(slotSize, 0u);
  EXPECT_EQ(DocxStandIn_LoadCount(), 1);
  EXPECT_EQ(call.info.Format, VK_FMT_DOCX);
  EXPECT_EQ(call.info.TotalPages, 3);
  EXPECT_EQ(call.info.Width, 1240);
  EXPECT_EQ(call.info.Height, 1754);
  EXPECT_EQ(std::string(call.info.Compression), "None");
  const uint64_t imageSize = call.info.SizeDisk;
  // The size is that of the uncompressed 24-bit image, not of the file: 1240 pixels * 3 bytes *
  // 1754 rows = 6524880.
  EXPECT_EQ(imageSize, 1240ull * 3 * 1754);
  ASSERT_EQ(Docx_GetInfo(&call.record), VK_SUCCESS);
  EXPECT_EQ(DocxStandIn_LoadCount(), 1);
  // In the format's own page size the output resolution and the unused
  // size fields do not reach the layout: the parse stays, the size scales.
  call.record.Settings.XResolution = call.record.Settings.YResolution = 75;
  reinterpret_cast<uint8_t*>(&call.record.Settings)[30] ^= 1;  // a margin byte
  ASSERT_EQ(Docx_GetInfo(&call.record), VK_SUCCESS);
  EXPECT_EQ(DocxStandIn_LoadCount(), 1);
  // Scaled from the kept parse: 1240 * 75 / 150 = 620.
  EXPECT_EQ(call.info.Width, 620);
  EXPECT_EQ(call.info.XResolution, 75);
  // A page size of the caller's is laid out with every field of the record.
  call.record.Settings.PageSizeMode = 1;
  ASSERT_EQ(Docx_GetInfo(&call.record), VK_SUCCESS);
  EXPECT_EQ(DocxStandIn_LoadCount(), 2);
  // This flip undoes the first one, yet it parses again: the comparison is with the settings of
  // the latest parse, which held the flipped byte.
  reinterpret_cast<uint8_t*>(&call.record.Settings)[30] ^= 1;
  ASSERT_EQ(Docx_GetInfo(&call.record), VK_SUCCESS);
  EXPECT_EQ(DocxStandIn_LoadCount(), 3);
  // Only the horizontal resolution changes here, and in mode 1 that is enough for a fourth parse.
  call.record.Settings.XResolution = 76;
  ASSERT_EQ(Docx_GetInfo(&call.record), VK_SUCCESS);
  EXPECT_EQ(DocxStandIn_LoadCount(), 4);
  // Four parses later the slot still holds the same address: a rebuild refills the block instead
  // of replacing it.
  EXPECT_EQ(SlotBlock(call.slot), block);
  FreeSlot(&call.slot);
}

// An information-only request still parses once but keeps nothing, so there is no block to free.
// It reports 1 page where a full request on this file reports 3.
TEST_F(DocxFrontEnd, InformationOnlyLeavesTheSlotAlone) {
  DocxInfoCall call(Plain());
  call.options.PageNumber = VK_PAGE_INFO_ONLY;
  ASSERT_EQ(Docx_GetInfo(&call.record), VK_SUCCESS);
  EXPECT_EQ(call.slot.Block, nullptr);
  EXPECT_EQ(call.info.TotalPages, 1);
  EXPECT_EQ(call.info.Width, 1240);
  EXPECT_EQ(DocxStandIn_LoadCount(), 1);
}

// A slot may hold a list shared with blocks of other kinds. The front end may only use its own or
// a free entry, and must leave foreign blocks as they are.
TEST_F(DocxFrontEnd, ListBlocks) {
  // One entry: not a valid list, so neither searched nor filled.
  FilterDataList single = {};
  single.Tag = VK_TAG_LIST;
  single.Count = 1;
  single.TotalSize = FilterDataList_Size(1);
  // A foreign block needs no more than its leading tag here, since the tag tells whose block it
  // is.
  uint32_t otherTag = VK_TAG('T', 'X', 'T', '0');
  single.Entries[0].Block = &otherTag;
  DocxInfoCall call(Plain());
  call.slot.Block = &single;
  call.slot.Kind = VK_KIND_LIST;
  ASSERT_EQ(Docx_GetInfo(&call.record), VK_SUCCESS);
  ASSERT_EQ(Docx_GetInfo(&call.record), VK_SUCCESS);
  // Neither call found a place to keep its block, so both parsed.
  EXPECT_EQ(DocxStandIn_LoadCount(), 2);
  EXPECT_EQ(single.Entries[0].Block, &otherTag);

  // A valid list with a free first entry takes the block there.
  struct {
    FilterDataList head;
    // Lies right behind the one entry inside head and so serves as the list's second entry.
    FilterDataEntry more;
  } two = {};
  two.head.Tag = VK_TAG_LIST;
  two.head.Count = 2;
  two.head.TotalSize = FilterDataList_Size(2);
  two.head.Entries[0].Block = nullptr;
  // The second entry is taken by a foreign block, which leaves the first as the only free one.
  two.more.Block = &otherTag;
  DocxInfoCall listed(Plain());
  listed.slot.Block = &two;
  listed.slot.Kind = VK_KIND_LIST;
  ASSERT_EQ(Docx_GetInfo(&listed.record), VK_SUCCESS);
  ASSERT_NE(two.head.Entries[0].Block, nullptr);
  EXPECT_EQ(FilterData_Tag(two.head.Entries[0].Block), kDoxmTag);
  EXPECT_EQ(two.head.Entries[0].Kind, 77);
  ASSERT_EQ(Docx_GetInfo(&listed.record), VK_SUCCESS);
  // The two parses of the invalid list plus one here: the second call on the valid list found the
  // block in its entry.
  EXPECT_EQ(DocxStandIn_LoadCount(), 3);
  // Only the block is freed; the list and the foreign tag are locals of this test.
  Docx_FreeData(two.head.Entries[0].Block, 0);
}

TEST_F(DocxFrontEnd, PageNumbersBitsAndSizes) {
  struct Case {
    int32_t page;
    uint32_t bits;
    int32_t sizeMode;
    int32_t unit;
    double width, height;
    int32_t dpi;
    int32_t reportedPage, reportedBits, reportedWidth, reportedHeight, reportedDpi;
  };
  // Page numbers are clamped to 1 to 3, 32 bits become 24, and a resolution of 0 becomes 96. Pixel
  // sizes are cut, not rounded: 1240 * 96 / 150 = 793.6 gives 793. In size mode 1 the unit
  // decides: 2 is millimetres (297 / 25.4 * 150 = 1753.9 gives 1753), 1 is inches (2.0 * 300 =
  // 600) and 0 is pixels (640.7 gives 640).
  const Case cases[] = {
      {0, 24, 0, 0, 0, 0, 150, 1, 24, 1240, 1754, 150},
      {-5, 8, 0, 0, 0, 0, 150, 1, 8, 1240, 1754, 150},
      {99, 32, 0, 0, 0, 0, 150, 3, 24, 1240, 1754, 150},
      {2, 1, 0, 0, 0, 0, 0, 2, 1, 793, 1122, 96},
      {1, 24, 1, 2, 210, 297, 150, 1, 24, 1240, 1753, 150},
      {1, 24, 1, 0, 640.7, 480.2, 150, 1, 24, 640, 480, 150},
      {1, 24, 1, 1, 2.0, 3.0, 300, 1, 24, 600, 900, 300},
  };
  for (const Case& c : cases) {
    DocxInfoCall call(Plain());
    call.options.PageNumber = c.page;
    call.record.BitsPerPixel = static_cast<int32_t>(c.bits);
    call.record.Settings.XResolution = call.record.Settings.YResolution = c.dpi;
    call.record.Settings.PageSizeMode = c.sizeMode;
    call.record.Settings.Unit = c.unit;
    call.record.Settings.PageWidth = c.width;
    call.record.Settings.PageHeight = c.height;
    ASSERT_EQ(Docx_GetInfo(&call.record), VK_SUCCESS);
    EXPECT_EQ(call.info.PageNumber, c.reportedPage) << c.page;
    EXPECT_EQ(call.info.BitsPerPixel, c.reportedBits) << c.bits;
    EXPECT_EQ(call.info.Width, c.reportedWidth) << c.width;
    EXPECT_EQ(call.info.Height, c.reportedHeight) << c.height;
    EXPECT_EQ(call.info.XResolution, c.reportedDpi);
    // The resolution actually used is also written back to the caller's options, which matters
    // when 0 was asked for.
    EXPECT_EQ(call.options.XResolution, c.reportedDpi);
    const double inches = call.info.PageWidthInches;
    // The inches follow from the cut pixel width, so 793 pixels at 96 dpi give 793 / 96 and not
    // the exact paper width.
    EXPECT_DOUBLE_EQ(inches, static_cast<double>(c.reportedWidth) / c.reportedDpi);
    FreeSlot(&call.slot);
  }
}

TEST_F(DocxFrontEnd, RowsGoToTheHostWithTheirFlags) {
  DocxStandInConfig config;
  config.width = 30;
  config.height = 4;
  DocxStandIn_Configure(config);
  DocxInfoCall info(Plain());
  ASSERT_EQ(Docx_GetInfo(&info.record), VK_SUCCESS);
  DocxLoadCall load(Plain(), &info.slot);
  load.info.PageNumber = 2;
  ASSERT_EQ(Docx_LoadPage(&load.record), VK_SUCCESS);
  EXPECT_EQ(DocxStandIn_LoadCount(), 1);
  // Each row carries 3; the first adds 4 (7) and the last adds 8 (11).
  EXPECT_EQ(load.flags, (std::vector<uint32_t>{7, 3, 3, 11}));
  ASSERT_EQ(load.rows.size(), 4u);
  // The pattern depends on page, row and byte, so a wrong page or swapped rows would show.
  for (int row = 0; row < 4; ++row) EXPECT_EQ(load.rows[row][5], DocxStandIn_Pattern(2, row, 5));
  // A page beyond the count draws the last one.
  DocxLoadCall beyond(Plain(), &info.slot);
  beyond.info.PageNumber = 9;
  ASSERT_EQ(Docx_LoadPage(&beyond.record), VK_SUCCESS);
  EXPECT_EQ(beyond.rows[1][0], DocxStandIn_Pattern(3, 1, 0));
  // An answer of 2 ends the delivery; the load still succeeds.
  DocxLoadCall stopped(Plain(), &info.slot);
  stopped.answer = 2;
  stopped.stopAfter = 1;
  EXPECT_EQ(Docx_LoadPage(&stopped.record), VK_SUCCESS);
  EXPECT_EQ(stopped.rows.size(), 2u);
  DocxLoadCall refused(Plain(), &info.slot);
  // Unlike 2, a negative answer from the host becomes the result of the load itself.
  refused.answer = -77;
  EXPECT_EQ(Docx_LoadPage(&refused.record), -77);
  FreeSlot(&info.slot);

  config.height = 1;
  // Starts the load count again, so the 1 checked below is the parse of this load alone.
  DocxStandIn_Configure(config);
  DocxLoadCall single(Plain(), nullptr);
  ASSERT_EQ(Docx_LoadPage(&single.record), VK_SUCCESS);
  // A single row is first and last at once: 3 + 4 + 8 = 15.
  EXPECT_EQ(single.flags, std::vector<uint32_t>{15});
  EXPECT_EQ(DocxStandIn_LoadCount(), 1);  // no slot: a private parse
}

// Loading never alters the block in the slot: it either draws from it at another resolution or,
// for another page size, works on a parse of its own.
TEST_F(DocxFrontEnd, LoadsAtOtherResolutionsReuseTheParseAndOtherPageSizesParsePrivately) {
  DocxInfoCall info(Plain());
  ASSERT_EQ(Docx_GetInfo(&info.record), VK_SUCCESS);
  DoxmBlock* block = SlotBlock(info.slot);
  for (int32_t dpi : {75, 96, 300}) {
    DocxLoadCall load(Plain(), &info.slot);
    load.record.Settings.XResolution = load.record.Settings.YResolution = dpi;
    ASSERT_EQ(Docx_LoadPage(&load.record), VK_SUCCESS) << dpi;
    EXPECT_EQ(DocxStandIn_LoadCount(), 1) << dpi;
  }
  DocxLoadCall sized(Plain(), &info.slot);
  sized.record.Settings.PageSizeMode = 1;
  ASSERT_EQ(Docx_LoadPage(&sized.record), VK_SUCCESS);
  EXPECT_EQ(DocxStandIn_LoadCount(), 2);
  EXPECT_EQ(SlotBlock(info.slot), block);
  // The block keeps the settings it was parsed with, although loads at 75, 96 and 300 dpi drew
  // from it.
  EXPECT_EQ(block->settings.XResolution, 150);
  EXPECT_EQ(block->settings.PageSizeMode, 0);
  FreeSlot(&info.slot);
}

// Docx_FreeData may be handed any block with either flag, so it has to succeed without effect on
// null, on a foreign tag and on a nonzero flag.
TEST_F(DocxFrontEnd, FreeDataFreesOnlyItsOwnBlockWithFlagZero) {
  DocxInfoCall info(Plain());
  ASSERT_EQ(Docx_GetInfo(&info.record), VK_SUCCESS);
  DoxmBlock* block = SlotBlock(info.slot);
  const int64_t before = V_ResourceCount(0);
  EXPECT_EQ(Docx_FreeData(block, 1), VK_SUCCESS);
  EXPECT_EQ(V_ResourceCount(0), before);
  EXPECT_EQ(Docx_FreeData(nullptr, 0), VK_SUCCESS);
  // A local variable: an attempt to free it as a block would corrupt the heap.
  uint32_t other = VK_TAG('T', 'X', 'T', '0');
  EXPECT_EQ(Docx_FreeData(&other, 0), VK_SUCCESS);
  // The slot still holds the old address after this, so FreeSlot must not follow.
  EXPECT_EQ(Docx_FreeData(block, 0), VK_SUCCESS);
  EXPECT_LT(V_ResourceCount(0), before);
}

// A request with a DocCore record neither uses a cached parse nor stores its own: a filled slot
// keeps its block and an empty one stays empty.
TEST_F(DocxFrontEnd, DocumentCoreRequestsAlwaysParseAndAreNotCached) {
  DocxInfoCall info(Plain());
  ASSERT_EQ(Docx_GetInfo(&info.record), VK_SUCCESS);
  DoxmBlock* block = SlotBlock(info.slot);
  DocCoreOutputRecord output{};
  info.record.DocCore = &output;
  ASSERT_EQ(Docx_GetInfo(&info.record), VK_SUCCESS);
  EXPECT_EQ(DocxStandIn_LoadCount(), 2);
  EXPECT_EQ(SlotBlock(info.slot), block);
  FreeSlot(&info.slot);
  DocxInfoCall fresh(Plain());
  fresh.record.DocCore = &output;
  ASSERT_EQ(Docx_GetInfo(&fresh.record), VK_SUCCESS);
  EXPECT_EQ(fresh.slot.Block, nullptr);
}

// A rebuild works inside the existing block, so a failure leaves that block in the slot without a
// complete parse. Its usable field then keeps later calls from drawing from it until a rebuild
// succeeds.
TEST_F(DocxFrontEnd, AFailedRebuildIsNeverRenderedFrom) {
  DocxInfoCall info(Plain());
  ASSERT_EQ(Docx_GetInfo(&info.record), VK_SUCCESS);
  DoxmBlock* block = SlotBlock(info.slot);
  DocxStandInConfig failing;
  failing.loadStatus = -55;
  DocxStandIn_Configure(failing);
  info.record.Settings.PageSizeMode = 1;
  EXPECT_EQ(Docx_GetInfo(&info.record), -55);
  EXPECT_EQ(SlotBlock(info.slot), block);
  EXPECT_EQ(block->usable, 0);
  // A load with the new settings must not use the half-made parse.
  DocxLoadCall load(Plain(), &info.slot);
  // With the same settings as the failed rebuild, a comparison of settings alone could accept the
  // block; only usable rules it out.
  load.record.Settings = info.record.Settings;
  EXPECT_EQ(Docx_LoadPage(&load.record), -55);
  EXPECT_TRUE(load.rows.empty());
  DocxStandIn_Configure(DocxStandInConfig{});
  ASSERT_EQ(Docx_LoadPage(&load.record), VK_SUCCESS);
  // The load succeeded through a private parse and did not mend the block; the next Docx_GetInfo
  // does that with the second parse.
  EXPECT_EQ(DocxStandIn_LoadCount(), 1);
  ASSERT_EQ(Docx_GetInfo(&info.record), VK_SUCCESS);
  EXPECT_EQ(block->usable, 1);
  EXPECT_EQ(DocxStandIn_LoadCount(), 2);
  FreeSlot(&info.slot);
}

TEST_F(DocxFrontEnd, BadInputGivesNegativeStatuses) {
  // A folder of this run's own: another run's removal cannot take the file away.
  const DocxTestScratch scratch("docx_front_end");
  const std::string& dir = scratch.path();
  ASSERT_FALSE(dir.empty());
  DocxTest_WriteFile(dir + "/docx_not_zip.docx", std::string(300, 'z'));
  struct Case {
    std::string path;
    int status;
  };
  const Case cases[] = {{dir + "/docx_not_zip.docx", VK_ERR_FORMAT},
                        {DocxTest_DecryptFixture("../short.doc"), VK_ERR_FORMAT},
                        {DocxTest_DecryptFixture("rc4.doc"), VK_ERR_FORMAT},
                        {DocxTest_DecryptFixture("plain.xlsx"), VK_ERR_FORMAT}};
  for (const Case& c : cases) {
    DocxInfoCall info(c.path);
    ASSERT_TRUE(info.Opened()) << c.path;
    EXPECT_EQ(Docx_GetInfo(&info.record), c.status) << c.path;
    EXPECT_EQ(info.slot.Block, nullptr);
    DocxLoadCall load(c.path, nullptr);
    // For the load only a failure is required, not a particular status.
    EXPECT_LT(Docx_LoadPage(&load.record), 0) << c.path;
  }
  EXPECT_EQ(Docx_GetInfo(nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(Docx_LoadPage(nullptr), VK_ERR_INVALID_PARAMETER);
  DocxLoadCall missing(dir + "/docx_no_such_file.docx", nullptr);
  EXPECT_EQ(Docx_LoadPage(&missing.record), VK_ERR_FILE_OPEN);
  // The host cancelling.
  StatusCallbackRecord cancel{0, docx_front_end_test::Cancel, nullptr};
  DocxInfoCall cancelled(Plain());
  cancelled.record.Status = &cancel;
  EXPECT_EQ(Docx_GetInfo(&cancelled.record), VK_ERR_USER_ABORT);
  // The block begun before the cancel is not left in the slot, so there is nothing for the host to
  // free.
  EXPECT_EQ(cancelled.slot.Block, nullptr);
  DocxLoadCall cancelledLoad(Plain(), nullptr);
  cancelledLoad.record.Status = &cancel;
  EXPECT_EQ(Docx_LoadPage(&cancelledLoad.record), VK_ERR_USER_ABORT);
}

// The decrypted copy of a package is a temporary file that lives as long as the block or private
// load that made it. Comparing the folder's files before and after shows that each copy was
// removed, also after a cancel.
TEST_F(DocxFrontEnd, ProtectedPackagesOpenWithTheirPassword) {
  DocxTestTempFolder folder;
  const std::vector<std::string> tempBefore = DocxTest_TempFiles();
  for (const char* name : {"agile.docx", "standard.docx"}) {
    DocxStandIn_Configure(DocxStandInConfig{});
    PasswordSource right = {};
    right.Password = "Secret-42";
    DocxInfoCall info(DocxTest_DecryptFixture(name));
    info.record.Password = &right;
    ASSERT_EQ(Docx_GetInfo(&info.record), VK_SUCCESS) << name;
    DoxmBlock* block = SlotBlock(info.slot);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->context->decrypted, 1);
    DocxLoadCall load(DocxTest_DecryptFixture(name), &info.slot);
    load.record.Password = &right;
    ASSERT_EQ(Docx_LoadPage(&load.record), VK_SUCCESS);
    EXPECT_EQ(DocxStandIn_LoadCount(), 1);
    // A rebuild keeps the decrypted copy and does not decrypt again.
    info.record.Settings.PageSizeMode = 1;
    // Without a password the rebuild can only succeed from the decrypted copy the block already
    // has.
    info.record.Password = nullptr;
    ASSERT_EQ(Docx_GetInfo(&info.record), VK_SUCCESS) << name;
    EXPECT_EQ(DocxStandIn_LoadCount(), 2);
    // A private load decrypts its own copy.
    DocxLoadCall other(DocxTest_DecryptFixture(name), &info.slot);
    other.record.Password = &right;
    // The block was last rebuilt with mode 1, so mode 2 does not fit it and the load has to parse,
    // and decrypt, by itself.
    other.record.Settings.PageSizeMode = 2;
    ASSERT_EQ(Docx_LoadPage(&other.record), VK_SUCCESS);
    EXPECT_EQ(DocxStandIn_LoadCount(), 3);
    FreeSlot(&info.slot);
    // Cancelled after the decryption: the copy goes with the block.
    StatusCallbackRecord cancel{0, docx_front_end_test::Cancel, nullptr};
    DocxInfoCall cancelled(DocxTest_DecryptFixture(name));
    cancelled.record.Password = &right;
    cancelled.record.Status = &cancel;
    EXPECT_EQ(Docx_GetInfo(&cancelled.record), VK_ERR_USER_ABORT);
    EXPECT_EQ(cancelled.slot.Block, nullptr);
  }
  EXPECT_EQ(DocxTest_TempFiles(), tempBefore);
}

// A failed password must leave no block, temporary file or memory behind. Docx_GetInfo may return
// the reason itself or VK_ERR_DETAIL_STORED with the reason in DetailStatus, so both forms are
// accepted; Docx_LoadPage returns it directly.
TEST_F(DocxFrontEnd, WrongOrMissingPasswordsFailCleanly) {
  DocxTestTempFolder folder;
  const std::vector<std::string> tempBefore = DocxTest_TempFiles();
  const int64_t memoryBefore = V_GetMemoryInUse();
  docx_front_end_test::PasswordScript script;
  auto retype = [&script] {
    // Allocated with V_LocalAlloc because the decrypter frees it. The 11 characters and their
    // terminator fit the 16 bytes.
    script.answer = static_cast<char*>(V_LocalAlloc(16, 1, VK_SRC));
    std::strcpy(script.answer, "still-wrong");
  };
  retype();
  PasswordSource wrong = {};
  wrong.Password = "wrong";
  wrong.Callback = docx_front_end_test::ScriptedPassword;
  wrong.UserData = &script;
  DocxInfoCall info(DocxTest_DecryptFixture("agile.docx"));
  info.record.Password = &wrong;
  const int status = Docx_GetInfo(&info.record);
  EXPECT_TRUE(status == VK_ERR_WRONG_PASSWORD ||
              (status == VK_ERR_DETAIL_STORED && info.record.DetailStatus == VK_ERR_WRONG_PASSWORD))
      << status;
  // The callback was asked after the password in the record had failed.
  EXPECT_GE(script.calls, 1);
  EXPECT_EQ(info.slot.Block, nullptr);
  DocxInfoCall none(DocxTest_DecryptFixture("standard.docx"));
  const int missing = Docx_GetInfo(&none.record);
  EXPECT_TRUE(missing == VK_ERR_NO_PASSWORD ||
              (missing == VK_ERR_DETAIL_STORED && none.record.DetailStatus == VK_ERR_NO_PASSWORD))
      << missing;
  DocxLoadCall load(DocxTest_DecryptFixture("agile.docx"), nullptr);
  load.record.Password = &wrong;
  // The first answer was freed during Docx_GetInfo, so the load needs a new buffer.
  retype();
  EXPECT_EQ(Docx_LoadPage(&load.record), VK_ERR_WRONG_PASSWORD);
  DocxLoadCall loadNone(DocxTest_DecryptFixture("agile.docx"), nullptr);
  EXPECT_EQ(Docx_LoadPage(&loadNone.record), VK_ERR_NO_PASSWORD);
  EXPECT_EQ(DocxTest_TempFiles(), tempBefore);
  // Also covers the two answer buffers: one that the decrypter had not freed would show up here.
  EXPECT_EQ(V_GetMemoryInUse(), memoryBefore);
}
