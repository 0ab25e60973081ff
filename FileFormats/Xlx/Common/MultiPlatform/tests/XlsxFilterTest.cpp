// The plug-in's entry points as the file host calls them: page description,
// the cached parse and its lock, decryption and its temporary copies, row
// delivery, cancellation and the document properties.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <future>
#include <map>
#include <thread>
#include <vector>

#include <unistd.h>

#include "FilterData.h"
#include "XlsxTestSupport.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"

extern "C" {
// The prototypes are written out here with C linkage, so the tests call the same unmangled symbols
// the file host binds to.
int fltInfo(FilterInfoRecord* record);
int fltLoad(FilterLoadRecord* record);
int fltFreeData(void* block, int32_t flag);
int fltReadFileMetaDataItems(MetaDataRequest* request);
}

using namespace testing;

namespace xlsx_filter_test {

// Stands in for the host's unit callback. Unit 0 is divided by the resolution, or by 96 when that
// is not positive; unit 2 is taken as millimetres, so 210 becomes about 8.27; every other unit
// passes through as inches already.
double ConvertToInches(int32_t, int32_t dpi, int32_t unit, int32_t, int32_t, double value) {
  if (unit == 0) return value / (dpi > 0 ? dpi : 96);
  if (unit == 2) return value / 25.4;
  return value;
}

// Zero-initialised first, so the margins are 0 unless a test sets them. Unit 1 makes
// ConvertToInches return sizes unchanged. Info and load calls that both use the defaults therefore
// carry equal settings, which is what lets a load find the cached parse.
RenderSettings Settings(int32_t resolution = 96, int32_t pageSizeMode = 0, double width = 0, double height = 0) {
  RenderSettings s{};
  s.uStructSize = VK_RENDERSETTINGS_SIZE;
  s.Unit = 1;
  s.XResolution = s.YResolution = resolution;
  s.PageSizeMode = pageSizeMode;
  s.PageWidth = width;
  s.PageHeight = height;
  return s;
}

// Counts status calls and can cancel at one of them. The record holds a pointer to this object, so
// it must stay where it was built and outlive the call that uses it.
struct StatusCounter {
  std::atomic<int> calls{0};
  int cancelAt = 0;  // answer 0 at this call (1-based); 0 never
  StatusCallbackRecord record{};
  StatusCounter() {
    record.Callback = [](int32_t, void* user) -> int {
      auto* self = static_cast<StatusCounter*>(user);
      // The increment comes before the comparison, so the first call is number 1. Only the call
      // equal to cancelAt answers 0 and later ones answer 1 again, so the filter has to act on
      // that single answer.
      const int n = ++self->calls;
      return self->cancelAt != 0 && n == self->cancelAt ? 0 : 1;
    };
    record.UserData = this;
  }
};

// Supplies passwords in one of two ways: a direct one in the source, or scripted answers handed
// out by the callback one per call. The source points back at this object, so it must not be
// copied or moved while in use.
struct PasswordScript {
  std::vector<const char*> answers;
  int calls = 0;
  PasswordSource source{};
  explicit PasswordScript(const char* direct = nullptr) {
    source.Password = direct;
    source.Callback = [](const char*, char** text, void* user) -> int {
      auto* self = static_cast<PasswordScript*>(user);
      const size_t call = static_cast<size_t>(self->calls++);
      // Once the answers run out the callback hands over a null text, which is how the host gives
      // up. That last call is counted too: three wrong answers make calls end at 4.
      if (call >= self->answers.size()) {
        *text = nullptr;
        return 1;
      }
      // The answer is copied into a V_LocalAlloc block with one byte more for the terminating
      // zero. No pointer to the block is kept here, so releasing it is up to the receiver.
      const char* answer = self->answers[call];
      *text = static_cast<char*>(V_LocalAlloc(std::strlen(answer) + 1, 1, VK_SRC));
      std::strcpy(*text, answer);
      return 1;
    };
    source.UserData = this;
  }
};

// One fltInfo call as the host makes it.
struct InfoCall {
  // The record points at the info, options and path members of the same object. A copied InfoCall
  // would still refer to the members of the original, so build each one in place.
  FilterInfoRecord record{};
  FilterFileInfo info{};
  FilterLoadOptions options{};
  std::string path;

  InfoCall(const std::string& file, FilterDataSlot* slot, uint32_t flags = 0, RenderSettings settings = Settings(),
           int32_t page = 1)
      : path(file) {
    info.uStructSize = VK_FILEINFO_SIZE;
    options.uStructSize = VK_LOADOPTIONS_SIZE;
    options.PageNumber = page;
    // The name comes from the member copy, not from the constructor argument, which is often a
    // temporary gone before Run.
    record.FileName = path.c_str();
    record.FileInfo = &info;
    record.Slot = slot;
    record.Options = &options;
    record.RenderFlags = flags;
    record.Settings = settings;
    record.UnitConvert = ConvertToInches;
  }
  int Run() {
    // The host opens the file and keeps ownership of the handle, so it is closed here whatever
    // fltInfo returns. A failed open is still passed on as the invalid handle, and only the close
    // is skipped.
    const VKRHANDLE file = V_RedirectedOpenA(path.c_str(), 0x8000, 256);
    record.File = file;
    const int status = fltInfo(&record);
    if (file != VK_INVALID_RHANDLE) V_RedirectedClose(file);
    return status;
  }
};

// Totals of the rows one load delivers. Two loads count as painting the same page when their
// hashes are equal.
struct RowCount {
  std::atomic<int> rows{0};
  std::atomic<int> nonWhite{0};
  std::atomic<uint64_t> hash{0};  // of every row's index and bytes
};

// Row callback of every LoadCall. Rows are read as packed 24-bit pixels, so row r starts at r *
// Width * 3 with no padding between rows.
int CountRow(FilterFileInfo*, BITMAPHANDLE* bitmap, uint8_t* rows, uint32_t, int32_t, int32_t count, void* user) {
  auto* counter = static_cast<RowCount*>(user);
  const int32_t bytes = bitmap->Width * 3;
  for (int32_t r = 0; r < count; ++r) {
    // Counts rows, not pixels: the first byte other than 0xFF marks the row as non-white and ends
    // the search.
    for (int32_t i = 0; i < bytes; ++i)
      if (rows[r * bytes + i] != 0xFF) {
        ++counter->nonWhite;
        break;
      }
    // The row's index in the page seeds its hash, so two swapped rows change the total even though
    // the row hashes are simply added. The index is right only because the row total grows after
    // the loop: with 10 rows already delivered, r = 2 is row 12.
    uint64_t h = 1469598103934665603ull ^ static_cast<uint64_t>(counter->rows + r);
    for (int32_t i = 0; i < bytes; ++i) h = (h ^ rows[r * bytes + i]) * 1099511628211ull;
    counter->hash += h;
  }
  counter->rows += count;
  return 1;
}

// One fltLoad call with a template bitmap of the described page.
struct LoadCall {
  // As in InfoCall, the record points at sibling members, including the template bitmap and the
  // row totals, so the object must stay in place until the load has returned.
  FilterLoadRecord record{};
  FilterFileInfo info{};
  FilterLoadOptions options{};
  BITMAPHANDLE templ{};
  RowCount rows;
  std::string path;

