// Progress while a page is made from a bitmap, and a page written as SVG
// (read back by Python's XML parser).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "OcrEngine.h"
#include "OcrScriptedPipeline.h"
#include "OcrTestPage.h"
#include "vkbitmap.h"
#include "vkkrn_memory.h"
#include "vkocr.h"
#include "vkstatus.h"

namespace unit_OcrPageProgressSvgTests {

namespace {

// Checks the progress callback of V_OcrPage_FromBitmap and the SVG written from a recognised page.
// The progress tests pass a ProgressLog as the user pointer; RecordProgress appends each call to
// it and takes its answer from it, and the test then reads the log. The SVG tests recognise two
// scripted zones in SetUp, save to a file or to memory, and have a python3 child process read the
// words back.
struct ProgressLog {
  std::vector<OcrProgressData> calls;
  size_t stopAt = 0;  // 1-based call that answers stopValue; 0 never
  int32_t stopValue = 1;
};

int32_t RecordProgress(const OcrProgressData* data, void* user) {
  auto* log = static_cast<ProgressLog*>(user);
  log->calls.push_back(*data);
  // The size is read after the push, so it is the 1-based number of this call and a stopAt of 0
  // never matches. With stopAt 2 and stopValue 7 the first call answers 1 and the second 7.
  return log->calls.size() == log->stopAt ? log->stopValue : 1;
}

TEST(PageProgress, MakingAPageReportsPreprocessingOfAFreePage) {
  OcrTestEngine engine;
  // Bottom-left rows: the page image turns them, a kernel operation.
  BITMAPHANDLE bitmap = MakeWhiteBitmap(600, 400, 24, 4);
  ProgressLog log;
  VKOCRPAGE page = nullptr;
  ASSERT_EQ(V_OcrPage_FromBitmap(engine.engine, &page, &bitmap, 0, RecordProgress, &log), 1);
  ASSERT_GE(log.calls.size(), 2u);
  // Starting at -1 lets a first percentage of 0 pass; equal neighbours pass too, only a step
  // backwards fails.
  int32_t last = -1;
  for (const OcrProgressData& call : log.calls) {
    EXPECT_EQ(call.uStructSize, 24u);
    EXPECT_EQ(call.Operation, 2);
    EXPECT_EQ(call.FirstPageIndex, 0);
    EXPECT_EQ(call.LastPageIndex, 0);
    EXPECT_EQ(call.CurrentPageIndex, 0);
    EXPECT_GE(call.Percentage, last);
    last = call.Percentage;
  }
  EXPECT_EQ(log.calls.front().Percentage, 0);
  EXPECT_EQ(log.calls.back().Percentage, 100);
  // Sharing mode 0 leaves the bitmap with the caller, so it is freed separately once the page is
  // gone.
  EXPECT_EQ(V_OcrPage_Destroy(page), 1);
  V_FreeBitmap(&bitmap);
}

// A negative value, zero and a positive value other than 1 are each tried as the answer, and each
// must come back as the result of the creation.
TEST(PageProgress, AStopAnswerEndsTheCreationWithIt) {
  struct Case {
    size_t stopAt;
    int32_t value;
  } const cases[] = {{1, -100}, {1, 0}, {2, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stopAt);
    OcrTestEngine engine;
    BITMAPHANDLE bitmap = MakeWhiteBitmap(300, 200, 24, 4);
    ProgressLog log;
    log.stopAt = c.stopAt;
    log.stopValue = c.value;
    // The marker is only compared, never dereferenced. It tells a page pointer left alone from one
    // reset to null.
    auto* untouched = reinterpret_cast<VKOCRPAGE>(0x1);
    VKOCRPAGE page = untouched;
    EXPECT_EQ(V_OcrPage_FromBitmap(engine.engine, &page, &bitmap, 0, RecordProgress, &log), c.value);
    EXPECT_EQ(page, untouched);
    EXPECT_EQ(log.calls.size(), c.stopAt);  // nothing reported after the stop
    // The caller's bitmap is still its own and whole.
    EXPECT_TRUE(bitmap.Flags & VK_BMF_ALLOCATED);
    EXPECT_EQ(bitmap.Width, 300);
    V_FreeBitmap(&bitmap);
  }
}

class PageSvgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vkocr::OcrEngine_SetRecognitionPipeline(page_.engine.engine, &pipeline_);
    const OcrZoneRecord zones[] = {MakeZone(50, 50, 650, 150), MakeZone(50, 250, 650, 350)};
    // The order matters: script[0] and script[1] supply the words by zone index.
    for (const OcrZoneRecord& zone : zones) ASSERT_EQ(V_OcrPage_AddZoneA(page_.page, &zone), 1);
    pipeline_.script[0] = {L"Invoice", L"number"};
    pipeline_.script[1] = {L"Total", L"due"};
    ASSERT_EQ(V_OcrPage_Recognize(page_.page, nullptr, nullptr), 1);
    path_ = ::testing::TempDir() + "ocr_page_svg_" + std::to_string(getpid()) + ".svg";
  }
  void TearDown() override { std::remove(path_.c_str()); }

