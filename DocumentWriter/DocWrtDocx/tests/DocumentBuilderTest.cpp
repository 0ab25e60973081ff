// Document-core JSON documents through the builders: DOCX read back by
// python-docx and LibreOffice, plain text byte for byte, and bad input.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DocxTestSupport.h"
#include "vkdocwrt_builder.h"
#include "vkfil.h"
#include "vkkrn.h"

using namespace docxtest;

namespace {

// The value is always written as a JSON string, for numbers and booleans too: Attr("double",
// "width", "1.5") gives {"type":"double","key":"width","value":"1.5"}. Nothing is escaped here or
// in the helpers below, so arguments must already be valid inside JSON quotes.
std::string Attr(const char* type, const char* key, const std::string& value) {
  return std::string("{\"type\":\"") + type + "\",\"key\":\"" + key + "\",\"value\":\"" + value + "\"}";
}

// Attributes come as one string of Attr() results joined by commas, without brackets. As the text
// is not escaped, a caller can pass a JSON escape through it on purpose.
std::string TextRun(const std::string& text, const std::string& attributes = "") {
  return "{\"type\":0,\"text\":\"" + text + "\",\"attributes\":[" + attributes + "]}";
}

// Runs are joined by commas by the caller; an empty string gives a paragraph with an empty content
// array. A list id ties the paragraph to the entry of the same id in the document's lists.
std::string Paragraph(const std::string& runs, const std::string& attributes = "", const std::string& listId = "") {
  return "{\"type\":1,\"blockType\":0,\"attributes\":[" + attributes + "],\"listId\":\"" + listId +
         "\",\"stops\":[],\"content\":[" + runs + "]}";
}

// The column comes first, then the row: Cell(2, 0, ...) is the third cell of the first row. The
// extra text is spliced in behind the status value, so it must begin with a comma if it is not
// empty.
std::string Cell(int column, int row, const std::string& text, const std::string& extra = "",
                 bool withWidth = true) {
  std::string attributes = withWidth ? Attr("double", "width", "1.5") : "";
  return "{\"point\":{\"column\":" + std::to_string(column) + ",\"row\":" + std::to_string(row) +
         "},\"colSpan\":1,\"rowSpan\":1,\"status\":0" + extra + ",\"attributes\":[" + attributes +
         "],\"content\":[" + Paragraph(TextRun(text)) + "]}";
}

// Rows come before columns here, the reverse of Cell(). The number of cells is not compared with
// rows times columns.
std::string Table(int rows, int columns, const std::string& cells) {
  return "{\"type\":1,\"blockType\":2,\"rows\":" + std::to_string(rows) + ",\"columns\":" + std::to_string(columns) +
         ",\"cells\":[" + cells + "]}";
}

// A page of 8.5 by 11 inches. The left margin is 1.25 while the other three are 1, so a reader
// that mixes up left and top gives other numbers.
std::string Section(const std::string& content, const std::string& marginals = "", bool pageSetup = true) {
  std::string attributes = Attr("double", "width", "8.5") + "," + Attr("double", "height", "11") + "," +
                           Attr("double", "marginTop", "1") + "," + Attr("double", "marginBottom", "1") + "," +
                           Attr("double", "marginLeft", "1.25") + "," + Attr("double", "marginRight", "1");
  // Only this attribute depends on the flag; sizes and margins are written either way. A section
  // without it is what the tests mean by one without page set-up.
  if (pageSetup) attributes += "," + Attr("uint32", "activeMarginal", "0");
  return "{\"type\":1,\"blockType\":1,\"id\":\"s\",\"attributes\":[" + attributes + "],\"marginals\":[" + marginals +
         "],\"content\":[" + content + "]}";
}

std::string Document(const std::string& sections, const std::string& lists = "") {
  return "{\"version\":\"1.0\",\"lists\":[" + lists + "],\"main\":[" + sections + "]}";
}

// Turns three bytes into four characters and pads the last group with "=". For "ABCD" the first
// group gives QUJD; the second holds only 0x44, so its characters are R and A and two pads follow:
// QUJDRA==. Empty input gives an empty string.
std::string Base64(const uint8_t* data, size_t size) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < size; i += 3) {
    // Bytes past the end count as zero and are not read; the same two tests decide below where a
    // pad replaces a character.
    uint32_t v = data[i] << 16 | (i + 1 < size ? data[i + 1] << 8 : 0) | (i + 2 < size ? data[i + 2] : 0);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < size ? kAlphabet[(v >> 6) & 63] : '=';
    out += i + 2 < size ? kAlphabet[v & 63] : '=';
  }
  return out;
}

