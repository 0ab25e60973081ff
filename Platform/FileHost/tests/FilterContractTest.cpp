// The filter contract driven end to end through the test plug-in.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "TestFilter.h"
#include "TestSupport.h"
#include "vkdrw.h"
#include "vkkrn_memory.h"

using namespace vkfiltest;

namespace {

TestFilterCounters Counters() {
  TestFilterCounters c;
  TestFilter_GetCounters(&c);
  return c;
}

void Register(int32_t concurrency) { ASSERT_EQ(VK_SUCCESS, RegisterTestFilter(concurrency)); }

class FilterContract : public ::testing::Test {
 protected:
  // googletest runs this before each test, so a test that registers another concurrency does not
  // pass it on to the next one. Clearing the counters here lets tests check exact numbers.
  void SetUp() override {
    Register(VK_CONCURRENT_PARALLEL);
    TestFilter_Reset();
  }
  // "pages=4" becomes the mark line followed by the line "pages=4". Files that a body names, as in
  // nested=inner.vkt, are written to this same directory.
  std::string Doc(const std::string& name, const std::string& body) {
    const std::string path = m_dir / name;
    WriteFile(path, "VKTESTDOC\n" + body + "\n");
    return path;
  }
  static int Open(const std::string& path, VkFileHostDocument** doc, PasswordSource* pw = nullptr,
                  StatusCallbackRecord* status = nullptr) {
    return V_FileHostOpenA(path.c_str(), pw, status, doc);
  }
  // Zero filling leaves callback, status, engine and flags unset unless a test sets them. Page
  // counts from 1, so Request(3) on a two-page document gives VK_ERR_PAGE_RANGE.
  static FileHostLoadRequest Request(int page) {
    FileHostLoadRequest r;
    std::memset(&r, 0, sizeof r);
    r.uStructSize = sizeof r;
    r.Page = page;
    return r;
  }
  // Pixels the plug-in draws: red = column, green = row, blue = 40 x page.
  static void ExpectPage(BITMAPHANDLE* b, int page) {
    ASSERT_EQ(VK_BMF_ALLOCATED, b->Flags & VK_BMF_ALLOCATED);
    // Reads every row but only every third column: 0, 3 and so on to 39 for a width of 40. Blue
    // tells the pages apart, with 40, 80 and 120 for pages 1 to 3. V_GetPixelColor takes the row
    // first, Rgb the column.
    for (int y = 0; y < b->Height; ++y)
      for (int x = 0; x < b->Width; x += 3)
        ASSERT_EQ(Rgb(x, y, 40 * page), static_cast<uint32_t>(V_GetPixelColor(b, y, x))) << y << "," << x;
  }
  ScratchDir m_dir;
};

TEST_F(FilterContract, InfoCallsTheModuleGlueOnceAndDescribesTheFile) {
  const std::string path = Doc("a.vkt", "pages=3 width=40 height=30");
  FilterFileInfo info;
  V_InitFileInfo(&info);
  ASSERT_EQ(VK_SUCCESS, V_FileInfoA(path.c_str(), &info, VK_FILEINFO_SIZE, VK_INFO_TOTAL_PAGES, nullptr))
      << V_FileHostLastError();
  EXPECT_EQ(TEST_FILTER_FORMAT, info.Format);
  EXPECT_EQ(3, info.TotalPages);
  EXPECT_EQ(40, info.Width);
  EXPECT_EQ(30, info.Height);
  EXPECT_EQ(1, info.HasInches);
  EXPECT_STREQ(path.c_str(), info.Name);
  // A second query, so that the counters can tell work done per module from work done per file:
  // registration has to stay at 1 while the frees reach 2.
  ASSERT_EQ(VK_SUCCESS, V_FileInfoA(path.c_str(), &info, VK_FILEINFO_SIZE, 0, nullptr));
  const TestFilterCounters c = Counters();
  EXPECT_EQ(1, c.registerCalls);  // once per loaded module, not per file
  EXPECT_GE(c.moduleId, 1000u);
  EXPECT_EQ(2, c.frees);  // each file's cached block went back to its owner
  EXPECT_EQ(0, c.foreignFrees);
}

TEST_F(FilterContract, ConcurrentPageLoadsShareOneCachedParse) {
  const std::string path = Doc("b.vkt", "pages=3 width=40 height=30");
  VkFileHostDocument* doc = nullptr;
  ASSERT_EQ(VK_SUCCESS, Open(path, &doc)) << V_FileHostLastError();
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&, t] {
      // Six threads ask for pages 1, 2, 3, 1, 2, 3, so each page is loaded twice. t is captured by
      // value because the loop changes it while threads are running.
      const int page = 1 + t % 3;
      FileHostLoadRequest r = Request(page);
      Bitmap b;
      if (V_FileHostLoadPage(doc, &r, &b.h) != VK_SUCCESS) ++failures;
      else ExpectPage(&b.h, page);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(0, failures.load());
  TestFilterCounters c = Counters();
  // One parse for six loads shows that the parse is shared, and more than one load active at once
  // shows that the loads did not simply run in turn.
  EXPECT_EQ(1, c.parses);
  EXPECT_EQ(6, c.loads);
  EXPECT_GT(c.maxActive, 1);
  // The cached block stays with the open document: no free is counted until V_FileHostClose, and
  // then exactly one.
  EXPECT_EQ(0, c.frees);
  ASSERT_EQ(VK_SUCCESS, V_FileHostClose(doc));
  EXPECT_EQ(1, Counters().frees);
}

TEST_F(FilterContract, PerFilePlugInsAreSerialised) {
  // Replaces the parallel registration made by SetUp before the document is opened. The check for
  // exactly 1 fails if two loads overlap, and also if none reaches the plug-in.
  Register(VK_CONCURRENT_PER_FILE);
  const std::string path = Doc("c.vkt", "pages=2 width=8 height=4");
  VkFileHostDocument* doc = nullptr;
  ASSERT_EQ(VK_SUCCESS, Open(path, &doc));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      FileHostLoadRequest r = Request(1 + t % 2);
      Bitmap b;
      EXPECT_EQ(VK_SUCCESS, V_FileHostLoadPage(doc, &r, &b.h));
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(1, Counters().maxActive);
  V_FileHostClose(doc);
}

// Logs the deliveries of one load. The request's UserData must point at the log, which has to
// outlive the load.
struct RowLog {
  std::vector<uint32_t> flags;
  std::vector<int> rows, counts;
  int stopAfter = -1;
  static int Collect(FilterFileInfo*, BITMAPHANDLE*, uint8_t*, uint32_t f, int32_t row, int32_t count, void* user) {
    auto* self = static_cast<RowLog*>(user);
    self->flags.push_back(f), self->rows.push_back(row), self->counts.push_back(count);
    // Returning 0 stops the load. With stopAfter at 0 the first delivery brings the size to 1,
    // which is above 0, so the load ends there with that delivery logged. With -1 it runs to the
    // end.
    return self->stopAfter >= 0 && static_cast<int>(self->flags.size()) > self->stopAfter ? 0 : 1;
  }
};

TEST_F(FilterContract, RowFlagsBandsAndBottomUpDelivery) {
  // All flags hold 3; the first delivery adds 4 and the last adds 8. A single delivery is both,
  // hence 3 + 4 + 8 = 15, and two give 7 and 11. rows holds the top row of each band: 30 rows in
  // bands of 7 start at 0, 7, 14, 21 and 28, the last band having two rows.
  struct Case {
    const char* body;
    std::vector<uint32_t> flags;
    std::vector<int> rows;
  } cases[] = {
      {"width=5 height=1", {15}, {0}},
      {"width=5 height=2", {7, 11}, {0, 1}},
      {"width=5 height=3", {7, 3, 11}, {0, 1, 2}},
      {"width=9 height=30 band=7", {7, 3, 3, 3, 11}, {0, 7, 14, 21, 28}},
      {"width=9 height=10 band=4 bottomup=1", {7, 3, 11}, {8, 4, 0}},
  };
  for (const Case& c : cases) {
    const std::string path = Doc("rows.vkt", c.body);
    VkFileHostDocument* doc = nullptr;
    ASSERT_EQ(VK_SUCCESS, Open(path, &doc));
    RowLog log;
    FileHostLoadRequest r = Request(1);
    r.Callback = RowLog::Collect;
    r.UserData = &log;
    Bitmap b;
    ASSERT_EQ(VK_SUCCESS, V_FileHostLoadPage(doc, &r, &b.h)) << c.body << ": " << V_FileHostLastError();
    // First and last go by order of delivery, not by position. Ten rows sent bottom-up in bands of
    // 4 start at 8, 4 and 0, so the band at row 8 carries 7 and the one at row 0 carries 11.
    EXPECT_EQ(c.flags, log.flags) << c.body;
    EXPECT_EQ(c.rows, log.rows) << c.body;
    ExpectPage(&b.h, 1);
    V_FileHostClose(doc);
  }
}

TEST_F(FilterContract, StoppingRowCallbackOrCancellingStatusLeavesNoBitmap) {
  const std::string path = Doc("d.vkt", "pages=2 width=6 height=5");
  VkFileHostDocument* doc = nullptr;
  ASSERT_EQ(VK_SUCCESS, Open(path, &doc));
  RowLog log;
  log.stopAfter = 0;
  FileHostLoadRequest r = Request(1);
  r.Callback = RowLog::Collect;
  r.UserData = &log;
  Bitmap b;
  // A load stopped by its row callback returns 0, while one cancelled through the status callback
  // returns VK_ERR_USER_ABORT. Neither hands over a bitmap, even when rows have been delivered.
  EXPECT_EQ(0, V_FileHostLoadPage(doc, &r, &b.h));
  EXPECT_EQ(1u, log.flags.size());
  EXPECT_FALSE(b.Allocated());

  struct Poll {
    std::atomic<int> calls{0};
    int cancelAt;
    static int Ask(int32_t, void* user) {
      auto* p = static_cast<Poll*>(user);
      // The poll is counted before the comparison, so cancelAt 3 lets two polls pass and cancels
      // at the third and any later one.
      return ++p->calls >= p->cancelAt ? VK_ERR_USER_ABORT : VK_SUCCESS;
    }
  };
  for (int cancelAt : {1, 2, 3, 4}) {  // host, plug-in start, before rendering, at the end
    // A new Poll restarts the count for each round. A load has to poll at least four times, or the
    // round with cancelAt 4 would succeed and fail the test.
    Poll poll;
    poll.cancelAt = cancelAt;
    StatusCallbackRecord status;
    std::memset(&status, 0, sizeof status);
    status.Callback = Poll::Ask;
    status.UserData = &poll;
    FileHostLoadRequest c = Request(2);
    c.Status = &status;
    Bitmap cb;
    EXPECT_EQ(VK_ERR_USER_ABORT, V_FileHostLoadPage(doc, &c, &cb.h)) << cancelAt;
    EXPECT_FALSE(cb.Allocated()) << cancelAt;
  }
  // The document is still usable afterwards.
  FileHostLoadRequest ok = Request(2);
  Bitmap good;
  ASSERT_EQ(VK_SUCCESS, V_FileHostLoadPage(doc, &ok, &good.h));
  ExpectPage(&good.h, 2);
  FileHostLoadRequest beyond = Request(3);
  Bitmap none;
  EXPECT_EQ(VK_ERR_PAGE_RANGE, V_FileHostLoadPage(doc, &beyond, &none.h));
  // A caller built before the record held RenderFlags passes its shorter size;
  // any other size is refused.
  FileHostLoadRequest older = Request(1);
  older.uStructSize = offsetof(FileHostLoadRequest, RenderFlags);
  Bitmap old;
  ASSERT_EQ(VK_SUCCESS, V_FileHostLoadPage(doc, &older, &old.h));
  ExpectPage(&old.h, 1);
  FileHostLoadRequest odd = Request(1);
  // A record eight bytes too long is refused as well, so a larger size is not accepted as a newer
  // layout.
  odd.uStructSize = sizeof(FileHostLoadRequest) + 8;
  Bitmap refused;
  EXPECT_EQ(VK_ERR_RECORD_SIZE, V_FileHostLoadPage(doc, &odd, &refused.h));
  V_FileHostClose(doc);
}

TEST_F(FilterContract, NestedRequestHandsTheSubBlockBackAndFreesBothThroughTheOwner) {
  Doc("inner.vkt", "pages=2 width=4 height=4");
  const std::string outer = Doc("outer.vkt", "pages=1 width=4 height=4 nested=inner.vkt");
  VkFileHostDocument* doc = nullptr;
  ASSERT_EQ(VK_SUCCESS, Open(outer, &doc)) << V_FileHostLastError();
  // Opening the outer file parses both files. The test never closes inner.vkt itself, so closing
  // the outer document has to release both blocks, which gives the two frees below.
  TestFilterCounters c = Counters();
  EXPECT_EQ(2, c.parses);
  EXPECT_EQ(0, c.frees);  // the inner block now lives in the outer file's list
  FileHostLoadRequest r = Request(1);
  Bitmap b;
  ASSERT_EQ(VK_SUCCESS, V_FileHostLoadPage(doc, &r, &b.h));
  V_FileHostClose(doc);
  c = Counters();
  EXPECT_EQ(2, c.frees);
  EXPECT_EQ(0, c.foreignFrees);

  // A file that nests itself ends with an error, not a crash.
  const std::string loop = Doc("loop.vkt", "nested=loop.vkt");
  EXPECT_EQ(VK_ERR_FORMAT, Open(loop, &doc));
}

TEST_F(FilterContract, NestedPictureRowsGoStraightToTheHostsCallback) {
  Bitmap pic;
  ASSERT_EQ(VK_SUCCESS, V_CreateBitmap(&pic.h, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, 12, 9, 24, VK_ORDER_BGR,
                                       nullptr, VK_VIEW_TOPLEFT, nullptr, 0));
  // Red falls from 200 with the column, whereas the plug-in's own drawing has red equal to the
  // column, so matching pixels show that the picture was used. PNG is lossless, so they must match
  // exactly.
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 12; ++x) V_PutPixelColor(&pic.h, y, x, Rgb(200 - x, 10 * y, 77));
  ASSERT_EQ(VK_SUCCESS, V_SaveBitmapA((m_dir / "pic.png").c_str(), &pic.h, VK_FMT_PNG, 0, 0, nullptr));
  const std::string path = Doc("withpic.vkt", "pages=2 width=12 height=9 picture=pic.png");
  VkFileHostDocument* doc = nullptr;
  ASSERT_EQ(VK_SUCCESS, Open(path, &doc)) << V_FileHostLastError();
  FileHostLoadRequest r = Request(2);
  Bitmap b;
  ASSERT_EQ(VK_SUCCESS, V_FileHostLoadPage(doc, &r, &b.h)) << V_FileHostLastError();
  EXPECT_EQ(1, Counters().nestedRows);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 12; ++x) ASSERT_EQ(Rgb(200 - x, 10 * y, 77), static_cast<uint32_t>(V_GetPixelColor(&b.h, y, x)));
  V_FileHostClose(doc);
}

