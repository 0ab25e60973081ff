#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "DocWrt/TxtOrg.h"
#include "DocWrtTxt/TxtWriter.h"
#include "WriterConsumerSupport.h"
#include "DocWrtTestSupport.h"
#include "vkfil.h"
#include "vkkrn.h"

namespace {

struct TxtRun {
  int type = 3;
  bool pageNumbers = false;
  bool pageBreaks = false;
  bool formatted = true;
};

// Writes pages of words as a text file and returns its bytes.
std::string WriteText(const std::string& path, const std::vector<std::vector<TestWord>>& pages, const TxtRun& run,
                      int* status = nullptr) {
  DOCWRTTXTOPTIONS options;
  std::memset(&options, 0, sizeof options);
  options.Options.uStructSize = sizeof options;
  EXPECT_EQ(VK_SUCCESS, V_DocWriterGetDefaultOptions(DOCUMENTFORMAT_TEXT, &options.Options));
  options.Type = run.type;
  options.bAddPageNumber = run.pageNumbers;
  options.bAddPageBreak = run.pageBreaks;
  options.bFormatted = run.formatted;
  DocWriterContext* writer = nullptr;
  int result = V_DocWriterInitA(&writer, path.c_str(), DOCUMENTFORMAT_TEXT, &options.Options, nullptr, nullptr);
  if (result == VK_SUCCESS) {
    for (const auto& page : pages) {
      EXPECT_EQ(VK_SUCCESS, AddTestPage(writer));
      for (const TestWord& word : page) EXPECT_EQ(VK_SUCCESS, AddTestWord(writer, word));
    }
    result = V_DocWriterFinishA(writer);
  }
  if (status) *status = result;
  return ReadText(path);
}

class TxtWriterTest : public ::testing::Test {
 protected:
  void TearDown() override { std::remove(path_.c_str()); }
  std::string path_ = TempPath("writer.txt");
};

TEST_F(TxtWriterTest, GapsBecomeSpacesInFormattedOutputOnly) {
  // Name at x = 0, Value at x = 48 points; the character cell is 4.8 points
  // (Courier New at 8 points), so Value starts five cells after Name ends.
  std::vector<TestWord> line = {{L"Name", 0, 100}, {L"Value", 48, 100}};
  line[0].face = line[1].face = "Liberation Mono";
  TxtRun formatted;
  formatted.type = 0;
  EXPECT_EQ(" Name     Value", WriteText(path_, {line}, formatted));
  TxtRun plain = formatted;
  plain.formatted = false;
  EXPECT_EQ("Name Value", WriteText(path_, {line}, plain));
}

TEST_F(TxtWriterTest, ByteOrderMarksAndEncodings) {
  struct Case {
    int type;
    std::string expected;
  } cases[] = {
      {0, "AB"},
      {1, std::string("\xFF\xFE" "A\0B\0", 6)},
      {2, std::string("\xFE\xFF\0A\0B", 6)},
      {3, "\xEF\xBB\xBF" "AB"},
  };
  for (const Case& c : cases) {
    TxtRun run;
    run.type = c.type;
    run.formatted = false;
    EXPECT_EQ(c.expected, WriteText(path_, {{{L"AB", 0, 100}}}, run)) << c.type;
  }
  // Beyond the basic plane: a surrogate pair in UTF-16, four bytes in UTF-8.
  TxtRun run;
  run.type = 1;
  run.formatted = false;
  EXPECT_EQ(std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), WriteText(path_, {{{L"\U0001F600", 0, 100}}}, run));
  run.type = 3;
  EXPECT_EQ("\xEF\xBB\xBF\xF0\x9F\x98\x80", WriteText(path_, {{{L"\U0001F600", 0, 100}}}, run));
}

// The page's paragraph breaks survive as blank lines, measured against its
// own line spacing; pages are kept apart by a blank line.
TEST_F(TxtWriterTest, ParagraphBreaksAndPagesStayApart) {
  // Lines 20 pixels apart; a paragraph's space of 15 more; an empty line.
  std::vector<TestWord> page = {{L"one", 72, 100},   {L"two", 72, 120},  {L"three", 72, 140},
                                {L"four", 72, 175},  {L"five", 72, 195}, {L"six", 72, 255},
                                {L"seven", 72, 275}};
  std::vector<TestWord> next = {{L"eight", 72, 100}};
  TxtRun run;
  run.type = 0;
  run.formatted = false;
  EXPECT_EQ("one\r\ntwo\r\nthree\r\n\r\nfour\r\nfive\r\n\r\nsix\r\nseven\r\n\r\neight",
            WriteText(path_, {page, next}, run));
  run.formatted = true;
  const std::string formatted = WriteText(path_, {page, next}, run);
  // The empty line's space gives two blank lines where the layout is kept.
  EXPECT_NE(std::string::npos, formatted.find("five\r\n\r\n\r\n")) << formatted;
  EXPECT_NE(std::string::npos, formatted.find("three\r\n\r\n")) << formatted;
  EXPECT_EQ(std::string::npos, formatted.find("one\r\n\r\n")) << formatted;
}

