// The entry points: page counting and clamping, the page description,
// row delivery and the overlay image through the host.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "PtkTestSupport.h"
#include "vkstatus.h"

using namespace ptktest;

namespace {

// The static local is written once, on the first call, so every later call hands back the same
// path and the tests can share one three-page file.
std::string ThreePages() {
  static const std::string path = WriteFile("three.ptk", Document({PageSpec{}, PageSpec{}, PageSpec{}}));
  return path;
}

TEST(PtkFilter, InfoDescribesTheClampedPageAtOneBitPerPixel) {
  // Requests are pulled into 1 to 3: 0 gives page 1, 4 and 1000000 give page 3. A negative request
  // is not clamped; the malformed-documents table below expects a short read for -1.
  const struct {
    int32_t requested;
    int32_t page;
  } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {1000000, 3}};
  for (const auto& c : cases) {
    InfoCall call(ThreePages(), c.requested);
    ASSERT_EQ(call.Run(), 1) << c.requested;
    EXPECT_EQ(call.info.Format, 249);
    EXPECT_EQ(call.info.PageNumber, c.page);
    EXPECT_EQ(call.info.TotalPages, 3);
    EXPECT_EQ(call.info.BitsPerPixel, 1);
    // 8.5 x 11 inches at 96 dpi, plus 5 % of the width without an overlay.
    EXPECT_EQ(call.info.Width, 816 + 40);
    EXPECT_EQ(call.info.Height, 1056);
    // Rows are rounded up to whole bytes: (856 + 7) / 8 = 107 bytes, times 1056 rows, gives
    // 112992.
    EXPECT_EQ(call.info.SizeDisk, static_cast<uint64_t>(1056) * ((856 + 7) / 8));
    EXPECT_EQ(call.info.XResolution, 96);
    EXPECT_EQ(call.options.PageNumber, c.requested) << "fltInfo does not write the page back";
  }
}

TEST(PtkFilter, LoadWritesTheClampedPageBackAndDeliversEveryRow) {
  LoadCall load(ThreePages(), 7);
  ASSERT_EQ(load.Run(), 1);
  EXPECT_EQ(load.options.PageNumber, 3);
  EXPECT_EQ(load.height, 1056);
  EXPECT_EQ(load.width, 856);
  EXPECT_EQ(load.bitsPerPixel, 1);
  // This has to be an ASSERT, because the indexing below would be undefined on an empty or shorter
  // list.
  ASSERT_EQ(load.rows.size(), 1056u);
  // The row flags build on 3, the value of a middle row: the first row adds 4 to make 7 and the
  // last adds 8 to make 11. A page whose single row is both first and last therefore gets 15, as
  // the one-row test checks.
  EXPECT_EQ(load.flags.front(), 7u);
  EXPECT_EQ(load.flags[1], 3u);
  EXPECT_EQ(load.flags.back(), 11u);
  EXPECT_FALSE(Black(load.rows[10], 10)) << "a page without overlay is white";
  LoadCall first(ThreePages(), 0);
  ASSERT_EQ(first.Run(), 1);
  EXPECT_EQ(first.options.PageNumber, 0) << "0 reads page 1 and is not written back";
}

TEST(PtkFilter, ARowCallbackAnsweringZeroEndsTheLoadWithZero) {
  LoadCall load(ThreePages(), 1);
  // The stop shows up in two ways: two rows are on record when the load ends, and the result is a
  // plain 0, not one of the error statuses.
  load.stopAtRow = 2;
  EXPECT_EQ(load.Run(), 0);
  EXPECT_EQ(load.rows.size(), 2u);
}

TEST(PtkFilter, AOneRowPageGetsFlagsFifteen) {
  PageSpec page;
  // Page sizes here are in 1440 units per inch, and 1440 / 96 dpi = 15 units per pixel.
  page.height = 15;  // one pixel at 15 units per pixel
  LoadCall load(WriteFile("one_row.ptk", Document({page})), 1);
  ASSERT_EQ(load.Run(), 1);
  ASSERT_EQ(load.flags.size(), 1u);
  EXPECT_EQ(load.flags[0], 15u);
}