struct Answers {
  std::vector<std::string> texts;
  size_t next = 0;
  static int Give(const char*, char** text, void* user) {
    auto* a = static_cast<Answers*>(user);
    // When the list runs out its last text is given again, while next goes on counting calls. The
    // list must not be empty, because size() - 1 would wrap round to the largest size_t.
    const std::string& t = a->texts[std::min(a->next++, a->texts.size() - 1)];
    *text = static_cast<char*>(V_LocalAlloc(t.size() + 1, 1, __LINE__, __FILE__));
    std::memcpy(*text, t.c_str(), t.size() + 1);
    return VK_SUCCESS;
  }
};

TEST_F(FilterContract, PasswordIsAskedAgainWhileWrongAndTheAskingEnds) {
  const std::string path = Doc("secret.vkt", "pages=1 width=3 height=2 password=secret");
  VkFileHostDocument* doc = nullptr;
  EXPECT_EQ(VK_ERR_NO_PASSWORD, Open(path, &doc));
  TestFilter_Reset();

  Answers retry{{"guess", "secret"}};
  PasswordSource pw;
  std::memset(&pw, 0, sizeof pw);
  pw.Callback = Answers::Give;
  pw.UserData = &retry;
  ASSERT_EQ(VK_SUCCESS, Open(path, &doc, &pw)) << V_FileHostLastError();
  // Two questions in one open: "guess" is refused, then "secret" is accepted.
  EXPECT_EQ(2, Counters().passwordAsks);
  FileHostLoadRequest r = Request(1);
  Bitmap b;
  EXPECT_EQ(VK_SUCCESS, V_FileHostLoadPage(doc, &r, &b.h));
  V_FileHostClose(doc);

  TestFilter_Reset();
  Answers wrong{{"nope"}};
  pw.UserData = &wrong;
  EXPECT_EQ(VK_ERR_WRONG_PASSWORD, Open(path, &doc, &pw));
  EXPECT_EQ(4, Counters().passwordAsks);  // three answers, then the host says none
  // next counts only the calls that reached Give, so the fourth question was answered without it.
  // That limit ends the asking when a callback repeats a wrong password for ever.
  EXPECT_EQ(3u, wrong.next);

  PasswordSource given;
  std::memset(&given, 0, sizeof given);
  given.Password = "secret";
  TestFilter_Reset();
  ASSERT_EQ(VK_SUCCESS, Open(path, &doc, &given));
  EXPECT_EQ(0, Counters().passwordAsks);
  V_FileHostClose(doc);
}