// Recognised zones (blocks in the runs' flags) are written one after the
// other, each on lines of its own: a tall heading's half height reaches over
// the first lines of the block beside it, and blocks side by side on one row
// are still two blocks. Only formatted output puts a blank line between
// zones whose lines stand close.
TEST_F(TxtWriterTest, RecognisedBlocksNeverShareALine) {
  struct Word {
    const wchar_t* text;
    double x, y;
    int height;
    uint32_t zone;
  };
  const struct Case {
    const char* name;
    bool formatted;
    std::vector<Word> words;
    std::string expected;
    bool spaces = false;  // formatted output judged with its indents
  } cases[] = {
      {"tall heading beside a block", false,
       {{L"Port", 100, 100, 54, 0}, {L"first", 300, 100, 11, 1}, {L"beside", 300, 114, 11, 1},
        {L"come", 300, 128, 11, 1}},
       "Port\r\n\r\nfirst\r\nbeside\r\ncome"},
      {"one-line blocks side by side", false, {{L"Name", 72, 100, 12, 0}, {L"Value", 300, 100, 12, 1}},
       "Name\r\nValue"},
      {"one-line blocks side by side, formatted", true, {{L"Name", 72, 100, 12, 0}, {L"Value", 300, 100, 12, 1}},
       "Name\r\n\r\nValue"},
      {"one block's lines", false,
       {{L"one", 72, 100, 12, 3}, {L"two", 72, 120, 12, 3}, {L"three", 72, 140, 12, 3}}, "one\r\ntwo\r\nthree"},
      {"a zone's first line level with the previous zone's, formatted", true,
       {{L"Note", 400, 100, 12, 0}, {L"first", 72, 100, 12, 1}, {L"second", 72, 120, 12, 1}},
       std::string(83, ' ') + "Note\r\n\r\n" + std::string(15, ' ') + "first\r\n" + std::string(15, ' ') + "second",
       true},
      {"the next column's top after a column's foot, formatted", true,
       {{L"top", 72, 300, 12, 0},
        {L"mid", 72, 320, 12, 0},
        {L"low", 72, 340, 12, 0},
        {L"foot", 72, 360, 12, 0},
        {L"col", 300, 100, 12, 1}},
       "top\r\nmid\r\nlow\r\nfoot\r\n\r\ncol"},
  };
  for (const Case& c : cases) {
    DOCWRTTXTOPTIONS options;
    std::memset(&options, 0, sizeof options);
    options.Options.uStructSize = sizeof options;
    ASSERT_EQ(VK_SUCCESS, V_DocWriterGetDefaultOptions(DOCUMENTFORMAT_TEXT, &options.Options));
    options.Type = 0;
    options.bFormatted = c.formatted;
    DocWriterContext* writer = nullptr;
    ASSERT_EQ(VK_SUCCESS, V_DocWriterInitA(&writer, path_.c_str(), DOCUMENTFORMAT_TEXT, &options.Options, nullptr,
                                           nullptr));
    ASSERT_EQ(VK_SUCCESS, AddTestPage(writer));
    for (const Word& w : c.words)
      EXPECT_EQ(VK_SUCCESS, AddZoneWord(writer, w.text, w.x, w.y, w.height, 4 | TxtOrg_BlockFlags(w.zone)));
    ASSERT_EQ(VK_SUCCESS, V_DocWriterFinishA(writer));
    std::string text = ReadText(path_);
    // Formatted lines are indented to their places; the lines are judged.
    if (c.formatted && !c.spaces) text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    EXPECT_EQ(c.expected, text) << c.name;
  }
}

TEST_F(TxtWriterTest, PageNumbersBreaksAndLines) {
  TxtRun run;
  run.type = 0;
  run.formatted = false;
  run.pageNumbers = true;
  run.pageBreaks = true;
  std::vector<TestWord> first = {{L"one", 72, 100}, {L"two", 72, 130}};
  std::vector<TestWord> second = {{L"three", 72, 100}};
  EXPECT_EQ("[Page 1]\r\none\r\ntwo\r\n\f\r\n[Page 2]\r\nthree", WriteText(path_, {first, second}, run));
}

TEST_F(TxtWriterTest, RightToLeftRunsStopAtLatinText) {
  struct Case {
    std::wstring in;
    std::wstring out;
  } cases[] = {
      // A Hebrew word, then Latin letters and 0x14: only the Hebrew word turns.
      {L"\u05D0\u05D1\u05D2 abc\x14", L"\u05D2\u05D1\u05D0 abc\x14"},
      // Two Hebrew words arriving in visual order read right to left.
      {L"\u05D3\u05D4 \u05D0\u05D1", L"\u05D1\u05D0 \u05D4\u05D3"},
      {L"abc \u05D0\u05D1 d", L"abc \u05D1\u05D0 d"},
      {L"plain", L"plain"},
  };
  for (const Case& c : cases) {
    std::wstring text = c.in;
    TxtVisualOrder(&text[0], text.size(), false);
    EXPECT_EQ(c.out, text);
  }
  std::wstring brackets = L"(\u05D0\u05D1)";
  TxtVisualOrder(&brackets[0], brackets.size(), true);
  EXPECT_EQ(L"(\u05D1\u05D0)", brackets);
}

