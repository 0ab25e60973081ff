// A style's property lists read once into records: applying a record must
// leave the run and paragraph records and the reader's state exactly as the
// XML reader in style mode leaves them, whatever the document's modes. Then
// the table routines of the styles module.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "DocxFont.h"
#include "DocxProps.h"
#include "DocxRead.h"
#include "DocxSettings.h"
#include "DocxStructs.h"
#include "DocxStyle.h"
#include "DocxValueTables.h"
#include "DocxXml.h"
#include "GraphicsTable.h"
#include "vkdrw.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_style_records_test {

const char kRecordNamespaces[] =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";

// Records start from the same bytes, padding included, so they compare whole.
DocxRunProps SeededRun() {
  DocxRunProps run;
  std::memset(&run, 0, sizeof run);
  DocxRunProps::Init(&run);
  run.bold = 1;
  run.size = 30;
  return run;
}

DocxParaProps SeededPara() {
  DocxParaProps para;
  std::memset(&para, 0, sizeof para);
  DocxParaProps::Init(&para, 4);
  para.spaceBefore = 20;
  para.tabCount = 1;
  para.tabStops[0].position = 150;
  para.tabStops[0].kind = 2;
  return para;
}

struct RecordsDocument {
  DocxDocument* document = DocxDocument::New();
  pugi::xml_document xml;
  RecordsDocument() {
    document->resolution = 150;
    EXPECT_EQ(document->MakePropertyRecords(), 1);
    std::strcpy(document->themeFonts[0], "Caladea");
    std::strcpy(document->themeFonts[2], "Carlito");
  }
  ~RecordsDocument() { DocxDocument::Delete(VK_SRC, document); }
  DocxNode Parse(const std::string& inner) {
    const std::string text = std::string("<w:x") + kRecordNamespaces + ">" + inner + "</w:x>";
    EXPECT_TRUE(xml.load_string(text.c_str())) << inner;
    return xml.first_child().first_child().internal_object();
  }
};

// The reader state a property list may change.
struct ReaderSnapshot {
  DocxKeepNextChain keepNext;
  int32_t keepLines, keepLinesSet;
  double dropCapSpacing;
  explicit ReaderSnapshot(const DocxDocument* document) {
    std::memcpy(&keepNext, &document->reader.keepNext, sizeof keepNext);
    keepLines = document->reader.keepLines;
    keepLinesSet = document->reader.keepLinesSet;
    dropCapSpacing = document->reader.dropCapSpacing;
  }
  bool operator==(const ReaderSnapshot& o) const {
    return std::memcmp(&keepNext, &o.keepNext, sizeof keepNext) == 0 && keepLines == o.keepLines &&
           keepLinesSet == o.keepLinesSet && dropCapSpacing == o.dropCapSpacing;
  }
};

void ResetReader(DocxDocument* document) {
  std::memset(&document->reader.keepNext, 0, sizeof document->reader.keepNext);
  document->reader.keepLines = document->reader.keepLinesSet = 0;
  document->reader.dropCapSpacing = 0;
}

const char* const kRunLists[] = {
    "<w:b/><w:i w:val=\"0\"/><w:bCs w:val=\"on\"/><w:iCs w:val=\"off\"/><w:caps/><w:smallCaps w:val=\"true\"/>"
    "<w:strike/><w:dstrike/><w:vanish/><w:cs/><w:shadow/><w:outline/><w:emboss/><w:imprint/><w:rtl/>",
    "<w:sz w:val=\"28\"/><w:szCs w:val=\"-4\"/><w:kern w:val=\"2147483648\"/><w:position w:val=\"x\"/>"
    "<w:spacing w:val=\"20\"/><w:sz/>",
    "<w:color w:val=\"auto\"/>",
    "<w:color w:val=\"AUTO\"/><w:color w:val=\"FF0000\"/><w:color/>",
    "<w:color w:val=\"zz\"/>",
    "<w:rFonts w:ascii=\"A\" w:hAnsi=\"B\" w:eastAsia=\"C\" w:cs=\"D\" w:hint=\"eastAsia\"/>",
    "<w:rFonts w:asciiTheme=\"majorHAnsi\" w:hAnsiTheme=\"minorHAnsi\" w:cstheme=\"minorBidi\" w:ascii=\"X\"/>",
    "<w:rFonts w:asciiTheme=\"minorEastAsia\"/><w:rFonts/>",
    // Faces kept padded in the record: order of attributes, empty faces, a
    // repeated one, and more faces than a short list holds.
    "<w:rFonts w:cs=\"D\" w:hAnsi=\"\" w:ascii=\"A\" w:ascii=\"A2\"/><w:b/><w:rFonts w:eastAsia=\"E\"/>",
    "<w:rFonts w:ascii=\"A\" w:hAnsi=\"B\" w:eastAsia=\"C\" w:cs=\"D\"/><w:rFonts w:ascii=\"E\" w:hAnsi=\"F\" "
    "w:eastAsia=\"G\" w:cs=\"H\"/><w:rFonts w:ascii=\"I\" w:cs=\"J\"/><w:rFonts w:hAnsi=\"K\" w:cs=\"L\"/>",
    "<w:u w:val=\"double\"/><w:highlight w:val=\"yellow\"/><w:vertAlign w:val=\"superscript\"/><w:u/>",
    "<w:lang w:val=\"en-US\" w:bidi=\"ar-SA\"/><w:w w:val=\"150\"/><w:fitText w:val=\"720\" w:id=\"3\"/>"
    "<w:bdr w:val=\"single\" w:sz=\"4\"/><w:shd w:fill=\"auto\"/><w:rPr><w:b w:val=\"0\"/></w:rPr>"
    "<a:latin typeface=\"Q\"/><!-- c --><w:unknown/>",
    "",
};

const char* const kParaLists[] = {
    "<w:jc w:val=\"center\"/><w:jc/><w:contextualSpacing/><w:bidi w:val=\"0\"/><w:widowControl/>"
    "<w:wordWrap w:val=\"0\"/><w:textAlignment w:val=\"center\"/><w:divId w:val=\"7\"/>",
    "<w:spacing w:before=\"0\" w:beforeAutospacing=\"1\" w:after=\"12pt\" w:line=\"18pt\" w:lineRule=\"exact\"/>"
    "<w:spacing w:afterAutospacing=\"0\" w:beforeLines=\"150\" w:afterLines=\"250\"/>",
    "<w:spacing w:after=\"0\" w:afterAutospacing=\"1\" w:beforeAutospacing=\"0\" w:line=\"0pt\"/>",
    "<w:ind w:hanging=\"360\" w:firstLine=\"720\" w:left=\"1440\" w:start=\"2880\" w:right=\"240\"/>",
    "<w:ind w:left=\"-720\"/><w:ind w:hanging=\"1in\"/>",
    "<w:tabs><w:tab w:val=\"clear\" w:pos=\"1440\"/><w:tab w:val=\"decimal\" w:pos=\"720\" w:leader=\"dot\"/>"
    "<w:tab w:val=\"right\" w:pos=\"9360\"/></w:tabs><w:tabs/>",
    "<w:keepNext/><w:keepLines/>",
    "<w:keepNext/><w:keepNext w:val=\"0\"/><w:keepLines w:val=\"0\"/>",
    "<w:framePr w:w=\"2000\" w:h=\"500\" w:hRule=\"exact\" w:dropCap=\"drop\" w:hSpace=\"144\"/>"
    "<w:pBdr><w:top w:val=\"single\"/></w:pBdr><w:shd w:fill=\"FF0000\"/><w:cnfStyle w:val=\"1010\"/>"
    "<w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"3\"/></w:numPr><w:top w:val=\"double\"/>"
    "<w:rPr><w:i/></w:rPr><w:pPr><w:jc w:val=\"right\"/></w:pPr>",
    "",
};