TEST_F(FilterContract, DrawingEngineAndDocumentCoreOutputArePassedThrough) {
  const std::string path = Doc("e.vkt", "pages=1 width=4 height=4");
  VkFileHostDocument* doc = nullptr;
  ASSERT_EQ(VK_SUCCESS, Open(path, &doc));
  // Only the address counts: the plug-in has to receive the very pointer that the request held.
  // The load gets no bitmap, since an engine is given.
  int engineStandIn = 0;
  FileHostLoadRequest r = Request(1);
  r.Engine = &engineStandIn;
  ASSERT_EQ(VK_SUCCESS, V_FileHostLoadPage(doc, &r, nullptr));
  EXPECT_EQ(&engineStandIn, Counters().lastEngine);

  // Joins the chunks, so the text is the same however the output is divided. The length comes from
  // n and not from a terminating zero.
  struct Sink {
    std::string got;
    static int Take(DocCoreOutputRecord* rec, void* user, uint64_t n) {
      static_cast<Sink*>(user)->got.append(reinterpret_cast<const char*>(rec->Chunk), n);
      return 1;
    }
  } sink;
  DocCoreOutputRecord out;
  std::memset(&out, 0, sizeof out);
  out.uStructSize = VK_DOCCOREOUTPUT_SIZE;
  out.Engine = &engineStandIn;
  out.Callback = Sink::Take;
  out.UserData = &sink;
  ASSERT_EQ(VK_SUCCESS, V_FileHostLoadDocCore(doc, &out));
  EXPECT_EQ("{\"type\":\"document\",\"pages\":1}", sink.got);
  EXPECT_EQ(sink.got.size(), out.Delivered);
  V_FileHostClose(doc);
}

