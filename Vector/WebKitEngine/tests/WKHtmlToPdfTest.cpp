// The converter classes and the job's run over recording doubles of the
// converter library.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>
#include <fstream>
#include <string>

#include "WKHtmlFunctions.h"
#include "WKHtmlToPdf.h"
#include "WKHtmlToPdfJob.h"
#include "WkHtmlToXDoubles.h"
#include "vkkrn.h"

namespace {

using vkkwhtml::WKHtmlConverter;
using vkkwhtml::WKHtmlToPdf;
using vkkwhtml::WKHtmlToPdfJob;

// The record is one static object shared by all tests, so values left by an earlier test would
// show up in the next. Constructing a Reset is what wipes it; nothing happens on destruction, and
// a second wipe in the same test needs a second object.
struct Reset {
  Reset() { WkHtmlToX() = WkHtmlToXRecord(); }
};

TEST(WKHtmlToPdf, LengthsAreFormattedShort) {
  // Lengths come out in the shortest form, with no trailing zeros: 11 gives 11in, not 11.0in. Very
  // small values turn to exponent notation, as 0.00001 gives 1e-05in.
  const struct {
    double value;
    const char* text;
  } cases[] = {{8.5, "8.5in"}, {11, "11in"}, {0.5, "0.5in"}, {0.00001, "1e-05in"}, {0.25, "0.25in"}, {100, "100in"}};
  for (const auto& c : cases) EXPECT_EQ(WKHtmlConverter::FormatLength(c.value, "in"), c.text) << c.value;
}

TEST(WKHtmlToPdf, ConvertToAPathAndFromText) {
  Reset reset;
  char dir[] = "/tmp/vk_wkconv_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string out = std::string(dir) + "/out.pdf";
  {
    // The inner scope destroys the converter before the checks; what it set can still be read,
    // because the double keeps it in the shared record and not in the converter.
    WKHtmlToPdf converter;
    ASSERT_EQ(converter.Init(), 1);
    ASSERT_EQ(converter.Convert("/srv/site/page.html", out.c_str(), 3, 0, nullptr, nullptr, nullptr), 1);
  }
  auto& record = WkHtmlToX();
  EXPECT_EQ(record.global["out"], out);
  EXPECT_EQ(record.object.find("page")->second, "/srv/site/page.html");
  EXPECT_EQ(record.object.find("useExternalLinks")->second, "true");
  EXPECT_EQ(record.object.find("useLocalLinks")->second, "true");
  // Local files: blocked, except the page's own folder.
  EXPECT_EQ(record.object.find("load.blockLocalFileAccess")->second, "true");
  // The allowed folder is the page's path cut after its last slash: /srv/site/page.html gives
  // /srv/site/.
  EXPECT_EQ(record.object.find("load.allow")->second, "/srv/site/");
  // With an output path the library writes the file itself, so the converter must not fetch the
  // result from memory as well.
  EXPECT_EQ(record.outputCalls, 0);
  std::ifstream written(out);
  EXPECT_TRUE(written.good());

  Reset again;
  void* block = nullptr;
  uint64_t length = 0;
  {
    WKHtmlToPdf converter;
    ASSERT_EQ(converter.Init(), 1);
    // With an empty address and a text, no page setting is made and the text travels with the
    // added object. Without an output path the result comes back as a block and a length, and the
    // caller releases the block with V_GlobalFree.
    ASSERT_EQ(converter.Convert("", nullptr, 3, 0, "<p>text</p>", &block, &length), 1);
  }
  EXPECT_EQ(WkHtmlToX().object.count("page"), 0u);
  EXPECT_EQ(WkHtmlToX().addedData, "<p>text</p>");
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(block), length), WkHtmlToX().output);
  V_GlobalFree(block);

  // Convert without a prior Init is answered with an error code instead of reaching the library.
  WKHtmlToPdf idle;
  EXPECT_EQ(idle.Convert(nullptr, out.c_str(), 3, 0, nullptr, nullptr, nullptr), VK_ERR_NO_MEMORY);
  std::system(("rm -rf " + std::string(dir)).c_str());
}

TEST(WKHtmlToPdf, FailuresStopTheSettingsAndTheConversion) {
  Reset reset;
  WkHtmlToX().failSetting = "margin.top";
  WKHtmlToPdf converter;
  ASSERT_EQ(converter.Init(), 1);
  // The margins are set in the order left, top, right, bottom, and the first refusal ends the run:
  // left is recorded as 1in, top is refused, and the other two are never tried.
  EXPECT_EQ(converter.SetMargins(1, 2, 3, 4), 0);
  EXPECT_EQ(WkHtmlToX().global["margin.left"], "1in");
  EXPECT_EQ(WkHtmlToX().global.count("margin.right"), 0u);
  EXPECT_EQ(WkHtmlToX().global.count("margin.bottom"), 0u);
  // An earlier refused setting does not block later ones on the same converter.
  ASSERT_EQ(converter.SetPageSize(8.5, 11), 1);
  EXPECT_EQ(WkHtmlToX().global["size.width"], "8.5in");
  EXPECT_EQ(WkHtmlToX().global["size.height"], "11in");
  WkHtmlToX().convertResult = 0;
  EXPECT_EQ(converter.Convert("/a/b.html", "/tmp/never.pdf", 3, 0, nullptr, nullptr, nullptr), 0);
}