  LoadCall(const std::string& file, FilterDataSlot* slot, int32_t page, int32_t width, int32_t height,
           RenderSettings settings = Settings())
      : path(file) {
    info.uStructSize = VK_FILEINFO_SIZE;
    options.uStructSize = VK_LOADOPTIONS_SIZE;
    options.PageNumber = page;
    // The template gives the size to render: its height is the number of rows the tests expect
    // back. The 24 bits match the three bytes per pixel that CountRow assumes.
    V_InitBitmap(&templ, VK_BITMAPHANDLE_SIZE, width, height, 24);
    templ.XResolution = templ.YResolution = settings.XResolution;
    record.FileName = path.c_str();
    record.Bitmap = &templ;
    record.Callback = CountRow;
    record.UserData = &rows;
    record.FileInfo = &info;
    record.Slot = slot;
    record.Options = &options;
    // RenderFlags stays 0 unless a test sets it. With a filled slot and equal settings the cached
    // parse is used along with the flags it was made with; without one, a test that needs flags
    // must put them in the record itself.
    record.Settings = settings;
    record.UnitConvert = ConvertToInches;
  }
  // Unlike InfoCall::Run this opens no handle; the file is given by name only.
  int Run() { return fltLoad(&record); }
};

// Temporary copies are recognised by a name starting with "xlx". Returning a set lets callers
// compare snapshots for equality without caring about folder order.
std::set<std::string> DecryptedCopies() {
  std::set<std::string> copies;
  for (const std::string& name : xlsx_test::TempFolderFiles())
    if (name.compare(0, 3, "xlx") == 0) copies.insert(name);
  return copies;
}

// Base of the tests: it notes live resources and temporary copies before each test and demands the
// same state afterwards. Tests that put a block in slot_ may leave it there, but slots of their
// own they must free themselves.
class XlsxFilter : public Test {
 protected:
  void SetUp() override {
    baseline_ = xlsx_test::LiveResources();
    copies_ = DecryptedCopies();
  }
  void TearDown() override {
    // The cached context owns resources and possibly a decrypted copy, so it has to go before the
    // two comparisons below, which would otherwise count it as left over.
    if (slot_.Block) fltFreeData(slot_.Block, 0);
    slot_.Block = nullptr;
    // The password kept in the slot is a separate allocation beside the block, so it gets a
    // release of its own.
    if (slot_.Password) V_LocalFree(slot_.Password, VK_SRC);
    slot_.Password = nullptr;
    EXPECT_EQ(xlsx_test::LiveResources(), baseline_) << "resources left";
    EXPECT_EQ(DecryptedCopies(), copies_) << "temporary copies left";
  }
  FilterDataSlot slot_{};
  int64_t baseline_ = 0;
  std::set<std::string> copies_;
};

TEST_F(XlsxFilter, DescribesVisibleSheetsOrAllWithTheHiddenFlag) {
  InfoCall visible(xlsx_test::FixturePath("styles.xlsx"), &slot_);
  ASSERT_EQ(visible.Run(), VK_SUCCESS);
  EXPECT_EQ(visible.info.Format, VK_FMT_XLSX);
  EXPECT_EQ(visible.info.TotalPages, 5);
  EXPECT_EQ(visible.info.BitsPerPixel, 24);
  // 8.5 * 96 = 816 and 11 * 96 = 1056.
  EXPECT_EQ(visible.info.Width, 816);  // 8.5 x 11 inches when no page size is given
  EXPECT_EQ(visible.info.Height, 1056);
  EXPECT_EQ(visible.info.HasInches, 1);
  // Flag 0x4 adds the hidden sheets, raising the count from 5 to 7. The null slot keeps this
  // second parse from replacing the cached one.
  InfoCall all(xlsx_test::FixturePath("styles.xlsx"), nullptr, 0x4);
  ASSERT_EQ(all.Run(), VK_SUCCESS);
  EXPECT_EQ(all.info.TotalPages, 7);
}

TEST_F(XlsxFilter, APageSizeGivesResolutionTimesSize) {
  InfoCall call(xlsx_test::FixturePath("styles.xlsx"), nullptr, 0, Settings(200, 1, 8.27, 11.69));
  ASSERT_EQ(call.Run(), VK_SUCCESS);
  // The expectation repeats the multiplication and the truncation, so a product falling a hair
  // below a whole number loses its pixel on both sides alike.
  EXPECT_EQ(call.info.Width, static_cast<int32_t>(200 * 8.27));
  EXPECT_EQ(call.info.Height, static_cast<int32_t>(200 * 11.69));
  EXPECT_EQ(call.info.XResolution, 200);
  // Covers sizes in millimetres: 210 / 25.4 is about 8.2677 inches, and at 100 dots per inch the
  // width truncates to 826 rather than rounding to 827.
  InfoCall mm(xlsx_test::FixturePath("libreoffice.xlsx"), nullptr, 0, [] {
    RenderSettings s = Settings(100, 2, 210, 297);
    s.Unit = 2;
    return s;
  }());
  ASSERT_EQ(mm.Run(), VK_SUCCESS);
  EXPECT_EQ(mm.info.Width, static_cast<int32_t>(100 * (210 / 25.4)));
  EXPECT_EQ(mm.info.TotalPages, 2);
}

TEST_F(XlsxFilter, MarginsWiderThanThePageAreRefused) {
  // Two margins of 2.5 take 5 inches from a page 4 inches wide, which leaves no room for content.
  RenderSettings s = Settings(96, 1, 4, 4);
  s.LeftMargin = s.RightMargin = 2.5;
  InfoCall info(xlsx_test::FixturePath("styles.xlsx"), &slot_, 0, s);
  EXPECT_EQ(info.Run(), VK_ERR_INVALID_PARAMETER);
  // A refused call must not leave anything in the slot.
  EXPECT_EQ(static_cast<void*>(slot_.Block), nullptr);
  LoadCall load(xlsx_test::FixturePath("styles.xlsx"), nullptr, 1, 100, 100, s);
  EXPECT_EQ(load.Run(), VK_ERR_INVALID_PARAMETER);
  // A page whose size in pixels is no number is refused the same way.
  InfoCall huge(xlsx_test::FixturePath("styles.xlsx"), nullptr, 0, Settings(96, 1, 1e300, 5));
  // 1e300 inches at 96 dots per inch is far beyond the range of a 32-bit width.
  EXPECT_EQ(huge.Run(), VK_ERR_INVALID_PARAMETER);
  // NaN compares false with everything, so a test that only asks whether the size is too large
  // would let it through; this case keeps that covered.
  InfoCall nan(xlsx_test::FixturePath("styles.xlsx"), nullptr, 0, Settings(96, 1, std::nan(""), 5));
  EXPECT_EQ(nan.Run(), VK_ERR_INVALID_PARAMETER);
}

TEST_F(XlsxFilter, PageNumbersBelowOneAndBeyondTheEnd) {
  // Page 0 is raised to 1, and the corrected number is written back to the caller's options as
  // well as to the file info.
  InfoCall low(xlsx_test::FixturePath("styles.xlsx"), nullptr, 0, Settings(), 0);
  ASSERT_EQ(low.Run(), VK_SUCCESS);
  EXPECT_EQ(low.options.PageNumber, 1);
  EXPECT_EQ(low.info.PageNumber, 1);
  // Page 99 of 5 is lowered to the last page instead of failing, and the load below follows the
  // same rule and delivers all 30 rows.
  InfoCall high(xlsx_test::FixturePath("styles.xlsx"), nullptr, 0, Settings(), 99);
  ASSERT_EQ(high.Run(), VK_SUCCESS);
  EXPECT_EQ(high.info.PageNumber, 5);
  LoadCall last(xlsx_test::FixturePath("styles.xlsx"), nullptr, 99, 40, 30);
  EXPECT_EQ(last.Run(), VK_SUCCESS);
  EXPECT_EQ(last.rows.rows, 30);
}

TEST_F(XlsxFilter, AnotherFiltersBlockIsLeftAlone) {
  // A slot block starts with its owner's tag. With a foreign tag the filter has to parse for this
  // call alone and leave the pointer in the slot as it found it.
  uint32_t foreign[4] = {VK_TAG('A', 'B', 'C', 'D'), 0, 0, 0};
  slot_.Block = foreign;
  InfoCall call(xlsx_test::FixturePath("styles.xlsx"), &slot_);
  ASSERT_EQ(call.Run(), VK_SUCCESS);
  EXPECT_EQ(static_cast<void*>(slot_.Block), foreign);
  EXPECT_EQ(call.info.TotalPages, 5);
  // The block is a local array that is gone by the time TearDown runs, so it must leave the slot
  // here.
  slot_.Block = nullptr;
}

TEST_F(XlsxFilter, EqualSettingsReuseTheParseOtherFlagsReparse) {
  // The parse count runs on across tests, so only differences from this starting value mean
  // anything.
  const uint64_t start = XlsxLoadContext_ParseCount();
  InfoCall first(xlsx_test::FixturePath("styles.xlsx"), &slot_);
  ASSERT_EQ(first.Run(), VK_SUCCESS);
  ASSERT_NE(static_cast<void*>(slot_.Block), nullptr);
  EXPECT_EQ(XlsxLoadContext_ParseCount(), start + 1);
  InfoCall second(xlsx_test::FixturePath("styles.xlsx"), &slot_);
  ASSERT_EQ(second.Run(), VK_SUCCESS);
  EXPECT_EQ(XlsxLoadContext_ParseCount(), start + 1);
  EXPECT_EQ(second.info.TotalPages, 5);
  // The settings are equal and only the flags differ, yet an info call must parse again, because
  // the flag changes which sheets become pages.
  InfoCall hidden(xlsx_test::FixturePath("styles.xlsx"), &slot_, 0x4);
  ASSERT_EQ(hidden.Run(), VK_SUCCESS);
  EXPECT_EQ(XlsxLoadContext_ParseCount(), start + 2);
  EXPECT_EQ(hidden.info.TotalPages, 7);
  // A render with the cached settings reads no part again.
  LoadCall load(xlsx_test::FixturePath("styles.xlsx"), &slot_, 7, 50, 20);
  ASSERT_EQ(load.Run(), VK_SUCCESS);
  // The load carries flags 0 while the cached parse was made with 0x4, and it still uses that
  // parse: page 7 exists only when hidden sheets are counted.
  EXPECT_EQ(XlsxLoadContext_ParseCount(), start + 2);
  EXPECT_EQ(load.rows.rows, 20);
  // The cached parse paints what a parse of the call's own paints.
  LoadCall own(xlsx_test::FixturePath("styles.xlsx"), nullptr, 7, 50, 20);
  // This load has no cached parse to take the flag from. Without 0x4 the file has 5 pages, and
  // page 7 would be lowered to page 5.
  own.record.RenderFlags = 0x4;
  ASSERT_EQ(own.Run(), VK_SUCCESS);
  EXPECT_EQ(load.rows.hash, own.rows.hash);
}

// An info call describes a sheet without its number texts; the first page
// load makes them, and every page paints what a parse of its own paints.
TEST_F(XlsxFilter, NumberTextsWaitForTheFirstPageLoad) {
  for (const char* name : {"sheet_cells.xlsx", "styles.xlsx"}) {
    const std::string path = xlsx_test::FixturePath(name);
    InfoCall info(path, &slot_);
    ASSERT_EQ(info.Run(), VK_SUCCESS) << name;
    // The context is looked up by its tag so its state can be inspected. The pointer is valid only
    // until fltFreeData releases the block at the end of this round.
    auto* context = static_cast<XlsxLoadContext*>(FilterData_FindBlock(&slot_, kXlsxContextTag));
    ASSERT_NE(context, nullptr) << name;
    // Still pending after the info call: describing a page must not pay for formatting its
    // numbers.
    EXPECT_EQ(XlsxLoadContext_TextsPending(context, 1), 1) << name;
    for (int32_t page = 1; page <= info.info.TotalPages; ++page) {
      LoadCall cached(path, &slot_, page, 400, 300);
      ASSERT_EQ(cached.Run(), VK_SUCCESS) << name << " page " << page;
      // A page of the whole sheet makes every text.
      EXPECT_EQ(XlsxLoadContext_TextsPending(context, info.info.TotalPages), 0) << name;
      LoadCall own(path, nullptr, page, 400, 300);
      ASSERT_EQ(own.Run(), VK_SUCCESS) << name << " page " << page;
      // Two blank pages would have equal hashes too, so the page must show some ink before the
      // comparison proves anything.
      EXPECT_GT(cached.rows.nonWhite, 0) << name << " page " << page;
      EXPECT_EQ(cached.rows.hash, own.rows.hash) << name << " page " << page;
    }
    // The slot is emptied inside the loop so the second file starts without a context from the
    // first.
    fltFreeData(slot_.Block, 0);
    slot_.Block = nullptr;
  }
}

TEST_F(XlsxFilter, EncryptedPackagesOpenWithTheRightPassword) {
  for (const char* name : {"agile.xlsx", "standard.xlsx"}) {
    // Each file gets a fresh slot, so the second one cannot profit from the first one's context or
    // password.
    FilterDataSlot slot{};
    PasswordScript password(xlsx_test::kPassword);
    InfoCall call(xlsx_test::DecryptFixturePath(name), &slot);
    call.record.Password = &password.source;
    ASSERT_EQ(call.Run(), VK_SUCCESS) << name;
    EXPECT_EQ(call.info.Format, VK_FMT_XLSX);
    EXPECT_GE(call.info.TotalPages, 1);
    EXPECT_EQ(DecryptedCopies().size(), copies_.size() + 1) << "the cached copy lives with the context";
    // No password is given to this load; it works from the decrypted copy held by the slot's
    // context.
    LoadCall load(xlsx_test::DecryptFixturePath(name), &slot, 1, 30, 10);
    EXPECT_EQ(load.Run(), VK_SUCCESS);
    EXPECT_EQ(load.rows.rows, 10);
    // Freeing the context is what deletes the decrypted copy, so it precedes the comparison of the
    // temporary folder.
    fltFreeData(slot.Block, 0);
    if (slot.Password) V_LocalFree(slot.Password, VK_SRC);
    EXPECT_EQ(DecryptedCopies(), copies_) << name;
  }
}

TEST_F(XlsxFilter, OtherFlagsReparseWithoutDecryptingAgain) {
  PasswordScript password;
  // Just one answer is scripted. If the second info call asked again it would get a null text, so
  // a repeated decryption would show in the status as well as in the count.
  password.answers = {xlsx_test::kPassword};
  InfoCall first(xlsx_test::DecryptFixturePath("agile.xlsx"), &slot_);
  first.record.Password = &password.source;
  ASSERT_EQ(first.Run(), VK_SUCCESS);
  EXPECT_EQ(password.calls, 1);
  const uint64_t parses = XlsxLoadContext_ParseCount();
  InfoCall other(xlsx_test::DecryptFixturePath("agile.xlsx"), &slot_, 0x4);
  other.record.Password = &password.source;
  ASSERT_EQ(other.Run(), VK_SUCCESS);
  EXPECT_EQ(password.calls, 1);
  // One more parse but still one temporary copy: the new context is built from the copy already
  // decrypted.
  EXPECT_EQ(XlsxLoadContext_ParseCount(), parses + 1);
  EXPECT_EQ(DecryptedCopies().size(), copies_.size() + 1);
}

TEST_F(XlsxFilter, AWrongPasswordIsAskedAgainUntilTheHostGivesUp) {
  PasswordScript password;
  password.answers = {"wrong-1", "wrong-2", "wrong-3"};
  InfoCall call(xlsx_test::DecryptFixturePath("standard.xlsx"), &slot_);
  call.record.Password = &password.source;
  // With an info record the decrypter leaves its status in the record.
  EXPECT_EQ(call.Run(), VK_ERR_DETAIL_STORED);
  EXPECT_EQ(call.record.DetailStatus, VK_ERR_NO_PASSWORD);
  // Three wrong answers and the null one that ends the questions make 4 calls.
  EXPECT_EQ(password.calls, 4);
  EXPECT_EQ(static_cast<void*>(slot_.Block), nullptr);
  PasswordScript again;
  again.answers = {"wrong"};
  LoadCall load(xlsx_test::DecryptFixturePath("agile.xlsx"), nullptr, 1, 10, 10);
  load.record.Password = &again.source;
  // A load returns the reason directly, unlike the info call above.
  EXPECT_EQ(load.Run(), VK_ERR_NO_PASSWORD);
}

TEST_F(XlsxFilter, AnEncryptedLegacyFileIsNoWorkbook) {
  PasswordScript password;
  password.answers = {xlsx_test::kPassword};
  InfoCall call(xlsx_test::DecryptFixturePath("rc4.xls"), &slot_);
  call.record.Password = &password.source;
  EXPECT_EQ(call.Run(), VK_ERR_FORMAT);
  // The file is refused without the user being asked for a password that could not help.
  EXPECT_EQ(password.calls, 0);
  LoadCall load(xlsx_test::DecryptFixturePath("rc4.xls"), nullptr, 1, 10, 10);
  load.record.Password = &password.source;
  EXPECT_EQ(load.Run(), VK_ERR_FORMAT);
  EXPECT_EQ(password.calls, 0);
}

TEST_F(XlsxFilter, AnEncryptedPackageWithoutSlotIsDescribedFromACallCopy) {
  PasswordScript password(xlsx_test::kPassword);
  InfoCall call(xlsx_test::DecryptFixturePath("agile.xlsx"), nullptr);
  call.record.Password = &password.source;
  ASSERT_EQ(call.Run(), VK_SUCCESS);
  EXPECT_GE(call.info.TotalPages, 1);
  // With no slot there is nothing to keep the decrypted copy alive, so it must be gone when the
  // call returns.
  EXPECT_EQ(DecryptedCopies(), copies_);
  // A render without a cache decrypts for that call only.
  LoadCall load(xlsx_test::DecryptFixturePath("standard.xlsx"), nullptr, 1, 12, 6);
  load.record.Password = &password.source;
  ASSERT_EQ(load.Run(), VK_SUCCESS);
  EXPECT_EQ(load.rows.rows, 6);
  EXPECT_EQ(DecryptedCopies(), copies_);
}

TEST_F(XlsxFilter, RendersEveryRowOfEveryPage) {
  InfoCall info(xlsx_test::FixturePath("styles.xlsx"), &slot_);
  ASSERT_EQ(info.Run(), VK_SUCCESS);
  // Counts pages with any ink. At 64 x 48 pixels not each page is required to show some, only at
  // least one of the five.
  int painted = 0;
  for (int32_t page = 1; page <= 5; ++page) {
    LoadCall load(xlsx_test::FixturePath("styles.xlsx"), &slot_, page, 64, 48);
    ASSERT_EQ(load.Run(), VK_SUCCESS);
    EXPECT_EQ(load.rows.rows, 48);
    painted += load.rows.nonWhite > 0;
    // A page is painted the same every time.
    LoadCall again(xlsx_test::FixturePath("styles.xlsx"), &slot_, page, 64, 48);
    ASSERT_EQ(again.Run(), VK_SUCCESS);
    EXPECT_EQ(again.rows.hash, load.rows.hash) << page;
  }
  EXPECT_GT(painted, 0);
  // Other settings: a private parse for that page only.
  const uint64_t parses = XlsxLoadContext_ParseCount();
  // 150 dots per inch differ from the cached 96, so the load cannot use the cached parse and makes
  // exactly one more.
  LoadCall other(xlsx_test::FixturePath("styles.xlsx"), &slot_, 2, 16, 8, Settings(150));
  ASSERT_EQ(other.Run(), VK_SUCCESS);
  EXPECT_EQ(XlsxLoadContext_ParseCount(), parses + 1);
  EXPECT_EQ(other.rows.rows, 8);
}

TEST_F(XlsxFilter, AnEngineTargetGetsThePageAndNoRows) {
  InfoCall info(xlsx_test::FixturePath("styles.xlsx"), &slot_);
  ASSERT_EQ(info.Run(), VK_SUCCESS);
  // The page is drawn straight into this bitmap through the engine. The row callback is still set
  // in the load, and its count of 0 proves that it was bypassed.
  BITMAPHANDLE target{};
  ASSERT_EQ(V_CreateBitmap(&target, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, 20, 10, 24, 1, nullptr, 1, nullptr, 0),
            VK_SUCCESS);
  vkdrw::Engine* engine = nullptr;
  ASSERT_EQ(V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &engine, &target), VK_SUCCESS);
  LoadCall load(xlsx_test::FixturePath("styles.xlsx"), &slot_, 3, 20, 10);
  load.record.Engine = engine;
  EXPECT_EQ(load.Run(), VK_SUCCESS);
  EXPECT_EQ(load.rows.rows, 0);
  // The engine draws on the bitmap, so it is destroyed before the bitmap is freed.
  V_Drw_Destroy(engine);
  V_FreeBitmap(&target);
}