TEST_F(FilterContract, MissingPlugInsEntryPointsAndUnknownFiles) {
  // Each array has 10 bytes with its terminating zero, but MagicLength is 9. A tenth byte would be
  // compared with the 'm' of "more" in the file and would not match.
  static const uint8_t kAbsent[] = "VKABSENT\n";
  static const uint8_t kNoLoad[] = "VKNOLOAD\n";
  FilterRegistration r;
  std::memset(&r, 0, sizeof r);
  r.uStructSize = sizeof r;
  r.LibraryName = "libvfabsent.so";
  r.Format = 9002;
  r.Magic = kAbsent;
  r.MagicLength = 9;
  // Registering succeeds even though the library cannot be opened. The failure comes when a file
  // with this magic is opened, and its message names the library.
  ASSERT_EQ(VK_SUCCESS, V_RegisterFilter(&r));
  // MagicLength stays at 9, which fits this magic too. Here the message names the entry point
  // fltLoad and not the library.
  r.LibraryName = "libvftestnoload.so";
  r.Format = 9003;
  r.Magic = kNoLoad;
  ASSERT_EQ(VK_SUCCESS, V_RegisterFilter(&r));

  const std::string absent = m_dir / "x.bin";
  WriteFile(absent, "VKABSENT\nmore");
  VkFileHostDocument* doc = nullptr;
  EXPECT_EQ(VK_ERR_NOT_AVAILABLE, Open(absent, &doc));
  EXPECT_NE(nullptr, std::strstr(V_FileHostLastError(), "libvfabsent.so"));
  const std::string noLoad = m_dir / "y.bin";
  WriteFile(noLoad, "VKNOLOAD\nmore");
  EXPECT_EQ(VK_ERR_NOT_AVAILABLE, Open(noLoad, &doc));
  EXPECT_NE(nullptr, std::strstr(V_FileHostLastError(), "fltLoad"));
  EXPECT_EQ(nullptr, doc);

  const std::string unknown = m_dir / "z.xyz";
  WriteFile(unknown, std::string("\x01\x02\x03 random bytes", 17));
  EXPECT_EQ(VK_ERR_FORMAT, Open(unknown, &doc));
  WriteFile(m_dir / "empty.vkt", "");
  EXPECT_EQ(VK_ERR_FORMAT, Open(m_dir / "empty.vkt", &doc));
  const std::string broken = Doc("broken.vkt", "pages=0");
  EXPECT_EQ(VK_ERR_FORMAT, Open(broken, &doc));
  EXPECT_LT(Open(m_dir / "absent.vkt", &doc), 0);
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_FileHostOpenA(nullptr, nullptr, nullptr, &doc));
  r.uStructSize = 12;
  EXPECT_EQ(VK_ERR_RECORD_SIZE, V_RegisterFilter(&r));
}