std::string ManyTabs() {
  std::string tabs = "<w:tabs>";
  for (int i = 1; i <= 1000; ++i) tabs += "<w:tab w:val=\"left\" w:pos=\"" + std::to_string(i * 10) + "\"/>";
  return tabs + "<w:tab w:val=\"clear\" w:pos=\"10\"/></w:tabs><w:jc w:val=\"both\"/>";
}

// More elements than a record compiles in one pass.
std::string ManyElements(const char* name, const char* attribute) {
  std::string list;
  for (int i = 0; i < 100; ++i)
    list += std::string("<") + name + " " + attribute + "=\"" + std::to_string(i * 7 % 90) + "\"/><w:unknown/>";
  return list;
}

int CancelRecordApply(int32_t, void*) { return -100; }

const char kRecordStyles[] =
    "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"22\"/></w:rPr></w:rPrDefault></w:docDefaults>"
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
    "<w:pPr><w:spacing w:after=\"160\"/></w:pPr><w:rPr><w:rFonts w:asciiTheme=\"minorHAnsi\"/></w:rPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"H1\"><w:basedOn w:val=\"Normal\"/><w:link w:val=\"H1Char\"/>"
    "<w:pPr><w:keepNext/><w:ind w:left=\"720\" w:hanging=\"360\"/><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/>"
    "</w:tabs><w:outlineLvl w:val=\"0\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"32\"/><w:color w:val=\"2F5496\"/>"
    "</w:rPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"H2\"><w:basedOn w:val=\"H1\"/><w:pPr><w:pStyle w:val=\"Quote\"/>"
    "<w:jc w:val=\"center\"/></w:pPr><w:rPr><w:b w:val=\"0\"/><w:rStyle w:val=\"Strong\"/></w:rPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Quote\"><w:pPr><w:ind w:left=\"1440\"/></w:pPr>"
    "<w:rPr><w:i/></w:rPr></w:style>"
    "<w:style w:type=\"character\" w:styleId=\"H1Char\"><w:link w:val=\"H1\"/><w:rPr><w:u w:val=\"single\"/>"
    "</w:rPr></w:style>"
    "<w:style w:type=\"character\" w:styleId=\"Strong\"><w:basedOn w:val=\"H1Char\"/><w:rPr><w:b/></w:rPr>"
    "</w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"CycleA\"><w:basedOn w:val=\"CycleB\"/><w:pPr><w:jc w:val=\"right\"/>"
    "</w:pPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"CycleB\"><w:basedOn w:val=\"CycleA\"/><w:pPr>"
    "<w:spacing w:before=\"100\" w:beforeAutospacing=\"1\"/></w:pPr></w:style>";

// A document whose styles part holds the styles (kRecordStyles unless given).
struct StyledDocument {
  DocxLoadContext* context = DocxLoadContext::New();
  DocxDocument* document = DocxDocument::New();
  std::string xml;
  explicit StyledDocument(const std::string& styles = kRecordStyles) {
    document->resolution = 150;
    EXPECT_EQ(document->MakePropertyRecords(), 1);
    document->UseLoadContext(context);
    xml = std::string("<?xml version=\"1.0\"?><w:styles") + kRecordNamespaces + ">" + styles + "</w:styles>";
    EXPECT_NE(DocxPartCache_AddBytes(&context->partCache, "word/styles.xml",
                                     reinterpret_cast<const uint8_t*>(xml.data()), xml.size()),
              nullptr);
    EXPECT_EQ(DocxStyle_LoadStyles(document), 1);
  }
  ~StyledDocument() {
    DocxDocument::Delete(VK_SRC, document);
    DocxLoadContext::Release(context);
  }
};

// Run or paragraph properties read into *out from the XML, or through a
// record compiled from it and applied.
void ReadRunProps(DocxDocument* document, DocxNode node, DocxRunProps* out, bool viaRecord) {
  DocxPropRecord* record = viaRecord ? DocxRead_CompileRunProps(document, node) : nullptr;
  if (record) DocxRead_ApplyRunRecord(document, record, out);
  else DocxParser_ParseRunProps(document, node, out, 1, nullptr);
  DocxRead_FreeRecord(record);
}
void ReadParaProps(DocxDocument* document, DocxNode node, DocxParaProps* out, bool viaRecord) {
  DocxPropRecord* record = viaRecord ? DocxRead_CompileParaProps(document, node) : nullptr;
  if (record) DocxRead_ApplyParaRecord(document, record, out, 0);
  else DocxParser_ParseParaProps(document, node, out, nullptr, 1, 0);
  DocxRead_FreeRecord(record);
}

}  // namespace docx_style_records_test

using docx_style_records_test::RecordsDocument;
using docx_style_records_test::ReaderSnapshot;

TEST(DocxStyleRecords, OnlyStyleElementsAmongTheListsChildrenAreRead) {
  using namespace docx_style_records_test;
  // Children one letter off, running on, without or with another prefix, and
  // text, comments and instructions between the styles are passed over.
  const std::string kOthers =
      "<w:styl w:styleId=\"N1\"/><w:styles w:styleId=\"N2\"/><w:stylE w:styleId=\"N3\"/><x:style w:styleId=\"N4\"/>"
      "<style w:styleId=\"N5\"/><w:latentStyles><w:style w:styleId=\"N6\"/></w:latentStyles>"
      "<!-- a comment --><?pi ?>text";
  auto style = [](const char* type, const char* id, const char* inner) {
    return std::string("<w:style w:type=\"") + type + "\" w:styleId=\"" + id + "\">" + inner + "</w:style>";
  };
  const StyledDocument doc(kOthers + style("paragraph", "A", "<w:rPr><w:i/></w:rPr>") + kOthers +
                           style("character", "B", "<w:rPr><w:b/></w:rPr>") + kOthers + "<w:docDefaults/>" +
                           style("paragraph", "C", "<w:basedOn w:val=\"A\"/>") + kOthers);
  std::vector<std::string> ids;
  for (const DocxStyleEntry* entry = doc.document->firstStyle; entry; entry = entry->next)
    ids.push_back(std::to_string(entry->ordinal) + entry->styleId);
  EXPECT_EQ(ids, (std::vector<std::string>{"1A", "2B", "3C"}));
  EXPECT_EQ(doc.document->reader.styleCount, 3);
  DocxParaProps para;
  DocxParaProps::Init(&para, doc.document->reader.styleCount);
  DocxRunProps run;
  std::memcpy(&run, doc.document->baseRun, sizeof run);
  EXPECT_EQ(DocxStyle_ApplyStyle(doc.document, "C", nullptr, &para, &run), 1);
  EXPECT_EQ(run.italic, 1);
  for (const char* id : {"N1", "N2", "N3", "N4", "N5", "N6"}) EXPECT_EQ(DocxStyle_Find(doc.document, id), nullptr) << id;
}