TEST(PtkFilter, MalformedDocumentsGiveTheirStatusesInBothEntryPoints) {
  const std::string noEdt = Document({PageSpec{}}, false);
  const std::string noPage = Record(kBdt, std::string(10, '\0')) + Record(kEdt);
  // The extra leading byte moves the introducer by one, so the 0xD3 expected at offset 2 is found
  // at offset 3.
  const std::string prefixed = "\x5A" + Document({PageSpec{}});
  const std::string notD3 = [] {
    std::string s = Document({PageSpec{}});
    s[2] = '\xD4';
    return s;
  }();
  // A page without PTX borrows from the page after it. As the last page it has none to borrow
  // from, so the search runs off the end and gives a short read.
  PageSpec missing;
  missing.ptx = false;
  // Both entry points have a status column of their own, so a case where the query and the load
  // come to differ can be written down without changing the loop.
  const struct {
    const char* name;
    std::string bytes;
    int32_t page;
    int info;
    int load;
  } cases[] = {
      {"no_edt.ptk", noEdt, 1, kPtkShortRead, kPtkShortRead},
      {"no_page.ptk", noPage, 1, kPtkMalformed, kPtkMalformed},
      {"prefixed.ptk", prefixed, 1, kPtkMalformed, kPtkMalformed},
      {"not_d3.ptk", notD3, 1, kPtkMalformed, kPtkMalformed},
      {"negative.ptk", Document({PageSpec{}}), -1, kPtkShortRead, kPtkShortRead},
      {"last_no_ptx.ptk", Document({PageSpec{}, missing}), 2, kPtkShortRead, kPtkShortRead},
      {"empty.ptk", "", 1, kPtkShortRead, kPtkShortRead},
  };
  for (const auto& c : cases) {
    const std::string path = WriteFile(c.name, c.bytes);
    InfoCall info(path, c.page);
    EXPECT_EQ(info.Run(), c.info) << c.name;
    LoadCall load(path, c.page);
    EXPECT_EQ(load.Run(), c.load) << c.name;
    // A refused load must fail before its first row callback, or the caller would be left holding
    // part of an image.
    EXPECT_TRUE(load.rows.empty()) << c.name;
  }
}