TEST_F(XlsxFilter, ACustomLayoutNumbersPagesAcrossSheets) {
  RenderSettings s = Settings(100, 1, 8, 10);
  s.LeftMargin = s.RightMargin = 0.5;
  s.TopMargin = s.BottomMargin = 1;
  InfoCall info(xlsx_test::FixturePath("styles.xlsx"), &slot_, 0x1 | 0x20 | 0x4, s, 6);
  ASSERT_EQ(info.Run(), VK_SUCCESS);
  // Seven pages again, as 0x4 brings in the hidden sheets and each sheet makes one page here.
  EXPECT_EQ(info.info.TotalPages, 7);
  EXPECT_EQ(info.info.PageNumber, 6);
  // Sheets without page rectangles are described by the page size.
  EXPECT_EQ(info.info.Width, 800);
  EXPECT_EQ(info.info.Height, 1000);
  // The load must get the same settings object, margins included, or it would not match the cached
  // parse and page 7 would be counted without the flags.
  LoadCall load(xlsx_test::FixturePath("styles.xlsx"), &slot_, 7, 16, 12, s);
  EXPECT_EQ(load.Run(), VK_SUCCESS);
  EXPECT_EQ(load.rows.rows, 12);
}

TEST_F(XlsxFilter, NullAndMissingArguments) {
  EXPECT_EQ(fltInfo(nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(fltLoad(nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(fltReadFileMetaDataItems(nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(fltFreeData(nullptr, 0), VK_SUCCESS);
  InfoCall noOptions(xlsx_test::FixturePath("styles.xlsx"), nullptr);
  // Options are required although the other pointers of the record are filled in.
  noOptions.record.Options = nullptr;
  EXPECT_EQ(noOptions.Run(), VK_ERR_INVALID_PARAMETER);
  // The load opens the file by name itself, so a missing file shows up as an open error.
  LoadCall missing("/nonexistent/book.xlsx", nullptr, 1, 10, 10);
  EXPECT_EQ(missing.Run(), VK_ERR_FILE_NOT_OPENED);
  // This block lives on the stack and has a foreign tag: the call must report success without
  // trying to release it.
  uint32_t foreign[2] = {VK_TAG('A', 'B', 'C', 'D'), 0};
  EXPECT_EQ(fltFreeData(foreign, 0), VK_SUCCESS);
}

class XlsxFilterCancel : public XlsxFilter, public WithParamInterface<const char*> {};

// Cancelling at every status call of an info call and a render.
TEST_P(XlsxFilterCancel, EveryCallPointStopsCleanly) {
  // Encrypted fixtures live in another folder and are told apart by their name, so a new encrypted
  // parameter without "agile" in its name would be looked up in the wrong place.
  const bool encrypted = std::string(GetParam()).find("agile") != std::string::npos;
  const std::string path = encrypted ? xlsx_test::DecryptFixturePath(GetParam()) : xlsx_test::FixturePath(GetParam());
  // Filled by a first run without cancelling, which counts the status calls of an info call and a
  // load together. That number sets the range of the loop below.
  int total = 0;
  {
    FilterDataSlot slot{};
    StatusCounter counter;
    PasswordScript password(xlsx_test::kPassword);
    InfoCall info(path, &slot);
    info.record.Status = &counter.record;
    info.record.Password = &password.source;
    ASSERT_EQ(info.Run(), VK_SUCCESS);
    LoadCall load(path, &slot, 1, 8, 8);
    load.record.Status = &counter.record;
    ASSERT_EQ(load.Run(), VK_SUCCESS);
    total = counter.calls;
    fltFreeData(slot.Block, 0);
  }
  // Guards against an empty check: with hardly any status calls the loop would pass while testing
  // nothing.
  ASSERT_GT(total, 5);
  for (int k = 1; k <= total; ++k) {
    FilterDataSlot slot{};
    StatusCounter counter;
    // Everything before call k is answered as in the counting run, so both take the same path up
    // to it. If the info call makes m calls, k up to m stops the info call and a larger k stops
    // the load.
    counter.cancelAt = k;
    PasswordScript password(xlsx_test::kPassword);
    InfoCall info(path, &slot);
    info.record.Status = &counter.record;
    info.record.Password = &password.source;
    int status = info.Run();
    if (status == VK_SUCCESS) {
      LoadCall load(path, &slot, 1, 8, 8);
      load.record.Status = &counter.record;
      status = load.Run();
    }
    // Cancelling is reported as 0, a value distinct from VK_SUCCESS.
    EXPECT_EQ(status, 0) << "cancelled at call " << k;
    // When the load was the one cancelled, the slot still holds the context of the successful info
    // call. It has to be freed before resources and copies are compared.
    if (slot.Block) fltFreeData(slot.Block, 0);
    EXPECT_EQ(DecryptedCopies(), copies_) << "cancelled at call " << k;
    EXPECT_EQ(xlsx_test::LiveResources(), baseline_) << "cancelled at call " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, XlsxFilterCancel, Values("styles.xlsx", "agile.xlsx", "formula_pass.xlsx"));

// Packed so that the pointer follows the 12 head bytes directly at offset 12; normal alignment of
// an 8-byte pointer would move it to 16.
struct XlsxMetaHolder {
  uint8_t head[12] = {};
  MetaDataItem* items = nullptr;
} __attribute__((packed));

// The holder must stay the first member: one address serves both as the holder passed in the
// request and as the object the callback casts back to.
struct XlsxMetaItems {
  XlsxMetaHolder holder;
  std::vector<MetaDataItem> storage;
};

// Called with the number of items to come. It provides that many zeroed entries and publishes
// their address; the vector must not be resized afterwards, since that could move the entries.
int XlsxMetaMakeRoom(void* holder, int32_t count) {
  auto* items = static_cast<XlsxMetaItems*>(holder);
  items->storage.assign(static_cast<size_t>(count), MetaDataItem{});
  items->holder.items = items->storage.data();
  return 1;
}

TEST_F(XlsxFilter, DocumentPropertiesMatchOpenpyxl) {
  XlsxMetaItems items;
  MetaDataRequest request{};
  const std::string path = xlsx_test::FixturePath("styles.xlsx");
  request.FileName = path.c_str();
  request.Holder = &items;
  request.Callback = XlsxMetaMakeRoom;
  ASSERT_EQ(fltReadFileMetaDataItems(&request), VK_SUCCESS);
  std::map<std::string, std::string> found;
  // Names are copied into a map so the order of the items does not matter; with a repeated name
  // the last one wins.
  for (const MetaDataItem& item : items.storage) found[item.Name] = item.Value;
  EXPECT_EQ(found["title"], xlsx_test::ExpectedValue("styles.xlsx", "prop.title"));
  EXPECT_EQ(found["subject"], xlsx_test::ExpectedValue("styles.xlsx", "prop.subject"));
  EXPECT_EQ(found["author"], xlsx_test::ExpectedValue("styles.xlsx", "prop.author"));
  EXPECT_EQ(found["keywords"], xlsx_test::ExpectedValue("styles.xlsx", "prop.keywords"));
  EXPECT_EQ(found["last_saved_by"], xlsx_test::ExpectedValue("styles.xlsx", "prop.lastModifiedBy"));
  EXPECT_EQ(found["revision_number"], xlsx_test::ExpectedValue("styles.xlsx", "prop.revision"));
  // Only the year is looked for, which keeps the check independent of how the date is formatted.
  EXPECT_NE(found["create_date"].find("2024"), std::string::npos);
  EXPECT_NE(found["modified_date"].find("2024"), std::string::npos);
  // A literal value as well, because a missing property reads as an empty string from the map and
  // could otherwise match an empty expectation.
  EXPECT_EQ(found["title"], "Styled workbook");
}

// 16 renders of one cached file while another thread describes it with
// other settings: no deadlock, every page complete.
TEST_F(XlsxFilter, ConcurrentRendersShareTheCacheWhileInfoChangesIt) {
  const std::string path = xlsx_test::FixturePath("styles.xlsx");
  InfoCall info(path, &slot_);
  ASSERT_EQ(info.Run(), VK_SUCCESS);
  // Each page alone first: threads must paint the same bitmaps.
  uint64_t reference[5];
  for (int32_t page = 1; page <= 5; ++page) {
    LoadCall load(path, &slot_, page, 32, 24);
    ASSERT_EQ(load.Run(), VK_SUCCESS);
    reference[page - 1] = load.rows.hash;
  }
  std::atomic<int> failures{0};
  // The threads are started and joined inside a task so the test can put a time limit on waiting
  // for them.
  auto work = std::async(std::launch::async, [&] {
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t)
      threads.emplace_back([&, t] {
        for (int round = 0; round < 4; ++round) {
          // Spreads the threads over the pages and moves each one on per round: t = 7 in round 3
          // gives 10 % 5 + 1 = page 1.
          const int32_t page = (t + round) % 5 + 1;
          LoadCall load(path, &slot_, page, 32, 24);
          if (load.Run() != VK_SUCCESS || load.rows.rows != 24 || load.rows.hash != reference[page - 1]) ++failures;
        }
      });
    threads.emplace_back([&] {
      for (int round = 0; round < 6; ++round) {
        // Flag and resolution change together on purpose. A load at 96 accepts a cached parse of
        // equal settings whatever its flags, so a parse with 0x4 at 96 could shift the page
        // numbers. At 120 the loads fall back to parses of their own and still see the five
        // visible sheets.
        InfoCall other(path, &slot_, round % 2 ? 0x4 : 0, Settings(round % 2 ? 120 : 96));
        if (other.Run() != VK_SUCCESS) ++failures;
      }
    });
    for (std::thread& thread : threads) thread.join();
  });
  ASSERT_EQ(work.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "deadlock";
  EXPECT_EQ(failures, 0);
}

// Concurrent loads of one workbook whose formulas are recalculated: threads
// with parses of their own and threads sharing one cached parse.
TEST_F(XlsxFilter, ConcurrentLoadsOfAFormulaWorkbook) {
  const std::string path = xlsx_test::FixturePath("formula_pass.xlsx");
  InfoCall info(path, &slot_);
  ASSERT_EQ(info.Run(), VK_SUCCESS);
  ASSERT_EQ(info.info.TotalPages, 1);
  std::atomic<int> failures{0};
  auto work = std::async(std::launch::async, [&] {
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
      threads.emplace_back([&, t] {
        for (int round = 0; round < 3; ++round) {
          // Odd threads load from the common slot while even ones describe and load through a slot
          // of their own, so four of each kind run side by side.
          if (t % 2) {
            LoadCall shared(path, &slot_, 1, 32, 24);
            if (shared.Run() != VK_SUCCESS || shared.rows.rows != 24) ++failures;
          } else {
            FilterDataSlot own{};
            InfoCall fresh(path, &own);
            LoadCall load(path, &own, 1, 16, 12);
            // The info call fills the private slot and must run first; the short circuit keeps the
            // load from running after it failed.
            if (fresh.Run() != VK_SUCCESS || load.Run() != VK_SUCCESS || load.rows.rows != 12) ++failures;
            if (own.Block) fltFreeData(own.Block, 0);
          }
        }
      });
    for (std::thread& thread : threads) thread.join();
  });
  ASSERT_EQ(work.wait_for(std::chrono::seconds(120)), std::future_status::ready) << "deadlock";
  EXPECT_EQ(failures, 0);
}

// Every page of the file loaded by 8 threads at once, half through the shared
// cached parse, half each through a fresh one: each page as loaded alone.
void XlsxFilterLoadPagesConcurrently(const std::string& path, FilterDataSlot* slot, uint32_t flags = 0) {
  // The flags go only to info calls. The loads below carry none and rely on finding the parse in
  // the slot through equal default settings.
  InfoCall info(path, slot, flags);
  ASSERT_EQ(info.Run(), VK_SUCCESS);
  const int32_t pages = info.info.TotalPages;
  // Protects the modulo below from a division by zero. A failed assertion leaves just this helper,
  // so the calling test carries on after it.
  ASSERT_GT(pages, 0);
  std::vector<uint64_t> reference(size_t(pages), 0);
  for (int32_t page = 1; page <= pages; ++page) {
    LoadCall load(path, slot, page, 32, 24);
    ASSERT_EQ(load.Run(), VK_SUCCESS);
    // The page as loaded alone, before any thread starts; the threads only read these values.
    reference[page - 1] = load.rows.hash;
  }
  std::atomic<int> failures{0};
  auto work = std::async(std::launch::async, [&] {
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
      threads.emplace_back([&, t] {
        for (int round = 0; round < 3; ++round) {
          // With 3 pages, t = 7 in round 2 gives 9 % 3 + 1 = page 1, so files with few pages have
          // several threads on one page at once.
          const int32_t page = (t + round) % pages + 1;
          if (t % 2) {
            LoadCall shared(path, slot, page, 32, 24);
            if (shared.Run() != VK_SUCCESS || shared.rows.hash != reference[page - 1]) ++failures;
          } else {
            FilterDataSlot own{};
            InfoCall fresh(path, &own, flags);
            LoadCall load(path, &own, page, 32, 24);
            if (fresh.Run() != VK_SUCCESS || load.Run() != VK_SUCCESS || load.rows.hash != reference[page - 1])
              ++failures;
            if (own.Block) fltFreeData(own.Block, 0);
          }
        }
      });
    for (std::thread& thread : threads) thread.join();
  });
  ASSERT_EQ(work.wait_for(std::chrono::seconds(120)), std::future_status::ready) << "deadlock";
  EXPECT_EQ(failures, 0);
}

// Concurrent loads of a sheet printed on its paper with a header and footer:
// the codes kept in the sheet serve every page of one cached parse.
TEST_F(XlsxFilter, ConcurrentLoadsOfPrintedPagesWithHeaders) {
  const std::string path = xlsx_test::FixturePath("header_footer_sections.xlsx");
  // The same flag combination as in the printed tests below, passed to the info call that fills
  // the slot.
  XlsxFilterLoadPagesConcurrently(path, &slot_, kXlsxFlagCustomLayout | kXlsxFlagNoPageGrid | kXlsxFlagSheetPaper);
}

// A workbook of one sheet holding `rows`; "" when written.
std::string WriteOneSheetWorkbook(const std::string& path, const std::string& rows) {
  // The rows are spliced in as raw XML, so the caller must supply complete and escaped row
  // elements.
  auto parts = xlsx_test::OneSheetParts();
  parts.emplace_back("xl/worksheets/sheet1.xml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
                     "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
                         rows + "</sheetData></worksheet>");
  return xlsx_test::WriteWorkbook(path, parts);
}

// Printed pages whose number texts the info call left, loaded by 8 threads
// at once through one cached parse: each page makes its own cells' texts
// (or finds them made by another page) and equals the page of a load that
// made every text at once.
TEST_F(XlsxFilter, ConcurrentPrintedPagesMakeTheirOwnTexts) {
  std::string rows;
  for (int32_t r = 1; r <= 6000; ++r) {
    const std::string n = std::to_string(r);
    // Column C has a formula and no stored value, so it must be calculated before it has a text.
    // Row 3 holds 3.25, 21 and A3*2, which is 6.5.
    rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + ".25</v></c><c r=\"B" + n + "\"><v>" +
            std::to_string(r * 7) + "</v></c><c r=\"C" + n + "\"><f>A" + n + "*2</f></c></row>";
  }
  // The process id keeps test processes that share a temporary folder from writing the same file.
  const std::string path = testing::TempDir() + "/printed_texts_" + std::to_string(getpid()) + ".xlsx";
  ASSERT_EQ(WriteOneSheetWorkbook(path, rows), "");
  const uint32_t flags = kXlsxFlagCustomLayout | kXlsxFlagNoPageGrid | kXlsxFlagSheetPaper;
  InfoCall info(path, &slot_, flags);
  ASSERT_EQ(info.Run(), VK_SUCCESS);
  const int32_t pages = info.info.TotalPages;
  // More than 20 pages keeps the six chosen ones distinct and the two middle ones away from the
  // ends: 21 pages give 1, 2, 10, 11, 20 and 21.
  ASSERT_GT(pages, 20);
  const int32_t chosen[] = {1, 2, pages / 2, pages / 2 + 1, pages - 1, pages};
  {
    // Page 1 makes the texts of its own rows, not those of the last page.
    FilterDataSlot first{};
    InfoCall describe(path, &first, flags);
    ASSERT_EQ(describe.Run(), VK_SUCCESS);
    auto* context = static_cast<XlsxLoadContext*>(FilterData_FindBlock(&first, kXlsxContextTag));
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(XlsxLoadContext_TextsPending(context, 1), 1);
    // Loaded through the slot just described, so this load starts from a parse whose texts are
    // still pending.
    LoadCall load(path, &first, 1, 400, 500);
    ASSERT_EQ(load.Run(), VK_SUCCESS);
    EXPECT_EQ(XlsxLoadContext_TextsPending(context, 1), 0);
    // The last page must still be pending; otherwise the load of page 1 would have formatted the
    // whole sheet.
    EXPECT_EQ(XlsxLoadContext_TextsPending(context, pages), 1);
    if (first.Block) fltFreeData(first.Block, 0);
  }
  // Each page from a parse of its own with no info call before it, which
  // makes every text in the load.
  std::map<int32_t, uint64_t> reference;
  for (int32_t page : chosen) {
    // An empty slot rather than a null one, with no info call before the load. That is why the
    // flags have to be set in the load's own record.
    FilterDataSlot none{};
    LoadCall load(path, &none, page, 400, 500);
    load.record.RenderFlags = flags;
    ASSERT_EQ(load.Run(), VK_SUCCESS) << page;
    reference[page] = load.rows.hash;
    if (none.Block) fltFreeData(none.Block, 0);
  }
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        // The 6 is the length of the chosen list. Neighbouring threads start on neighbouring
        // entries, so some work on adjacent pages and others on the same one.
        const int32_t page = chosen[(t + round) % 6];
        LoadCall shared(path, &slot_, page, 400, 500);
        if (shared.Run() != VK_SUCCESS || shared.rows.hash != reference[page]) ++failures;
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
  std::remove(path.c_str());
}

// A host describes each page of a printed sheet as it loads it, on one
// handle of the file shared by every call: 8 threads describing and loading
// pages at once through it and one cached parse each get the page as
// described and loaded alone.
TEST_F(XlsxFilter, ConcurrentPageInfoCallsShareTheCallersFileHandle) {
  std::string rows;
  for (int32_t r = 1; r <= 3000; ++r) {
    const std::string n = std::to_string(r);
    // Column A holds numbers and column B inline strings, so the sheet needs no shared string
    // table.
    rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n +
            "\" t=\"inlineStr\"><is><t>row " + n + "</t></is></c></row>";
  }
  const std::string path = testing::TempDir() + "/shared_handle_" + std::to_string(getpid()) + ".xlsx";
  ASSERT_EQ(WriteOneSheetWorkbook(path, rows), "");
  const uint32_t flags = kXlsxFlagCustomLayout | kXlsxFlagNoPageGrid | kXlsxFlagSheetPaper;
  // Opened once by the test and handed to every info call, so calls running at the same time read
  // through the same handle.
  const VKRHANDLE shared = V_RedirectedOpenA(path.c_str(), 0x8000, 256);
  ASSERT_NE(shared, VK_INVALID_RHANDLE);
  auto describe = [&](int32_t page, int32_t* width, int32_t* height) {
    InfoCall info(path, &slot_, flags, Settings(), page);
    info.record.File = shared;
    // Calls fltInfo directly, because InfoCall::Run would open a handle of its own and replace the
    // shared one.
    const int status = fltInfo(&info.record);
    *width = info.info.Width;
    *height = info.info.Height;
    return status;
  };
  int32_t width = 0, height = 0;
  // This first call fills the slot, so the page count can be read from the context and the threads
  // find a parse ready.
  ASSERT_EQ(describe(1, &width, &height), VK_SUCCESS);
  auto* context = static_cast<XlsxLoadContext*>(FilterData_FindBlock(&slot_, kXlsxContextTag));
  ASSERT_NE(context, nullptr);
  const int32_t pages = context->pageCount;
  ASSERT_GT(pages, 8);
  struct Page {
    int32_t width = 0, height = 0;
    uint64_t hash = 0;
  };
  // One entry more than there are pages, so a page number serves as the index and entry 0 stays
  // unused.
  std::vector<Page> reference(size_t(pages) + 1);
  for (int32_t page = 1; page <= pages; ++page) {
    Page& want = reference[size_t(page)];
    ASSERT_EQ(describe(page, &want.width, &want.height), VK_SUCCESS) << page;
    LoadCall load(path, &slot_, page, 96, 128);
    load.record.RenderFlags = flags;
    ASSERT_EQ(load.Run(), VK_SUCCESS) << page;
    want.hash = load.rows.hash;
  }
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 16; ++round) {
        // The steps of 5 and 3 scatter the calls: t = 1 in round 2 gives 11, which is page 12 when
        // there are more than 11 pages.
        const int32_t page = (t * 5 + round * 3) % pages + 1;
        Page got;
        LoadCall load(path, &slot_, page, 96, 128);
        load.record.RenderFlags = flags;
        // Describes first and loads second, as a host would, and then compares both size and
        // pixels. A failure in either call ends the condition early and counts once.
        if (describe(page, &got.width, &got.height) != VK_SUCCESS || load.Run() != VK_SUCCESS ||
            got.width != reference[size_t(page)].width || got.height != reference[size_t(page)].height ||
            load.rows.hash != reference[size_t(page)].hash)
          ++failures;
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
  // Closed only after all threads are joined, since their info calls still read through it.
  V_RedirectedClose(shared);
  std::remove(path.c_str());
}

// Concurrent loads of a binary workbook: its record tables and lazily read
// records are shared by the pages of one cached parse.
TEST_F(XlsxFilter, ConcurrentLoadsOfABinaryWorkbook) {
  const std::string path =
      std::string(VK_SOURCE_ROOT) + "/FileFormats/Xlx/Common/MultiPlatform/Xlsb/tests/fixtures/xlsb_basic.xlsb";
  InfoCall info(path, &slot_);
  ASSERT_EQ(info.Run(), VK_SUCCESS);
  ASSERT_EQ(info.info.TotalPages, 3);
  // The helper describes the file again through the same slot with equal settings, so it starts
  // from the parse made above.
  XlsxFilterLoadPagesConcurrently(path, &slot_);
}

// Binary sheets with page setup, a print area and defined names the
// evaluator reads, and shared and array formulas recalculated on each load.
TEST_F(XlsxFilter, ConcurrentLoadsOfABinaryWorkbookWithNamesAndSharedFormulas) {
  XlsxFilterLoadPagesConcurrently(
      std::string(VK_SOURCE_ROOT) + "/FileFormats/Xlx/Common/MultiPlatform/Xlsb/tests/fixtures/xlsb_pages.xlsb", &slot_);
}

// Each load reads the sheets' conditional formats, XML and binary.
TEST_F(XlsxFilter, ConcurrentLoadsOfSheetsWithConditionalFormats) {
  XlsxFilterLoadPagesConcurrently(xlsx_test::FixturePath("cf_rules.xlsx"), &slot_);
  // The second file gets its own slot, since slot_ still holds the context of the first. TearDown
  // knows only slot_, so this one is freed here.
  FilterDataSlot binary{};
  XlsxFilterLoadPagesConcurrently(xlsx_test::FixturePath("xlsb_cf.xlsb"), &binary);
  if (binary.Block) fltFreeData(binary.Block, 0);
  // Rules that make placeholder cells, names over the workbook's tables and
  // ranges, x14 rules with inline formats, and a binary pivot table.
  for (const char* name : {"../../../../Formula/tests/fixtures/cf.xlsx", "formula_tables.xlsx", "cf_x14_dxf.xlsx",
                           "../../Xlsb/tests/fixtures/xlsb_pivot.xlsb"}) {
    // A new slot per file, so no file is opened against the context of the one before.
    FilterDataSlot other{};
    XlsxFilterLoadPagesConcurrently(xlsx_test::FixturePath(name), &other);
    if (other.Block) fltFreeData(other.Block, 0);
  }
}

}  // namespace xlsx_filter_test