// A small PNG made by the file host.
std::string PngDataUrl() {
  BITMAPHANDLE image;
  std::memset(&image, 0, sizeof image);
  // These are EXPECT and not ASSERT, because a fatal assertion returns without a value and so does
  // not compile in a function that returns a string.
  EXPECT_EQ(VK_SUCCESS, V_InitBitmap(&image, sizeof image, 24, 12, 24));
  EXPECT_EQ(VK_SUCCESS, V_AllocateBitmap(&image, VK_MEMORY_CONVENTIONAL));
  // Each row gets one grey, from 0 up to 11 * 20 = 220, which still fits a byte. Rows are stepped
  // by BytesPerLine and not by 72, since a bitmap row may be padded beyond its 24 * 3 pixel bytes.
  for (int y = 0; y < 12; ++y) std::memset(image.Data + y * image.BytesPerLine, y * 20, 24 * 3);
  void* memory = nullptr;
  uint64_t size = 0;
  EXPECT_EQ(VK_SUCCESS, V_SaveBitmapMemoryA(&memory, &image, VK_FMT_PNG, 24, 2, &size));
  V_FreeBitmap(&image);
  // The address has to be built before the memory is released, as Base64 reads straight from the
  // saved file.
  std::string url = "data:image/png;base64," + Base64(static_cast<const uint8_t*>(memory), size);
  V_GlobalFree(memory);
  return url;
}

// The size is fixed at 1 by 0.5, the same two to one shape as the 24 by 12 pixels of PngDataUrl().
std::string ImageRun(const std::string& url, const std::string& style = "0") {
  return "{\"type\":2,\"objectType\":1,\"attributes\":[" + Attr("string", "imageUrl", url) + "," +
         Attr("double", "width", "1") + "," + Attr("double", "height", "0.5") + "," + Attr("uint32", "style", style) +
         "]}";
}

// Gives each test a JSON input and an output path named after the test, so tests do not meet in
// one file. A test may build several times; each build writes over the same two paths.
class DocumentBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    json_ = TempPath(name + ".json");
    out_ = TempPath(name + ".docx");
    // A leftover file would make the checks that a failed build leaves nothing behind fail
    // wrongly, or let a check for existence pass.
    std::remove(out_.c_str());
  }
  void TearDown() override {
    std::remove(json_.c_str());
    std::remove(out_.c_str());
  }
  // Returns the status of the creation, not of the destruction, which is an expectation of its
  // own. The builder is destroyed before the return, so callers read the output only after the
  // builder has let go of it.
  int Build(const std::string& json, int kind = DOCUMENTBUILDER_DOCX) {
    WriteFile(json_, json);
    DocumentBuilder* builder = nullptr;
    int rc = V_DocumentBuilder_CreateA(&builder, json_.c_str(), out_.c_str(), kind);
    if (builder) {
      EXPECT_EQ(VK_SUCCESS, V_DocumentBuilder_Destroy(builder));
    }
    return rc;
  }
  std::string json_, out_;
};

// One document with styled runs, a list, a table, a picture, a page break and a header. The order
// of the blocks matters: the LibreOffice test looks for the words in just this sequence.
std::string RichDocument(const std::string& url) {
  std::string bold = Attr("boolean", "bold", "true") + "," + Attr("uint32", "fontSize", "16");
  std::string italic = Attr("boolean", "italic", "true") + "," + Attr("uint32", "fontSize", "11");
  std::string content =
      Paragraph(TextRun("Title words", bold), Attr("double", "lineSpacing", "1.15") + "," + Attr("double", "spaceAfter", "6")) +
      "," + Paragraph(TextRun("plain start ") + "," + TextRun("slanted end", italic)) + "," +
      Paragraph(TextRun("first item"), "", "L1") + "," + Paragraph(TextRun("second item"), "", "L1") + "," +
      Table(2, 3,
            Cell(0, 0, "r0c0") + "," + Cell(1, 0, "r0c1") + "," + Cell(2, 0, "r0c2") + "," + Cell(0, 1, "r1c0") +
                "," + Cell(1, 1, "r1c1") + "," + Cell(2, 1, "r1c2")) +
      "," + Paragraph(TextRun("before picture") + "," + ImageRun(url)) + "," +
      "{\"type\":1,\"blockType\":3}," + Paragraph(TextRun("after break"));
  // Position 0 is the header the tests expect as the "default" one; position 1 gives the "even"
  // one in a later test.
  std::string header = "{\"type\":0,\"position\":0,\"content\":[" + Paragraph(TextRun("running head")) + "]}";
  // The id must equal the list id of the two item paragraphs, otherwise they would count as
  // members of an unknown list.
  std::string lists = "{\"id\":\"L1\",\"attributes\":[" + Attr("uint32", "listPreset", "6") + "],\"levels\":[]}";
  return Document(Section(content, header), lists);
}

}  // namespace