TEST_F(FilterContract, DocumentPropertiesComeThroughTheItemCallback) {
  const std::string path = Doc("props.vkt", "pages=4");
  VkFileHostDocument* doc = nullptr;
  ASSERT_EQ(VK_SUCCESS, Open(path, &doc));
  MetaDataItem items[4];
  int32_t count = -1;
  ASSERT_EQ(VK_SUCCESS, V_FileHostGetMetaData(doc, items, 4, &count)) << V_FileHostLastError();
  ASSERT_EQ(2, count);
  EXPECT_STREQ("author", items[0].Name);
  EXPECT_STREQ("vkfil tests", items[0].Value);
  EXPECT_STREQ("title", items[1].Name);
  EXPECT_STREQ("4 pages", items[1].Value);
  // There is room for one item but there are two. The call fails yet still reports 2, so a caller
  // can learn the size it needs and ask again.
  EXPECT_EQ(VK_ERR_BUFFER_TOO_SMALL, V_FileHostGetMetaData(doc, items, 1, &count));
  EXPECT_EQ(2, count);
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_FileHostGetMetaData(doc, nullptr, 2, &count));
  V_FileHostClose(doc);
}

TEST_F(FilterContract, LoadFileRasterisesADocumentPageAtTheThreadsResolution) {
  const std::string path = Doc("f.vkt", "pages=2 width=20 height=10");
  FilterLoadOptions o;
  V_GetDefaultLoadFileOption(&o);
  // ExpectPage looks for the blue of page 2, which is 80, so the test would fail if the options
  // were ignored and page 1 came back.
  o.PageNumber = 2;
  Bitmap b;
  ASSERT_EQ(VK_SUCCESS, V_LoadFileA(path.c_str(), &b.h, VK_BITMAPHANDLE_SIZE, 0, 4, 3, nullptr, &o))
      << V_FileHostLastError();
  ExpectPage(&b.h, 2);
  EXPECT_EQ(24, b.h.BitsPerPixel);
}

}  // namespace

