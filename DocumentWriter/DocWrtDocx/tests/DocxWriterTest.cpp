// The DOCX writer through the writer API: package, text, shapes, pictures
// and the faults of bad input.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "DocWrt/TxtOrg.h"
#include "DocWrt/WriterSettings.h"
#include "DocxTestSupport.h"
#include "DocxWriter.h"
#include "vkdocwrt.h"
#include "vkfil.h"
#include "vkkrn.h"

using namespace docxtest;

namespace {

// The zero fill leaves all other fields at their defaults. A negative height asks for the size of
// the letters themselves, a positive one for the whole line cell, as usual with LOGFONT.
LOGFONT Font(int height, int weight = 400) {
  LOGFONT f;
  std::memset(&f, 0, sizeof f);
  f.lfHeight = height;
  f.lfWeight = weight;
  std::snprintf(f.lfFaceName, sizeof f.lfFaceName, "%s", "Arial");
  return f;
}

// A writer pointer that is not null means a document is open. TearDown() relies on this to finish
// a document that a failed assertion left behind.
class DocxWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = TempPath(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".docx");
    std::remove(path_.c_str());
  }
  void TearDown() override {
    if (writer_) V_DocWriterFinishA(writer_);
    std::remove(path_.c_str());
  }
  int Open(DOCWRTOPTIONS* options = nullptr) {
    return V_DocWriterInitA(&writer_, path_.c_str(), DOCUMENTFORMAT_DOCX, options, nullptr, nullptr);
  }
  int AddPage(double width = 8.5, double height = 11, int dpi = 150) {
    // One resolution serves both axes, and the coordinates of later calls are pixels at that
    // resolution.
    DOCWRTEMPTYPAGE page = {{32, 0}, width, height, dpi, dpi};
    return V_DocWriterAddEmptyPage(writer_, 0, &page, nullptr);
  }
  // A word at (x, y), the top of its text; flag 1 ends its line.
  int Text(const wchar_t* text, double x, double y, int flags = 0, int weight = 400) {
    LOGFONT font = Font(36, weight);
    // The colour has red in its lowest byte, so 0x0000FF is expected as ff0000 in the document.
    LOGPEN pen = {0, {1, 0}, 0x0000FF};
    LOGBRUSH brush = {0, 0xFFFFFF, 0};
    // Widths are assumed, not measured: 22 pixels to a letter. "Repro" at 100 thus ends at 210,
    // which is what the positions in the tests are based on.
    double width = 22.0 * std::wcslen(text);
    return V_DocWriterAddText(writer_, text, &font, &pen, &brush, nullptr, x, y, width, 12, width, 1.0, 0, flags);
  }
  int Finish() {
    int rc = V_DocWriterFinishA(writer_);
    // Cleared whatever the status, so that TearDown() does not finish the same writer again.
    writer_ = nullptr;
    return rc;
  }
  std::string Document() { return Part(path_, "word/document.xml"); }

  DocWriterContext* writer_ = nullptr;
  std::string path_;
};

TEST_F(DocxWriterTest, PackageWithoutPicturesHoldsTheSevenPartsInOrder) {
  ASSERT_EQ(VK_SUCCESS, Open());
  ASSERT_EQ(VK_SUCCESS, AddPage());
  ASSERT_EQ(VK_SUCCESS, Text(L"Hello", 150, 150));
  ASSERT_EQ(VK_SUCCESS, Finish());
  int status = 0;
  std::string listing = Shell("unzip -Z1 '" + path_ + "'", &status);
  ASSERT_EQ(0, status) << listing;
  // The whole listing is compared, so an additional part or another order fails as well.
  EXPECT_EQ(
      "[Content_Types].xml\n_rels/.rels\nword/settings.xml\nword/_rels/document.xml.rels\nword/theme/theme.xml\n"
      "word/styles.xml\nword/document.xml\n",
      listing);
  std::string test = Shell("unzip -t '" + path_ + "'", &status);
  EXPECT_EQ(0, status) << test;
  EXPECT_EQ(std::string::npos, test.find("warning")) << test;
  std::string zip = Check("zip", path_, &status);
  EXPECT_EQ(0, status) << zip;
  EXPECT_NE(std::string::npos, zip.find("content-types True")) << zip;
  EXPECT_NE(std::string::npos, zip.find("missing-targets 0")) << zip;
  std::string rels = Part(path_, "word/_rels/document.xml.rels");
  // Position 0 means that nothing, not even a byte order mark, stands before the XML declaration.
  EXPECT_EQ(0u, rels.find("<?xml version=\"1.0\"?>\n"));
  EXPECT_NE(std::string::npos, rels.find("Id=\"rId3000\""));
  EXPECT_NE(std::string::npos, rels.find("Id=\"rId3002\""));
}