TEST_F(DocumentBuilderTest, DocxReadsBackThroughPythonDocx) {
  // Fatal, because everything after it reads the package.
  ASSERT_EQ(VK_SUCCESS, Build(RichDocument(PngDataUrl())));
  int status = 0;
  std::string zip = Check("zip", out_, &status);
  EXPECT_NE(std::string::npos, zip.find("missing-targets 0")) << zip;
  std::string test = Shell("unzip -t '" + out_ + "'", &status);
  EXPECT_EQ(0, status) << test;
  std::string schema = Check("schema", out_, &status);
  EXPECT_NE(std::string::npos, schema.find("schema-problems 0")) << schema;
  std::string dump = Check("docx", out_, &status);
  ASSERT_EQ(0, status) << dump;
  // Each run is dumped as text, bold, italic and size in points, so one string checks all four
  // together.
  EXPECT_NE(std::string::npos, dump.find("[\"Title words\", true, false, 16.0]")) << dump;
  EXPECT_NE(std::string::npos, dump.find("[\"slanted end\", false, true, 11.0]")) << dump;
  EXPECT_NE(std::string::npos, dump.find("\"rows\": 2, \"columns\": 3")) << dump;
  EXPECT_NE(std::string::npos, dump.find("[[\"r0c0\", \"r0c1\", \"r0c2\"], [\"r1c0\", \"r1c1\", \"r1c2\"]]")) << dump;
  // Width, height, top and left margin in twips, 1440 to the inch: 8.5 gives 12240, 11 gives
  // 15840, 1 gives 1440 and 1.25 gives 1800.
  EXPECT_NE(std::string::npos, dump.find("\"section\": [12240, 15840, 1440, 1800]")) << dump;
  EXPECT_NE(std::string::npos, dump.find("\"pictures\": 1")) << dump;
  std::string doc = Part(out_, "word/document.xml");
  // Line spacing is counted in 240ths of a line: 1.15 * 240 = 276.
  EXPECT_NE(std::string::npos, doc.find("w:line=\"276\"")) << "1.15 lines";
  // Space after is in twentieths of a point, so 6 points become 120.
  EXPECT_NE(std::string::npos, doc.find("w:after=\"120\""));
  EXPECT_NE(std::string::npos, doc.find("<w:numId w:val=\"1\"")) << "preset 6 is instance 1";
  EXPECT_NE(std::string::npos, doc.find("r:embed=\"rId11\"")) << "the first picture";
  EXPECT_NE(std::string::npos, doc.find("<w:headerReference w:type=\"default\" r:id=\"rId5\""));
  status = 0;
  std::string listing = Shell("unzip -Z1 '" + out_ + "'", &status);
  // The picture's file carries the same number as its relationship, rId11 above.
  EXPECT_NE(std::string::npos, listing.find("media/image11.png")) << listing;
  EXPECT_NE(std::string::npos, listing.find("word/header1.xml")) << listing;
}

TEST_F(DocumentBuilderTest, LibreOfficeConvertsTheDocxWithWordsInOrder) {
  // Without the outside programs the test is skipped before anything is built.
  if (!HaveTool("soffice") || !HaveTool("pdftotext")) GTEST_SKIP() << "LibreOffice or pdftotext missing";
  ASSERT_EQ(VK_SUCCESS, Build(RichDocument(PngDataUrl())));
  std::string text;
  int pages = 0;
  ASSERT_TRUE(ConvertWithLibreOffice(out_, &text, &pages));
  EXPECT_TRUE(WordsInOrder(text, {"Title", "words", "plain", "start", "slanted", "end", "first", "item", "second",
                                  "r0c0", "r0c1", "r0c2", "r1c0", "r1c2", "before", "picture", "after", "break"}))
      << text;
  // Looked for apart from the ordered words, because a header repeats on each page and has no
  // single place in the sequence.
  EXPECT_NE(std::string::npos, text.find("running head"));
  EXPECT_EQ(2, pages) << "the page break block starts a second page";
}