namespace {

TEST(PictureIntoEngine, DrawsThePageThroughTheCallersEngine) {
  ScratchDir dir;
  Bitmap pic;
  ASSERT_EQ(VK_SUCCESS, V_CreateBitmap(&pic.h, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, 16, 10, 24, VK_ORDER_BGR,
                                       nullptr, VK_VIEW_TOPLEFT, nullptr, 0));
  // The left eight columns are red and the right eight blue. Columns 2 and 13, read at the end,
  // therefore show that the page was drawn and not mirrored.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 16; ++x) V_PutPixelColor(&pic.h, y, x, x < 8 ? Rgb(255, 0, 0) : Rgb(0, 0, 255));
  const std::string path = dir / "p.png";
  ASSERT_EQ(VK_SUCCESS, V_SaveBitmapA(path.c_str(), &pic.h, VK_FMT_PNG, 0, 0, nullptr));

  Bitmap canvas;
  ASSERT_EQ(VK_SUCCESS, V_CreateBitmap(&canvas.h, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, 16, 10, 24,
                                       VK_ORDER_BGR, nullptr, VK_VIEW_TOPLEFT, nullptr, 0));
  vkdrw::Engine* engine = nullptr;
  // The engine draws onto canvas, so canvas has to outlive it. The load below is given no bitmap,
  // and the result is looked for on canvas.
  ASSERT_EQ(1, V_Drw_FromBitmap(1, &engine, &canvas.h));
  VkFileHostDocument* doc = nullptr;
  ASSERT_EQ(VK_SUCCESS, V_FileHostOpenA(path.c_str(), nullptr, nullptr, &doc));
  FileHostLoadRequest r;
  std::memset(&r, 0, sizeof r);
  r.uStructSize = sizeof r;
  r.Page = 1;
  r.Engine = engine;
  EXPECT_EQ(VK_SUCCESS, V_FileHostLoadPage(doc, &r, nullptr));
  V_FileHostClose(doc);
  V_Drw_Destroy(engine);
  EXPECT_EQ(Rgb(255, 0, 0), static_cast<uint32_t>(V_GetPixelColor(&canvas.h, 5, 2)));
  EXPECT_EQ(Rgb(0, 0, 255), static_cast<uint32_t>(V_GetPixelColor(&canvas.h, 5, 13)));
}

}  // namespace