// Stands in for the host's callback that turns its settings into inches: 254 by 127 becomes 10 by
// 5, and each margin becomes 0.5. The test expects exactly these figures in the converter's
// settings, which shows that the callback's changes are used.
int Normalise(int32_t, void* settings, int32_t, double, double) {
  auto* s = static_cast<RenderSettings*>(settings);
  s->PageWidth /= 25.4;  // millimetres to inches
  s->PageHeight /= 25.4;
  s->LeftMargin = s->TopMargin = s->RightMargin = s->BottomMargin = 0.5;
  return 1;
}

TEST(WKHtmlToPdfJob, RunConvertsWithThePagesGeometry) {
  Reset reset;
  char dir[] = "/tmp/vk_wkrun_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // The .txt name forces a prepared copy in another folder, which is why two folders have to be
  // allowed below.
  const std::string source = std::string(dir) + "/notes.txt";
  std::ofstream(source) << "<html><body><p>words</p></body></html>\n";
  RenderSettings settings{};
  settings.uStructSize = sizeof settings;
  settings.PageWidth = 254;
  settings.PageHeight = 127;
  settings.Unit = 2;
  HtmlLoadOptions options{};
  options.JavaScript = 0;
  VwktBlock block{};
  WKHtmlToPdfJob job;
  ASSERT_EQ(job.Prepare(source.c_str(), &settings, &options, &Normalise, &block), 1);
  const std::string input = job.InputPath();
  ASSERT_EQ(job.Run(), 1);
  auto& record = WkHtmlToX();
  EXPECT_EQ(record.global["size.width"], "10in");
  EXPECT_EQ(record.global["size.height"], "5in");
  EXPECT_EQ(record.global["margin.bottom"], "0.5in");
  EXPECT_EQ(record.global["useCompression"], "true");
  EXPECT_EQ(record.object.find("web.enableJavascript")->second, "false");
  EXPECT_EQ(record.object.find("page")->second, input);
  EXPECT_EQ(record.object.count("load.allow"), 2u) << "the copy's folder and the source's";
  EXPECT_EQ(block.pdfKind, 3);
  // Both paths are kept as the test's own strings, so they can still be compared and looked up on
  // disk after Finish.
  const std::string output = job.OutputPath();
  ASSERT_FALSE(output.empty());
  EXPECT_EQ(output.substr(output.size() - 4), ".pdf");
  ASSERT_EQ(job.Finish(), 1);
  EXPECT_EQ(std::string(block.pdfPath), output);
  EXPECT_NE(access(output.c_str(), F_OK), -1);
  EXPECT_EQ(access(input.c_str(), F_OK), -1) << "the prepared copy is gone";
  // Finish removes the prepared input but leaves the PDF, so whoever receives the path has to
  // delete it.
  V_DeleteTempFileUTF8(output.c_str());

  // A failed conversion leaves no output behind.
  Reset again;
  // Must follow the Reset, which puts convertResult back to 1. The job itself is reused after its
  // Finish.
  WkHtmlToX().convertResult = 0;
  ASSERT_EQ(job.Prepare(source.c_str(), &settings, nullptr, &Normalise, &block), 1);
  EXPECT_EQ(job.Run(), 0);
  EXPECT_STREQ(job.OutputPath(), "");
  EXPECT_EQ(WkHtmlToX().object.find("web.enableJavascript")->second, "true") << "scripts on without options";
  EXPECT_EQ(job.Finish(), 1);

  // No margins from the host: the browser's own print margins.
  Reset bare;
  // Margins stay zero and no callback is given, so the job has to fall back to 0.4in on each side.
  RenderSettings inches{};
  inches.uStructSize = sizeof inches;
  inches.PageWidth = 8.5;
  inches.PageHeight = 11;
  ASSERT_EQ(job.Prepare(source.c_str(), &inches, nullptr, nullptr, &block), 1);
  ASSERT_EQ(job.Run(), 1);
  for (const char* side : {"margin.left", "margin.top", "margin.right", "margin.bottom"})
    EXPECT_EQ(WkHtmlToX().global[side], "0.4in") << side;
  ASSERT_EQ(job.Finish(), 1);
  V_DeleteTempFileUTF8(block.pdfPath);
  std::system(("rm -rf " + std::string(dir)).c_str());
}

}  // namespace