TEST(PtkFilter, MissingNamesFilesAndRecordsAreRefused) {
  EXPECT_EQ(fltInfo(nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(fltLoad(nullptr), VK_ERR_INVALID_PARAMETER);
  InfoCall info(ThreePages());
  // The name is cleared after construction, so the record itself is present and just its name is
  // null; that has a different status from the null record above.
  info.record.FileName = nullptr;
  EXPECT_EQ(info.Run(), kPtkNoFileName);
  LoadCall load(ThreePages());
  load.record.FileName = nullptr;
  EXPECT_EQ(load.Run(), kPtkNoFileName);
  LoadCall missing(TempDir() + "/no_such.ptk");
  EXPECT_EQ(missing.Run(), kPtkCannotOpen);
}

TEST(PtkFilter, AnInterchangeSetTripletRefusesTheDocumentOnlyWithABim) {
  // The explicit lengths matter: built from a plain literal, the string would end at its first
  // zero byte. The triplet's leading 5 counts all five of its bytes.
  std::string bdt = Ebcdic("DOC00001") + std::string(2, '\0') + std::string("\x05\x18\x00\x0C\x00", 5);
  std::string body = Document({PageSpec{}});
  // Cuts off the BDT that Document wrote, by the size of a record with the same ten data bytes, so
  // that another BDT can take its place. If Document's BDT changes length, this cut lands in the
  // middle of a record.
  body = body.substr(Record(kBdt, Ebcdic("DOC00001") + std::string(2, '\0')).size());
  const std::string plain = Record(kBdt, bdt) + body;
  const std::string withBim = Record(kBdt, bdt) + Record(kBim) + body;
  InfoCall ok(WriteFile("set_plain.ptk", plain));
  EXPECT_EQ(ok.Run(), 1);
  InfoCall refused(WriteFile("set_bim.ptk", withBim));
  EXPECT_EQ(refused.Run(), kPtkMalformed);
  LoadCall refusedLoad(WriteFile("set_bim.ptk", withBim));
  EXPECT_EQ(refusedLoad.Run(), kPtkMalformed);
}

TEST(PtkFilter, APageWithoutPtxTakesTheNextPagesSetUp) {
  PageSpec first;
  first.ptx = false;
  PageSpec second;
  second.width = 14400;  // 10 inches
  InfoCall call(WriteFile("borrow.ptk", Document({first, second})), 1);
  ASSERT_EQ(call.Run(), 1);
  // 14400 units are 10 inches, or 960 pixels, and 5 % of that is 48. The first page's own default
  // width would give 856, so 1008 proves the second page's set-up was used.
  EXPECT_EQ(call.info.Width, 960 + 48);
}

TEST(PtkFilter, AnOverlayImageSizesThePageAndIsDrawnOnIt) {
  // The overlay host is shared by the tests, so its answer and recorded paths are reset before
  // anything is counted.
  Overlays() = OverlayHost{};
  PageSpec page;
  page.overlay = "FORM";
  const std::string path = WriteFile("overlay.ptk", Document({page}));
  WriteFile("FORM", "image bytes");
  // 600 x 600 pixels at 300 dpi: 3 x 3 inches scale to 600 / 3 = 200 pixels.
  InfoCall info(path);
  ASSERT_EQ(info.Run(), 1);
  // With an overlay found, the query reports the bare 8.5 inches, 816 pixels, without the extra 5
  // %.
  EXPECT_EQ(info.info.Width, 816);
  EXPECT_EQ(info.info.Height, 1056);
  ASSERT_FALSE(Overlays().paths.empty());
  EXPECT_EQ(Overlays().paths.back(), TempDir() + "/FORM");
  LoadCall load(path);
  ASSERT_EQ(load.Run(), 1);
  ASSERT_EQ(load.rows.size(), static_cast<size_t>(load.height));
  // The host's bitmap sets the page size; the scaled overlay's black
  // quarter lies at the top left.
  EXPECT_EQ(load.width, 600);
  // The scaled overlay is 200 pixels wide, so its black quarter covers 0 to 99 in both directions:
  // 10 and 90 fall inside it, 150 is in the overlay but outside the quarter, and column 300 is
  // beyond the overlay.
  EXPECT_TRUE(Black(load.rows[10], 10));
  EXPECT_TRUE(Black(load.rows[90], 90));
  EXPECT_FALSE(Black(load.rows[150], 150));
  EXPECT_FALSE(Black(load.rows[10], 300));
}

TEST(PtkFilter, AMissingOverlayLeavesThePgdSizePlusFivePercent) {
  Overlays() = OverlayHost{};
  PageSpec page;
  page.overlay = "GONE";
  const std::string path = WriteFile("gone.ptk", Document({page}));
  LoadCall load(path);
  ASSERT_EQ(load.Run(), 1);
  EXPECT_EQ(load.width, 856);
  EXPECT_EQ(load.height, 1056);
  EXPECT_TRUE(Overlays().paths.empty()) << "a file that does not open is not handed to the host";
}

TEST(PtkFilter, OverlayNamesThatLeaveTheFolderAreNeverOpened) {
  Overlays() = OverlayHost{};
  // With this file in place, "./x" names something that exists, so an empty host log for it comes
  // from the name being refused and not from a missing file.
  WriteFile("x", "image bytes");
  for (const char* name : {"../x", "./x", ".x", "a/x"}) {
    PageSpec page;
    page.overlay = name;
    const std::string path = WriteFile("escape.ptk", Document({page}));
    InfoCall info(path);
    EXPECT_EQ(info.Run(), 1) << name;
    LoadCall load(path);
    EXPECT_EQ(load.Run(), 1) << name;
    // A refused name costs the page its overlay but not its success: it loads at the width of a
    // page without one.
    EXPECT_EQ(load.width, 856) << name;
  }
  EXPECT_TRUE(Overlays().paths.empty());
}

struct CallbackLog {
  int answer = 1;
  bool changeSize = false;
  int calls = 0;
};
// Global because ImageCallback is passed as a plain function and can capture nothing. Each case
// must reset it, or calls from the one before would be counted again.
CallbackLog g_callback;

// Plays the application's image callback in both of its roles: with InfoOnly set it reports a 300
// x 300 image, otherwise it fills the request's bitmap. The call is counted before any early
// return, so refusals are counted too.
int ImageCallback(ImageRequest* request, uint64_t) {
  ++g_callback.calls;
  if (g_callback.changeSize) request->uStructSize = 40;
  if (g_callback.answer != 1) return g_callback.answer;
  if (request->InfoOnly) {
    request->Width = request->Height = 300;
    request->XResolution = request->YResolution = 96;
    return 1;
  }
  return LoadOverlayFile(request->Path, request->Bitmap, sizeof(BITMAPHANDLE), 1, 0, 0, nullptr);
}

TEST(PtkFilter, ImageCallbackModesOrderTheHostAndTheCallback) {
  WriteFile("CB", "image bytes");
  // Mode 1 asks the host and falls back to the callback, mode 2 does the reverse, mode 3 asks the
  // callback alone, mode 4 takes the host's answer and mode 5 asks neither. The width tells who
  // answered: 600 is the host, 300 the callback, 0 nobody.
  const struct {
    int32_t mode;
    int callbackAnswer;
    int hostAnswer;
    int status;
    int callbackCalls;
    size_t hostCalls;
    int32_t width;  // block width after the query
  } cases[] = {
      {1, 1, 1, 1, 0, 1, 600},  {1, 1, 0, 1, 1, 1, 300},  {1, 0, 0, 0, 1, 1, 0},
      {2, 1, 1, 1, 1, 0, 300},  {2, 0, 1, 1, 1, 1, 600},  {3, 1, 1, 1, 1, 0, 300},
      {3, 0, 1, 0, 1, 0, 0},    {4, 1, 1, 1, 0, 1, 600},  {5, 1, 1, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    Overlays() = OverlayHost{};
    Overlays().answer = c.hostAnswer;
    g_callback = CallbackLog{};
    g_callback.answer = c.callbackAnswer;
    FilterFileInfo block{};
    const int status = PtkQueryOverlayInfo(OverlayInfo, &block, "CB", (TempDir() + "/").c_str(), 1, ImageCallback,
                                           0, c.mode);
    EXPECT_EQ(status, c.status) << c.mode;
    EXPECT_EQ(g_callback.calls, c.callbackCalls) << c.mode;
    EXPECT_EQ(Overlays().paths.size(), c.hostCalls) << c.mode;
    EXPECT_EQ(block.Width, c.width) << c.mode;
  }
  g_callback = CallbackLog{};
  // The callback overwrites the request's structure size. That is reported with a status of its
  // own, distinct from the 0 of a callback that merely declines.
  g_callback.changeSize = true;
  FilterFileInfo block{};
  EXPECT_EQ(PtkQueryOverlayInfo(OverlayInfo, &block, "CB", "", 1, ImageCallback, 0, 3), kPtkRequestChanged);
}

TEST(PtkFilter, LoadModesDrawTheCallbacksOverlayOrNone) {
  PageSpec page;
  page.overlay = "CB";
  const std::string path = WriteFile("callback.ptk", Document({page}));
  WriteFile("CB", "image bytes");
  const struct {
    int32_t mode;
    bool changeSize;
    bool overlay;
  } cases[] = {{1, false, true}, {2, false, true}, {3, false, true}, {3, true, false}, {4, false, true},
               {5, false, false}};
  for (const auto& c : cases) {
    Overlays() = OverlayHost{};
    g_callback = CallbackLog{};
    g_callback.changeSize = c.changeSize;
    LoadCall load(path);
    load.record.PtkCallback = ImageCallback;
    load.record.PtkMode = c.mode;
    ASSERT_EQ(load.Run(), 1) << c.mode;
    // Modes 2 and 3 also give 600, although the callback announces 300, because the width follows
    // the bitmap it loads. A changed request size does not fail the load; the page is drawn
    // without its overlay.
    EXPECT_EQ(load.width, c.overlay ? 600 : 856) << c.mode;
    EXPECT_EQ(Black(load.rows[10], 10), c.overlay) << c.mode;
  }
}

TEST(PtkFilter, TextUnitsBelowTenWithAnOverlayAreRefusedNotDividedByZero) {
  Overlays() = OverlayHost{};
  std::string doc = Record(kBdt, Ebcdic("DOC00001") + std::string(2, '\0')) + Record(kBpg) +
                    Record(kPgd, Geometry(5, 5, 40, 40)) + Record(kPtd, Geometry(5, 5, 40, 40)) +
                    Record(kIpo, IpoData("FORM")) + Record(kPtx, "") + Record(kEpg) + Record(kEdt);
  WriteFile("FORM", "image bytes");
  LoadCall load(WriteFile("tiny_units.ptk", doc));
  const int status = load.Run();
  // Either outcome is accepted. What must hold is that 5 units, which come to 0 when divided by
  // ten in integers, never end up as the overlay's scale.
  EXPECT_TRUE(status == 1 || status == kPtkMalformed) << status;
  EXPECT_NE(load.width, 600) << "the overlay is not used with a zero factor";
  std::string zero = doc;
  InfoCall info(WriteFile("zero_units.ptk", Record(kBdt, std::string(10, '\0')) + Record(kBpg) +
                                                Record(kPgd, Geometry(0, 0, 40, 40)) +
                                                Record(kPtd, Geometry(0, 0, 40, 40)) + Record(kPtx, "") +
                                                Record(kEdt)));
  EXPECT_EQ(info.Run(), kPtkMalformed);
}

}  // namespace

namespace {

TEST(PtkFilter, ConcurrentLoadsOfOneFileShareNothing) {
  PageSpec page;
  page.text = std::string("\x2B\xD3\x04\xD3\x05\xDC\x04\xC7\x05\xA0", 10) + Ebcdic("CONCURRENT TEXT");
  const std::string path = WriteFile("concurrent.ptk", Document({page, page}));
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  // The thread number is copied because the loop goes on changing it; path and good are captured
  // by reference and stay valid because the threads are joined before the test returns. Numbers 0
  // to 3 load pages 1, 2, 1, 2.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      LoadCall load(path, 1 + t % 2);
      if (load.Run() == 1 && load.rows.size() == 1056u) ++good;
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(good.load(), 4);
}

}  // namespace