TEST_F(DocxWriterTest, LinesBecomeParagraphsWithIntegerValuesInSchemaOrder) {
  ASSERT_EQ(VK_SUCCESS, Open());
  ASSERT_EQ(VK_SUCCESS, AddPage());
  ASSERT_EQ(VK_SUCCESS, Text(L"First", 150, 150));
  // Flag 1 closes the line and weight 700 makes this run bold. The word before it ends at 150 +
  // 110 = 260, so the gap is 30 pixels.
  ASSERT_EQ(VK_SUCCESS, Text(L"line", 290, 150, 1, 700));
  ASSERT_EQ(VK_SUCCESS, Text(L"Second", 150, 300));
  ASSERT_EQ(VK_SUCCESS, Text(L"line", 310, 300, 1));
  ASSERT_EQ(VK_SUCCESS, AddPage());
  ASSERT_EQ(VK_SUCCESS, Text(L"Page", 150, 150));
  ASSERT_EQ(VK_SUCCESS, Text(L"two", 260, 150, 1));
  ASSERT_EQ(VK_SUCCESS, Finish());
  int status = 0;
  std::string schema = Check("schema", path_, &status);
  EXPECT_NE(std::string::npos, schema.find("schema-problems 0")) << schema;
  std::string doc = Document();
  // Six decimals would show a floating point value printed as it is.
  EXPECT_EQ(std::string::npos, doc.find(".000000")) << "twips are integers";
  EXPECT_EQ(std::string::npos, doc.find("w:line=\"\"")) << "no empty line value";
  // 8.5 x 11 inches at 150 dpi: the page is (1275 + 10) pixels wide.
  EXPECT_NE(std::string::npos, doc.find("<w:pgSz w:w=\"12336\" w:h=\"15840\""));
  EXPECT_NE(std::string::npos, doc.find("<w:b w:val=\"true\""));
  EXPECT_NE(std::string::npos, doc.find("<w:color w:val=\"ff0000\""));
  std::string dump = Check("docx", path_, &status);
  ASSERT_EQ(0, status) << dump;
  EXPECT_TRUE(WordsInOrder(dump, {"First", "line", "Second", "line", "Page", "two"})) << dump;
  // Each of the two pages must come out as a section of its own.
  EXPECT_NE(std::string::npos, dump.find("\"sections\": 2")) << dump;
}