namespace {

// Conversions run on the one worker thread, one at a time, and the worker
// can be stopped (joined) and started again.
TEST(WKHtmlFunctions, ConversionsRunOnTheWorkerOneAtATime) {
  WkHtmlToX() = WkHtmlToXRecord();
  // Each conversion lasts 30 ms, long enough for four callers to overlap if nothing held them in
  // line; maxConcurrent would then rise above 1.
  WkHtmlToX().slowConvert = true;
  char dir[] = "/tmp/vk_wkworker_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string source = std::string(dir) + "/page.html";
  std::ofstream(source) << "<html><body><p>words</p></body></html>\n";
  std::atomic<int> failures{0};
  // Each thread writes only its own element and the vector is not resized meanwhile, so no lock is
  // needed; the failure count is shared and therefore atomic.
  std::vector<std::string> outputs(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The index is captured by value because the loop changes it while earlier threads are still
    // running.
    threads.emplace_back([&, t] {
      VwktBlock block{};
      if (WKHtmlFunctions_ConvertOnWorker(source.c_str(), nullptr, nullptr, nullptr, &block) != 1) ++failures;
      outputs[t] = block.pdfPath;
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(WkHtmlToX().maxConcurrent.load(), 1);
  EXPECT_EQ(WkHtmlToX().threads.size(), 1u) << "one worker thread";
  // The conversion must not run on the calling thread; the set holds the ids of the threads that
  // entered the double.
  EXPECT_EQ(WkHtmlToX().threads.count(std::this_thread::get_id()), 0u);
  for (const std::string& out : outputs) {
    EXPECT_FALSE(out.empty());
    V_DeleteTempFileUTF8(out.c_str());
  }
  EXPECT_EQ(WKHtmlFunctions_StopWorker(), 1);
  // A stopped worker is joined; the next conversion starts another.
  VwktBlock again{};
  EXPECT_EQ(WKHtmlFunctions_ConvertOnWorker(source.c_str(), nullptr, nullptr, nullptr, &again), 1);
  V_DeleteTempFileUTF8(again.pdfPath);
  EXPECT_EQ(WKHtmlFunctions_StopWorker(), 1);
  std::system(("rm -rf " + std::string(dir)).c_str());
}

// A host that asks to stop once a set time has come. Poll is static so that it fits a plain
// callback, and reaches its object through the user pointer; the object must therefore outlive the
// conversion that polls it.
struct StopAfter {
  std::chrono::steady_clock::time_point at;
  static int Poll(int32_t, void* user) {
    return std::chrono::steady_clock::now() >= static_cast<StopAfter*>(user)->at ? VK_ERR_USER_ABORT : VK_SUCCESS;
  }
};

// What ended a conversion reaches the caller: the host's stop as a user
// abort (the hung converter asked to cancel), a browser that cannot run as
// not available, any other failure as the converter's own words.
TEST(WKHtmlFunctions, TheConversionsEndIsTheCallersStatusAndWords) {
  char dir[] = "/tmp/vk_wkend_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string source = std::string(dir) + "/page.html";
  std::ofstream(source) << "<html><body><p>words</p></body></html>\n";
  const struct {
    const char* name;
    bool hang;
    const char* unavailable;
    int expected;
    const char* words;
  } cases[] = {
      {"stopped while hung", true, "", VK_ERR_USER_ABORT, "cancelled"},
      {"no browser", false, "headless Chromium not found (no chromium on PATH)", VK_ERR_NOT_AVAILABLE,
       "headless Chromium not found (no chromium on PATH)"},
      {"page failed", false, "", 0, "the page did not load"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WkHtmlToX() = WkHtmlToXRecord();
    WkHtmlToX().hangConvert = c.hang;
    WkHtmlToX().unavailable = c.unavailable;
    // Makes the two cases that do not hang fail as well. In the second, the double's failure text
    // is still the one about the page, so the expected words show that the library's reason for
    // not running takes precedence.
    WkHtmlToX().convertResult = 0;
    StopAfter stop{std::chrono::steady_clock::now() + std::chrono::milliseconds(300)};
    StatusCallbackRecord status{0, StopAfter::Poll, &stop};
    VwktBlock block{};
    // Only the hung case gets a status callback, as the others end by themselves.
    const int st = WKHtmlFunctions_ConvertOnWorker(source.c_str(), nullptr, nullptr, nullptr, &block,
                                                   c.hang ? &status : nullptr);
    // Counts from the moment the stop was due, so it is negative for a case that ended before its
    // 300 ms; it is checked only for the hung one.
    const double late = std::chrono::duration<double>(std::chrono::steady_clock::now() - stop.at).count();
    EXPECT_EQ(st, c.expected);
    EXPECT_STREQ(WKHtmlFunctions_LastFailure(), c.words);
    EXPECT_STREQ(block.pdfPath, "") << "nothing kept";
    if (c.hang) {
      EXPECT_LT(late, 5) << "seconds between the stop and the answer";
      // The double asks every 20 ms, so a stop due after 300 ms allows about 15 questions. More
      // than one proves repeated polling rather than a single check at the start.
      EXPECT_GT(WkHtmlToX().cancelAsked, 1) << "the converter was asked while it ran";
    }
  }
  // Clears the failing result, so that later tests in this process do not inherit it.
  WkHtmlToX() = WkHtmlToXRecord();
  EXPECT_EQ(WKHtmlFunctions_StopWorker(), 1);
  std::system(("rm -rf " + std::string(dir)).c_str());
}

}  // namespace
