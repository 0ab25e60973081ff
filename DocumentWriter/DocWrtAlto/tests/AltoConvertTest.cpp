/*
 * Converts small LD documents to ALTO and reads the XML back with pugixml. The fixture opens an LD
 * object on a temporary file before each test, AddPage writes a page of character records into it,
 * and the test converts the object to out_ and compares elements and attributes. One test calls
 * V_ConvertToAltoXml directly, the other goes through V_DocWriterFromOcr and then checks error
 * statuses. ExpectValid reads out_, so a conversion has to come before it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "AltoSchema.h"
#include "DocWrtTestSupport.h"
#include "WriterConsumerSupport.h"
#include "vkkrn.h"

extern "C" int V_ConvertToAltoXml(DocumentWriterLD* object, const char* fileName, DOCWRTALTOXMLOPTIONS* options);

namespace {

// The box is a fixed 20 by 30, so letters placed 20 apart touch and no gap splits a word. The two
// guesses and the confidence go to offsets 0, 4 and 12 of Reserved8; a guess of 0 stands for none.
void SetCharacter(LdCharacterRecord* c, uint32_t code, int left, int top, uint32_t positions, uint32_t confidence,
                  uint32_t guess1 = 0, uint32_t guess2 = 0) {
  c->Code = code;
  c->Bounds = {left, top, left + 20, top + 30};
  c->Positions = positions;
  std::memcpy(c->Reserved8 + 0, &guess1, 4);
  std::memcpy(c->Reserved8 + 4, &guess2, 4);
  std::memcpy(c->Reserved8 + 12, &confidence, 4);
  c->FontSize = 12;
  c->FontStyles = 0x30;
}

class AltoConvertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    schema_ = AltoSchemaAvailable(&why_);
    ASSERT_EQ(VK_SUCCESS, V_DocWriter_CreateLDObject(&doc_));
    ASSERT_EQ(VK_SUCCESS, doc_->Open(ld_.c_str(), 0, 0));
    // options_ has no initialiser, so this is what gives each test zeroed fields. The size is that
    // of the whole ALTO structure, although the bridge is handed a pointer to the common Options
    // part.
    std::memset(&options_, 0, sizeof options_);
    options_.Options.uStructSize = sizeof options_;
    options_.MeasurementUnit = 3;
    options_.FirstPhysicalPageNumber = 1;
  }
  void TearDown() override {
    V_DocWriter_DestroyLDObject(doc_);
    std::remove(ld_.c_str());
    std::remove(out_.c_str());
  }
  // Without the schema or xmllint the reason is printed and the test rests on its other checks.
  void ExpectValid() {
    if (!schema_) {
      std::printf("%s\n", why_.c_str());
      return;
    }
    std::string report;
    EXPECT_TRUE(AltoValidates(out_, &report)) << report;
  }
  // Three zones at (500, 100), (100, 100), (100, 50); the first holds the
  // words "cat" and "is" on two lines and a trailing character without a
  // word end, the others one word each.
  void AddPage() {
    TestPage page(3, 0, 6, 4);
    page.zones[0].Zone.Bounds = {500, 100, 700, 300};
    page.zones[1].Zone.Bounds = {100, 100, 300, 200};
    page.zones[2].Zone.Bounds = {100, 50, 300, 90};
    page.zones[0].Zone.Language = 31;
    page.zones[1].Zone.Language = 0;
    page.zones[2].Zone.Language = 1;
    auto& a = page.chars[0];
    SetCharacter(&a[0], 'c', 500, 100, 0, 97);
    SetCharacter(&a[1], 'a', 520, 100, 0, 85, 0, 'o');
    // In this page 4 ends a word; the 1 added on 't' goes with the change of line before "is".
    SetCharacter(&a[2], 't', 540, 100, 4 | 1, 100);
    SetCharacter(&a[3], 'i', 500, 140, 0, 5);
    SetCharacter(&a[4], 's', 520, 140, 4, 0);
    SetCharacter(&a[5], 'x', 540, 140, 0, 50);  // no word end: not written
    a[0].FontStyles |= 0x40;                      // superscript first character
    for (int z = 1; z < 3; ++z) {
      page.lists[z].Count = 1;
      SetCharacter(&page.chars[z][0], z == 1 ? 'B' : 'C', page.zones[z].Zone.Bounds.left,
                   page.zones[z].Zone.Bounds.top, 4, 90);
    }
    // The size must match the lists as filled: 4 + (4 + 184 * 6) + 2 * (4 + 184) = 4 + 1108 + 376
    // = 1488. Adding a character to a zone means changing this sum too.
    page.record.uCharBlockBytes = 4 + (4 + 184 * 6) + 2 * (4 + 184);
    ASSERT_EQ(VK_SUCCESS, doc_->WritePage(page.Record()));
  }
  std::string ld_ = TempPath("alto.ld");
  std::string out_ = TempPath("alto.xml");
  DocumentWriterLD* doc_ = nullptr;
  DOCWRTALTOXMLOPTIONS options_;
  bool schema_ = false;
  std::string why_;
};

TEST_F(AltoConvertTest, ZonesLinesWordsAndConfidences) {
  AddPage();
  options_.uFlags = DOCWRT_ALTOXML_Sort | DOCWRT_ALTOXML_ShowGlyphVariants;
  ASSERT_EQ(VK_SUCCESS, V_ConvertToAltoXml(doc_, out_.c_str(), &options_));
  pugi::xml_document doc;
  ASSERT_TRUE(LoadAlto(out_, &doc));
  EXPECT_STREQ("OCR.0", doc.child("alto").child("Description").child("Processing").attribute("ID").value());
  pugi::xml_node space = doc.child("alto").child("Layout").child("Page").child("PrintSpace");
  std::vector<std::string> order, languages;
  for (pugi::xml_node block : space.children("TextBlock")) {
    order.push_back(block.attribute("HPOS").as_string() + std::string(",") + block.attribute("VPOS").as_string());
    languages.push_back(block.attribute("LANG") ? block.attribute("LANG").value() : "(none)");
  }
  // Written as (500, 100), (100, 100), (100, 50), the zones come out by top edge and then by left
  // edge.
  EXPECT_EQ((std::vector<std::string>{"100,50", "100,100", "500,100"}), order);
  EXPECT_EQ((std::vector<std::string>{"en", "(none)", "zh-Hans"}), languages);
  pugi::xml_node block = space.child("TextBlock").next_sibling().next_sibling();
  pugi::xml_node cat = block.child("TextLine").child("String");
  EXPECT_STREQ("cat", cat.attribute("CONTENT").value());
  // The word takes its lowest confidence, not the mean: 97, 85 and 100 give 0.85. CC has one digit
  // per character with 0 as the best, so the same three give 0, 1, 0.
  EXPECT_STREQ("0.85", cat.attribute("WC").value());
  EXPECT_STREQ("010", cat.attribute("CC").value());
  pugi::xml_node is = block.child("TextLine").next_sibling("TextLine").child("String");
  EXPECT_STREQ("is", is.attribute("CONTENT").value());
  // Confidences 5 and 0 both give 9, the worst digit.
  EXPECT_STREQ("99", is.attribute("CC").value());
  EXPECT_FALSE(is.next_sibling("String"));
  // The word's style comes from its first character.
  std::string style = cat.attribute("STYLEREFS").value();
  pugi::xml_node textStyle =
      doc.child("alto").child("Styles").find_child_by_attribute("TextStyle", "ID", style.c_str());
  EXPECT_STREQ("superscript", textStyle.attribute("FONTSTYLE").value());
  EXPECT_STREQ("Arial", textStyle.attribute("FONTFAMILY").value());
  // Glyphs with their variants.
  pugi::xml_node a = cat.child("Glyph").next_sibling("Glyph");
  EXPECT_STREQ((std::string(cat.attribute("ID").value()) + "_G2").c_str(), a.attribute("ID").value());
  EXPECT_STREQ("0.85", a.attribute("GC").value());
  ASSERT_TRUE(a.child("Variant"));
  EXPECT_STREQ("o", a.child("Variant").attribute("CONTENT").value());
  // The first guess of 'a' is 0 and the second is 'o', so a single Variant is expected.
  EXPECT_FALSE(a.child("Variant").next_sibling());
  ExpectValid();
}

TEST_F(AltoConvertTest, ThroughTheWriterBridgeAndEmptyDocuments) {
  ASSERT_EQ(VK_SUCCESS, V_DocWriterFromOcr(doc_, nullptr, 0, nullptr, out_.c_str(), DOCUMENTFORMAT_ALTOXML,
                                           &options_.Options, nullptr, nullptr, nullptr));
  ExpectValid();
  AddPage();
  // An empty-page entry between two real pages must add no Page element and leave no gap in the
  // numbering: PG.0, PG.1 and nothing after.
  LdEntryInfo empty = {28, 0, LD_ENTRY_EMPTYPAGE, 100, 100, 72, 72};
  ASSERT_EQ(VK_SUCCESS, doc_->WriteEntry2(&empty));
  AddPage();
  options_.uFlags = DOCWRT_ALTOXML_PlainText;
  ASSERT_EQ(VK_SUCCESS, V_DocWriterFromOcr(doc_, nullptr, 0, nullptr, out_.c_str(), DOCUMENTFORMAT_ALTOXML,
                                           &options_.Options, nullptr, nullptr, nullptr));
  pugi::xml_document doc;
  ASSERT_TRUE(LoadAlto(out_, &doc));
  EXPECT_FALSE(doc.child("alto").child("Styles"));
  pugi::xml_node page = doc.child("alto").child("Layout").child("Page");
  EXPECT_STREQ("PG.0", page.attribute("ID").value());
  EXPECT_STREQ("PG.1", page.next_sibling("Page").attribute("ID").value());
  EXPECT_FALSE(page.next_sibling("Page").next_sibling("Page"));
  ExpectValid();
  EXPECT_EQ(VK_ERR_NULL_POINTER, V_ConvertToAltoXml(nullptr, out_.c_str(), &options_));
  EXPECT_EQ(VK_ERR_NULL_POINTER, V_ConvertToAltoXml(doc_, nullptr, &options_));
  EXPECT_EQ(VK_ERR_FILE_CREATE, V_ConvertToAltoXml(doc_, "/nonexistent-dir/a.xml", &options_));
}

}  // namespace