TEST_F(DocxWriterTest, ShapesAndPicturesAreFloatingVmlWithTheirParts) {
  ASSERT_EQ(VK_SUCCESS, Open());
  // At 72 dots to the inch one pixel is one point, so the expected positions can be read straight
  // from the arguments.
  ASSERT_EQ(VK_SUCCESS, AddPage(8.5, 11, 72));
  // Pen style 5 is the null pen of Windows, hence the stroke that is switched off in the output.
  LOGPEN pen = {5, {2, 2}, 0x00FF00};
  LOGBRUSH hatch = {2, 0x0000FF, 3};
  LOGBRUSH white = {0, 0xFFFFFF, 0};
  VK_POINT a = {10, 20}, b = {46, 56};
  ASSERT_EQ(VK_SUCCESS, V_DocWriterAddRectangle(writer_, &a, &b, &pen, &hatch, nullptr));
  // The same corners the other way round must be accepted too, and the same hatch must not add a
  // second GIF.
  ASSERT_EQ(VK_SUCCESS, V_DocWriterAddRectangle(writer_, &b, &a, &pen, &hatch, nullptr));
  ASSERT_EQ(VK_SUCCESS, V_DocWriterAddEllipse(writer_, &b, 10, 5, &pen, &white));
  VK_POINT square[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  ASSERT_EQ(VK_SUCCESS, V_DocWriterAddPolygon(writer_, square, 4, &pen, &white, nullptr));
  // Windows path codes: 6 moves, 2 draws a line, and 3 draws a line and closes the figure.
  uint8_t types[3] = {6, 2, 3};
  // All points lie at y = 5, so the shape has no height, and scaling must not divide by it.
  VK_POINT flat[3] = {{5, 5}, {25, 5}, {40, 5}};
  ASSERT_EQ(VK_SUCCESS, V_DocWriterAddPolydraw(writer_, flat, types, 3, &pen, &white));
  BITMAPHANDLE image;
  std::memset(&image, 0, sizeof image);
  ASSERT_EQ(VK_SUCCESS, V_InitBitmap(&image, sizeof image, 16, 8, 24));
  ASSERT_EQ(VK_SUCCESS, V_AllocateBitmap(&image, VK_MEMORY_CONVENTIONAL));
  VK_RECT where = {100, 100, 164, 132};
  ASSERT_EQ(VK_SUCCESS, V_DocWriterAddBitmap(writer_, &where, &image, 0));
  // Released before the document is finished, so the writer may not need the pixels after the call
  // that adds them.
  V_FreeBitmap(&image);
  ASSERT_EQ(VK_SUCCESS, Finish());
  std::string doc = Document();
  // Each shape gets an index one higher than the last: -99999 for the first rectangle, -99997 for
  // the ellipse in third place.
  EXPECT_NE(std::string::npos, doc.find("z-index:-99999;")) << "first shape";
  EXPECT_NE(std::string::npos, doc.find("z-index:-99997.00")) << "an oval writes two decimals";
  // From (10, 20) to (46, 56): the first corner is the position, the differences of 36 are the
  // size.
  EXPECT_NE(std::string::npos, doc.find("margin-left:10.00pt;margin-top:20.00pt;width:36.00pt;height:36.00pt"));
  EXPECT_NE(std::string::npos, doc.find("<v:stroke on=\"false\""));
  EXPECT_NE(std::string::npos, doc.find("o:title=\"Light downward diagonal\""));
  EXPECT_NE(std::string::npos, doc.find("filled=\"false\"")) << "white 4-point polygon";
  // Points are scaled so that the shape is 21600 wide. The x values run from 5 to 40, so 25
  // becomes 20 * 21600 / 35 = 12342.86, cut to 12342, and 40 becomes 21600.
  EXPECT_NE(std::string::npos, doc.find("path=\"m 0,0 l 12342,0,21600,0 x e\"")) << doc;
  int status = 0;
  std::string listing = Shell("unzip -Z1 '" + path_ + "'", &status);
  // One GIF for both hatched rectangles, numbered 2; the picture 3.
  EXPECT_EQ(0u, listing.find("media/image2.gif\nmedia/image3.jpg\n")) << listing;
  std::string zip = Check("zip", path_, &status);
  EXPECT_NE(std::string::npos, zip.find("missing-targets 0")) << zip;
  std::string gif = Shell("unzip -p '" + path_ + "' media/image2.gif | head -c 6");
  EXPECT_EQ("GIF87a", gif);
}

TEST_F(DocxWriterTest, OptionsAndPageGeometry) {
  // Each case sets one thing apart from the first: text mode 2 puts the text into a frame, flag
  // 0x40 leaves it out, and the wide page is cut to 22 * 1440 = 31680 twips.
  struct Case {
    int textMode;
    uint32_t flags;
    double width;
    const char* expected;  // in word/document.xml; null: the text must be missing
  };
  const Case cases[] = {
      {0, 0, 8.5, "<w:t xml:space=\"preserve\">Hello</w:t>"},
      {2, 0, 8.5, "<w:framePr "},
      {0, 0x40, 8.5, nullptr},
      // 30 inches wide: the page shrinks to 22 inches.
      {0, 0, 30, "<w:pgSz w:w=\"31680\""},
  };
  for (const Case& c : cases) {
    DOCWRTDOCOPTIONS options;
    std::memset(&options, 0, sizeof options);
    options.Options.uStructSize = 44;
    // The structure size goes in before this call, text mode and flags only after it, so no
    // default can replace them.
    ASSERT_EQ(VK_SUCCESS, V_DocWriterGetDefaultOptions(DOCUMENTFORMAT_DOCX, &options.Options));
    options.TextMode = c.textMode;
    options.uFlags = c.flags;
    ASSERT_EQ(VK_SUCCESS, Open(&options.Options));
    ASSERT_EQ(VK_SUCCESS, AddPage(c.width, 11, 72));
    ASSERT_EQ(VK_SUCCESS, Text(L"Hello", 100, 100, 1));
    ASSERT_EQ(VK_SUCCESS, Finish());
    std::string doc = Document();
    if (c.expected)
      EXPECT_NE(std::string::npos, doc.find(c.expected)) << c.expected << "\n" << doc;
    else
      EXPECT_EQ(std::string::npos, doc.find("Hello")) << doc;
    int status = 0;
    std::string schema = Check("schema", path_, &status);
    EXPECT_NE(std::string::npos, schema.find("schema-problems 0")) << schema;
  }
}

TEST_F(DocxWriterTest, TextDrawnTwiceAtOnePlaceIsWrittenOnce) {
  // The same runs handed over again at the same place.
  ASSERT_EQ(VK_SUCCESS, Open());
  ASSERT_EQ(VK_SUCCESS, AddPage());
  // Six calls in all, but only two different runs, and each may appear once.
  for (int layer = 0; layer < 3; ++layer) {
    ASSERT_EQ(VK_SUCCESS, Text(L"Quarterly", 100, 100, 1));
    ASSERT_EQ(VK_SUCCESS, Text(L"report", 400, 100, 1));
  }
  ASSERT_EQ(VK_SUCCESS, Finish());
  std::string doc = Document();
  EXPECT_EQ(std::string::npos, doc.find("QuarterlyQuarterly")) << doc;
  size_t count = 0;
  for (size_t at = doc.find("Quarterly"); at != std::string::npos; at = doc.find("Quarterly", at + 1)) ++count;
  EXPECT_EQ(count, 1u) << doc;
  count = 0;
  for (size_t at = doc.find("report"); at != std::string::npos; at = doc.find("report", at + 1)) ++count;
  EXPECT_EQ(count, 1u) << doc;
}

// Paragraph texts of a python-docx reading, blanks and breaks made single blanks.
std::vector<std::string> ParagraphTexts(const std::string& json) {
  std::vector<std::string> out;
  size_t at = json.find("\"paragraphs\": [");
  // The list ends at the first closing bracket, so the texts themselves must not hold one.
  size_t end = json.find("]", at);
  if (at == std::string::npos || end == std::string::npos) return out;
  // A quoted string in which a backslash takes the next character with it, so an escaped quote
  // does not end the text.
  std::regex item("\"((?:[^\"\\\\]|\\\\.)*)\"");
  // 15 is the length of the key, its quotes, the colon, the blank and the opening bracket.
  std::string list = json.substr(at + 15, end - at - 15);
  for (std::sregex_iterator m(list.begin(), list.end(), item), e; m != e; ++m) {
    // Line breaks and tabs are still two-character JSON escapes at this point, so the pattern
    // matches a backslash with its letter as well as real blanks.
    std::string text = std::regex_replace((*m)[1].str(), std::regex("(\\\\[nt]|\\s)+"), " ");
    text = std::regex_replace(text, std::regex("^ | $"), "");
    // Paragraphs that hold only blanks are dropped, so the caller counts just those with text.
    if (!text.empty()) out.push_back(text);
  }
  return out;
}

TEST_F(DocxWriterTest, RecognisedLinesKeepTheirParagraphsAndWordsSplitByALook) {
  // Recognised runs (grouping flag 4): flag 1 marks the end of a paragraph. The
  // first word's "g" is read bold and touches its neighbours; the lines of the
  // first paragraph differ in their runs and gaps. A run whose last word
  // ends before the line does says so (kDocWriterRunEndsWord), and one that
  // ends inside a word too (kDocWriterRunInWord).
  ASSERT_EQ(VK_SUCCESS, Open());
  ASSERT_EQ(VK_SUCCESS, AddPage());
  // Ends at 210, and the "g" at 211 ends at 233 where the rest begins. The three runs touch, and
  // the flag says that the word goes on.
  ASSERT_EQ(VK_SUCCESS, Text(L"Repro", 100, 100, 4 | kDocWriterRunInWord));
  ASSERT_EQ(VK_SUCCESS, Text(L"g", 211, 100, 4 | kDocWriterRunInWord, 700));
  ASSERT_EQ(VK_SUCCESS, Text(L"rammed", 233, 100, 4 | kDocWriterRunEndsWord));
  ASSERT_EQ(VK_SUCCESS, Text(L"sloped", 400, 100, 4));
  ASSERT_EQ(VK_SUCCESS, Text(L"mechanistic", 102, 150, 4 | kDocWriterRunEndsWord));
  ASSERT_EQ(VK_SUCCESS, Text(L"translation", 400, 150, 4 | 1));
  ASSERT_EQ(VK_SUCCESS, Text(L"Second", 100, 200, 4 | 1));
  ASSERT_EQ(VK_SUCCESS, Finish());
  int status = 0;
  std::string json = Check("docx", path_, &status);
  ASSERT_EQ(0, status) << json;
  std::vector<std::string> paragraphs = ParagraphTexts(json);
  ASSERT_EQ(2u, paragraphs.size()) << json;
  // No blank may appear where the bold letter begins or ends, and exactly one where the first line
  // passes into the second.
  EXPECT_EQ("Reprogrammed sloped mechanistic translation", paragraphs[0]) << json;
  EXPECT_EQ("Second", paragraphs[1]) << json;
  std::string schema = Check("schema", path_, &status);
  EXPECT_NE(std::string::npos, schema.find("schema-problems 0")) << schema;
}

TEST_F(DocxWriterTest, VerticalTextComesFirstInItsOwnFrame) {
  ASSERT_EQ(VK_SUCCESS, Open());
  ASSERT_EQ(VK_SUCCESS, AddPage());
  ASSERT_EQ(VK_SUCCESS, Text(L"across", 150, 150, 1));
  LOGFONT font = Font(36);
  // Tenths of a degree: 900 turns the text a quarter round, so that it runs upwards.
  font.lfEscapement = 900;
  LOGPEN pen = {0, {1, 0}, 0};
  ASSERT_EQ(VK_SUCCESS, V_DocWriterAddText(writer_, L"upward", &font, &pen, nullptr, nullptr, 600, 600, 100, 12, 100,
                                           1.0, 0, 0));
  ASSERT_EQ(VK_SUCCESS, Finish());
  std::string doc = Document();
  size_t vertical = doc.find("w:val=\"btLr\""), across = doc.find("across"), upward = doc.find("upward");
  ASSERT_NE(std::string::npos, vertical);
  // The upright text was added second but must be written first. If it were missing, its position
  // would be the largest possible value and this would fail too.
  EXPECT_LT(upward, across);
  int status = 0;
  std::string schema = Check("schema", path_, &status);
  EXPECT_NE(std::string::npos, schema.find("schema-problems 0")) << schema;
}

TEST_F(DocxWriterTest, BadInputGivesStatusesAndLeavesNoFile) {
  // A directory that does not exist: no package can be created.
  std::string missing = TempPath("no-such-dir/out.docx");
  DocWriterContext* w = nullptr;
  int rc = V_DocWriterInitA(&w, missing.c_str(), DOCUMENTFORMAT_DOCX, nullptr, nullptr, nullptr);
  // The missing directory may show when the writer starts or with the first page; either is
  // accepted, as long as the status is the same.
  if (rc == VK_SUCCESS) {
    DOCWRTEMPTYPAGE page = {{32, 0}, 8.5, 11, 150, 150};
    rc = V_DocWriterAddEmptyPage(w, 0, &page, nullptr);
    // Needed even after a failed page, because the context exists once the start has succeeded.
    V_DocWriterFinishA(w);
  }
  EXPECT_EQ(VK_ERR_FILE_CREATE, rc);
  EXPECT_FALSE(FileExists(missing));

}

TEST_F(DocxWriterTest, APackageCutShortIsAFailureAndLeavesNoFile) {
  BITMAPHANDLE image;
  std::memset(&image, 0, sizeof image);
  ASSERT_EQ(VK_SUCCESS, V_InitBitmap(&image, sizeof image, 200, 200, 32));
  ASSERT_EQ(VK_SUCCESS, V_AllocateBitmap(&image, VK_MEMORY_CONVENTIONAL));
  // A fixed seed and noise again, so the picture stays above the limit after compression and each
  // run is the same.
  uint32_t state = 3;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 800; ++x)
      image.Data[y * image.BytesPerLine + x] = static_cast<uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
  struct rlimit old;
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
  struct rlimit small = {16384, old.rlim_max};
  // Ignored so that the write beyond the limit returns an error and does not end the test program.
  signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(VK_SUCCESS, Open());
  ASSERT_EQ(VK_SUCCESS, AddPage());
  // Lowered only after the document and page are open, so the failure falls on the picture.
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
  VK_RECT where = {0, 0, 200, 200};
  // Both statuses are kept and judged only after limit and signal are back, so the test's own
  // output is not affected.
  int added = V_DocWriterAddBitmap(writer_, &where, &image, 0);
  int finished = Finish();
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, SIG_DFL);
  V_FreeBitmap(&image);
  EXPECT_LT(added, 0) << "the picture did not arrive";
  // Finishing has to report the failure again and may not turn a cut package into a success.
  EXPECT_LT(finished, 0);
  EXPECT_FALSE(FileExists(path_));
}

