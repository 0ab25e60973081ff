// Fields drawn on the page through the host's engine: computed page numbers
// in place of the stored ones, link targets as the alternative string of
// the link text, check boxes, drop-down entries on their grey and symbols.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DrawingCanvas.h"
#include "RecordingEngine.h"
#include "RtfTestSupport.h"
#include "vkstatus.h"

namespace {
using rtf_test::MemoryFile;

int NoRows(FilterFileInfo*, BITMAPHANDLE*, uint8_t*, uint32_t, int32_t, int32_t, void*) { return 1; }

// The calls a page's drawing makes on a recording engine.
std::vector<std::string> DrawCalls(const std::string& rtf, int32_t page) {
  MemoryFile file(rtf);
  DrawingCanvas canvas(1275, 1650, false);
  RecordingEngine engine{canvas.engine};
  FilterFileInfo info{};
  info.uStructSize = VK_FILEINFO_SIZE;
  info.PageNumber = page;
  info.XResolution = info.YResolution = 150;
  FilterLoadRecord load{};
  load.FileName = file.name();
  load.FileInfo = &info;
  load.Callback = NoRows;
  load.Engine = &engine;
  EXPECT_EQ(fltLoad(&load), VK_SUCCESS);
  return engine.calls;
}

int Count(const std::vector<std::string>& calls, const std::string& part) {
  int n = 0;
  for (const std::string& c : calls) n += c.find(part) != std::string::npos;
  return n;
}

const char kHead[] = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fnil Symbol;}}"
                     "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440 ";

TEST(RtfFieldPage, PageNumberDrawnForItsPage) {
  std::string body;
  for (int i = 1; i <= 4; ++i)
    body += "Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} of {\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 9}}" +
            std::string(i < 4 ? "\\page " : "\\par ");
  const std::vector<std::string> calls = DrawCalls(std::string(kHead) + body + "}", 4);
  // Page 4 of 4.
  EXPECT_EQ(Count(calls, "text '4' at"), 2);
  EXPECT_EQ(Count(calls, "text '1' at"), 0);
  EXPECT_EQ(Count(calls, "text '9' at"), 0);
  EXPECT_EQ(Count(calls, "'41'"), 0);
  EXPECT_EQ(Count(calls, "'14'"), 0);
  // In a header, each page draws its own number.
  const std::string header = std::string(kHead) +
                             "{\\header Page {\\field{\\*\\fldinst PAGE \\\\* ROMAN}{\\fldrslt I}}\\par}"
                             "one\\page two\\page three\\par}";
  EXPECT_EQ(Count(DrawCalls(header, 3), "text 'III' at"), 1);
  EXPECT_EQ(Count(DrawCalls(header, 2), "text 'II' at"), 1);
}

TEST(RtfFieldPage, ComputedResultsReplaceStoredOnes) {
  const std::vector<std::string> calls = DrawCalls(
      std::string(kHead) +
          "{\\field{\\*\\fldinst IF {\\field{\\*\\fldinst PAGE}{\\fldrslt 7}} = 1 \"first\" \"other\"}{\\fldrslt stale}} "
          "{\\field{\\*\\fldinst = 2+3}{\\fldrslt old}} {\\field{\\*\\fldinst COMPARE 2 = 2}{\\fldrslt x}} "
          "{\\field{\\*\\fldinst REF mark}{\\fldrslt kept}}\\par}",
      1);
  EXPECT_EQ(Count(calls, "text 'first' at"), 1);
  EXPECT_EQ(Count(calls, "text '5' at"), 1);
  EXPECT_EQ(Count(calls, "text '1' at"), 1);
  EXPECT_EQ(Count(calls, "text 'kept' at"), 1);
  EXPECT_EQ(Count(calls, "'stale'"), 0);
  EXPECT_EQ(Count(calls, "'old'"), 0);
}

TEST(RtfFieldPage, LinkTargetsReachTheEngine) {
  const std::vector<std::string> calls =
      DrawCalls(std::string(kHead) +
                    "{\\field{\\*\\fldinst HYPERLINK \"https://example.com/a\"}{\\fldrslt secure link}} "
                    "{\\field{\\*\\fldinst HYPERLINK \"http://a\"}{\\fldrslt short}} "
                    "{\\field{\\*\\fldinst HYPERLINK \\\\l \"mark\"}{\\fldrslt inside}} after\\par}",
                1);
  EXPECT_EQ(Count(calls, "textEx 'secure' 'https://example.com/a'"), 1);
  EXPECT_EQ(Count(calls, "textEx 'link' 'https://example.com/a'"), 1);
  // Eight characters or fewer, and bookmarks, keep no target.
  EXPECT_EQ(Count(calls, "text 'short' at"), 1);
  EXPECT_EQ(Count(calls, "text 'inside' at"), 1);
  EXPECT_EQ(Count(calls, "text 'after' at"), 1);
}

TEST(RtfFieldPage, FormFieldsDrawTheirBoxesAndChoices) {
  const std::string box = "{\\field{\\*\\fldinst {FORMCHECKBOX {\\*\\formfield{\\fftype1\\ffres25\\ffdefres";
  const std::vector<std::string> calls = DrawCalls(
      std::string(kHead) + "A " + box + "1}}}}{\\fldrslt }} B " + box +
          "0\\ffsize1\\ffhps40}}}}{\\fldrslt }} C {\\field{\\*\\fldinst {FORMDROPDOWN "
          "{\\*\\formfield{\\fftype2\\ffdefres1{\\*\\ffl one}{\\*\\ffl two}{\\*\\ffl three}}}}}{\\fldrslt one}} "
          "{\\field{\\*\\fldinst {FORMTEXT {\\*\\formfield{\\fftype0}}}}{\\fldrslt typed}}\\par}",
      1);
  // Two boxes in the grey fill, the ticked one crossed.
  EXPECT_EQ(Count(calls, "brush ffc0c0c0"), 2);
  EXPECT_EQ(Count(calls, "text 'two' at"), 1);
  EXPECT_EQ(Count(calls, "text 'one' at"), 0);
  EXPECT_EQ(Count(calls, "text 'typed' at"), 1);
  EXPECT_GE(Count(calls, "brush ffd3d3d3"), 1);
}

TEST(RtfFieldPage, SymbolsTakeTheirStoredResultsPlace) {
  const std::vector<std::string> calls =
      DrawCalls(std::string(kHead) +
                    "x {\\field{\\*\\fldinst SYMBOL 183 \\\\f \"Symbol\" \\\\s 12}{\\fldrslt\\f1 \\'b7}} y "
                    "{\\field{\\*\\fldinst SYMBOL 0}{\\fldrslt z}}\\par}",
                1);
  EXPECT_EQ(Count(calls, "text '\xC2\xB7' at"), 1);
  EXPECT_EQ(Count(calls, "text 'y' at"), 1);
}

}  // namespace
