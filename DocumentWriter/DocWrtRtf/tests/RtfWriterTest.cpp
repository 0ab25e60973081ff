/*
 * Drives the RTF writer in two ways, through the V_DocWriter calls and through RtfDocumentWriter
 * directly, and checks the RTF text that comes out. The fixture's helpers start a writer, add
 * pages and words, finish it and read the file back as one string, in which the tests look for
 * exact fragments. Input positions are in points and the RTF holds twips, so the expected numbers
 * are the input times 20. Two tests also hand the file to LibreOffice or unrtf, where installed,
 * and compare the words those programs read.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "DocWrt/TxtOrg.h"
#include "DocWrtRtf/RtfDocumentWriter.h"
#include "../../../Common/tests/ProcessScratch.h"
#include "DocWrtTestSupport.h"
#include "WriterConsumerSupport.h"
#include "vkfil.h"
#include "vkkrn.h"

namespace {

// The writer's body files are counted below, so this binary keeps them in a
// folder of its own: other tests running at once write to the shared one.
const bool kOwnTempFolder = setenv("TMPDIR", ProcessScratchDir("rtf_tests").c_str(), 1) == 0;

// Names in the kernel's temporary folder that start with "rtf".
int BodyFilesLeft() {
  // Callers compare the count before and after a write instead of expecting zero, so files already
  // lying there don't matter. A folder that can't be opened counts as zero.
  char dir[VK_MAX_PATH + 1] = {0};
  V_GetTempDirectoryA(dir, sizeof dir);
  int count = 0;
  if (DIR* d = opendir(dir)) {
    while (dirent* e = readdir(d))
      if (std::strncmp(e->d_name, "rtf", 3) == 0) ++count;
    closedir(d);
  }
  return count;
}

class RtfWriterTest : public ::testing::Test {
 protected:
  // Runs after a failed ASSERT too, so a broken test doesn't leave its output behind.
  void TearDown() override { std::remove(path_.c_str()); }

  // Starts a writer on path_. It returns a value, and ASSERT macros work only in void functions,
  // so failures are recorded with EXPECT and callers must check the pointer for null themselves.
  DocWriterContext* Begin(int textMode = 0) {
    DOCWRTRTFOPTIONS options;
    std::memset(&options, 0, sizeof options);
    // The size is that of the whole RTF structure although the calls receive a pointer to its
    // Options member: the RTF fields such as TextMode belong to the same block.
    options.Options.uStructSize = sizeof options;
    EXPECT_EQ(VK_SUCCESS, V_DocWriterGetDefaultOptions(DOCUMENTFORMAT_RTF, &options.Options));
    // Set after the defaults are fetched, so that call can't replace the mode the test asked for.
    options.TextMode = textMode;
    DocWriterContext* writer = nullptr;
    EXPECT_EQ(VK_SUCCESS,
              V_DocWriterInitA(&writer, path_.c_str(), DOCUMENTFORMAT_RTF, &options.Options, nullptr, nullptr));
    return writer;
  }
  // Writes a whole document: the outer list holds the pages, the inner ones the words of each
  // page. The writer is finished before the file is read back. When the writer can't be started
  // the result is an empty string, so the caller's searches fail instead of using a null pointer.
  std::string Write(const std::vector<std::vector<TestWord>>& pages, int textMode = 0) {
    DocWriterContext* writer = Begin(textMode);
    if (!writer) return "";
    for (const auto& page : pages) {
      EXPECT_EQ(VK_SUCCESS, AddTestPage(writer));
      for (const TestWord& word : page) EXPECT_EQ(VK_SUCCESS, AddTestWord(writer, word));
    }
    EXPECT_EQ(VK_SUCCESS, V_DocWriterFinishA(writer));
    return ReadText(path_);
  }
  std::string path_ = TempPath("writer.rtf");
};

TEST_F(RtfWriterTest, EmptyDocumentHasTablesAndOneSectionPerPage) {
  int before = BodyFilesLeft();
  std::string rtf = Write({{}, {}});
  // Position 0 is required, not just presence: the tables and the info group must open the file.
  // No metadata was set, so the title expected here is the writer's own "Title".
  EXPECT_EQ(0u, rtf.find("{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\\deflang1033\\deflangfe1033\n\r{\\fonttbl\n\r"
                         "{\\f0\\froman Tms Rmn;}}\n\r{\\colortbl;\n\r\\red0\\green0\\blue0;\n\r"
                         "\\red255\\green255\\blue255;\n\r}\n\r\\viewkind1{\\info{\\title Title}"));
  // Two empty pages give two page sizes with \sect between them; the size is stated again after
  // the break.
  EXPECT_NE(std::string::npos, rtf.find("\\cf1\\cb2\\highlight2\\paperw12260\\paperh15840\n\r\\sect\\paperw12260"));
  EXPECT_EQ('}', rtf.back());
  // The body's temporary file is gone.
  EXPECT_EQ(before, BodyFilesLeft());
}

TEST_F(RtfWriterTest, TextAsUnicodeEscapesAndWideCharacters) {
  // The words sit at heights 72 and 100, which makes them two lines. U+1F600 is the pair D83D
  // DE00; RTF takes signed 16-bit numbers, so 55357 - 65536 = -10179 and 56832 - 65536 = -8704.
  // U+00E9 fits as plain 233.
  std::string rtf = Write({{{L"Hi", 72, 72}, {L"\U0001F600\u00E9", 72, 100}}});
  EXPECT_NE(std::string::npos, rtf.find("\n\r{Hi}\n\r"));
  // Beyond the basic plane: a surrogate pair of signed 16-bit values.
  EXPECT_NE(std::string::npos, rtf.find("{\\u-10179?\\u-8704?\\u233?}"));
  EXPECT_NE(std::string::npos, rtf.find("\\par\\ltrch"));  // the second line is a new paragraph
}

TEST_F(RtfWriterTest, WidePagesAreClampedAndFramedModeUsesFrames) {
  DocWriterContext* writer = Begin(2);
  ASSERT_NE(nullptr, writer);
  // The page is 1600 points wide, which would be 1600 * 20 = 32000 twips; the writer must cut this
  // to 31000. The word at x = 100 still lands at 100 * 20 = 2000, so the clamp doesn't scale the
  // content.
  DOCWRTEMPTYPAGE page = {{sizeof(DOCWRTEMPTYPAGE), 0}, 1600.0 / 72, 11.0, 72, 72};
  ASSERT_EQ(VK_SUCCESS, V_DocWriterAddEmptyPage(writer, 0, &page, nullptr));
  ASSERT_EQ(VK_SUCCESS, AddTestWord(writer, {L"framed", 100, 200}));
  ASSERT_EQ(VK_SUCCESS, V_DocWriterFinishA(writer));
  std::string rtf = ReadText(path_);
  EXPECT_NE(std::string::npos, rtf.find("\\paperw31000"));
  EXPECT_NE(std::string::npos, rtf.find("\\pard\\plain\\ltrch\\phpg\\posx2000\\posy"));
}

TEST_F(RtfWriterTest, MetadataAndLinksAreEscaped) {
  RtfDocumentWriter document;
  RtfHyperlinkOptions links{1, 1, 0xFF0000, 1};
  ASSERT_EQ(VK_SUCCESS, document.Open(path_.c_str(), &links));
  const char* metadata[10] = {"a{b}\\c \xC3\xA9", nullptr, "\xF0\x9F\x98\x80"};
  document.SetMetadata(metadata);
  ASSERT_EQ(VK_SUCCESS, document.WriteText(L"see www.example.com/{x} or write to a@b.example, a@b and c@ d", nullptr));
  // The body is examined while the document is still open; the title and author are looked for in
  // the finished file, after Finish.
  const std::string& body = document.Body();
  EXPECT_NE(std::string::npos, body.find("HYPERLINK \"http://www.example.com/\" }}{\\fldrslt {\\ul www.example.com/}}}"));
  EXPECT_NE(std::string::npos, body.find("HYPERLINK \"mailto:a@b.example\""));
  EXPECT_EQ(std::string::npos, body.find("HYPERLINK \"mailto:a@b\""));  // no host name: no address
  EXPECT_EQ(std::string::npos, body.find("mailto:c@"));
  // Black and white already hold places 1 and 2 of the colour table, so the first added colour
  // gets number 3.
  EXPECT_NE(std::string::npos, body.find("\\cf3"));  // the link colour joined the table
  ASSERT_EQ(VK_SUCCESS, document.Finish());
  std::string rtf = ReadText(path_);
  EXPECT_NE(std::string::npos, rtf.find("{\\title a\\{b\\}\\\\c \\u233?}"));
  EXPECT_NE(std::string::npos, rtf.find("{\\author \\u-10179?\\u-8704?}"));
  // Link targets with braces are escaped too.
  RtfDocumentWriter second;
  // The first document was read into a string above, so the same path can be written again. No
  // link options are given here: an explicit hyperlink must work without them.
  ASSERT_EQ(VK_SUCCESS, second.Open(path_.c_str(), nullptr));
  ASSERT_EQ(VK_SUCCESS, second.WriteHyperlink("x}", "http://a/{\"}", nullptr));
  // The quote in the target becomes %22, since a bare one would end the quoted HYPERLINK argument
  // early.
  EXPECT_NE(std::string::npos, second.Body().find("HYPERLINK \"http://a/\\{%22\\}\" }}{\\fldrslt {x\\}}}}"));
  EXPECT_EQ(VK_SUCCESS, second.Finish());
}

TEST_F(RtfWriterTest, ShapesAndPictures) {
  DocWriterContext* writer = Begin();
  ASSERT_NE(nullptr, writer);
  ASSERT_EQ(VK_SUCCESS, AddTestPage(writer));
  // The pen is 2 points wide. Shape properties count in EMU, 12700 to the point, hence the
  // lineWidth of 25400 expected below.
  LOGPEN pen{0, {2, 0}, 0x0000FF};
  LOGBRUSH brush{0, 0x00FF00, 0};
  // The points span x from 10 to 90 at a single height of 50: left 200, right 1800, top 1000. The
  // bottom must be 1020, not 1000, so that the shape keeps some height.
  VK_POINT flat[3] = {{10, 50}, {40, 50}, {90, 50}};
  ASSERT_EQ(VK_SUCCESS, V_DocWriterAddPolygon(writer, flat, 3, &pen, &brush, nullptr));
  VK_POINT a{0, 0}, b{72, 36};
  ASSERT_EQ(VK_SUCCESS, V_DocWriterAddLine(writer, &a, &b, &pen));
  // Only the return code of the arc is checked; no fragment below belongs to it.
  ASSERT_EQ(VK_SUCCESS, V_DocWriterAddArc(writer, &a, 5, &pen, 0, 90));
  BITMAPHANDLE bitmap;
  MakeBitmap(&bitmap, 8, 4, 24);
  VK_RECT where{0, 0, 72, 36};
  ASSERT_EQ(VK_SUCCESS, V_DocWriterAddBitmap(writer, &where, &bitmap, 0));
  // The bitmap is freed before the document is finished, so the writer must have taken what it
  // needs from it during the add call.
  V_FreeBitmap(&bitmap);
  ASSERT_EQ(VK_SUCCESS, V_DocWriterFinishA(writer));
  // In the picture fragment, picw and pich are the bitmap's 8 by 4 pixels, while the goal sizes
  // come from the target rectangle: 72 * 20 = 1440 and 36 * 20 = 720.
  std::string rtf = ReadText(path_);
  // Collinear points make a rectangle 20 twips high.
  EXPECT_NE(std::string::npos, rtf.find("{\\shp{\\*\\shpinst\\shpleft200\\shptop1000\\shpright1800\\shpbottom1020"));
  EXPECT_NE(std::string::npos, rtf.find("{\\sp{\\sn shapeType}{\\sv 1}}"));
  EXPECT_NE(std::string::npos, rtf.find("\\shpright1440\\shpbottom720\\shpfhdr0\\shpwr3\\shpfblwtxt1{\\sp{\\sn shapeType}{\\sv 20}}"));
  EXPECT_NE(std::string::npos, rtf.find("{\\sp{\\sn lineWidth}{\\sv 25400}}"));
  EXPECT_NE(std::string::npos, rtf.find("\\pngblip{\\*\\blipuid 1}\\picw8\\pich4\\picwgoal1440\\pichgoal720\n89504e47"));
}

TEST_F(RtfWriterTest, RightToLeftWordsTurnAlone) {
  // The input has alef (1488) before bet (1489) and the output must have them swapped; likewise
  // 1575 and 1576. The words themselves keep their places in the line, with "d" still between
  // them.
  std::string rtf = Write({{{L"abc \u05D0\u05D1 d \u0627\u0628", 72, 72}}});
  // Hebrew alef-bet and Arabic alef-beh each reversed; Latin letters stay.
  EXPECT_NE(std::string::npos, rtf.find("abc \\u1489?\\u1488? d \\u1576?\\u1575?"));
}

TEST_F(RtfWriterTest, RewriteCutsTheOldFileAndBadPathsLeaveNothing) {
  // The old file is far longer than the new one. Without truncation the size would stay at 300000
  // and the last character would be an "x" instead of the closing brace.
  WriteBytes(path_, std::vector<uint8_t>(300000, 'x'));
  std::string rtf = Write({{{L"short", 72, 72}}});
  EXPECT_LT(rtf.size(), 5000u);
  EXPECT_EQ('}', rtf.back());
  // Counted after the successful write, so a difference below can come only from the failed start,
  // which must remove any body file it had made.
  int before = BodyFilesLeft();
  DOCWRTRTFOPTIONS options;
  std::memset(&options, 0, sizeof options);
  options.Options.uStructSize = sizeof options;
  DocWriterContext* writer = nullptr;
  EXPECT_EQ(VK_ERR_FILE_CREATE, V_DocWriterInitA(&writer, "/nonexistent-dir/x.rtf", DOCUMENTFORMAT_RTF,
                                                 &options.Options, nullptr, nullptr));
  EXPECT_EQ(before, BodyFilesLeft());
  // This writer was never opened: writing and finishing must both report an error instead of
  // touching a file.
  RtfDocumentWriter closed;
  EXPECT_EQ(VK_ERR_NO_OUTPUT, closed.WriteText(L"x", nullptr));
  EXPECT_EQ(VK_ERR_NO_OUTPUT, closed.Finish());
}

TEST_F(RtfWriterTest, LibreOfficeReadsFramedPages) {
  if (!HaveProgram("soffice") || !HaveProgram("unzip")) GTEST_SKIP() << "LibreOffice or unzip is not installed";
  Write({TestLines({{L"framed", L"words"}, {L"in", L"frames"}})}, 2);
  // Writer's text export leaves frames out: the words are read from the
  // document LibreOffice makes of the file.
  std::string odt = LibreOfficeConvert(path_, "odt", "odt");
  ASSERT_FALSE(odt.empty());
  std::string copy = TempPath("framed.odt");
  // The converted document arrives as a string of bytes, but unzip needs a file, so it is stored
  // briefly under a second name that TearDown doesn't cover.
  WriteBytes(copy, std::vector<uint8_t>(odt.begin(), odt.end()));
  std::string content = RunCommand("unzip -p " + copy + " content.xml", nullptr, 60);
  std::remove(copy.c_str());
  std::string text;
  bool inTag = false;
  // Drops the XML tags. Each tag's end turns into a space, otherwise words of neighbouring
  // elements would run together: "<p>in</p><p>frames</p>" gives " in  frames " and not "inframes".
  // The ">" itself is left out because inTag is still set when it is tested.
  for (char c : content) {
    if (c == '<') inTag = true;
    if (!inTag) text += c;
    if (c == '>') {
      inTag = false;
      text += ' ';
    }
  }
  EXPECT_EQ((std::vector<std::string>{"framed", "words", "in", "frames"}), WordsOf(text)) << content;
}

TEST_F(RtfWriterTest, RecognisedLinesKeepTheParagraphsTheirMarksGive) {
  // Recognised runs (grouping flag 4); flag 1 marks the end of a paragraph.
  DocWriterContext* writer = Begin();
  ASSERT_NE(nullptr, writer);
  ASSERT_EQ(VK_SUCCESS, AddTestPage(writer));
  LOGFONT font;
  std::memset(&font, 0, sizeof font);
  font.lfHeight = 12;
  font.lfWeight = 400;
  std::strcpy(font.lfFaceName, "Liberation Serif");
  LOGPEN pen;
  std::memset(&pen, 0, sizeof pen);
  LOGBRUSH brush;
  std::memset(&brush, 0, sizeof brush);
  // The second run starts 1 point further right than the first and must still continue its
  // paragraph; the last starts 28 points further right than "Indented" and must begin a new one
  // although no end mark stands between them.
  struct Run {
    const wchar_t* text;
    double x, y;
    int flags;
  } runs[] = {{L"first line", 72, 72, 4}, {L"goes on", 73, 92, 4 | 1}, {L"Second paragraph", 72, 112, 4 | 1},
              {L"Indented", 72, 132, 4}, {L"further right", 100, 152, 4 | 1}};
  for (const Run& r : runs) {
    const double width = 6.0 * std::wcslen(r.text);
    ASSERT_EQ(VK_SUCCESS, V_DocWriterAddText(writer, r.text, &font, &pen, &brush, nullptr, r.x, r.y, width, 3, width,
                                             1.0, 0, r.flags));
  }
  ASSERT_EQ(VK_SUCCESS, V_DocWriterFinishA(writer));
  const std::string rtf = ReadText(path_);
  const size_t first = rtf.find("first line"), on = rtf.find("goes on"), second = rtf.find("Second paragraph"),
               indented = rtf.find("Indented"), right = rtf.find("further right");
  // Must stop the test here: substr throws when its start is npos.
  ASSERT_TRUE(first != std::string::npos && on != std::string::npos && second != std::string::npos &&
              indented != std::string::npos && right != std::string::npos)
      << rtf;
  // Each slice runs from the start of one run to the start of the next, so it holds just the
  // breaks written between those two.
  const std::string joined = rtf.substr(first, on - first), apart = rtf.substr(on, second - on),
                    shifted = rtf.substr(indented, right - indented);
  EXPECT_NE(std::string::npos, joined.find("\\line")) << joined;
  EXPECT_EQ(std::string::npos, joined.find("\\par")) << joined;
  EXPECT_NE(std::string::npos, apart.find("\\par")) << apart;
  EXPECT_NE(std::string::npos, shifted.find("\\par")) << shifted;  // starts further right
}

TEST_F(RtfWriterTest, LibreOfficeAndUnrtfReadTheWordsInOrder) {
  std::vector<std::vector<std::wstring>> lines = {
      {L"Recognised", L"text", L"{braces}", L"back\\slash"}, {L"second", L"line", L"\u00E9t\u00E9"}, {L"third"}};
  Write({TestLines(lines), TestLines({{L"next", L"page"}})});
  std::vector<std::string> expected = {"Recognised", "text", "{braces}", "back\\slash", "second", "line",
                                       "\xC3\xA9t\xC3\xA9", "third", "next", "page"};
  if (HaveProgram("soffice")) {
    std::string converted = LibreOfficeConvert(path_, "txt:Text", "txt");
    // A byte order mark would stick to the first word and make it differ from "Recognised".
    if (converted.compare(0, 3, "\xEF\xBB\xBF") == 0) converted.erase(0, 3);
    EXPECT_EQ(expected, WordsOf(converted));
  } else {
    // Only a message, not GTEST_SKIP, which would leave the test before the unrtf check.
    std::printf("LibreOffice is not installed: its check is skipped\n");
  }
  if (HaveProgram("unrtf")) {
    // unrtf shows characters beyond ASCII as "?" in text output and does not
    // break lines at section ends: it reads one page, compared without those.
    Write({TestLines(lines)});
    // Starts at -1, so a code that was never filled in can't pass for success.
    int code = -1;
    std::string text = RunCommand("unrtf --text " + path_, &code, 60);
    EXPECT_EQ(0, code);
    std::vector<std::string> words;
    // Words are taken from behind the row of 17 dashes that closes unrtf's heading. The accented
    // word contains "?" in this output and is dropped, which is why the list below lacks it.
    for (const std::string& word : WordsOf(text.substr(text.find("-----------------") + 17)))
      if (word.find('?') == std::string::npos) words.push_back(word);
    std::vector<std::string> ascii = {"Recognised", "text", "{braces}", "back\\slash", "second", "line", "third"};
    EXPECT_EQ(ascii, words) << text;
  } else {
    std::printf("unrtf is not installed: its check is skipped\n");
  }
}


// Recognised zones (blocks in the runs' flags) never share a paragraph: a
// label level with the first line of the block beside it, a row of one-line
// blocks and a zone under another one's last line each start a paragraph;
// inside one zone level words stay on one line and marked lines together.
TEST_F(RtfWriterTest, RecognisedZonesNeverShareAParagraph) {
  struct Word {
    const wchar_t* text;
    double x, y;
    uint32_t zone;
    int flags;
  };
  // Each case lists words in the order they are added. paragraphBefore has one entry fewer than
  // words, and entry k - 1 speaks for word k. Cases without indentWord skip the indent check.
  const struct Case {
    const char* name;
    std::vector<Word> words;
    std::vector<bool> paragraphBefore;  // for every word after the first
    const char* indentWord = nullptr;   // whose paragraph's indents are judged
    const char* indents = nullptr;      // its \\fi, \\li and \\ri words
  } cases[] = {
      {"label beside a block",
       {{L"Port", 72, 100, 0, 4 | 1}, {L"station on", 300, 100, 1, 4}, {L"time", 300, 120, 1, 4 | 1}},
       {true, false}},
      {"one-line zones in a row",
       {{L"Name", 72, 100, 0, 4 | 1}, {L"Value", 300, 100, 1, 4 | 1}, {L"Unit", 500, 101, 2, 4 | 1}},
       {true, true}},
      {"a zone under another's unmarked line", {{L"above", 72, 100, 0, 4}, {L"below", 72, 120, 1, 4}}, {true}},
      {"one zone's level words and lines",
       {{L"one", 72, 100, 3, 4}, {L"two", 300, 100, 3, 4}, {L"three", 72, 120, 3, 4 | 1}},
       {false, false}},
      {"a zone's first line level with the previous zone's",
       {{L"Note", 400, 100, 0, 4 | 1}, {L"first", 72, 100, 1, 4}, {L"second", 72, 120, 1, 4 | 1}},
       {true, false},
       "first",
       "\\fi0\\li1440\\ri0"},
      {"a one-line zone above a zone of two lines",
       {{L"Head", 200, 100, 0, 4}, {L"body", 90, 140, 1, 4}, {L"more", 72, 160, 1, 4 | 1}},
       {true, false},
       "Head",
       "\\fi0\\li4000\\ri0"},
  };
  for (const Case& c : cases) {
    DocWriterContext* writer = Begin();
    ASSERT_NE(nullptr, writer);
    ASSERT_EQ(VK_SUCCESS, AddTestPage(writer));
    // The zone number is packed into the same flags value as the grouping marks, so both reach the
    // writer in one argument.
    for (const Word& w : c.words)
      ASSERT_EQ(VK_SUCCESS, AddZoneWord(writer, w.text, w.x, w.y, 12, w.flags | TxtOrg_BlockFlags(w.zone)));
    ASSERT_EQ(VK_SUCCESS, V_DocWriterFinishA(writer));
    const std::string rtf = ReadText(path_);
    // Each word is a group of its own in the body.
    size_t previous = rtf.find("{" + std::string(c.words[0].text, c.words[0].text + std::wcslen(c.words[0].text)) + "}");
    ASSERT_NE(std::string::npos, previous) << c.name << "\n" << rtf;
    for (size_t k = 1; k < c.words.size(); ++k) {
      const std::string word = "{" + std::string(c.words[k].text, c.words[k].text + std::wcslen(c.words[k].text)) + "}";
      // The search starts at the previous word, so the words must also appear in the order they
      // were added.
      const size_t at = rtf.find(word, previous);
      ASSERT_NE(std::string::npos, at) << c.name << ": " << word << "\n" << rtf;
      const std::string between = rtf.substr(previous, at - previous);
      // Compares both ways: a missing paragraph fails, and so does an extra one. "\\par" also
      // matches \\pard.
      EXPECT_EQ(c.paragraphBefore[k - 1], between.find("\\par") != std::string::npos)
          << c.name << ": before " << word << ": " << between;
      previous = at;
    }
    if (c.indentWord) {
      const size_t at = rtf.find("{" + std::string(c.indentWord) + "}");
      // Searching backwards finds the settings nearest before the word, not those of an earlier
      // paragraph. The left indent is the word's own x in twips: "first" at 72 gives 1440 though
      // "Note" beside it starts at 400, and "Head" at 200 gives 4000 though the zone below starts
      // further left.
      const size_t from = rtf.rfind("\\fi", at);
      ASSERT_NE(std::string::npos, from) << c.name << "\n" << rtf;
      EXPECT_EQ(c.indents, rtf.substr(from, rtf.find("\\sb", from) - from)) << c.name << "\n" << rtf;
    }
  }
}

}  // namespace