TEST_F(DocxWriterTest, BlanksAndLinesAreMeasuredWithTheDrawingEngine) {
  DocWriterSettings settings;
  std::memset(&settings, 0, sizeof settings);
  settings.bDrawText = settings.bDrawImages = settings.bDrawShapes = 1;
  settings.nEngineType = 1;
  void* data = nullptr;
  // Starts the DOCX writer directly, not through the fixture. The fixture's pointer stays null, so
  // the test has to free this state itself.
  ASSERT_EQ(VK_SUCCESS, vkdocx::Docx_BeginDocument(&data, path_.c_str(), 0, &settings));
  auto* state = static_cast<vkdocx::DocxWriterState*>(data);
  // With letters 100 units high the bounds below read as percentages of the height. They are
  // ranges because the font found on the machine decides the exact figures.
  LOGFONT font = Font(-100);
  const double blank = vkdocx::CharacterWidth(*state, font, L' ');
  const double wide = vkdocx::CharacterWidth(*state, font, L'W');
  EXPECT_GT(blank, 15);
  EXPECT_LT(blank, 45);
  EXPECT_GT(wide, blank);
  vkdocx::LineMetrics m = vkdocx::FontLineMetrics(*state, font);
  EXPECT_GT(m.ascent, 50);
  EXPECT_GT(m.descent, 5);
  EXPECT_LE(m.ascent + m.descent, 130);
  EXPECT_EQ(VK_SUCCESS, vkdocx::Docx_Free(data));
}