TEST_F(TxtWriterTest, RewritingCutsALongerFile) {
  WriteBytes(path_, std::vector<uint8_t>(10000, 'x'));
  TxtRun run;
  run.type = 0;
  run.formatted = false;
  EXPECT_EQ("short", WriteText(path_, {{{L"short", 0, 100}}}, run));
  // And the file can be written again at once.
  EXPECT_EQ("again", WriteText(path_, {{{L"again", 0, 100}}}, run));
}

TEST_F(TxtWriterTest, UnwritablePathIsRefusedWithoutAFile) {
  int status = 0;
  std::string bad = "/nonexistent-dir/out.txt";
  WriteText(bad, {{{L"x", 0, 0}}}, TxtRun(), &status);
  EXPECT_EQ(VK_ERR_FILE_CREATE, status);
  EXPECT_NE(0, access(bad.c_str(), F_OK));
}

TEST_F(TxtWriterTest, RecognisedPagesBecomeText) {
  // An OCR document with one zone: the words "cat" and "is" on one line, "on" on the next.
  DocumentWriterLD* doc = nullptr;
  std::string ld = TempPath("txt.ld");
  ASSERT_EQ(VK_SUCCESS, V_DocWriter_CreateLDObject(&doc));
  ASSERT_EQ(VK_SUCCESS, doc->Open(ld.c_str(), 0, 0));
  TestPage page(1, 0, 7, 4);
  const struct {
    wchar_t code;
    int left, top;
    uint32_t positions;
  } chars[] = {{L'c', 100, 100, 0}, {L'a', 130, 100, 0}, {L't', 160, 100, 4}, {L'i', 230, 100, 0},
               {L's', 260, 100, 4 | 1}, {L'o', 100, 200, 0}, {L'n', 130, 200, 4 | 1 | 8}};
  for (int i = 0; i < 7; ++i) {
    LdCharacterRecord& c = page.chars[0][static_cast<size_t>(i)];
    c.Code = static_cast<uint32_t>(chars[i].code);
    c.Bounds = {chars[i].left, chars[i].top, chars[i].left + 25, chars[i].top + 40};
    c.Positions = chars[i].positions;
    c.FontSize = 12;
    c.FontStyles = 0x30;
    uint32_t confidence = 100;
    std::memcpy(c.Reserved8 + 12, &confidence, 4);
  }
  page.zones[0].Zone.Bounds = {90, 90, 400, 260};
  BITMAPHANDLE image;
  MakeBitmap(&image, 100, 80, 24);
  page.record.pBitmap = &image;
  ASSERT_EQ(VK_SUCCESS, doc->WritePage(page.Record()));
  V_FreeBitmap(&image);
  DOCWRTTXTOPTIONS options;
  std::memset(&options, 0, sizeof options);
  options.Options.uStructSize = sizeof options;
  V_DocWriterGetDefaultOptions(DOCUMENTFORMAT_TEXT, &options.Options);
  options.Type = 3;
  ASSERT_EQ(VK_SUCCESS, V_DocWriterFromOcr(doc, nullptr, 0, nullptr, path_.c_str(), DOCUMENTFORMAT_TEXT,
                                           &options.Options, nullptr, nullptr, nullptr));
  V_DocWriter_DestroyLDObject(doc);
  std::remove(ld.c_str());
  std::string text = ReadText(path_);
  EXPECT_EQ((std::vector<std::string>{"\xEF\xBB\xBF" "cat", "is", "on"}), WordsOf(text)) << text;
  EXPECT_NE(std::string::npos, text.find("\r\n")) << text;
}

TEST_F(TxtWriterTest, LibreOfficeReadsTheWordsInOrder) {
  if (!HaveProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  std::vector<std::vector<std::wstring>> lines = {
      {L"The", L"quick", L"brown", L"fox"}, {L"jumps", L"over", L"the"}, {L"lazy", L"dog", L"\u00E9t\u00E9"}};
  TxtRun run;
  WriteText(path_, {TestLines(lines)}, run);
  std::string converted = LibreOfficeConvert(path_, "txt:Text", "txt");
  ASSERT_FALSE(converted.empty());
  if (converted.compare(0, 3, "\xEF\xBB\xBF") == 0) converted.erase(0, 3);
  std::vector<std::string> expected = {"The", "quick", "brown", "fox", "jumps", "over",
                                       "the", "lazy",  "dog",   "\xC3\xA9t\xC3\xA9"};
  EXPECT_EQ(expected, WordsOf(converted));
}

}  // namespace