TEST(DocxStyleRecords, RunRecordsApplyAsTheReader) {
  using namespace docx_style_records_test;
  RecordsDocument doc;
  std::string lists[std::size(kRunLists) + 3];
  for (size_t i = 0; i < std::size(kRunLists); ++i) lists[i] = kRunLists[i];
  lists[std::size(kRunLists)] = ManyElements("w:sz", "w:val");
  lists[std::size(kRunLists) + 1] = ManyElements("w:rFonts", "w:cs");
  // A face longer than its field is cut alike on both paths.
  lists[std::size(kRunLists) + 2] = "<w:rFonts w:ascii=\"" + std::string(300, 'f') + "\" w:hAnsi=\"" +
                                    std::string(127, 'h') + "\" w:cs=\"" + std::string(128, 'c') + "\"/>";
  for (const std::string& list : lists) {
    const DocxNode first = doc.Parse(list);
    DocxPropRecord* record = DocxRead_CompileRunProps(doc.document, first);
    ASSERT_NE(record, nullptr) << list;
    DocxRunProps byXml = SeededRun(), byRecord = SeededRun();
    EXPECT_EQ(DocxParser_ParseRunProps(doc.document, first, &byXml, 1, nullptr), 1) << list;
    EXPECT_EQ(DocxRead_ApplyRunRecord(doc.document, record, &byRecord), 1) << list;
    EXPECT_EQ(std::memcmp(&byXml, &byRecord, sizeof byXml), 0) << list;
    // The theme is looked up when applied, not when recorded.
    std::strcpy(doc.document->themeFonts[0], "Liberation Serif");
    byXml = SeededRun(), byRecord = SeededRun();
    DocxParser_ParseRunProps(doc.document, first, &byXml, 1, nullptr);
    DocxRead_ApplyRunRecord(doc.document, record, &byRecord);
    EXPECT_EQ(std::memcmp(&byXml, &byRecord, sizeof byXml), 0) << list;
    std::strcpy(doc.document->themeFonts[0], "Caladea");
    DocxRead_FreeRecord(record);
  }
}

TEST(DocxStyleRecords, ParagraphRecordsApplyAsTheReaderInEveryMode) {
  using namespace docx_style_records_test;
  RecordsDocument doc;
  DocxRunProps current = SeededRun();
  doc.document->currentRun = &current;
  std::string lists[std::size(kParaLists) + 2];
  for (size_t i = 0; i < std::size(kParaLists); ++i) lists[i] = kParaLists[i];
  lists[std::size(kParaLists)] = ManyTabs();
  lists[std::size(kParaLists) + 1] = ManyElements("w:ind", "w:left") + "<w:tabs><w:tab w:pos=\"5\"/></w:tabs>";
  for (const std::string& list : lists) {
    const DocxNode first = doc.Parse(list);
    DocxPropRecord* record = DocxRead_CompileParaProps(doc.document, first);
    ASSERT_NE(record, nullptr) << list;
    // Numbering-level mode, autospacing compatibility, pending indents and
    // the applied-as-base flag are read when the record is applied.
    for (int mode = 0; mode < 16; ++mode) {
      const int32_t levelMode = mode & 1, compat = (mode >> 1) & 1, pending = (mode >> 2) & 1, inherited = mode >> 3;
      doc.document->reader.numberingLevelMode = levelMode;
      doc.document->autoSpacingCompat = compat;
      DocxParaProps byXml = SeededPara(), byRecord = SeededPara();
      byXml.pendingIndents = byRecord.pendingIndents = pending;
      DocxRunProps runByXml = SeededRun(), runByRecord = SeededRun();
      ResetReader(doc.document);
      current = runByXml;
      EXPECT_EQ(DocxParser_ParseParaProps(doc.document, first, &byXml, nullptr, 1, inherited), 1) << list;
      runByXml = current;
      const ReaderSnapshot afterXml(doc.document);
      ResetReader(doc.document);
      current = runByRecord;
      EXPECT_EQ(DocxRead_ApplyParaRecord(doc.document, record, &byRecord, inherited), 1) << list;
      runByRecord = current;
      EXPECT_EQ(std::memcmp(&byXml, &byRecord, sizeof byXml), 0) << list << " mode " << mode;
      EXPECT_EQ(std::memcmp(&runByXml, &runByRecord, sizeof runByXml), 0) << list << " mode " << mode;
      EXPECT_TRUE(afterXml == ReaderSnapshot(doc.document)) << list << " mode " << mode;
    }
    DocxRead_FreeRecord(record);
  }
  doc.document->reader.numberingLevelMode = 0;
  doc.document->autoSpacingCompat = 0;
  doc.document->currentRun = nullptr;
}

// Element names reach their own field, whether read from the XML or through
// a record; names that differ in a letter, run on, stop short or carry
// another prefix change nothing.
TEST(DocxStyleRecords, TextAndUnknownChildrenChangeNoListOnEitherPath) {
  using namespace docx_style_records_test;
  RecordsDocument doc;
  DocxRunProps current = SeededRun();
  doc.document->currentRun = &current;
  // Each list read alone and with text, near names and unknown elements
  // around and between its children (first, last, repeated, empty values):
  // the reader tells a text node apart by its empty name only.
  struct Case {
    bool paragraph;
    const char* clean;
    const char* noisy;
  };
  const Case kCases[] = {
      {true, "<w:jc w:val=\"center\"/><w:spacing w:after=\"120\"/>",
       "text<w:jc w:val=\"center\"/>more<w:j w:val=\"right\"/><w:jcx w:val=\"both\"/>"
       "<w:spacing w:after=\"120\"/>tail"},
      {true, "<w:tabs><w:tab w:val=\"right\" w:pos=\"9360\"/></w:tabs><w:keepNext/>",
       "<w:tab w:val=\"left\" w:pos=\"10\"/><w:tabs><w:tab w:val=\"right\" w:pos=\"9360\"/></w:tabs>x"
       "<w:keepNex/><w:keepNext/><w:keepNextt w:val=\"0\"/><x:keepNext w:val=\"0\"/>"},
      {true, "<w:ind w:left=\"720\"/>", "<w:ind w:left=\"720\"/><w:in w:left=\"1\"/><w:indent w:left=\"2\"/> "},
      {true, "", "only text"},
      {false, "<w:b/><w:sz w:val=\"28\"/><w:color w:val=\"FF0000\"/>",
       "a<w:b/>b<w:bb/><w:sz w:val=\"28\"/><w:s w:val=\"10\"/><w:szz w:val=\"12\"/>c<w:color w:val=\"FF0000\"/>"
       "<w:colour w:val=\"00FF00\"/><a:b/>d"},
      {false, "<w:rFonts w:ascii=\"A\"/><w:i w:val=\"0\"/>",
       "<w:rFont w:ascii=\"B\"/>text<w:rFonts w:ascii=\"A\"/><w:i w:val=\"0\"/><w:ii/>"},
      {false, "", "text"},
  };
  for (const Case& c : kCases) {
    for (bool viaRecord : {false, true}) {
      const std::string label = std::string(c.noisy) + (viaRecord ? " (record)" : " (xml)");
      DocxRunProps cleanRun = SeededRun(), noisyRun = SeededRun();
      DocxParaProps cleanPara = SeededPara(), noisyPara = SeededPara();
      for (int pass = 0; pass < 2; ++pass) {
        const DocxNode first = doc.Parse(pass ? c.noisy : c.clean);
        ResetReader(doc.document);
        current = SeededRun();
        if (c.paragraph) ReadParaProps(doc.document, first, pass ? &noisyPara : &cleanPara, viaRecord);
        else ReadRunProps(doc.document, first, pass ? &noisyRun : &cleanRun, viaRecord);
      }
      EXPECT_EQ(std::memcmp(&cleanPara, &noisyPara, sizeof cleanPara), 0) << label;
      EXPECT_EQ(std::memcmp(&cleanRun, &noisyRun, sizeof cleanRun), 0) << label;
    }
  }
  // The clean lists set what they name, so the compares above can fail.
  DocxParaProps para = SeededPara();
  ReadParaProps(doc.document, doc.Parse(kCases[0].noisy), &para, true);
  EXPECT_EQ(para.justification, 2);
  DocxRunProps run = SeededRun();
  ReadRunProps(doc.document, doc.Parse(kCases[4].noisy), &run, true);
  EXPECT_EQ(run.size, 28);
  doc.document->currentRun = nullptr;
}