TEST_F(DocxWriterTest, RowOperationsRefuseBadArgumentsAndFreeCleanly) {
  DocWriterSettings settings;
  std::memset(&settings, 0, sizeof settings);
  settings.bDrawText = settings.bDrawImages = settings.bDrawShapes = 1;
  void* data = nullptr;
  // Without settings nothing may be allocated, which the null pointer confirms.
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, vkdocx::Docx_BeginDocument(&data, path_.c_str(), 0, nullptr));
  EXPECT_EQ(nullptr, data);
  // A long path is taken whole, not cut to a neighbouring file name.
  std::string deep = TempPath("deep");
  // Five directories of a slash and 60 letters each add 305 characters, while each single name
  // stays within the usual limit for names.
  for (int i = 0; i < 5; ++i) deep += "/" + std::string(60, static_cast<char>('a' + i));
  Shell("mkdir -p '" + deep + "'");
  std::string longPath = deep + "/out.docx";
  ASSERT_GT(longPath.size(), 300u);
  ASSERT_EQ(VK_SUCCESS, vkdocx::Docx_BeginDocument(&data, longPath.c_str(), 0, &settings));
  // 612 by 792 points, 72 to the inch, is 8.5 by 11 inches.
  DOCWRTPAGEPROP page = {40, {0, 0, 612, 792}, 0, 0, 0, 0, 0xFFFFFF};
  // A page size cannot be converted with a resolution of 0. The refused calls must leave the state
  // usable, since a valid page begins right after them.
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, vkdocx::Docx_BeginPage(data, &page, 0, 150)) << "resolution 0";
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, vkdocx::Docx_BeginPage(data, nullptr, 150, 150));
  ASSERT_EQ(VK_SUCCESS, vkdocx::Docx_BeginPage(data, &page, 150, 150));
  LOGFONT font = Font(30);
  // Empty text is no error; it is accepted with nothing to write.
  EXPECT_EQ(VK_SUCCESS, vkdocx::Docx_AddText(data, L"", &font, nullptr, nullptr, nullptr, nullptr, 1, 1, 1, 1, 1, 1,
                                             0, 0, 0));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, vkdocx::Docx_Polyline(data, nullptr, 2, nullptr));
  // A line needs two points, so a single one is refused like a null array.
  VK_POINT one[1] = {{1, 1}};
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, vkdocx::Docx_Polyline(data, one, 1, nullptr));
  // Shows that the file is there before the state is freed; otherwise its absence afterwards would
  // prove nothing.
  EXPECT_TRUE(FileExists(longPath));
  // Freed without finishing: no unfinished package is left as if it were one.
  EXPECT_EQ(VK_SUCCESS, vkdocx::Docx_Free(data));
  EXPECT_FALSE(FileExists(longPath));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, vkdocx::Docx_Free(nullptr));
  Shell("rm -rf '" + TempPath("deep") + "'");
}

}  // namespace