TEST_F(DocumentBuilderTest, TextBuilderWritesParagraphLinesByteForByte) {
  // Object type 0 is a tab and comes out as one tab character; pictures use object type 1.
  std::string tab = "{\"type\":2,\"objectType\":0,\"attributes\":[]}";
  std::string json = Document(Section(Paragraph(TextRun("ab")) + "," + Paragraph(TextRun("c")) + "," +
                                      Paragraph(TextRun("x") + "," + tab + "," + TextRun("y")) + "," + Paragraph("") + "," +
                                      Paragraph(TextRun("\\u00e9"))));
  ASSERT_EQ(VK_SUCCESS, Build(json, DOCUMENTBUILDER_TEXT));
  // A line break stands before each paragraph, the first included, and none follows the last. The
  // empty paragraph leaves only its own break, hence two in a row, and the accented letter arrives
  // as the two UTF-8 bytes C3 A9 without a byte order mark at the front.
  EXPECT_EQ(std::string("\r\nab\r\nc\r\nx\ty\r\n\r\n\xC3\xA9"), ReadFile(out_));
}

TEST_F(DocumentBuilderTest, SectionsWithoutPageSetupStillBeginTheOutput) {
  ASSERT_EQ(VK_SUCCESS, Build(Document(Section(Paragraph(TextRun("kept text")), "", false))));
  ASSERT_TRUE(FileExists(out_));
  EXPECT_NE(std::string::npos, Part(out_, "word/document.xml").find("kept text"));
  // The output path still ends in .docx; the kind argument alone chooses the builder.
  ASSERT_EQ(VK_SUCCESS, Build(Document(Section(Paragraph(TextRun("kept text")), "", false)), DOCUMENTBUILDER_TEXT));
  EXPECT_EQ("\r\nkept text", ReadFile(out_));
}

TEST_F(DocumentBuilderTest, RowsEndAlsoWhenTheirLastCellLacksAWidth) {
  // The second cell of both rows has no width attribute, so a row end that hangs on the width of
  // the last cell would be lost twice.
  std::string cells = Cell(0, 0, "a") + "," + Cell(1, 0, "b", "", false) + "," + Cell(0, 1, "c") + "," +
                      Cell(1, 1, "d", "", false);
  ASSERT_EQ(VK_SUCCESS, Build(Document(Section(Table(2, 2, cells)))));
  int status = 0;
  std::string schema = Check("schema", out_, &status);
  EXPECT_NE(std::string::npos, schema.find("schema-problems 0")) << schema;
  std::string doc = Part(out_, "word/document.xml");
  size_t rows = 0;
  // The search goes on one character behind the last hit, so each row tag is counted once.
  for (size_t at = doc.find("<w:tr>"); at != std::string::npos; at = doc.find("<w:tr>", at + 1)) ++rows;
  EXPECT_EQ(2u, rows);
  // Each row holds its own written cell.
  size_t a = doc.find(">a<"), end = doc.find("</w:tr>"), c = doc.find(">c<");
  // The first row must close between the two cells: "a" before the first row end, "c" after it. If
  // the rows had run together, "c" would come before that end.
  EXPECT_TRUE(a < end && end < c) << doc;
}

