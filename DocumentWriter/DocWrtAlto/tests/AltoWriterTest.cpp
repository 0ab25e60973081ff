/*
 * Tests the ALTO writer at two levels. WriteAlto drives the general writer entry points from start
 * to finish with pages of words, while other tests call ALTOWriter itself to reach page sizes,
 * shared styles and calls made out of order. Either way the file must be finished before it is
 * loaded and its elements compared. The fixture keeps one path per test, validates the file
 * against the schema when that is available, and deletes it afterwards.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "AltoSchema.h"
#include "DocWrtAlto/AltoWriter.h"
#include "DocWrtTestSupport.h"
#include "WriterConsumerSupport.h"
#include "vkkrn.h"

namespace {

DOCWRTALTOXMLOPTIONS Options(int unit = 0, uint32_t flags = 0) {
  DOCWRTALTOXMLOPTIONS o;
  // Zeroing leaves the text pointers null and the indentation empty, so a test sets just the
  // fields it is about.
  std::memset(&o, 0, sizeof o);
  o.Options.uStructSize = sizeof o;
  o.MeasurementUnit = unit;
  o.FirstPhysicalPageNumber = 1;
  o.uFlags = flags;
  o.nDesiredVersion = 4;
  return o;
}

// Returns the status of the start if that fails, otherwise that of the finish. The options are
// taken by value, so the caller's copy can be altered and used again. Words are checked with
// EXPECT, which does not return, so the writer is finished even after a word was refused.
int WriteAlto(const std::string& path, DOCWRTALTOXMLOPTIONS options, const std::vector<std::vector<TestWord>>& pages) {
  DocWriterContext* writer = nullptr;
  int status = V_DocWriterInitA(&writer, path.c_str(), DOCUMENTFORMAT_ALTOXML, &options.Options, nullptr, nullptr);
  if (status != VK_SUCCESS) return status;
  for (const auto& page : pages) {
    EXPECT_EQ(VK_SUCCESS, AddTestPage(writer));
    for (const TestWord& word : page) EXPECT_EQ(VK_SUCCESS, AddTestWord(writer, word));
  }
  return V_DocWriterFinishA(writer);
}

class AltoWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { schema_ = AltoSchemaAvailable(&why_); }
  void TearDown() override { std::remove(path_.c_str()); }
  // Every file written must pass the schema.
  void ExpectValid() {
    if (!schema_) {
      std::printf("%s\n", why_.c_str());
      return;
    }
    std::string report;
    EXPECT_TRUE(AltoValidates(path_, &report)) << report;
  }
  std::string path_ = TempPath("writer.alto.xml");
  bool schema_ = false;
  std::string why_;
};

// The page is 2550 by 3300 pixels at 300 dpi, which is 8.5 by 11 inches. In tenths of a millimetre
// that is 8.5 * 254 = 2159 by 11 * 254 = 2794, and in 1/1200 inch 8.5 * 1200 = 10200 by 13200.
TEST_F(AltoWriterTest, PageSizeInEveryUnit) {
  struct Case {
    int unit;
    const char* name;
    const char* width;
    const char* height;
  } cases[] = {
      {0, "mm10", "2159.0", "2794.0"},
      {1, "inch1200", "10200.0", "13200.0"},
      {2, "inch1200", "10200.0", "13200.0"},  // inches have no name of their own in ALTO 4
      {3, "pixel", "2550.0", "3300.0"},
  };
  for (const Case& c : cases) {
    ALTOWriter writer(false);
    DOCWRTALTOXMLOPTIONS o = Options(c.unit);
    ASSERT_EQ(VK_SUCCESS, writer.BeginDocument(path_.c_str(), &o, false));
    // Convert depends on the unit given to BeginDocument, so it must not be called before it.
    ASSERT_EQ(VK_SUCCESS, writer.BeginPage(writer.Convert(2550, 300), writer.Convert(3300, 300), nullptr));
    ASSERT_EQ(VK_SUCCESS, writer.Finish(true));
    pugi::xml_document doc;
    ASSERT_TRUE(LoadAlto(path_, &doc));
    pugi::xml_node alto = doc.child("alto");
    EXPECT_STREQ(c.name, alto.child("Description").child_value("MeasurementUnit"));
    pugi::xml_node page = alto.child("Layout").child("Page");
    EXPECT_STREQ("PG.0", page.attribute("ID").value());
    EXPECT_STREQ(c.width, page.attribute("WIDTH").value()) << c.unit;
    EXPECT_STREQ(c.height, page.attribute("HEIGHT").value()) << c.unit;
    EXPECT_STREQ("PS.0", page.child("PrintSpace").attribute("ID").value());
    ExpectValid();
  }
  ALTOWriter writer(false);
  // This writer was never begun and so converts to the default tenths of a millimetre: 96 pixels
  // at 96 dpi are one inch, about 254.
  EXPECT_FLOAT_EQ(96.0f * 254.00000025908f / 96.0f, static_cast<float>(writer.Convert(96, 0)));  // resolution 0: 96 dpi
}

TEST_F(AltoWriterTest, DescriptionAndIndentation) {
  DOCWRTALTOXMLOPTIONS o = Options(3);
  // The angle brackets have to be escaped in the XML; reading the name back unchanged shows that
  // they were.
  char file[] = "scan<1>.tif";
  char date[] = "2026-12-17";
  char name[] = "vkdoc";
  o.FileName = file;
  o.ProcessingDateTime = date;
  o.SoftwareName = name;
  o.Formatted = 1;
  std::strcpy(o.Indentation, "\t");
  ASSERT_EQ(VK_SUCCESS, WriteAlto(path_, o, {{{L"word", 72, 72}}}));
  std::string text = ReadText(path_);
  EXPECT_EQ(0u, text.find("\xEF\xBB\xBF<?xml"));
  EXPECT_NE(std::string::npos, text.find("\n\t<Description>\n\t\t<MeasurementUnit>pixel</MeasurementUnit>"));
  pugi::xml_document doc;
  ASSERT_TRUE(LoadAlto(path_, &doc));
  pugi::xml_node description = doc.child("alto").child("Description");
  EXPECT_STREQ(file, description.child("sourceImageInformation").child_value("fileName"));
  EXPECT_STREQ("CONV.0", description.child("Processing").attribute("ID").value());
  EXPECT_STREQ(name, description.child("Processing").child("processingSoftware").child_value("softwareName"));
  ExpectValid();

  // Any other character in the indentation is refused before a file is made.
  std::remove(path_.c_str());
  std::strcpy(o.Indentation, "\tx");
  EXPECT_EQ(VK_ERR_XML_INDENT, WriteAlto(path_, o, {}));
  EXPECT_NE(0, access(path_.c_str(), F_OK));
  // A full field without a terminator is read no further than its 80 bytes.
  std::memset(o.Indentation, ' ', sizeof o.Indentation);
  EXPECT_EQ(VK_SUCCESS, WriteAlto(path_, o, {}));
}

TEST_F(AltoWriterTest, TokensLinesAndBlocks) {
  // One line with two spaces inside, a space at its start, a second line below.
  std::vector<TestWord> page = {{L" two  words", 72, 100}, {L"below", 72, 200}};
  ASSERT_EQ(VK_SUCCESS, WriteAlto(path_, Options(3), {page, {}}));
  pugi::xml_document doc;
  ASSERT_TRUE(LoadAlto(path_, &doc));
  pugi::xml_node layout = doc.child("alto").child("Layout");
  pugi::xml_node block = layout.child("Page").child("PrintSpace").child("TextBlock");
  ASSERT_TRUE(block);
  // Both lines belong to one block, although they lie 100 apart.
  EXPECT_FALSE(block.next_sibling("TextBlock"));
  pugi::xml_node line = block.child("TextLine");
  std::vector<std::string> names;
  for (pugi::xml_node n : line.children()) names.push_back(n.name());
  EXPECT_EQ((std::vector<std::string>{"String", "SP", "String"}), names);
  EXPECT_STREQ("two", line.child("String").attribute("CONTENT").value());
  EXPECT_STREQ("words", line.child("String").next_sibling("String").attribute("CONTENT").value());
  EXPECT_STREQ("below", line.next_sibling("TextLine").child("String").attribute("CONTENT").value());
  EXPECT_STREQ("TS.0", line.child("String").attribute("STYLEREFS").value());
  // A page without text gets no block.
  pugi::xml_node second = layout.child("Page").next_sibling("Page");
  EXPECT_STREQ("PG.1", second.attribute("ID").value());
  // Ids count from 0, while the image number starts at FirstPhysicalPageNumber, here 1, so the
  // second page is PG.1 with number 2.
  EXPECT_STREQ("2", second.attribute("PHYSICAL_IMG_NR").value());
  EXPECT_FALSE(second.child("PrintSpace").child("TextBlock"));
  ExpectValid();
}

TEST_F(AltoWriterTest, PlainTextAndGlyphs) {
  ASSERT_EQ(VK_SUCCESS, WriteAlto(path_, Options(3, DOCWRT_ALTOXML_PlainText | DOCWRT_ALTOXML_ShowGlyphInfo),
                                  {{{L"ab", 72, 100}}}));
  pugi::xml_document doc;
  ASSERT_TRUE(LoadAlto(path_, &doc));
  EXPECT_FALSE(doc.child("alto").child("Styles"));
  pugi::xml_node string = doc.select_node("//String").node();
  EXPECT_FALSE(string.attribute("STYLEREFS"));
  pugi::xml_node glyph = string.child("Glyph");
  // Without styles the String has no STYLEREFS, but the glyphs are still written, numbered from 0
  // on this path.
  EXPECT_STREQ("ST0_G0", glyph.attribute("ID").value());
  EXPECT_STREQ("a", glyph.attribute("CONTENT").value());
  EXPECT_STREQ("b", glyph.next_sibling("Glyph").attribute("CONTENT").value());
  ExpectValid();
}

TEST_F(AltoWriterTest, StylesAreSharedWithinOnePoint) {
  ALTOWriter writer(false);
  DOCWRTALTOXMLOPTIONS o = Options();
  ASSERT_EQ(VK_SUCCESS, writer.BeginDocument(path_.c_str(), &o, false));
  AltoTextStyle style;
  std::memset(&style, 0, sizeof style);
  std::strcpy(style.family, "Serif");
  const AltoTextStyle* a = nullptr;
  const AltoTextStyle* b = nullptr;
  const AltoTextStyle* c = nullptr;
  style.size = 10.2f;
  ASSERT_EQ(VK_SUCCESS, writer.Style(style, &a));
  // Held as std::string so that EXPECT_EQ compares the text of the ids, not two pointers.
  std::string first = a->id;
  // 10.9 is 0.7 above the stored 10.2, less than one point, so the first style is given out again.
  style.size = 10.9f;
  ASSERT_EQ(VK_SUCCESS, writer.Style(style, &b));
  EXPECT_EQ(first, b->id);
  style.size = 11.3f;
  // A new size and new flags together ask for a second style; these three bits appear as bold,
  // italics and underline.
  style.flags = 1 | 2 | 0x20;
  ASSERT_EQ(VK_SUCCESS, writer.Style(style, &c));
  EXPECT_STREQ("TS.1", c->id);
  ASSERT_EQ(VK_SUCCESS, writer.Finish(true));
  pugi::xml_document doc;
  ASSERT_TRUE(LoadAlto(path_, &doc));
  pugi::xml_node second = doc.child("alto").child("Styles").child("TextStyle").next_sibling();
  EXPECT_STREQ("bold italics underline", second.attribute("FONTSTYLE").value());
  ExpectValid();
}

TEST_F(AltoWriterTest, EmptyDocumentStillValidates) {
  // With no page added the writer still has to supply Styles and one Page, which the test looks
  // for below.
  ASSERT_EQ(VK_SUCCESS, WriteAlto(path_, Options(), {}));
  pugi::xml_document doc;
  ASSERT_TRUE(LoadAlto(path_, &doc));
  EXPECT_TRUE(doc.child("alto").child("Styles"));
  EXPECT_TRUE(doc.child("alto").child("Layout").child("Page"));
  ExpectValid();
}

TEST_F(AltoWriterTest, RewriteCutsTheOldFileAndBadPathsAreRefused) {
  // Left-over spaces after the root element would still parse, so the size check is what shows
  // that the old 200000 bytes were cut.
  WriteBytes(path_, std::vector<uint8_t>(200000, ' '));
  ASSERT_EQ(VK_SUCCESS, WriteAlto(path_, Options(), {{{L"x", 72, 72}}}));
  pugi::xml_document doc;
  EXPECT_TRUE(LoadAlto(path_, &doc));
  EXPECT_LT(ReadBytes(path_).size(), 10000u);
  EXPECT_EQ(VK_ERR_FILE_CREATE, WriteAlto("/nonexistent-dir/x.xml", Options(), {}));
  ALTOWriter writer(false);
  // Nothing was begun on this writer, so there is no output for a block or line to go to.
  EXPECT_EQ(VK_ERR_NO_OUTPUT, writer.BeginTextBlock());
  EXPECT_EQ(VK_ERR_NO_OUTPUT, writer.TextLine({0, 0, 1, 1}));
}

}  // namespace