TEST(DocxStyleRecords, PropertyNamesReachTheirFieldsAndNearNamesNone) {
  using namespace docx_style_records_test;
  RecordsDocument doc;
  struct Field {
    const char* name;
    size_t offset;
    int32_t value;  // after w:val="7"
  };
  const Field kRunFields[] = {
      {"b", offsetof(DocxRunProps, bold), 0},          {"i", offsetof(DocxRunProps, italic), 0},
      {"bCs", offsetof(DocxRunProps, boldCs), 0},      {"iCs", offsetof(DocxRunProps, italicCs), 0},
      {"caps", offsetof(DocxRunProps, caps), 0},       {"smallCaps", offsetof(DocxRunProps, smallCaps), 0},
      {"strike", offsetof(DocxRunProps, strike), 0},   {"dstrike", offsetof(DocxRunProps, doubleStrike), 0},
      {"vanish", offsetof(DocxRunProps, vanish), 0},   {"cs", offsetof(DocxRunProps, complexScript), 0},
      {"shadow", offsetof(DocxRunProps, shadow), 0},   {"outline", offsetof(DocxRunProps, outline), 0},
      {"emboss", offsetof(DocxRunProps, emboss), 0},   {"imprint", offsetof(DocxRunProps, imprint), 0},
      {"rtl", offsetof(DocxRunProps, rightToLeft), 0}, {"sz", offsetof(DocxRunProps, size), 7},
      {"szCs", offsetof(DocxRunProps, sizeCs), 7},     {"kern", offsetof(DocxRunProps, kerning), 7},
      {"position", offsetof(DocxRunProps, position), 7}, {"spacing", offsetof(DocxRunProps, spacing), 7}};
  auto fieldOf = [](const void* record, size_t offset) {
    int32_t value;
    std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof value);
    return value;
  };
  for (const Field& field : kRunFields) {
    const std::string name = field.name;
    // An on/off field read "7" as off; seeded on first so that the read shows.
    const DocxNode on = doc.Parse("<w:" + name + "/>");
    DocxRunProps run = SeededRun();
    std::memset(reinterpret_cast<char*>(&run) + field.offset, 0, sizeof(int32_t));
    EXPECT_EQ(DocxParser_ParseRunProps(doc.document, on, &run, 1, nullptr), 1) << name;
    if (!field.value) {
      EXPECT_EQ(fieldOf(&run, field.offset), 1) << name;
    }
    const DocxNode valued = doc.Parse("<w:" + name + " w:val=\"7\"/>");
    for (int viaRecord = 0; viaRecord < 2; ++viaRecord) {
      run = SeededRun();
      std::memset(reinterpret_cast<char*>(&run) + field.offset, 0x55, sizeof(int32_t));
      ReadRunProps(doc.document, valued, &run, viaRecord);
      EXPECT_EQ(fieldOf(&run, field.offset), field.value) << name << " record " << viaRecord;
    }
  }
  const std::string kNearRunNames =
      "<w:bb/><w:bC/><w:bCss/><w:ii/><w:szc w:val=\"9\"/><w:s w:val=\"9\"/><w:szCsx w:val=\"9\"/>"
      "<w:colo w:val=\"FF0000\"/><w:colors w:val=\"FF0000\"/><w:rFont w:ascii=\"Z\"/><w:rStyles w:val=\"Z\"/>"
      "<w:u2 w:val=\"double\"/><w:ww w:val=\"50\"/><w:spacin w:val=\"9\"/><w:shdw w:fill=\"FF0000\"/>"
      "<w:vanis/><w:vertAlig w:val=\"superscript\"/><w:rt/><w:rPrr><w:i/></w:rPrr><x:b/><a:b/><b/>"
      "<a:solidFil><a:srgbClr val=\"FF0000\"/></a:solidFil><a:latins typeface=\"Q\"/><w:latin typeface=\"Q\"/>"
      "<w:/><w:tt>x</w:tt>";
  const DocxNode nearRun = doc.Parse(kNearRunNames);
  for (int viaRecord = 0; viaRecord < 2; ++viaRecord) {
    DocxRunProps run = SeededRun();
    const DocxRunProps seeded = SeededRun();
    ReadRunProps(doc.document, nearRun, &run, viaRecord);
    EXPECT_EQ(std::memcmp(&run, &seeded, sizeof run), 0) << "record " << viaRecord;
  }
  const Field kParaFields[] = {{"contextualSpacing", offsetof(DocxParaProps, contextualSpacing), 0},
                               {"bidi", offsetof(DocxParaProps, bidi), 0},
                               {"widowControl", offsetof(DocxParaProps, widowControl), 0},
                               {"wordWrap", offsetof(DocxParaProps, widowControl), 0}};
  for (const Field& field : kParaFields) {
    const DocxNode on = doc.Parse(std::string("<w:") + field.name + "/>");
    DocxParaProps para = SeededPara();
    std::memset(reinterpret_cast<char*>(&para) + field.offset, 0, sizeof(int32_t));
    EXPECT_EQ(DocxParser_ParseParaProps(doc.document, on, &para, nullptr, 1, 0), 1) << field.name;
    EXPECT_EQ(fieldOf(&para, field.offset), 1) << field.name;
  }
  const std::string kNearParaNames =
      "<w:j w:val=\"center\"/><w:jcc w:val=\"center\"/><w:tab><w:tab w:pos=\"720\"/></w:tab>"
      "<w:tabss><w:tab w:pos=\"720\"/></w:tabss><w:in w:left=\"720\"/><w:indd w:left=\"720\"/>"
      "<w:spacin w:before=\"240\"/><w:spacings w:before=\"240\"/><w:keepNex/><w:keepLine/>"
      "<w:pageBreakBeforee/><w:pBd><w:top w:val=\"single\"/></w:pBd><w:pPrr><w:jc w:val=\"right\"/></w:pPrr>"
      "<w:pStyl w:val=\"X\"/><w:shdd w:fill=\"FF0000\"/><w:sectP/><w:topp w:val=\"single\"/><w:lef/>"
      "<w:bidii/><w:wordWra/><w:contextualSpacin/><w:cnfStyl w:val=\"1\"/><w:divI w:val=\"3\"/>"
      "<x:jc w:val=\"center\"/><jc w:val=\"center\"/><w:/>";
  const DocxNode nearPara = doc.Parse(kNearParaNames);
  for (int viaRecord = 0; viaRecord < 2; ++viaRecord) {
    DocxParaProps para = SeededPara();
    const DocxParaProps seeded = SeededPara();
    ResetReader(doc.document);
    ReadParaProps(doc.document, nearPara, &para, viaRecord);
    EXPECT_EQ(std::memcmp(&para, &seeded, sizeof para), 0) << "record " << viaRecord;
    EXPECT_EQ(doc.document->sectionBreak, 0);
    EXPECT_EQ(doc.document->reader.keepNext.setHere, 0);
  }
}