namespace {

// A zero after each byte turns ASCII into little-endian UTF-16, so "Workbook" grows from 8 to 16
// bytes. It is right for ASCII only.
std::string Wide(const std::string& s) {
  std::string w;
  for (char c : s) w += c, w += '\0';
  return w;
}

TEST(Identification, ContentAndExtensionPickThePlugIn) {
  ScratchDir dir;
  const std::string ole("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  // Four signature bytes and 26 zeros fill the fixed 30-byte part of a ZIP entry header, so the
  // entry name starts at byte 30. In the compound files the UTF-16 name starts at byte 608. The
  // .bin and .dat names give no hint of the type, so there the content has to decide.
  struct Case {
    const char* name;
    std::string bytes;
    const char* library;
  } cases[] = {
      {"report.docx", std::string("PK\x03\x04", 4) + std::string(26, '\0') + "word/document.xml", "libvfdox.so"},
      {"renamed.bin", std::string("PK\x03\x04", 4) + std::string(26, '\0') + "xl/workbook.xml", "libvfxlx.so"},
      {"book.epub", std::string("PK\x03\x04", 4) + std::string(26, '\0') + "mimetypeapplication/epub+zip", "libvfpub.so"},
      {"letter.doc", ole + std::string(600, '\0') + Wide("WordDocument"), "libvfdoc.so"},
      {"sheet.dat", ole + std::string(600, '\0') + Wide("Workbook"), "libvfxls.so"},
      {"picture.dat", std::string("VORK") + std::string(40, '\0'), "libvfcmp.so"},
      {"picture2.dat", std::string("Vork") + std::string(40, '\0'), "libvfcmp.so"},
  };
  for (const Case& c : cases) {
    const std::string path = dir / c.name;
    WriteFile(path, c.bytes);
    VkFileHostDocument* doc = nullptr;
    const int st = V_FileHostOpenA(path.c_str(), nullptr, nullptr, &doc);
    // Damaged containers: whether or not the plug-in is installed yet, the
    // host fails and names it.
    EXPECT_LT(st, 0) << c.name;
    EXPECT_NE(nullptr, std::strstr(V_FileHostLastError(), c.library)) << c.name << ": " << V_FileHostLastError();
    if (doc) V_FileHostClose(doc);
  }
}

}  // namespace