TEST_F(DocumentBuilderTest, MergedCellsSpanColumnsAndRows) {
  // The top left cell owns the whole 2 by 2 block and is as wide as two columns, 2 * 1.5 = 3.
  std::string cells = "{\"point\":{\"column\":0,\"row\":0},\"colSpan\":2,\"rowSpan\":2,\"status\":0,\"attributes\":[" +
                      Attr("double", "width", "3") + "],\"content\":[" + Paragraph(TextRun("big")) + "]}";
  // A covered cell has status 1, no content and a link point back to its owner at (0, 0). The text
  // begins with a comma so that calls can be appended one after the other.
  auto covered = [&](int c, int r) {
    return ",{\"point\":{\"column\":" + std::to_string(c) + ",\"row\":" + std::to_string(r) +
           "},\"linkPoint\":{\"column\":0,\"row\":0},\"colSpan\":1,\"rowSpan\":1,\"status\":1,\"attributes\":[" +
           Attr("double", "width", "1.5") + "],\"content\":[]}";
  };
  cells += covered(1, 0) + covered(0, 1) + covered(1, 1);
  ASSERT_EQ(VK_SUCCESS, Build(Document(Section(Table(2, 2, cells)))));
  std::string doc = Part(out_, "word/document.xml");
  // The column span is one grid span of 2. The row span needs two marks: "restart" in the row that
  // owns the text, and a bare vMerge in the row below that continues it.
  EXPECT_NE(std::string::npos, doc.find("<w:gridSpan w:val=\"2\""));
  EXPECT_NE(std::string::npos, doc.find("<w:vMerge w:val=\"restart\""));
  EXPECT_NE(std::string::npos, doc.find("<w:vMerge />"));
  int status = 0;
  std::string dump = Check("docx", out_, &status);
  // Merging must not shrink the grid: python-docx still has to count two rows and two columns.
  EXPECT_NE(std::string::npos, dump.find("\"rows\": 2, \"columns\": 2")) << dump;
}

TEST_F(DocumentBuilderTest, ImageKindComesFromTheMediaType) {
  // "png" inside the payload of a JPEG URL must not make it a PNG.
  std::string payload = Base64(reinterpret_cast<const uint8_t*>("\xFF\xD8\xFFpngpngpng"), 12);
  std::string url = "data:image/jpeg;base64," + payload;
  // These bytes are no complete picture, yet the build is expected to succeed.
  ASSERT_EQ(VK_SUCCESS, Build(Document(Section(Paragraph(ImageRun(url))))));
  std::string listing = Shell("unzip -Z1 '" + out_ + "'");
  EXPECT_NE(std::string::npos, listing.find("media/image11.jpg")) << listing;
  EXPECT_EQ(std::string::npos, listing.find(".png")) << listing;
  // Unknown media types go on as JPEG; a URL too short to hold a picture fails the paragraph only.
  ASSERT_EQ(VK_SUCCESS, Build(Document(Section(Paragraph(ImageRun("data:image/bmp;base64,QUJDRA==")) + "," +
                                               Paragraph(ImageRun("data:x;base64,")) + "," +
                                               Paragraph(TextRun("survives"))))));
  // Numbering starts again with each build, so this picture is image11 as well.
  EXPECT_NE(std::string::npos, Shell("unzip -Z1 '" + out_ + "'").find("media/image11.jpg"));
  EXPECT_NE(std::string::npos, Part(out_, "word/document.xml").find("survives"));
}

TEST_F(DocumentBuilderTest, APackageCutShortIsAFailureAndLeavesNoFile) {
  // Noise hardly compresses, so 65536 bytes stay far above the 16384 byte limit set below, even
  // inside a zip package.
  std::vector<uint8_t> noise(65536);
  uint32_t state = 7;
  // A linear congruential generator with a fixed seed makes each run the same. Its top byte is
  // taken because the low bits of such a generator repeat quickly.
  for (uint8_t& b : noise) b = static_cast<uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
  // Written before the limit is lowered: the encoded picture alone is about 87000 characters and
  // would itself be cut.
  WriteFile(json_, Document(Section(Paragraph(ImageRun("data:image/png;base64," + Base64(noise.data(), noise.size()))))));
  struct rlimit old;
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
  // Only the soft limit drops. The hard one stays, as an ordinary process could not raise it again
  // afterwards.
  struct rlimit small = {16384, old.rlim_max};
  // A write beyond the limit raises this signal, which ends the process by default. When it is
  // ignored, the write returns an error that the builder can report.
  signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
  DocumentBuilder* builder = nullptr;
  // Called directly and not through Build(), which would write its JSON under the lowered limit.
  int rc = V_DocumentBuilder_CreateA(&builder, json_.c_str(), out_.c_str(), DOCUMENTBUILDER_DOCX);
  // Put back before anything else is written; the second JSON file below is over 70000 bytes and
  // needs the old limit.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_LT(rc, 0);
  EXPECT_EQ(nullptr, builder);
  EXPECT_FALSE(FileExists(out_));

  // The text builder: text that did not all arrive fails and goes.
  std::string long_text(70000, 'x');
  WriteFile(json_, Document(Section(Paragraph(TextRun(long_text)))));
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
  signal(SIGXFSZ, SIG_IGN);
  rc = V_DocumentBuilder_CreateA(&builder, json_.c_str(), out_.c_str(), DOCUMENTBUILDER_TEXT);
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, SIG_DFL);
  // Here the exact status is fixed, while the DOCX half above accepts any negative one.
  EXPECT_EQ(VK_ERR_FILE_WRITE, rc);
  EXPECT_EQ(nullptr, builder);
  EXPECT_FALSE(FileExists(out_));
}