  // The words of the SVG's text elements, as Python's XML parser reads them.
  std::string Words(const std::string& path) {
    // Whitespace is collapsed inside each text element and one space joins the elements, so the
    // result is the same whether a line is one element or one per word. A wrong root tag or broken
    // XML ends Python with a non-zero code.
    const std::string script =
        "import sys, xml.etree.ElementTree as E\n"
        "r = E.parse(sys.argv[1]).getroot()\n"
        "assert r.tag == '{http://www.w3.org/2000/svg}svg', r.tag\n"
        "print(' '.join(' '.join(''.join(t.itertext()).split()) for t in r.iter('{http://www.w3.org/2000/svg}text')))\n";
    const std::string scriptPath = path_ + ".py";
    WriteWhole(scriptPath, script);
    int code = 0;
    std::string out = RunCommand("python3 '" + scriptPath + "' '" + path + "'", &code);
    std::remove(scriptPath.c_str());
    EXPECT_EQ(code, 0) << out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }

  OcrTestPage page_{800, 500};
  ScriptedPipeline pipeline_;
  std::string path_;
};

TEST_F(PageSvgTest, FileHoldsTheRecognisedWords) {
  ASSERT_EQ(V_OcrPage_SaveSvgA(page_.page, path_.c_str()), 1);
  EXPECT_EQ(Words(path_), "Invoice number Total due");
  const std::string svg = ReadWhole(path_);
  EXPECT_NE(svg.find("viewBox=\"0 0 800 500\""), std::string::npos) << svg.substr(0, 400);
}

TEST_F(PageSvgTest, MemoryFormMatchesTheFile) {
  ASSERT_EQ(V_OcrPage_SaveSvgA(page_.page, path_.c_str()), 1);
  void* memory = nullptr;
  int64_t size = 0;
  ASSERT_EQ(V_OcrPage_SaveSvgMemory(page_.page, &memory, &size), 1);
  ASSERT_NE(memory, nullptr);
  const std::string held(static_cast<const char*>(memory), static_cast<size_t>(size));
  V_GlobalFree(memory);
  EXPECT_EQ(held, ReadWhole(path_));
  // TearDown removes path_ alone, so this second file has to be removed by the test itself.
  const std::string copy = path_ + ".mem.svg";
  WriteWhole(copy, held);
  EXPECT_EQ(Words(copy), "Invoice number Total due");
  std::remove(copy.c_str());
}

TEST_F(PageSvgTest, BadArgumentsAndAStoppedEngine) {
  void* memory = nullptr;
  int64_t size = 0;
  EXPECT_EQ(V_OcrPage_SaveSvgA(nullptr, path_.c_str()), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_OcrPage_SaveSvgA(page_.page, nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_OcrPage_SaveSvgMemory(page_.page, nullptr, &size), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_OcrPage_SaveSvgMemory(page_.page, &memory, nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_OcrPage_SaveSvgMemory(nullptr, &memory, &size), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(memory, nullptr);
  ASSERT_EQ(V_OcrEngine_Shutdown(page_.engine.engine), 1);
  EXPECT_EQ(V_OcrPage_SaveSvgA(page_.page, path_.c_str()), VK_ERR_OCR_NOT_STARTED);
  EXPECT_EQ(V_OcrPage_SaveSvgMemory(page_.page, &memory, &size), VK_ERR_OCR_NOT_STARTED);
  // Every save to path_ in this test was refused, and none may have left bytes there.
  EXPECT_EQ(ReadWhole(path_), "");
  ASSERT_EQ(V_OcrEngine_StartupA(page_.engine.engine, nullptr, nullptr), 1);
}

}  // namespace

}  // namespace unit_OcrPageProgressSvgTests