TEST(DocxStyleRecords, ResolutionChangeAndCancelAndBadArguments) {
  using namespace docx_style_records_test;
  RecordsDocument doc;
  const DocxNode first = doc.Parse("<w:ind w:left=\"1440\"/><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs>");
  DocxPropRecord* record = DocxRead_CompileParaProps(doc.document, first);
  ASSERT_NE(record, nullptr);
  // Lengths recorded at 150 dpi are read again at another resolution.
  doc.document->resolution = 300;
  DocxParaProps byXml = SeededPara(), byRecord = SeededPara();
  DocxParser_ParseParaProps(doc.document, first, &byXml, nullptr, 1, 0);
  EXPECT_EQ(DocxRead_ApplyParaRecord(doc.document, record, &byRecord, 0), 1);
  EXPECT_DOUBLE_EQ(byRecord.indentLeft, 300);
  EXPECT_EQ(std::memcmp(&byXml, &byRecord, sizeof byXml), 0);
  doc.document->resolution = 150;

  StatusCallbackRecord cancel{0, CancelRecordApply, nullptr};
  doc.document->status = &cancel;
  EXPECT_EQ(DocxRead_ApplyParaRecord(doc.document, record, &byRecord, 0), -100);
  doc.document->status = nullptr;

  EXPECT_EQ(DocxRead_ApplyParaRecord(nullptr, record, &byRecord, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(DocxRead_ApplyParaRecord(doc.document, nullptr, &byRecord, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(DocxRead_ApplyRunRecord(doc.document, nullptr, nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(DocxRead_CompileRunProps(nullptr, first), nullptr);
  DocxRead_FreeRecord(nullptr);
  DocxRead_FreeRecord(record);
}

// Entries of the list apply through their records, a copy held elsewhere
// through the XML: both, applied three times, give the same records.
TEST(DocxStyleRecords, StylesApplyAlikeThroughRecordsAndXml) {
  using namespace docx_style_records_test;
  StyledDocument doc;
  ASSERT_GT(doc.document->reader.styleCount, 0);
  for (const char* id : {"Normal", "H1", "H2", "Quote", "H1Char", "Strong", "CycleA", "CycleB"}) {
    const DocxStyleEntry* entry = DocxStyle_Find(doc.document, id);
    ASSERT_NE(entry, nullptr) << id;
    DocxStyleEntry copy;
    DocxStyleEntry_Copy(&copy, entry);
    const bool character = entry->type == kDocxCharacterStyle;
    // The first application reads the XML (a base style's makes its record),
    // the second makes the record, the third applies it.
    for (int pass = 0; pass < 3; ++pass) {
      DocxParaProps viaList = SeededPara(), viaCopy = SeededPara();
      DocxRunProps runList = SeededRun(), runCopy = SeededRun();
      ResetReader(doc.document);
      EXPECT_EQ(DocxStyle_ApplyStyle(doc.document, id, nullptr, &viaList, &runList), 1) << id;
      const ReaderSnapshot afterList(doc.document);
      ResetReader(doc.document);
      if (character) {
        EXPECT_EQ(DocxStyle_ApplyCharacterStyle(doc.document, &copy, nullptr, &runCopy), 1) << id;
      } else {
        EXPECT_EQ(DocxStyle_ApplyParagraphStyle(doc.document, &copy, &viaCopy, &runCopy), 1) << id;
        // ApplyStyle also notes the style in the paragraph's applied list.
        EXPECT_EQ(viaList.appliedStyleCount, viaCopy.appliedStyleCount + 1) << id;
        viaList.appliedStyleCount = viaCopy.appliedStyleCount = 0;
        std::memset(viaList.appliedStyles, 0, sizeof viaList.appliedStyles);
        std::memset(viaCopy.appliedStyles, 0, sizeof viaCopy.appliedStyles);
        EXPECT_EQ(std::memcmp(&viaList, &viaCopy, sizeof viaList), 0) << id << " pass " << pass;
      }
      EXPECT_EQ(std::memcmp(&runList, &runCopy, sizeof runList), 0) << id << " pass " << pass;
      EXPECT_TRUE(afterList == ReaderSnapshot(doc.document)) << id;
    }
  }
  DocxParaProps untouched = SeededPara(), seeded = SeededPara();
  DocxRunProps run0 = SeededRun(), run1 = SeededRun();
  EXPECT_EQ(DocxStyle_ApplyStyle(doc.document, "Missing", nullptr, &untouched, &run0), 1);
  EXPECT_EQ(std::memcmp(&run0, &run1, sizeof run0), 0);
  EXPECT_EQ(untouched.appliedStyleCount, seeded.appliedStyleCount + 1);
  // The chain as layered: H2 on H1 on Normal, its w:pStyle and w:rStyle read.
  DocxParaProps para = SeededPara();
  DocxRunProps run = SeededRun();
  ASSERT_EQ(DocxStyle_ApplyStyle(doc.document, "H2", nullptr, &para, &run), 1);
  EXPECT_EQ(para.justification, 2);
  EXPECT_DOUBLE_EQ(para.indentLeft, 150);  // Quote's w:ind, applied through w:pStyle
  EXPECT_EQ(para.spaceAfter, 16);
  EXPECT_EQ(run.size, 32);
  EXPECT_EQ(run.bold, 1);  // H2's w:b 0, then Strong's w:b
  EXPECT_NE(run.underline, 0);  // H1Char's, through Strong's base
}

TEST(DocxTableRoutines, CellAtGridColumn) {
  const int32_t spans[] = {1, 2, 0, -5, 3};  // columns 0, 1-2, 3, 4, 5-7
  struct ColumnCase {
    int32_t start, offset, cell;
  };
  static const ColumnCase kCases[] = {
      {0, 0, 0}, {1, 0, 1}, {2, 0, 1}, {0, 3, 2}, {4, 0, 3}, {4, 3, 4}, {7, 0, 4},
      {8, 0, 8},  // past the row: the start comes back
      {3, -4, 3}, {2147483647, 2147483647, 2147483647},
  };
  for (const ColumnCase& c : kCases)
    EXPECT_EQ(DocxTable_FindCellAtColumn(spans, 5, c.start, c.offset), c.cell) << c.start << "+" << c.offset;
  EXPECT_EQ(DocxTable_FindCellAtColumn(spans, 0, 2, 0), 2);
  EXPECT_EQ(DocxTable_FindCellAtColumn(nullptr, 5, 1, 1), 1);
  const int32_t huge[] = {2147483647, 2147483647, 1};
  EXPECT_EQ(DocxTable_FindCellAtColumn(huge, 3, 2147483647, 0), 1);
}

TEST(DocxTableRoutines, ConvertBorder) {
  struct BorderCase {
    int32_t present, style, size;
    int32_t changed, width, pen;
  };
  static const BorderCase kCases[] = {
      {1, 2, 4, 1, 1, 0},     {1, 3, 7, 1, 1, 0},     {1, 4, 8, 1, 2, 7},      {1, 6, 24, 1, 6, 1},
      {1, 22, 96, 1, 25, 24}, {1, 33, 15, 1, 2, 1},   {1, 34, 16, 1, 4, 2},    {1, 35, 16, 1, 4, 0},
      {1, 21, -8, 1, 1, 0},   {1, 1, 16, 0, 0, 0},    {1, 0, 16, 0, 0, 0},     {0, 5, 16, 0, 0, 0},
      {1, 2147483647, 2147483647, 1, 559240531, 0},
  };
  for (const BorderCase& c : kCases) {
    GraphicsCellBorder drawing;
    std::memset(&drawing, 0, sizeof drawing);
    drawing.width = 9;
    drawing.outerEdge = 1;
    DocxBorderSide side{c.present, 0xFF0000FFu, c.style, c.size, 3, 0, 0};
    Docx_ConvertBorder(&drawing, &side);
    if (!c.changed) {
      EXPECT_EQ(drawing.present, 0) << c.style;
      EXPECT_EQ(drawing.width, 9) << c.style;
      continue;
    }
    EXPECT_EQ(drawing.present, 1);
    EXPECT_EQ(drawing.color, 0xFF0000FFu);
    EXPECT_DOUBLE_EQ(drawing.spacing, 3);
    EXPECT_EQ(drawing.width, c.width) << c.style << " " << c.size;
    EXPECT_EQ(drawing.dashStyle, c.pen) << c.style;
    EXPECT_EQ(drawing.outerEdge, 1);  // the table layout's own value stays
  }
  Docx_ConvertBorder(nullptr, nullptr);
}

// Face answers are kept for the process: the same from every thread, cold
// or warm, and the same as the drawing library's.
TEST(DocxFontAvailability, AnswersKeptForTheProcessAlikeFromEveryThread) {
  static const char* const kFaces[] = {"Liberation Sans", "Arial", "Liberation Mono", "No Such Face 91",
                                       "A face name far longer than the thirty-one bytes a description holds"};
  static const int kExpected[] = {1, 1, 1, 0, 0};  // Arial: its metric stand-in
  constexpr int kThreads = 4;
  std::vector<std::vector<int>> answers(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&answers, t] {
      vkdrw::Engine* engine = nullptr;
      if (V_Drw_Create(V_Drw_GetDefaultEngine(), &engine) != 1 || !engine) return;
      for (int round = 0; round < 2; ++round)
        for (const char* face : kFaces) answers[t].push_back(DocxFont_IsFontAvailable(engine, face, 150));
      V_Drw_Destroy(engine);
    });
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(answers[t].size(), 2 * std::size(kFaces)) << t;
    for (size_t i = 0; i < answers[t].size(); ++i)
      EXPECT_EQ(answers[t][i], kExpected[i % std::size(kFaces)]) << kFaces[i % std::size(kFaces)];
  }
  EXPECT_EQ(DocxFont_IsFontAvailable(nullptr, "Arial", 150), 1);
  EXPECT_EQ(DocxFont_IsFontAvailable(nullptr, nullptr, 150), 1);
}

// The style index: the earliest entry of a repeated id wins, an entry without
// id is found by its name, and every lookup of a large list agrees with a
// walk of the list in order.
TEST(DocxStyleRecords, StyleLookupsAgreeWithTheListInOrder) {
  using namespace docx_style_records_test;
  std::string styles;
  for (int i = 0; i < 700; ++i) {
    // Ids repeat every 500 entries; every 97th entry has a name only.
    const std::string id = i % 97 == 5 ? "" : "Id" + std::to_string(i % 500);
    styles += "<w:style w:type=\"paragraph\"" + (id.empty() ? std::string() : " w:styleId=\"" + id + "\"") +
              "><w:name w:val=\"name " + std::to_string(i) + "\"/></w:style>";
  }
  const docx_style_records_test::StyledDocument styled(styles);
  DocxDocument* document = styled.document;
  ASSERT_EQ(document->reader.styleCount, 700);
  std::vector<std::string> keys = {"", "Id", "Id500", "nothing", "name 5", "name 6", "name 699"};
  for (int i = 0; i < 500; ++i) keys.push_back("Id" + std::to_string(i));
  for (const std::string& key : keys) {
    const DocxStyleEntry* expected = nullptr;
    for (const DocxStyleEntry* entry = document->firstStyle; entry && !expected; entry = entry->next)
      if (std::strcmp(entry->styleId[0] ? entry->styleId : entry->name, key.c_str()) == 0) expected = entry;
    EXPECT_EQ(DocxStyle_Find(document, key.c_str()), expected) << key;
  }
  // A repeated id gives the first of its entries.
  const DocxStyleEntry* repeated = DocxStyle_Find(document, "Id7");
  ASSERT_NE(repeated, nullptr);
  EXPECT_STREQ(repeated->name, "name 7");
  ASSERT_NE(DocxStyle_Find(document, "name 5"), nullptr);
  EXPECT_EQ(DocxStyle_Find(document, "name 5")->ordinal, 6);
  EXPECT_EQ(DocxStyle_Find(document, nullptr), nullptr);
}

// The name fields of an entry: the text cut to the field, then zeros to the
// end, whether a field is written once, again with a shorter or longer text,
// or left empty first.
TEST(DocxStyleRecords, NameFieldsHoldTheirTextThenZeros) {
  using namespace docx_style_records_test;
  const std::string longName(300, 'n');
  struct NameCase {
    std::string children;
    std::string name, basedOn, link;
  };
  const NameCase kCases[] = {
      {"<w:name w:val=\"Heading 1\"/><w:basedOn w:val=\"Normal\"/><w:link w:val=\"H1Char\"/>", "Heading 1", "Normal",
       "H1Char"},
      {"<w:name w:val=\"a long first name\"/><w:name w:val=\"short\"/>", "short", "", ""},
      {"<w:name w:val=\"\"/><w:name w:val=\"later\"/><w:basedOn/>", "later", "", ""},
      {"<w:basedOn w:val=\"B\"/><w:basedOn w:val=\"Based on\"/>", "", "Based on", ""},
      {"<w:name w:val=\"" + longName + "\"/><w:link w:val=\"" + longName + "\"/>",
       longName.substr(0, kDocxNameCapacity - 1), "", longName.substr(0, kDocxNameCapacity - 1)},
      {"<w:name w:val=\"" + longName + "\"/><w:name w:val=\"x\"/>", "x", "", ""},
  };
  std::string styles;
  for (size_t i = 0; i < std::size(kCases); ++i)
    styles += "<w:style w:type=\"paragraph\" w:styleId=\"" + (i == 4 ? longName : "S" + std::to_string(i)) +
              "\" w:styleId=\"second\">" + kCases[i].children + "</w:style>";
  const docx_style_records_test::StyledDocument styled(styles);
  DocxDocument* document = styled.document;
  auto expectField = [](const char (&field)[kDocxNameCapacity], const std::string& text, size_t i) {
    EXPECT_EQ(std::string(field), text) << i;
    for (size_t at = text.size(); at < kDocxNameCapacity; ++at) ASSERT_EQ(field[at], 0) << i << " byte " << at;
  };
  size_t i = 0;
  for (const DocxStyleEntry* entry = document->firstStyle; entry; entry = entry->next, ++i) {
    ASSERT_LT(i, std::size(kCases));
    // The first of a repeated attribute counts.
    expectField(entry->styleId, i == 4 ? longName.substr(0, kDocxNameCapacity - 1) : "S" + std::to_string(i), i);
    expectField(entry->name, kCases[i].name, i);
    expectField(entry->basedOn, kCases[i].basedOn, i);
    expectField(entry->link, kCases[i].link, i);
  }
  EXPECT_EQ(i, std::size(kCases));
}

TEST(DocxStyleRecords, TabKindsAndFillsAgreeWithTheirTables) {
  using namespace docx_style_records_test;
  RecordsDocument doc;
  // Every listed name, the inline-matched ones' near names, and odd values.
  const char* const values[] = {"left",  "start",  "center", "right", "end",   "decimal", "bar",    "clear",
                                "number", "none",  "dot",    "hyphen", "underscore", "heavy", "middleDot",
                                "lef",   "lefts",  "Left",   "righ",  "rightt", "cente",  "centers", "do",
                                "dots",  "non",    "nones",  "DOT",   "",      "l",       "r",      "c"};
  for (const char* value : values) {
    const std::string xml = std::string("<w:tab w:val=\"") + value + "\" w:leader=\"" + value + "\" w:pos=\"720\"/>";
    const DocxNode element = doc.Parse(xml);
    DocxTabStop stop{};
    EXPECT_EQ(DocxParser_ParseTab(doc.document, element, &stop), VK_SUCCESS) << value;
    const pugi::xml_node node(element);
    EXPECT_EQ(stop.kind, DocxParser_ParseTabType(node.attribute("w:val"))) << value;
    EXPECT_EQ(stop.fill, DocxParser_ParseTabFill(node.attribute("w:leader"))) << value;
  }
}

// The style reader matches its names letter by letter: each attribute and
// child it reads reaches its field, and names one letter off, running on,
// stopping short or in another case reach none.
TEST(DocxStyleRecords, StyleNamesReachTheirFieldsAndNearNamesNone) {
  const std::string kChildren =
      "<w:name w:val=\"N\"/><w:basedOn w:val=\"B\"/><w:link w:val=\"L\"/><w:pPr><w:jc/></w:pPr>"
      "<w:rPr><w:b/></w:rPr><w:tblPr><w:jc/></w:tblPr><w:tcPr><w:shd/></w:tcPr><w:trPr><w:jc/></w:trPr>"
      "<w:tblStylePr w:type=\"firstRow\"><w:rPr><w:b/></w:rPr></w:tblStylePr>";
  const std::string kNearChildren =
      "<w:nam w:val=\"N\"/><w:names w:val=\"N\"/><w:Name w:val=\"N\"/><x:name w:val=\"N\"/><name w:val=\"N\"/>"
      "<w:basedO w:val=\"B\"/><w:basedOnX w:val=\"B\"/><w:lin w:val=\"L\"/><w:links w:val=\"L\"/>"
      "<w:pP><w:jc/></w:pP><w:pPrs><w:jc/></w:pPrs><w:rP><w:b/></w:rP><w:rPrr><w:b/></w:rPrr>"
      "<w:tblP><w:jc/></w:tblP><w:tblPrs><w:jc/></w:tblPrs><w:tcP><w:shd/></w:tcP><w:tcPrX><w:shd/></w:tcPrX>"
      "<w:trP><w:jc/></w:trP><w:trPrr><w:jc/></w:trPrr><w:tblStyleP w:type=\"firstRow\"><w:rPr><w:b/></w:rPr>"
      "</w:tblStyleP><w:/><w:n/>";
  const docx_style_records_test::StyledDocument styled(
      "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"Real\">" + kChildren +
      "</w:style><w:style w:typ=\"character\" w:types=\"character\" w:Type=\"character\" w:defaul=\"1\" "
      "w:defaults=\"1\" w:styleI=\"A\" w:styleIds=\"B\" styleId=\"C\" w:styleId=\"Near\">" +
      kNearChildren + "</w:style>");
  const DocxStyleEntry* real = styled.document->firstStyle;
  ASSERT_NE(real, nullptr);
  const DocxStyleEntry* near = real->next;
  ASSERT_NE(near, nullptr);
  EXPECT_STREQ(real->styleId, "Real");
  EXPECT_EQ(real->type, kDocxCharacterStyle);
  EXPECT_EQ(real->isDefault, 1);
  EXPECT_STREQ(real->name, "N");
  EXPECT_STREQ(real->basedOn, "B");
  EXPECT_STREQ(real->link, "L");
  for (const DocxNode handle : {real->paraProps, real->runProps, real->tableProps, real->cellProps, real->rowProps})
    EXPECT_NE(handle, nullptr);
  EXPECT_STREQ(near->styleId, "Near");
  EXPECT_EQ(near->type, DocxParser_ParseStyleType(pugi::xml_attribute()));
  EXPECT_EQ(near->isDefault, 0);
  EXPECT_STREQ(near->name, "");
  EXPECT_STREQ(near->basedOn, "");
  EXPECT_STREQ(near->link, "");
  for (const DocxNode handle : {near->paraProps, near->runProps, near->tableProps, near->cellProps, near->rowProps})
    EXPECT_EQ(handle, nullptr);
  DocxStyleEntry plain{};
  EXPECT_NE(std::memcmp(real->conditions, plain.conditions, sizeof plain.conditions), 0);
  EXPECT_EQ(std::memcmp(near->conditions, plain.conditions, sizeof plain.conditions), 0);
}

// Default styles add their own properties in list order wherever they stand:
// the last default's size stays, a middle default's italic stays, styles not
// marked default (or marked 0) and w:style elements outside the list add
// nothing.
TEST(DocxStyleRecords, DefaultStylesApplyInListOrderWhereverTheyStand) {
  using namespace docx_style_records_test;
  struct Style {
    const char* flag;  // w:default value, or null for none
    int size;
    bool italic;
  };
  struct Case {
    std::vector<Style> styles;
    int fillers;  // plain styles between each pair of the above
    int size;     // 0: the run defaults' size
    int italic;
  };
  DocxRunProps fresh;
  std::memset(&fresh, 0, sizeof fresh);
  DocxRunProps::Init(&fresh);
  const Case cases[] = {
      {{{nullptr, 30, true}}, 3, 0, 0},
      {{{"1", 30, false}}, 0, 30, 0},
      {{{nullptr, 40, true}, {"1", 30, false}}, 60, 30, 0},
      {{{"1", 30, false}, {nullptr, 40, true}}, 60, 30, 0},
      {{{"1", 30, false}, {"1", 32, true}, {nullptr, 50, false}, {"1", 34, false}}, 25, 34, 1},
      {{{"0", 30, true}, {"1", 26, false}, {"false", 44, true}}, 5, 26, 0},
      {{{"1", 28, false}, {"1", 0, true}}, 0, 28, 1},
  };
  for (size_t c = 0; c < std::size(cases); ++c) {
    const Case& test = cases[c];
    // A default style inside w:latentStyles is not one of the list's.
    std::string styles = "<w:latentStyles><w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"L\">"
                         "<w:rPr><w:sz w:val=\"60\"/></w:rPr></w:style></w:latentStyles>";
    int id = 0;
    auto add = [&](const char* flag, int size, bool italic) {
      styles += std::string("<w:style w:type=\"paragraph\"") + (flag ? std::string(" w:default=\"") + flag + "\"" : "") +
                " w:styleId=\"S" + std::to_string(id++) + "\"><w:rPr>" + (italic ? "<w:i/>" : "") +
                (size ? "<w:sz w:val=\"" + std::to_string(size) + "\"/>" : "") + "</w:rPr></w:style>";
    };
    for (const Style& style : test.styles) {
      for (int i = 0; i < test.fillers; ++i) add(nullptr, 70 + i % 20, i % 2);
      add(style.flag, style.size, style.italic);
    }
    for (int i = 0; i < test.fillers; ++i) add(nullptr, 90, true);
    const StyledDocument doc(styles);
    EXPECT_EQ(doc.document->reader.styleCount, id) << c;
    EXPECT_EQ(doc.document->defaultRun->size, test.size ? test.size : fresh.size) << c;
    EXPECT_EQ(doc.document->defaultRun->italic, test.italic) << c;
  }
}

// Styles in a row naming one base share the base found for the first of
// them: the earliest entry of a repeated id, a base read after the row, a
// base known by its name only, and a row broken by other names all link as
// a lookup of each name does.
TEST(DocxStyleRecords, StylesInARowNamingOneBaseLinkAsEachLookup) {
  using namespace docx_style_records_test;
  auto style = [](const char* id, const char* inner) {
    return std::string("<w:style w:type=\"paragraph\"") + (*id ? std::string(" w:styleId=\"") + id + "\"" : "") +
           ">" + inner + "</w:style>";
  };
  auto jc = [](const char* value) { return std::string("<w:pPr><w:jc w:val=\"") + value + "\"/></w:pPr>"; };
  const StyledDocument doc(
      style("B1", jc("left").c_str()) + style("B1", jc("right").c_str()) + style("B2", jc("center").c_str()) +
      style("D1", "<w:basedOn w:val=\"B1\"/>") + style("D2", "<w:basedOn w:val=\"B1\"/>") +
      style("D3", "<w:basedOn w:val=\"B2\"/>") + style("D4", "<w:basedOn w:val=\"B1\"/>") +
      style("L1", "<w:basedOn w:val=\"Later\"/>") + style("L2", "<w:basedOn w:val=\"Later\"/>") +
      style("Later", jc("both").c_str()) + style("", ("<w:name w:val=\"Plain\"/>" + jc("right")).c_str()) +
      style("P1", "<w:basedOn w:val=\"Plain\"/>") + style("P2", "<w:basedOn w:val=\"Plain\"/>") +
      style("S1", "<w:basedOn w:val=\"B1x\"/>") + style("S2", "<w:basedOn w:val=\"B1x\"/>") +
      style("B1x", ("<w:basedOn w:val=\"B1x\"/>" + jc("center")).c_str()));
  const struct {
    const char* id;
    int32_t justification;
  } kCases[] = {{"D1", 0}, {"D2", 0}, {"D3", 2}, {"D4", 0}, {"L1", 5}, {"L2", 5},
                {"P1", 3}, {"P2", 3}, {"S1", 2}, {"S2", 2}, {"B1x", 2}, {"B1", 0}};
  for (const auto& c : kCases) {
    DocxParaProps para;
    DocxParaProps::Init(&para, doc.document->reader.styleCount);
    DocxRunProps run;
    std::memcpy(&run, doc.document->baseRun, sizeof run);
    EXPECT_EQ(DocxStyle_ApplyStyle(doc.document, c.id, nullptr, &para, &run), 1) << c.id;
    EXPECT_EQ(para.justification, c.justification) << c.id;
  }
}

// The usual w:type values are told apart inline: every value, near values
// and an absent type give the table's answer.
TEST(DocxStyleRecords, StyleTypesAgreeWithTheirTable) {
  const char* const values[] = {"paragraph", "character", "table",     "numbering", "",         "Paragraph",
                                "paragrap",  "paragraphs", "characte", "characters", "CHARACTER", "p",
                                "c",         "tables",     "paragraph ", " character"};
  std::string styles;
  for (size_t i = 0; i < std::size(values); ++i)
    styles += "<w:style w:type=\"" + std::string(values[i]) + "\" w:styleId=\"T" + std::to_string(i) + "\"/>";
  styles += "<w:style w:styleId=\"Untyped\"/>";
  const docx_style_records_test::StyledDocument styled(styles);
  pugi::xml_document xml;
  for (size_t i = 0; i < std::size(values); ++i) {
    const std::string text = std::string("<x t=\"") + values[i] + "\"/>";
    ASSERT_TRUE(xml.load_string(text.c_str()));
    const DocxStyleEntry* entry = DocxStyle_Find(styled.document, ("T" + std::to_string(i)).c_str());
    ASSERT_NE(entry, nullptr) << values[i];
    EXPECT_EQ(entry->type, DocxParser_ParseStyleType(xml.first_child().attribute("t"))) << '"' << values[i] << '"';
  }
  const DocxStyleEntry* untyped = DocxStyle_Find(styled.document, "Untyped");
  ASSERT_NE(untyped, nullptr);
  EXPECT_EQ(untyped->type, DocxParser_ParseStyleType(pugi::xml_attribute()));
}

// Ids one letter apart, as prefixes of each other or in another case, each
// find their own style; a style naming itself as its base has none, and one
// naming a near id takes that style.
TEST(DocxStyleRecords, NearIdsFindTheirOwnStyles) {
  const char* const ids[] = {"A", "Ab", "Abc", "ab", "A b", "B"};
  std::string styles;
  for (const char* id : ids)
    styles += std::string("<w:style w:type=\"paragraph\" w:styleId=\"") + id + "\"><w:basedOn w:val=\"" +
              (std::strcmp(id, "Ab") == 0 ? "Ab" : std::strcmp(id, "B") == 0 ? "Abc" : "") +
              "\"/><w:pPr>" + (std::strcmp(id, "Abc") == 0 ? "<w:bidi/>" : "<w:jc w:val=\"center\"/>") +
              "</w:pPr></w:style>";
  const docx_style_records_test::StyledDocument styled(styles);
  for (const char* id : ids) {
    const DocxStyleEntry* entry = DocxStyle_Find(styled.document, id);
    ASSERT_NE(entry, nullptr) << id;
    EXPECT_STREQ(entry->styleId, id);
  }
  for (const char* absent : {"", "a", "Abcd", "A ", "Ab ", "b"})
    EXPECT_EQ(DocxStyle_Find(styled.document, absent), nullptr) << absent;
  // A self-based style applies alone; B applies its base Abc (bidi) first.
  for (const char* id : {"Ab", "B"}) {
    DocxParaProps para;
    DocxParaProps::Init(&para, styled.document->reader.styleCount);
    DocxRunProps run;
    std::memcpy(&run, styled.document->baseRun, sizeof run);
    EXPECT_EQ(DocxStyle_ApplyStyle(styled.document, id, nullptr, &para, &run), VK_SUCCESS) << id;
    EXPECT_EQ(para.justification, 2) << id;
    EXPECT_EQ(para.bidi, std::strcmp(id, "B") == 0 ? 1 : 0) << id;
  }
}