TEST_F(DocumentBuilderTest, DocumentsWithoutSectionsOrColoursStillMakePlainOutput) {
  // With no section to supply a page size, the package must still describe a page, 8.5 by 11
  // inches in twips.
  ASSERT_EQ(VK_SUCCESS, Build("{\"main\":[],\"lists\":[]}"));
  ASSERT_TRUE(FileExists(out_));
  int status = 0;
  std::string dump = Check("docx", out_, &status);
  EXPECT_NE(std::string::npos, dump.find("\"section\": [12240, 15840")) << dump;
  // No "_color": no page background (a black page otherwise).
  ASSERT_EQ(VK_SUCCESS, Build(Document(Section(Paragraph(TextRun("text"))))));
  EXPECT_EQ(std::string::npos, Part(out_, "word/document.xml").find("w:background"));
}

TEST_F(DocumentBuilderTest, BadArgumentsAndInputs) {
  // A pointer that is neither null nor usable, so that the null check below shows that creation
  // clears it on failure.
  DocumentBuilder* builder = reinterpret_cast<DocumentBuilder*>(0x1);
  // The test makes no "none.json", yet the unsupported kind has to be the reason given.
  EXPECT_EQ(VK_ERR_FORMAT, V_DocumentBuilder_CreateA(&builder, "none.json", out_.c_str(), DOCUMENTBUILDER_RTF));
  // A null result pointer is expected to count as success, with the same absent input file.
  EXPECT_EQ(VK_SUCCESS, V_DocumentBuilder_CreateA(nullptr, "none.json", out_.c_str(), DOCUMENTBUILDER_DOCX));
  EXPECT_LT(V_DocumentBuilder_CreateA(&builder, "/no/such.json", out_.c_str(), DOCUMENTBUILDER_DOCX), 0);
  EXPECT_EQ(nullptr, builder);
  // JSON that breaks off inside an array has to fail in the parser and leave no output file.
  WriteFile(json_, "{\"main\": [");
  EXPECT_LT(V_DocumentBuilder_CreateA(&builder, json_.c_str(), out_.c_str(), DOCUMENTBUILDER_DOCX), 0);
  EXPECT_FALSE(FileExists(out_));
  // The null statuses differ by function: the general destroy call reports an invalid parameter,
  // the two builder calls below a null pointer.
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_DocumentBuilder_Destroy(nullptr));
  EXPECT_EQ(VK_ERR_NULL_POINTER, V_DocxBuilder_Create(nullptr));
  EXPECT_EQ(VK_ERR_NULL_POINTER, V_TextBuilder_Destroy(nullptr));
  // An output that cannot be created: the status, no builder, nothing left.
  std::string missing = TempPath("no-dir/x.docx");
  WriteFile(json_, RichDocument("data:image/png;base64,QUJD"));
  // Set back so that the null check after the next call speaks for that call.
  builder = nullptr;
  EXPECT_EQ(VK_ERR_FILE_CREATE, V_DocumentBuilder_CreateA(&builder, json_.c_str(), missing.c_str(), 0));
  EXPECT_EQ(nullptr, builder);
  EXPECT_FALSE(FileExists(missing));
  // A second section with page set-up: the DOCX builder refuses it, and the
  // unfinished package goes with the builder.
  EXPECT_EQ(0, Build(Document(Section(Paragraph(TextRun("one"))) + "," + Section(Paragraph(TextRun("two"))))));
  EXPECT_FALSE(FileExists(out_));
}

TEST_F(DocumentBuilderTest, PropertiesBecomeTheirWordprocessingValues) {
  // Values that change on their way into the file: points become half-points (11 gives 22), the
  // colour loses its "#", underline 7 is written as a single line and strikethrough 2 as a double
  // one.
  std::string runAttributes = Attr("uint32", "fontSize", "11") + "," + Attr("uint32", "underline", "7") + "," +
                              Attr("uint32", "strikethrough", "2") + "," + Attr("string", "color", "#0000ff") + "," +
                              Attr("string", "hyperlink", "https://example.org/a?b&c");
  // Inches become twips. A first line indent of -0.25 is written as a positive hanging indent,
  // 0.25 * 1440 = 360, while the negative left indent is raised to 0.
  std::string paragraphAttributes = Attr("double", "firstLineIndent", "-0.25") + "," +
                                    Attr("double", "leftIndent", "-0.5") + "," + Attr("double", "lineSpacing", "1.15");
  // Border sizes are in eighths of a point in the file, so 0.5 points become 4.
  std::string cell = "{\"point\":{\"column\":0,\"row\":0},\"colSpan\":1,\"rowSpan\":1,\"status\":0,\"attributes\":[" +
                     Attr("double", "width", "2") + "," + Attr("double", "border-top-size", "0.5") + "," +
                     Attr("string", "border-top-color", "#ff0000") + "," + Attr("uint32", "border-top-style", "0") +
                     "],\"content\":[" + Paragraph(TextRun("cell")) + "]}";
  // The even header gets rId7 and the part header3.xml, where the default header of the earlier
  // test has rId5 and header1.xml.
  std::string evenHeader = "{\"type\":0,\"position\":1,\"content\":[" + Paragraph(TextRun("even head")) + "]}";
  std::string emptyFooter = "{\"type\":1,\"position\":0,\"content\":[]}";
  // No list has the id "nowhere"; the paragraph must still get a numbering instance, 12 in the
  // table below.
  std::string content = Paragraph(TextRun("linked", runAttributes) + "," + ImageRun(PngDataUrl()),
                                  paragraphAttributes, "nowhere") +
                        "," + Table(1, 1, cell);
  ASSERT_EQ(VK_SUCCESS, Build(Document(Section(content, evenHeader + "," + emptyFooter))));
  const std::string doc = Part(out_, "word/document.xml");
  // Pairs of a name for the failure message and a fragment to find. The fragments stop before the
  // end of the tag, so further attributes may follow. Hyperlink, picture and drawing take 11, 12
  // and 13 in the order they occur, so another object ahead of them shifts these numbers.
  const struct {
    const char* what;
    const char* text;
  } expected[] = {
      {"font size 11", "<w:sz w:val=\"22\""},
      {"underline 7", "<w:u w:val=\"single\""},
      {"strikethrough 2", "<w:dstrike w:val=\"true\""},
      {"colour", "<w:color w:val=\"0000ff\""},
      {"hanging indent", "w:hanging=\"360\""},
      {"negative left indent", "w:start=\"0\""},
      {"1.15 lines", "w:line=\"276\""},
      {"unknown list", "<w:numId w:val=\"12\""},
      {"hyperlink", "<w:hyperlink r:id=\"rId11\""},
      {"picture after the hyperlink", "r:embed=\"rId12\""},
      {"its drawing id", "<wp:docPr id=\"13\""},
      {"border", "<w:top w:val=\"single\" w:sz=\"4\" w:color=\"ff0000\""},
      {"even header", "<w:headerReference w:type=\"even\" r:id=\"rId7\""},
  };
  for (const auto& e : expected) EXPECT_NE(std::string::npos, doc.find(e.text)) << e.what;
  // The blank behind the name keeps the search to the single strike element with an attribute.
  EXPECT_EQ(std::string::npos, doc.find("<w:strike ")) << "double strike only";
  EXPECT_EQ(std::string::npos, doc.find("footerReference")) << "an empty footer is not written";
  const std::string listing = Shell("unzip -Z1 '" + out_ + "'");
  EXPECT_NE(std::string::npos, listing.find("word/header3.xml"));
  EXPECT_EQ(std::string::npos, listing.find("footer"));
  // The ampersand of the address must be escaped in the relationship XML, and the target marked
  // external because it is no part of the package.
  EXPECT_NE(std::string::npos, Part(out_, "word/_rels/document.xml.rels")
                                   .find("Target=\"https://example.org/a?b&amp;c\" Id=\"rId11\" TargetMode=\"External\""));
  int status = 0;
  std::string zip = Check("zip", out_, &status);
  EXPECT_NE(std::string::npos, zip.find("missing-targets 0")) << zip;
  std::string schema = Check("schema", out_, &status);
  EXPECT_NE(std::string::npos, schema.find("schema-problems 0")) << schema;
}
