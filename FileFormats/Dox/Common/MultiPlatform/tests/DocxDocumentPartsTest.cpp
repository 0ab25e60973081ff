// Styles, settings, web settings, theme, font table and sections read from
// packages the test writes (python3's zipfile packs the parts).
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <strings.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DocxFont.h"
#include "DocxProps.h"
#include "DocxRead.h"
#include "DocxSection.h"
#include "DocxSettings.h"
#include "DocxStructs.h"
#include "DocxStyle.h"
#include "DocxOpenPackage.h"
#include "DocxTestSupport.h"
#include "DocxUnZip.h"
#include "DocxXml.h"
#include "vkdrw.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_document_parts_test {

// Spliced into an opening tag as attribute text. pugixml does not resolve namespaces and keeps the
// prefix as part of the name, so the readers match names such as "w:pPr" literally and the tests
// must use these same prefixes.
const char kW[] = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                  "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
// The theme test needs its own prefix, since theme parts use a: names where the other parts use w:
// names.
const char kA[] = "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";

// The inner text goes in unescaped, so callers pass finished markup. StyleEntryXml builds most of
// it, and w:docDefaults is written out by hand.
std::string StylesPart(const std::string& inner) {
  return std::string("<?xml version=\"1.0\"?><w:styles ") + kW + ">" + inner + "</w:styles>";
}

// A body with no sections is valid input here: PackageDocument uses Body("") as the main part when
// a test gives none.
std::string Body(const std::string& inner) {
  return std::string("<?xml version=\"1.0\"?><w:document ") + kW + "><w:body>" + inner + "</w:body></w:document>";
}

// The parts zipped into a package in a temporary file.
std::string WritePackage(const std::map<std::string, std::string>& parts) {
  // A writable array and not a string literal, because mkdtemp replaces the trailing X characters
  // in place with the name it created.
  char folder[] = "/tmp/docx_parts_XXXXXX";
  // An empty result marks the failure. PackageDocument stores it as its path, and its destructor
  // then removes nothing.
  if (!mkdtemp(folder)) return {};
  // The package lies directly in its own new folder. The destructor of PackageDocument counts on
  // that when it deletes everything up to the last slash of the path.
  return DocxTest_ZipParts(folder, "package.docx", {parts.begin(), parts.end()});
}

// A document over a package with its property records, as the load makes them.
struct PackageDocument : DocxTestOpenedPackage {
  // The document keeps a pointer to this member from Open until the destructor, so the object has
  // to stay where it was built while the document is in use.
  DocxSectionList sections{};
  // Set only for a package written by this object. Empty means the package belongs to someone else
  // and must outlive this object, as the shared fixtures do.
  std::string path;

  // Taken by value because the map may gain a main part before it is zipped.
  explicit PackageDocument(std::map<std::string, std::string> parts) {
    // Tests that are about styles, settings or fonts need not write a body, but the package still
    // gets a main document part.
    if (!parts.count("word/document.xml")) parts["word/document.xml"] = Body("");
    path = WritePackage(parts);
    Open(path);
  }
  // An existing package, left in place.
  explicit PackageDocument(const char* existing) { Open(existing); }
  // Hides the base's Open so that both constructors also attach the section list.
  // DocxSection_LoadSections fills that list through document->sections.
  void Open(const std::string& package) {
    DocxTestOpenedPackage::Open(package);
    document->sections = &sections;
  }
  // The list is freed while the document still exists. A derived class's members are destroyed
  // before its base, so the pointer to sections is cleared here and the base's destructor cannot
  // meet a dangling one.
  ~PackageDocument() {
    DocxSection_FreeList(&sections);
    document->sections = nullptr;
    // Removes the folder and not just the package: for /tmp/docx_parts_abc/package.docx the
    // argument is /tmp/docx_parts_abc.
    if (!path.empty()) DocxTest_Run("rm -rf '" + path.substr(0, path.rfind('/')) + "'");
  }
  // A paragraph's start as the body pass makes it: the default or base sets, then its w:pPr.
  DocxParaProps Paragraph(const std::string& pPr, DocxRunProps* run) {
    // The result comes back in two places: the paragraph record is returned, and the run
    // properties that the paragraph's style brings are copied to run.
    pugi::xml_document xml;
    const std::string text = std::string("<w:pPr ") + kW + ">" + pPr + "</w:pPr>";
    // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and this
    // method has to return a record.
    EXPECT_TRUE(xml.load_string(text.c_str()));
    // A paragraph that names a style starts from the base sets, which hold w:docDefaults alone,
    // since the style's own chain brings in Normal where it is based on it. Without a name the
    // default sets apply, which already include the default paragraph styles. Starting a named
    // style from the default sets would leak Normal into styles that are not based on it.
    const bool styled = pPr.find("w:pStyle") != std::string::npos;
    DocxParaProps para;
    DocxParaProps::CopyFrom(&para, styled ? document->basePara : document->defaultPara);
    // The reader puts the run side of a paragraph style into document->currentRun, so that shared
    // record is reset for each paragraph before parsing.
    DocxRunProps::CopyFrom(document->currentRun, styled ? document->baseRun : document->defaultRun, 1);
    DocxRunProps& current = *document->currentRun;
    // The toggle rule needs to know which level set a property. The document-default level is
    // seeded from defaultRun even when the record itself was copied from baseRun, which is how a
    // bold default still shows under a named style.
    current.toggles[DocxToggleIndex(kDocxToggleBold, kDocxToggleDocDefault)] = document->defaultRun->bold;
    current.toggles[DocxToggleIndex(kDocxToggleItalic, kDocxToggleDocDefault)] = document->defaultRun->italic;
    // The reader is handed the first child of w:pPr and not the w:pPr element itself.
    EXPECT_EQ(DocxParser_ParseParaProps(document, xml.first_child().first_child().internal_object(), &para, nullptr, 0, 0), 1);
    // Copied out because the next call to Paragraph overwrites currentRun.
    DocxRunProps::CopyFrom(run, document->currentRun, 1);
    return para;
  }
  // Works on top of what run already holds, as a run does on its paragraph. Call Paragraph first,
  // or clear and Init the record; a second call on the same record adds to the first.
  void RunProps(const std::string& rPr, DocxRunProps* run) {
    pugi::xml_document xml;
    const std::string text = std::string("<w:rPr ") + kW + ">" + rPr + "</w:rPr>";
    EXPECT_TRUE(xml.load_string(text.c_str()));
    // Clears the character-style level for the four toggle properties, so that an earlier w:rStyle
    // on this record does not count again. The levels set by the paragraph and the document
    // defaults stay.
    for (int level : {kDocxToggleCharStyle})
      for (int property = 0; property < 4; ++property) run->toggles[DocxToggleIndex(property, level)] = 0;
    EXPECT_EQ(DocxParser_ParseRunProps(document, xml.first_child().first_child().internal_object(), run, 0, nullptr), 1);
  }
};

// The style's name repeats its id, and inner follows w:name, so w:basedOn, w:link, w:pPr and w:rPr
// go in as ready markup. A default style carries w:default="1"; otherwise the attribute is left
// out.
std::string StyleEntryXml(const char* type, const char* id, const std::string& inner, bool isDefault = false) {
  return std::string("<w:style w:type=\"") + type + "\" w:styleId=\"" + id + "\"" +
         (isDefault ? " w:default=\"1\"" : "") + "><w:name w:val=\"" + id + "\"/>" + inner + "</w:style>";
}

}  // namespace docx_document_parts_test

using docx_document_parts_test::PackageDocument;
using docx_document_parts_test::StyleEntryXml;
using docx_document_parts_test::StylesPart;

// Follows one style part from loading to a formatted paragraph. Two paragraph styles are marked
// default, Heading builds on Normal, and Self names itself as its base, which must neither loop
// nor fail.
TEST(DocxStyles, DefaultsBaseSetsAndChains) {
  // Sizes are in half points, so 22 is 11 pt. Spacing and indents are in twips, 1440 to the inch,
  // and become pixels at 150 dpi, which is 9.6 twips to the pixel.
  PackageDocument doc({{"word/styles.xml",
                        StylesPart("<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"22\"/></w:rPr></w:rPrDefault>"
                               "<w:pPrDefault><w:pPr><w:spacing w:after=\"160\"/></w:pPr></w:pPrDefault></w:docDefaults>" +
                               StyleEntryXml("paragraph", "Normal", "<w:pPr><w:jc w:val=\"both\"/></w:pPr><w:rPr><w:i/></w:rPr>", true) +
                               StyleEntryXml("paragraph", "Second", "<w:rPr><w:caps/></w:rPr>", true) +
                               StyleEntryXml("paragraph", "Heading", "<w:basedOn w:val=\"Normal\"/><w:rPr><w:sz w:val=\"32\"/></w:rPr>") +
                               StyleEntryXml("paragraph", "Self", "<w:basedOn w:val=\"Self\"/><w:rPr><w:sz w:val=\"18\"/></w:rPr>"))}});
  DocxDocument* document = doc.document;
  ASSERT_EQ(DocxStyle_LoadStyles(document), 1);
  // Counts entries as they stand in the part: the second default style and the self-based one are
  // kept as styles of their own.
  EXPECT_EQ(document->reader.styleCount, 4);
  EXPECT_EQ(doc.document->baseRun[0].size, 22);  // base: w:docDefaults alone
  // Normal's italic must not be in the base set, or a style not based on Normal would still come
  // out italic.
  EXPECT_EQ(doc.document->baseRun[0].italic, 0);
  // 160 twips are 16.67 pixels, and paragraph spacing is held in whole pixels, cut and not
  // rounded.
  EXPECT_EQ(doc.document->basePara[0].spaceAfter, 16);
  EXPECT_EQ(doc.document->defaultRun[0].italic, 1);  // both default styles reach the default sets
  EXPECT_EQ(doc.document->defaultRun[0].caps, 1);
  // 5 is the stored value for w:jc "both", which comes from Normal.
  EXPECT_EQ(doc.document->defaultPara[0].justification, 5);
  EXPECT_EQ(doc.document->defaultPara[0].styleCount, 4);

  DocxRunProps run;
  // The steps are: base set (size 22, space after 16), then Normal (italic, justified), then
  // Heading (size 32), then the direct w:ind, 720 twips or 75 pixels.
  DocxParaProps para = doc.Paragraph("<w:pStyle w:val=\"Heading\"/><w:ind w:left=\"720\"/>", &run);
  EXPECT_EQ(run.size, 32);
  EXPECT_EQ(run.italic, 1);  // from Normal below Heading
  EXPECT_EQ(para.justification, 5);
  EXPECT_DOUBLE_EQ(para.indentLeft, 75);
  // Neither style in the chain sets spacing, so the value from w:docDefaults comes through.
  EXPECT_EQ(para.spaceAfter, 16);
  // Applying the same style twice to one record has no second effect.
  const int32_t applied = para.appliedStyleCount;
  // The call still reports success. The unchanged count of applied styles shows that the record
  // remembers Heading and skips it.
  EXPECT_EQ(DocxStyle_ApplyStyle(document, "Heading", nullptr, &para, &run), 1);
  EXPECT_EQ(para.appliedStyleCount, applied);

  // A style based on itself is applied once: size 18 replaces the 22 of the base set, and the call
  // returns.
  para = doc.Paragraph("<w:pStyle w:val=\"Self\"/>", &run);
  EXPECT_EQ(run.size, 18);
  DocxStyleEntry entry;
  // FindById returns 1 and fills the entry when the id exists, and 0 when it does not.
  EXPECT_EQ(DocxStyle_FindById(document, "Heading", &entry), 1);
  EXPECT_STREQ(entry.basedOn, "Normal");
  // Style ids are matched with their case, so "heading" is not "Heading".
  EXPECT_EQ(DocxStyle_FindById(document, "heading", &entry), 0);
  // A reference to a style that does not exist is no error: the call succeeds, so a document with
  // a dangling style id still loads.
  EXPECT_EQ(DocxStyle_ApplyStyle(document, "Missing", nullptr, &para, &run), 1);
}

// Bold and italic toggle between style levels: set in both the paragraph and the character style,
// they cancel out. The four cases are the truth table of an exclusive or.
TEST(DocxStyles, ToggleRuleAcrossParagraphAndCharacterStyles) {
  PackageDocument doc({{"word/styles.xml",
                        StylesPart(StyleEntryXml("paragraph", "BoldPara", "<w:rPr><w:b/></w:rPr>") +
                               StyleEntryXml("paragraph", "Plain", "") +
                               StyleEntryXml("character", "BoldChar", "<w:rPr><w:b/></w:rPr>") +
                               StyleEntryXml("character", "PlainChar", ""))}});
  ASSERT_EQ(DocxStyle_LoadStyles(doc.document), 1);
  // One row pairs a paragraph style with a character style and gives the bold expected once both
  // are applied.
  struct ToggleStyleCase {
    const char* paragraphStyle;
    const char* characterStyle;
    int32_t bold;
  };
  static const ToggleStyleCase kCases[] = {{"BoldPara", "BoldChar", 0},
                                           {"BoldPara", "PlainChar", 1},
                                           {"Plain", "BoldChar", 1},
                                           {"Plain", "PlainChar", 0}};
  for (const ToggleStyleCase& c : kCases) {
    DocxRunProps run;
    // The order matters. Paragraph overwrites the whole record and leaves the paragraph-style
    // level in its toggles; RunProps then adds the character-style level and works out the result
    // from both.
    doc.Paragraph(std::string("<w:pStyle w:val=\"") + c.paragraphStyle + "\"/>", &run);
    doc.RunProps(std::string("<w:rStyle w:val=\"") + c.characterStyle + "\"/>", &run);
    EXPECT_EQ(run.bold, c.bold) << c.paragraphStyle << " " << c.characterStyle;
  }
  // The document defaults force it on.
  doc.document->defaultRun[0].bold = 1;
  DocxRunProps run;
  // The paragraph names a style, so its record starts from baseRun, where bold is still off. The
  // changed default arrives only through the document-default toggle level that Paragraph seeds.
  doc.Paragraph("<w:pStyle w:val=\"BoldPara\"/>", &run);
  doc.RunProps("<w:rStyle w:val=\"BoldChar\"/>", &run);
  // The two style levels alone would cancel to 0, as in the first case above; the default wins
  // over that result.
  EXPECT_EQ(run.bold, 1);
}

// A character style with a w:link first takes the run properties of the paragraph style it links
// to, then its own. The second pair links back on itself through w:basedOn, w:link and w:rStyle at
// once, so the reader must stop on its own.
TEST(DocxStyles, LinkedCharacterStyleGetsTheParagraphStylesRunProperties) {
  PackageDocument doc({{"word/styles.xml",
                        StylesPart(StyleEntryXml("paragraph", "Quote", "<w:link w:val=\"QuoteChar\"/><w:rPr><w:i/><w:sz w:val=\"30\"/></w:rPr>") +
                               StyleEntryXml("character", "QuoteChar",
                                     "<w:link w:val=\"Quote\"/><w:rPr><w:sz w:val=\"26\"/></w:rPr>") +
                               // A character style linked to a paragraph style based on it.
                               StyleEntryXml("character", "Loop", "<w:link w:val=\"LoopPara\"/>") +
                               StyleEntryXml("paragraph", "LoopPara", "<w:basedOn w:val=\"Loop\"/><w:link w:val=\"Loop\"/>"
                                                              "<w:rPr><w:rStyle w:val=\"Loop\"/><w:u w:val=\"single\"/></w:rPr>"))}});
  ASSERT_EQ(DocxStyle_LoadStyles(doc.document), 1);
  DocxRunProps run;
  // No paragraph comes first here, so nothing else fills the record. Init sets the starting values
  // over cleared memory.
  std::memset(&run, 0, sizeof run);
  DocxRunProps::Init(&run);
  // Quote gives italic and 30, then QuoteChar's own 26 replaces the size while the italic stays.
  doc.RunProps("<w:rStyle w:val=\"QuoteChar\"/>", &run);
  EXPECT_EQ(run.italic, 1);
  EXPECT_EQ(run.size, 26);  // its own run properties above the linked style's
  // The same record is used again, so it still holds the italic and the size from QuoteChar; the
  // underline is what this call has to add. It can come only from LoopPara, since Loop has no run
  // properties of its own.
  doc.RunProps("<w:rStyle w:val=\"Loop\"/>", &run);
  EXPECT_EQ(run.underline, 1);
  // The depth counter must be back at 0 after a cycle. A level left behind would bring a later
  // application closer to the limit.
  EXPECT_EQ(doc.document->reader.nesting, 0);
}

// Character styles naming others in their own run properties, each the
// next and the first, 40 in a ring: every w:rStyle doubled the work at each
// step; an outermost application now applies a bounded number of chains.
TEST(DocxStyles, StylesNamingEachOtherInTheirRunPropertiesStayBounded) {
  std::string styles;
  // C39 names C0 through the modulo, which closes the ring. Only C0 is italic, so italic in the
  // result proves that C0's own properties were applied.
  for (int i = 0; i < 40; ++i)
    styles += StyleEntryXml("character", ("C" + std::to_string(i)).c_str(),
                            "<w:link w:val=\"P\"/><w:rPr><w:rStyle w:val=\"C" + std::to_string((i + 1) % 40) +
                                "\"/><w:rStyle w:val=\"C0\"/>" + (i == 0 ? "<w:i/>" : "") + "</w:rPr>");
  // The linked style adds three more loops: it is based on itself, it names C1, and the character
  // styles link to it. It is the only style that sets a size, so 30 in the result must have come
  // through a link.
  styles += StyleEntryXml("paragraph", "P", "<w:basedOn w:val=\"P\"/><w:rPr><w:rStyle w:val=\"C1\"/><w:sz w:val=\"30\"/></w:rPr>");
  PackageDocument doc({{"word/styles.xml", StylesPart(styles)}});
  ASSERT_EQ(DocxStyle_LoadStyles(doc.document), 1);
  // Repeated with fresh records on one document, so that a counter or mark left over from one pass
  // would change the next.
  for (int run = 0; run < 3; ++run) {
    DocxRunProps props;
    std::memset(&props, 0, sizeof props);
    DocxRunProps::Init(&props);
    doc.RunProps("<w:rStyle w:val=\"C0\"/>", &props);
    EXPECT_EQ(props.italic, 1);
    EXPECT_EQ(props.size, 30);
    // Both counters belong to the reader and not to the record, so they have to return to 0 when
    // the outermost application ends.
    EXPECT_EQ(doc.document->reader.nesting, 0);
    EXPECT_EQ(doc.document->reader.styleDepth, 0);
  }
}

// Covers three shapes of w:basedOn: a straight chain of 10000, a ring of seven and a pair based on
// each other. The chain goes past the bound on depth, while the rings have no end at all.
TEST(DocxStyles, CyclesAndLongChainsEnd) {
  std::string chain;
  // S0 is the root and the only bold style. Every later style is based on the one before and sets
  // a size from 10 to 59, so a result shows which end of the chain was applied.
  for (int i = 0; i < 10000; ++i)
    chain += StyleEntryXml("paragraph", ("S" + std::to_string(i)).c_str(),
                   i ? "<w:basedOn w:val=\"S" + std::to_string(i - 1) + "\"/><w:rPr><w:sz w:val=\"" +
                           std::to_string(10 + i % 50) + "\"/></w:rPr>"
                     : std::string("<w:rPr><w:b/></w:rPr>"));
  std::string cycle;
  // C0 is based on C1 and so on up to C6, which is based on C0. Their indents run from 100 to 700
  // twips, so the value that ends up on top tells which style was applied last.
  for (int i = 0; i < 7; ++i)
    cycle += StyleEntryXml("paragraph", ("C" + std::to_string(i)).c_str(),
                   "<w:basedOn w:val=\"C" + std::to_string((i + 1) % 7) + "\"/><w:pPr><w:ind w:left=\"" +
                       std::to_string(100 * (i + 1)) + "\"/></w:pPr>");
  PackageDocument doc({{"word/styles.xml",
                        StylesPart(chain + cycle + StyleEntryXml("paragraph", "A", "<w:basedOn w:val=\"B\"/><w:rPr><w:i/></w:rPr>") +
                               StyleEntryXml("paragraph", "B", "<w:basedOn w:val=\"A\"/><w:rPr><w:caps/></w:rPr>"))}});
  ASSERT_EQ(DocxStyle_LoadStyles(doc.document), 1);
  DocxRunProps run;
  doc.Paragraph("<w:pStyle w:val=\"S9999\"/>", &run);
  // 9999 % 50 is 49, so the size is 59, the value S9999 sets itself. The near end of the chain is
  // what the bound keeps.
  EXPECT_EQ(run.size, 10 + 9999 % 50);
  EXPECT_EQ(run.bold, 0);  // the root end of a chain past the bound is cut
  DocxParaProps para = doc.Paragraph("<w:pStyle w:val=\"C0\"/>", &run);
  EXPECT_DOUBLE_EQ(para.indentLeft, 100 * 150.0 / 1440);  // C0's own value is applied last
  // A is italic and B has capitals. Both must show, so cutting the cycle still applies each of the
  // two styles.
  doc.Paragraph("<w:pStyle w:val=\"A\"/>", &run);
  EXPECT_EQ(run.italic, 1);
  EXPECT_EQ(run.caps, 1);
}

// A table style gives two kinds of result: its general run properties go into the run record at
// once, while its conditional parts are handed back as nodes for the caller to apply where a row
// or cell matches.
TEST(DocxStyles, TableStyleConditionsAndNumbering) {
  PackageDocument doc({{"word/styles.xml",
                        StylesPart(StyleEntryXml("table", "Grid", "<w:rPr><w:sz w:val=\"18\"/></w:rPr>"
                                                      "<w:tblStylePr w:type=\"firstRow\"><w:rPr><w:b/></w:rPr></w:tblStylePr>"
                                                      "<w:tblStylePr w:type=\"bogus\"><w:rPr><w:i/></w:rPr></w:tblStylePr>") +
                               StyleEntryXml("table", "Derived", "<w:basedOn w:val=\"Grid\"/>") +
                               StyleEntryXml("paragraph", "List", "<w:pPr><w:numPr><w:numId w:val=\"4\"/></w:numPr></w:pPr>"))}});
  ASSERT_EQ(DocxStyle_LoadStyles(doc.document), 1);
  // Cleared first, because a null slot is how the test tells that the style has no such condition.
  DocxTableStyleConditions table{};
  DocxRunProps run;
  std::memset(&run, 0, sizeof run);
  DocxRunProps::Init(&run);
  // The paragraph record is null here, so the caller asks just for the conditions and the run
  // properties.
  ASSERT_EQ(DocxStyle_ApplyStyle(doc.document, "Grid", &table, nullptr, &run), 1);
  EXPECT_EQ(run.size, 18);
  EXPECT_NE(table.conditions[5], nullptr);  // firstRow
  EXPECT_NE(table.conditions[0], nullptr);  // an unknown type goes to band1Horz
  DocxParaProps para;
  DocxParaProps::Init(&para, 0);
  // Applies the content of one condition node. The nodes point into the loaded styles part, so
  // they can be used only while the document is open.
  EXPECT_EQ(DocxStyle_ApplyTableStyleProps(doc.document, table.conditions[5], &para, &run), 1);
  EXPECT_EQ(run.bold, 1);
  // A fresh record, so that the slots Grid filled cannot be mistaken for Derived's.
  DocxTableStyleConditions derived{};
  ASSERT_EQ(DocxStyle_ApplyStyle(doc.document, "Derived", &derived, nullptr, &run), 1);
  // Conditions are taken from the named style itself and not from its base: Grid has firstRow,
  // Derived has none.
  for (DocxNode slot : derived.conditions) EXPECT_EQ(slot, nullptr);
  // Finds the w:numId inside a style's w:pPr. -1 means no numbering, and it is the same for a
  // style without w:numPr and for an empty id.
  EXPECT_EQ(DocxStyle_NumIdOfStyle(doc.document, "List"), 4);
  EXPECT_EQ(DocxStyle_NumIdOfStyle(doc.document, "Grid"), -1);
  EXPECT_EQ(DocxStyle_NumIdOfStyle(doc.document, ""), -1);
}

// Checks how on/off elements are read: present without w:val means on, as for w:useFELayout, while
// w:val="0" means off, as for the paragraph auto spacing switch.
TEST(DocxSettings, SwitchesEndnotesAndCompatibility) {
  PackageDocument doc({{"word/settings.xml",
                        std::string("<?xml version=\"1.0\"?><w:settings ") + docx_document_parts_test::kW +
                            "><w:evenAndOddHeaders/><w:mirrorMargins/><w:defaultTabStop w:val=\"360\"/><w:endnotePr/>"
                            "<w:compat><w:useFELayout/><w:doNotUseHTMLParagraphAutoSpacing w:val=\"0\"/>"
                            "<w:compatSetting w:name=\"compatibilityMode\" w:val=\"15\"/>"
                            "<w:compatSetting w:name=\"overrideTableStyleFontSizeAndJustification\"/></w:compat>"
                            "</w:settings>"}});
  DocxDocument* document = doc.document;
  ASSERT_EQ(DocxSettings_Load(document), 1);
  EXPECT_EQ(document->evenAndOddHeaders, 1);
  EXPECT_EQ(document->mirrorMargins, 1);
  // 360 twips times 150 / 1440 is 37.5. The tab width keeps its fraction, unlike paragraph
  // spacing.
  EXPECT_DOUBLE_EQ(document->defaultTab, 37.5);
  // An empty w:endnotePr still leaves usable values: format 2, numbering from 1 and no restart.
  EXPECT_EQ(document->endnoteFormat, 2);
  EXPECT_EQ(document->endnoteStart, 1);
  EXPECT_EQ(document->endnoteRestart, 0);
  EXPECT_EQ(document->eastAsianLayout, 1);
  EXPECT_EQ(document->autoSpacingCompat, 0);
  EXPECT_EQ(document->compatibilityMode, 15);
  // This w:compatSetting has a name but no w:val, and it counts as on.
  EXPECT_EQ(document->tableStyleOverride, 1);
}

// The theme part is found through the main part's relationships, so the test writes both. Its
// scheme leaves gaps on purpose: a colour slot without a colour, an empty typeface and several
// slots that are not there.
TEST(DocxSettings, ThemeColoursAndFonts) {
  const std::string rels =
      "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme\" "
      "Target=\"theme/theme1.xml\"/></Relationships>";
  // dk1 is a system colour whose value is in lastClr, lt1 is empty, and the major font's
  // complex-script typeface is empty but is followed by an entry for the Arab script.
  const std::string theme = std::string("<?xml version=\"1.0\"?><a:theme ") + docx_document_parts_test::kA +
                            "><a:themeElements><a:clrScheme name=\"x\"><a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
                            "<a:lt1/><a:lt2><a:srgbClr val=\"E7E6E6\"/></a:lt2><a:accent1><a:srgbClr val=\"4472C4\"/></a:accent1>"
                            "</a:clrScheme><a:fontScheme name=\"f\"><a:majorFont><a:latin typeface=\"Caladea\"/><a:cs typeface=\"\"/>"
                            "<a:font script=\"Arab\" typeface=\"Times New Roman\"/></a:majorFont><a:minorFont>"
                            "<a:latin typeface=\"Carlito\"/><a:cs typeface=\"Liberation Sans\"/></a:minorFont></a:fontScheme>"
                            "</a:themeElements></a:theme>";
  PackageDocument doc({{"word/_rels/document.xml.rels", rels}, {"word/theme/theme1.xml", theme}});
  DocxDocument* document = doc.document;
  ASSERT_EQ(DocxTheme_LoadForStyles(document), 1);
  // The four slots are major latin, major complex script, minor latin and minor complex script.
  EXPECT_STREQ(document->themeFonts[0], "Caladea");
  // The empty a:cs typeface does not count; the face listed for the Arab script fills the slot.
  EXPECT_STREQ(document->themeFonts[1], "Times New Roman");
  EXPECT_STREQ(document->themeFonts[2], "Carlito");
  EXPECT_STREQ(document->themeFonts[3], "Liberation Sans");
  // Scheme order: accent1 first; lt1 with no colour element is white.
  EXPECT_STREQ(document->themeColours[0].name, "accent1");
  // Colours go into the list in scheme order without leaving holes, so accent1, dk1, lt1 and lt2
  // take slots 0 to 3 although the part lists accent1 last.
  EXPECT_STREQ(document->themeColours[1].name, "dk1");
  EXPECT_STREQ(document->themeColours[2].name, "lt1");
  EXPECT_STREQ(document->themeColours[2].value, "FFFFFF");
  EXPECT_STREQ(document->themeColours[3].value, "E7E6E6");
  // An empty name marks the first unused slot, right after the four colours that were given.
  EXPECT_STREQ(document->themeColours[4].name, "");
  // A colour the theme does not define comes back as a single space and not as null or an empty
  // string, so callers have to test for that.
  EXPECT_STREQ(Docx_GetThemeColor(document, "dk2"), " ");
  // Index 4 leads to the minor latin face, while an index that stands for no theme font, such as
  // 9, returns the caller's fallback.
  EXPECT_STREQ(DocxTheme_FontName(document, 4, "fallback"), "Carlito");
  EXPECT_STREQ(DocxTheme_FontName(document, 9, "fallback"), "fallback");

  // The map type is spelled out because bare braces could also stand for a null const char* and so
  // for the other constructor.
  PackageDocument bare(std::map<std::string, std::string>{});
  ASSERT_EQ(DocxTheme_LoadForStyles(bare.document), 1);
  // Without a theme part the load still succeeds and leaves a default face to draw with.
  EXPECT_STREQ(bare.document->themeFonts[2], "Arial");
}

// Divs are looked up by id, and the tree is read from the inside out: an inner div is entered
// before the one around it, and a second div with the same id is then ignored.
TEST(DocxSettings, WebDivsNestedFirstWinsAndBounded) {
  std::string deep;
  // 100000 levels, ids from 1000 up. A reader that went down without a limit would use a stack
  // frame or more per level, so this also checks that the load returns at all.
  for (int i = 0; i < 100000; ++i) deep += "<w:div w:id=\"" + std::to_string(1000 + i) + "\"><w:divsChild>";
  for (int i = 0; i < 100000; ++i) deep += "</w:divsChild></w:div>";
  const std::string web =
      std::string("<?xml version=\"1.0\"?><w:webSettings ") + docx_document_parts_test::kW +
      "><w:divs><w:div w:id=\"7\"><w:marLeft w:val=\"720\"/><w:divBdr><w:top w:val=\"single\" w:sz=\"4\" "
      "w:color=\"auto\"/></w:divBdr><w:divsChild><w:div w:id=\"7\"><w:marLeft w:val=\"1440\"/></w:div>"
      "<w:div w:id=\"8\"/></w:divsChild></w:div><w:div><w:divsChild><w:div w:id=\"9\"/></w:divsChild></w:div>" +
      deep + "</w:divs></w:webSettings>";
  PackageDocument doc({{"word/webSettings.xml", web}});
  ASSERT_EQ(DocxWebSettings_Load(doc.document), 1);
  // Id 7 is used twice: the outer div has 720 twips (75 pixels) and the inner one 1440 (150
  // pixels). The 150 below tells which of them was kept.
  const DocxWebDiv* seven = DocxWebSettings_FindDiv(doc.document, 7);
  ASSERT_NE(seven, nullptr);
  EXPECT_DOUBLE_EQ(seven->marginLeft, 150);  // the inner div entered first
  EXPECT_EQ(seven->nested, 1);
  const DocxWebDiv* eight = DocxWebSettings_FindDiv(doc.document, 8);
  ASSERT_NE(eight, nullptr);
  // The parent is recorded by id, so a lookup of 8 can go on to 7.
  EXPECT_EQ(eight->parentId, 7);
  EXPECT_EQ(DocxWebSettings_FindDiv(doc.document, 9), nullptr);  // inside a div without id
  // The outermost deep div is found, and the one beyond the nesting limit is not. Too much depth
  // cuts the tree but does not fail the load.
  EXPECT_NE(DocxWebSettings_FindDiv(doc.document, 1000), nullptr);
  EXPECT_EQ(DocxWebSettings_FindDiv(doc.document, 1000 + kDocxMaxDivNesting + 1), nullptr);
}

// The font table is read together with a drawing engine, because an entry also records whether the
// face can really be drawn.
TEST(DocxFonts, TableEntriesAndAvailability) {
  // Four entries for the four situations: complete data, a symbol character set, a face that does
  // not exist, and a panose string of 19 digits where 20 are needed.
  std::string fonts = std::string("<?xml version=\"1.0\"?><w:fonts ") + docx_document_parts_test::kW + ">" +
                      "<w:font w:name=\"Arial\"><w:altName w:val=\"Helvetica\"/><w:panose1 w:val=\"020B0604020202020204\"/>"
                      "<w:charset w:val=\"80\"/><w:family w:val=\"swiss\"/><w:pitch w:val=\"variable\"/></w:font>"
                      "<w:font w:name=\"Liberation Sans\"><w:altName w:val=\"Arial\"/><w:charset w:val=\"02\"/></w:font>"
                      "<w:font w:name=\"No Such Face 91\"><w:altName w:val=\"Liberation Sans\"/></w:font>"
                      "<w:font w:name=\"Courier New\"><w:panose1 w:val=\"0207030902020502040\"/><w:family w:val=\"modern\"/>"
                      "<w:pitch w:val=\"fixed\"/></w:font>";
  // Far more entries than the reader keeps. The four named ones come first, so they are inside the
  // limit and can be looked up.
  for (int i = 0; i < 100000; ++i) fonts += "<w:font w:name=\"F" + std::to_string(i) + "\"/>";
  fonts += "</w:fonts>";
  PackageDocument doc({{"word/fontTable.xml", fonts}});
  // The engine must exist before the table is loaded, since the availability test measures with
  // it.
  ASSERT_EQ(V_Drw_Create(V_Drw_GetDefaultEngine(), &doc.document->measureEngine), VK_SUCCESS);
  // Hands the engine over to the document, which then releases it; the test has no release of its
  // own.
  doc.document->ownsMeasureEngine = 1;
  ASSERT_EQ(DocxFont_LoadFontTable(doc.document), 1);
  // The surplus entries are dropped and the load still returns 1.
  EXPECT_EQ(doc.document->reader.fontCount, kDocxMaxFonts);
  const DocxFontEntry* arial = Docx_FindFont(doc.document, "Arial");
  ASSERT_NE(arial, nullptr);
  // w:charset is hexadecimal: "80" is 128.
  EXPECT_EQ(arial->charSet, 128);
  // The family value sits in the high four bits and the pitch in the low ones, so the two can be
  // combined in one byte.
  EXPECT_EQ(arial->family, 0x20);
  EXPECT_EQ(arial->pitch, 2);
  EXPECT_EQ(arial->panose[1], 0x0B);
  EXPECT_EQ(arial->notAvailable, 0);  // its metric-compatible stand-in counts as the face
  const DocxFontEntry* missing = Docx_FindFont(doc.document, "No Such Face 91");
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->notAvailable, 1);  // the drawing library substitutes another face
  const DocxFontEntry* liberation = Docx_FindFont(doc.document, "Liberation Sans");
  ASSERT_NE(liberation, nullptr);
  EXPECT_EQ(liberation->charSet, 2);
  EXPECT_EQ(liberation->notAvailable, 0);
  const DocxFontEntry* courier = Docx_FindFont(doc.document, "Courier New");
  ASSERT_NE(courier, nullptr);
  // An odd number of digits cannot be split into ten bytes, so the whole panose stays zero instead
  // of being filled in part.
  for (uint8_t byte : courier->panose) EXPECT_EQ(byte, 0);
  EXPECT_EQ(courier->notAvailable, 0);  // no alternative name: never tested
  // 0x30 for modern combined with 1 for fixed pitch.
  EXPECT_EQ(courier->family | courier->pitch, 0x31);
  // The same test as the load runs, called directly; 150 is the resolution. Arial and Calibri
  // count as present through a compatible face, while a made-up name does not.
  EXPECT_EQ(DocxFont_IsFontAvailable(doc.document->measureEngine, "Liberation Sans", 150), 1);
  EXPECT_EQ(DocxFont_IsFontAvailable(doc.document->measureEngine, "Arial", 150), 1);
  EXPECT_EQ(DocxFont_IsFontAvailable(doc.document->measureEngine, "Calibri", 150), 1);
  EXPECT_EQ(DocxFont_IsFontAvailable(doc.document->measureEngine, "No Such Face 91", 150), 0);
  // Font names are looked up with their case.
  EXPECT_EQ(Docx_FindFont(doc.document, "arial"), nullptr);
}

// Four sections in one body: three end in a paragraph's w:sectPr and the last belongs to the body.
// Together they cover equal and explicit columns, inherited references, a repeated w:cols, a
// negative margin and margins wider than the page.
TEST(DocxSections, ColumnsReferencesAndTheContinuousRule) {
  const std::string body = docx_document_parts_test::Body(
      "<w:p><w:pPr><w:sectPr><w:headerReference w:type=\"default\" r:id=\"rH\"/><w:footerReference w:type=\"first\" r:id=\"rF\"/>"
      "<w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:cols w:num=\"2\" w:space=\"720\"/><w:titlePg/></w:sectPr></w:pPr></w:p>"
      "<w:p><w:pPr><w:sectPr><w:type w:val=\"continuous\"/><w:pgSz w:w=\"15840\" w:h=\"12240\" w:orient=\"landscape\"/>"
      "<w:cols w:num=\"3\" w:equalWidth=\"0\"><w:col w:w=\"2000\" w:space=\"100\"/><w:col w:w=\"3000\"/></w:cols>"
      "<w:headerReference r:id=\"rX\"/></w:sectPr></w:pPr></w:p>"
      "<w:p><w:pPr><w:sectPr><w:cols w:num=\"1\"/><w:cols w:num=\"40\"/><w:pgNumType w:start=\"5\" w:fmt=\"upperRoman\"/>"
      "</w:sectPr></w:pPr></w:p>"
      "<w:sectPr><w:pgMar w:top=\"-1440\" w:left=\"50000\" w:right=\"50000\"/><w:cols w:num=\"2000000000\"/></w:sectPr>");
  PackageDocument doc({{"word/document.xml", body}});
  ASSERT_EQ(DocxSection_LoadSections(doc.document, doc.context), 1);
  ASSERT_EQ(doc.sections.count, 4);
  const DocxSectionProps* first = doc.sections.first;
  // Fatal, because the column array is indexed just below and would be too short if the count were
  // wrong.
  ASSERT_EQ(first->columnCount, 2);
  // 12240 twips are 1275 pixels; less two default margins of 150 that is 975. One gap of 75 is
  // taken off and the rest is halved, which gives 450.
  EXPECT_DOUBLE_EQ(first->columns[0].width, (975.0 - 75) / 2);
  // With equal columns the last one carries the gap as well, although nothing follows it.
  EXPECT_DOUBLE_EQ(first->columns[1].space, 75);
  EXPECT_STREQ(first->references[kDocxDefaultHeader].id, "rH");
  EXPECT_STREQ(first->references[kDocxFirstFooter].id, "rF");
  EXPECT_EQ(first->titlePage, 1);
  const DocxSectionProps* second = first->next;
  EXPECT_EQ(second->sectionType, 0);  // continuous between portrait and landscape
  EXPECT_EQ(second->orientation, 1);
  EXPECT_STREQ(second->references[kDocxDefaultHeader].id, "rH");  // inherited; a typeless reference stores nothing
  // The second section has no w:footerReference at all; the flag comes with the reference it takes
  // over from the first.
  EXPECT_EQ(second->hasFooter, 1);
  ASSERT_EQ(second->columnCount, 3);
  // Explicit widths keep their fraction: 2000 twips are 208.33 pixels and the 100 twips of space
  // are 10.42.
  EXPECT_NEAR(second->columns[0].width, 2000 * 150.0 / 1440, 1e-9);
  EXPECT_NEAR(second->columns[0].space, 100 * 150.0 / 1440, 1e-9);
  // w:num says three but only two w:col follow. The third column exists with zero width and space,
  // so a loop up to columnCount stays inside the array.
  EXPECT_EQ(second->columns[2].width, 0);
  EXPECT_EQ(second->columns[2].space, 0);
  const DocxSectionProps* third = second->next;
  ASSERT_EQ(third->columnCount, 40);  // the second w:cols sizes the array for its own count
  // Reading the 40th column checks the array's size as well as its contents: the first w:cols in
  // this section asked for just one.
  EXPECT_GT(third->columns[39].width, 0);
  EXPECT_EQ(third->numberingStart, 5);
  // A start value needs its own flag, since the number alone does not say whether the document
  // gave one.
  EXPECT_EQ(third->hasNumberingStart, 1);
  const DocxSectionProps* last = third->next;
  // 50000 twips are 5208 pixels on each side of a page 1275 wide. Nothing is left to divide, so
  // the count of two billion is not even brought down to the limit but falls to one.
  EXPECT_EQ(last->columnCount, 1);  // no text width: one column
  EXPECT_EQ(last->lastColumnWidth, 0);
  // A negative top margin means an exact one: the sign goes into this flag and the margin is
  // stored as 150 and not as -150.
  EXPECT_EQ(last->topMarginExact, 1);
  EXPECT_DOUBLE_EQ(last->marginTop, 150);
  // Loading leaves the current section at the start of the list, ready for a pass over the body.
  EXPECT_EQ(doc.document->currentSection, first);
}

TEST(DocxSections, ColumnCountsAreClamped) {
  struct ColumnCase {
    const char* num;
    int32_t count;
  };
  // Zero, negative and non-numeric counts become one column, a huge one is cut to the limit, and
  // 13 shows that a reasonable count is left alone.
  static const ColumnCase kCases[] = {{"0", 1}, {"-1", 1}, {"2000000000", kDocxMaxColumns}, {"x", 1}, {"13", 13}};
  for (const ColumnCase& c : kCases) {
    PackageDocument doc({{"word/document.xml",
                          docx_document_parts_test::Body(std::string("<w:sectPr><w:cols w:num=\"") + c.num + "\"/></w:sectPr>")}});
    ASSERT_EQ(DocxSection_LoadSections(doc.document, doc.context), 1);
    EXPECT_EQ(doc.sections.last->columnCount, c.count) << c.num;
    // Many columns share one text width, and the gaps between them must not push the last width
    // below zero.
    EXPECT_GE(doc.sections.last->lastColumnWidth, 0) << c.num;
  }
  // A body without w:sectPr still gets one section with the built-in page: 8.5 inches wide (1275
  // pixels), 1 inch margins (150) and 975 pixels of text between them.
  PackageDocument none({{"word/document.xml", docx_document_parts_test::Body("<w:p/>")}});
  ASSERT_EQ(DocxSection_LoadSections(none.document, none.context), 1);
  ASSERT_EQ(none.sections.count, 1);
  EXPECT_DOUBLE_EQ(none.sections.first->pageWidth, 1275);
  EXPECT_DOUBLE_EQ(none.sections.first->marginLeft, 150);
  EXPECT_DOUBLE_EQ(none.sections.first->headerDistance, 75);
  EXPECT_DOUBLE_EQ(none.sections.first->lastColumnWidth, 975);
  // A page width of zero is refused with a status of its own instead of being replaced by the
  // default, so the load stops before any layout could divide by it.
  PackageDocument zero({{"word/document.xml", docx_document_parts_test::Body("<w:sectPr><w:pgSz w:w=\"0\"/></w:sectPr>")}});
  EXPECT_EQ(DocxSection_LoadSections(zero.document, zero.context), -11);
}

// Reads single w:sectPr elements without a package, so a failing row points straight at the
// attribute parser.
TEST(DocxSections, MarginAttributesEachSetTheirOwnEdge) {
  // Twips at 150 dpi; the defaults are 1 in (150) for the edges and 0.5 in
  // (75) for the header and footer distances.
  struct MarginCase {
    const char* attributes;
    double top, bottom, left, right, header, footer, gutter;
  };
  // 144 twips are 15 pixels, so the first row has a different value for each edge and two swapped
  // edges would show. In the other rows the edges that are not named must keep their defaults.
  static const MarginCase kCases[] = {
      {"w:top=\"144\" w:bottom=\"288\" w:left=\"432\" w:right=\"576\" w:header=\"720\" w:footer=\"864\" "
       "w:gutter=\"1008\"",
       15, 30, 45, 60, 75, 90, 105},
      {"w:gutter=\"144\" w:right=\"288\"", 150, 150, 150, 30, 75, 75, 15},
      // The first of a repeated attribute counts.
      {"w:top=\"288\" w:top=\"1440\" w:left=\"144\" w:left=\"0\"", 30, 150, 15, 150, 75, 75, 0},
      // Near names and other prefixes are no margin.
      {"w:t=\"1\" w:tops=\"1\" w:bot=\"1\" w:lefts=\"1\" w:r=\"1\" w:head=\"1\" w:footers=\"1\" w:g=\"1\" "
       "top=\"1\" x:left=\"1\" w:Top=\"1\" w:botto=\"1\" w:Right=\"1\" w:gutters=\"1\" w:=\"1\" w:headerr=\"1\" "
       "w:foote=\"1\"",
       150, 150, 150, 150, 75, 75, 0},
  };
  DocxDocument* document = DocxDocument::New();
  // A document made on its own has not been through a load, so the resolution is set by hand; the
  // conversion from twips needs it.
  document->resolution = 150;
  for (const MarginCase& c : kCases) {
    const std::string xml = std::string("<w:sectPr><w:pgMar ") + c.attributes + "/></w:sectPr>";
    pugi::xml_document parsed;
    ASSERT_TRUE(parsed.load_string(xml.c_str())) << c.attributes;
    // Cleared because the reader fills this record in place, and the pointer to its columns has to
    // start as null.
    DocxSectionProps section{};
    const DocxSectionProps* s = &section;
    ASSERT_EQ(DocxSection_ReadSectPr(document, parsed.first_child(), &section, nullptr), 1) << c.attributes;
    // The reader allocates the column array and the caller owns it. The margins are stored in the
    // record itself, so the array can go before they are checked.
    V_LocalFree(section.columns, VK_SRC);
    EXPECT_DOUBLE_EQ(s->marginTop, c.top) << c.attributes;
    EXPECT_DOUBLE_EQ(s->marginBottom, c.bottom) << c.attributes;
    EXPECT_DOUBLE_EQ(s->marginLeft, c.left) << c.attributes;
    EXPECT_DOUBLE_EQ(s->marginRight, c.right) << c.attributes;
    EXPECT_DOUBLE_EQ(s->headerDistance, c.header) << c.attributes;
    EXPECT_DOUBLE_EQ(s->footerDistance, c.footer) << c.attributes;
    EXPECT_DOUBLE_EQ(s->gutter, c.gutter) << c.attributes;
  }
  // Made with New and not by a package, so the test releases it.
  DocxDocument::Delete(VK_SRC, document);
}

TEST(DocxSections, PageSizeColumnAndGridAttributesAreThoseALookupByNameFinds) {
  // Each list is read as it stands and as the lookups by name of its known
  // attributes would see it (each once, in a fixed order): the records agree.
  struct AttributeCase {
    // The element under test, the attribute names the reader knows for it, and the attribute text
    // as a document might write it.
    const char* element;
    std::vector<const char*> names;
    const char* attributes;
  };
  // The order here differs from the order in the cases on purpose: the result must not depend on
  // the order in which the attributes were written.
  const std::vector<const char*> size = {"w:h", "w:w", "w:orient"};
  const std::vector<const char*> cols = {"w:num", "w:sep", "w:equalWidth", "w:space"};
  const std::vector<const char*> grid = {"w:type", "w:charSpace", "w:linePitch"};
  // New rows belong at the end, because the checks after the loop pick rows 1, 6, 7, 11 and 12 by
  // index.
  const AttributeCase kCases[] = {
      {"w:pgSz", size, "w:w=\"12240\" w:h=\"15840\" w:orient=\"portrait\""},
      {"w:pgSz", size, "w:w=\"2880\" w:w=\"5760\" w:h=\"4320\" w:h=\"0\" w:orient=\"landscape\" w:orient=\"portrait\""},
      {"w:pgSz", size, "w:ww=\"1\" w:=\"1\" w:W=\"1\" w:H=\"1\" w:hh=\"1\" h=\"1\" x:w=\"1\" w:orien=\"landscape\" "
                       "w:orients=\"landscape\" w:code=\"9\" w:w=\"2880\""},
      {"w:pgSz", size, "w:h=\"-5\""},
      {"w:pgSz", size, "w:h=\"0x10\" w:w=\" 4320\""},
      {"w:cols", cols, "w:num=\"3\" w:space=\"720\" w:sep=\"1\""},
      {"w:cols", cols, "w:num=\"2\" w:num=\"4\" w:space=\"360\" w:space=\"1440\" w:sep=\"0\" w:sep=\"1\" "
                       "w:equalWidth=\"1\" w:equalWidth=\"0\""},
      {"w:cols", cols, "w:nu=\"5\" w:numm=\"5\" w:Num=\"5\" num=\"5\" r:num=\"5\" w:se=\"1\" w:seps=\"1\" "
                       "w:equalWidt=\"0\" w:equalWidths=\"0\" w:spac=\"99\" w:spaces=\"99\" w:s=\"1\" w:num=\"2\""},
      {"w:cols", cols, "w:equalWidth=\"false\" w:num=\"2\"><w:col w:w=\"4000\" w:space=\"100\"/><w:col w:w=\"3000\"/"},
      {"w:cols", cols, ""},
      {"w:docGrid", grid, "w:type=\"lines\" w:linePitch=\"360\" w:charSpace=\"-4\""},
      {"w:docGrid", grid, "w:type=\"snapToChars\" w:type=\"lines\" w:linePitch=\"312\" w:linePitch=\"1\" "
                          "w:charSpace=\"7\" w:charSpace=\"8\""},
      {"w:docGrid", grid, "w:typ=\"lines\" w:types=\"lines\" w:charSpac=\"1\" w:linePitchs=\"1\" w:t=\"lines\" "
                          "w:linepitch=\"1\" w:Type=\"lines\" w:linePitch=\"240\""},
  };
  DocxDocument* document = DocxDocument::New();
  document->resolution = 150;
  // The outcome of one read, with the columns copied out as plain numbers so that they can be
  // compared after the array is freed.
  struct Read {
    int status;
    DocxSectionProps section;
    std::vector<double> columns;
  };
  auto read = [document](const std::string& child) {
    std::unique_ptr<Read> made(new Read());
    Read& r = *made;
    // The records are compared byte by byte later, so padding and fields the reader does not touch
    // must hold the same bytes in both.
    std::memset(&r.section, 0, sizeof r.section);
    pugi::xml_document parsed;
    const std::string xml = "<w:sectPr>" + child + "</w:sectPr>";
    EXPECT_TRUE(parsed.load_string(xml.c_str())) << child;
    r.status = DocxSection_ReadSectPr(document, parsed.first_child(), &r.section, nullptr);
    // Two numbers per column, the space first and then the width, so columns[0] is the first gap
    // and columns[1] the first width.
    for (int32_t i = 0; r.section.columns && i < r.section.columnCount; ++i) {
      r.columns.push_back(r.section.columns[i].space);
      r.columns.push_back(r.section.columns[i].width);
    }
    V_LocalFree(r.section.columns, VK_SRC);
    // Two reads get two different addresses. Left in place, the pointer would make equal records
    // look different in memcmp.
    r.section.columns = nullptr;
    return made;
  };
  for (const AttributeCase& c : kCases) {
    const std::string child = std::string("<") + c.element + " " + c.attributes + "/>";
    // Self-closed unless the list carries its own children.
    const bool nested = std::strstr(c.attributes, "><") != nullptr;
    // The row with w:col children ends in an open "/", which the ">" added here closes; the end
    // tag then follows. The other rows are plain attribute lists and stay self-closed.
    const std::string full = nested ? std::string("<") + c.element + " " + c.attributes + "></" + c.element + ">" : child;
    // pugixml acts as the judge: its lookup by name returns the first attribute with exactly that
    // name, and this is what the section reader is held to.
    pugi::xml_document judge;
    ASSERT_TRUE(judge.load_string(full.c_str())) << c.attributes;
    const pugi::xml_node node = judge.first_child();
    std::string canonical = std::string("<") + c.element;
    // Known attributes only, once each and in the fixed order. For row 1 this leaves w:h="4320"
    // w:w="2880" w:orient="landscape".
    for (const char* name : c.names)
      if (const pugi::xml_attribute a = node.attribute(name)) canonical += std::string(" ") + name + "=\"" + a.value() + "\"";
    canonical += ">";
    // Children are copied with everything they carry, so that only the attributes of the outer
    // element differ between the two texts.
    for (pugi::xml_node col = node.first_child(); col; col = col.next_sibling()) {
      canonical += "<w:col";
      for (pugi::xml_attribute a = col.first_attribute(); a; a = a.next_attribute())
        canonical += std::string(" ") + a.name() + "=\"" + a.value() + "\"";
      canonical += "/>";
    }
    canonical += std::string("</") + c.element + ">";
    // Both texts go through the same reader. If it took a near name or the last of a repeated
    // attribute, the two results would part here.
    const std::unique_ptr<Read> as = read(full), looked = read(canonical);
    EXPECT_EQ(as->status, looked->status) << c.attributes;
    // Compares the complete record, so a stray attribute that reaches an unrelated field is
    // noticed too.
    EXPECT_EQ(std::memcmp(&as->section, &looked->section, sizeof as->section), 0) << c.attributes;
    EXPECT_EQ(as->columns, looked->columns) << c.attributes;
  }
  // The first of a repeated attribute counts; near names count for nothing.
  const std::unique_ptr<Read> repeated = read(std::string("<w:pgSz ") + kCases[1].attributes + "/>");
  EXPECT_EQ(repeated->status, VK_SUCCESS);
  // 2880 twips are 300 pixels; the second w:w would have given 600.
  EXPECT_DOUBLE_EQ(repeated->section.pageWidth, 300);
  // The second w:h is 0, so this also shows that a later value does not overwrite a good one.
  EXPECT_DOUBLE_EQ(repeated->section.pageHeight, 450);
  EXPECT_EQ(repeated->section.orientation, 1);
  const std::unique_ptr<Read> columns = read(std::string("<w:cols ") + kCases[6].attributes + "/>");
  EXPECT_EQ(columns->section.columnCount, 2);
  EXPECT_EQ(columns->section.columnSeparator, 0);
  // Two columns give four numbers; fatal because the next line indexes them.
  ASSERT_EQ(columns->columns.size(), 4u);
  EXPECT_DOUBLE_EQ(columns->columns[0], 37);  // 360 twips, cut to whole pixels
  const std::unique_ptr<Read> near = read(std::string("<w:cols ") + kCases[7].attributes + "/>");
  // w:num="2" stands last, after five misspelled or wrongly prefixed counts of 5.
  EXPECT_EQ(near->section.columnCount, 2);
  EXPECT_EQ(near->section.columnSeparator, 0);
  // w:spac, w:spaces and w:s are not w:space, so the gap stays zero.
  EXPECT_DOUBLE_EQ(near->columns[0], 0);
  const std::unique_ptr<Read> gridded = read(std::string("<w:docGrid ") + kCases[11].attributes + "/>");
  EXPECT_EQ(gridded->section.gridType, 3);
  // The grid values are stored as written and not turned into pixels: 312 stays 312.
  EXPECT_EQ(gridded->section.gridLinePitch, 312);
  EXPECT_EQ(gridded->section.gridCharSpace, 7);
  const std::unique_ptr<Read> nearGrid = read(std::string("<w:docGrid ") + kCases[12].attributes + "/>");
  EXPECT_EQ(nearGrid->section.gridType, 0);
  EXPECT_EQ(nearGrid->section.gridCharSpace, 0);
  EXPECT_EQ(nearGrid->section.gridLinePitch, 240);
  DocxDocument::Delete(VK_SRC, document);
}

// Gives w:sectPr one child at a time and checks the field it should reach, then gives it many near
// names at once and expects a record equal to that of an empty w:sectPr.
TEST(DocxSections, EachChildNameReachesItsFieldAndNearNamesNone) {
  DocxDocument* document = DocxDocument::New();
  document->resolution = 150;
  // 9 serves as a marker for "not touched": the endnote case below sets 1, so a changed value
  // shows that the element was read.
  document->endnoteRestart = 9;
  // The record of a w:sectPr, its column array compared apart and dropped.
  auto read = [document](const std::string& children, DocxSectionProps* section, std::vector<double>* columns) {
    pugi::xml_document parsed;
    const std::string xml = "<w:sectPr>" + children + "</w:sectPr>";
    // Differs from the 1 the callers expect, so text that does not parse fails the test and is not
    // taken for a section.
    if (!parsed.load_string(xml.c_str())) return -999;
    // The callers' records are compared as raw bytes, so bytes the reader does not write must be
    // equal too.
    std::memset(section, 0, sizeof *section);
    const int status = DocxSection_ReadSectPr(document, parsed.first_child(), section, nullptr);
    columns->clear();
    for (int32_t i = 0; section->columns && i < section->columnCount; ++i) {
      columns->push_back(section->columns[i].space);
      columns->push_back(section->columns[i].width);
    }
    V_LocalFree(section->columns, VK_SRC);
    section->columns = nullptr;
    return status;
  };
  DocxSectionProps plain;
  std::vector<double> plainColumns;
  // The baseline: what the reader stores when w:sectPr has no children.
  ASSERT_EQ(read("", &plain, &plainColumns), 1);
  // The second member is a plain function pointer. The lambdas in the table capture nothing, so
  // they convert to it. The document is passed along for the one property that is not kept in the
  // section.
  struct ChildCase {
    const char* xml;
    bool (*read)(const DocxSectionProps& s, const DocxDocument& d);
  };
  static const ChildCase kCases[] = {
      {"<w:pgSz w:w=\"2880\" w:h=\"4320\" w:orient=\"landscape\"/>",
       [](const DocxSectionProps& s, const DocxDocument&) {
         return s.pageWidth == 300 && s.pageHeight == 450 && s.orientation == 1;
       }},
      {"<w:pgMar w:top=\"720\"/>", [](const DocxSectionProps& s, const DocxDocument&) { return s.marginTop == 75; }},
      {"<w:headerReference w:type=\"first\" r:id=\"rId9\"/>",
       [](const DocxSectionProps& s, const DocxDocument&) {
         return s.hasHeader == 1 && std::strcmp(s.references[kDocxFirstHeader].id, "rId9") == 0;
       }},
      {"<w:footerReference w:type=\"even\" r:id=\"rId7\"/>",
       [](const DocxSectionProps& s, const DocxDocument&) {
         // The even footer has its slot two places after the one for the first page.
         return s.hasFooter == 1 && std::strcmp(s.references[kDocxFirstFooter + 2].id, "rId7") == 0;
       }},
      {"<w:pgNumType w:start=\"5\"/>",
       [](const DocxSectionProps& s, const DocxDocument&) { return s.numberingStart == 5 && s.hasNumberingStart == 1; }},
      {"<w:type w:val=\"evenPage\"/>", [](const DocxSectionProps& s, const DocxDocument&) { return s.sectionType == 3; }},
      {"<w:rtlGutter/>", [](const DocxSectionProps& s, const DocxDocument&) { return s.rtlGutter == 1; }},
      {"<w:titlePg/>", [](const DocxSectionProps& s, const DocxDocument&) { return s.titlePage == 1; }},
      {"<w:cols w:num=\"3\"/>", [](const DocxSectionProps& s, const DocxDocument&) { return s.columnCount == 3; }},
      {"<w:pgBorders/>", [](const DocxSectionProps& s, const DocxDocument&) { return s.hasPageBorders == 1; }},
      {"<w:endnotePr><w:numRestart w:val=\"eachPage\"/></w:endnotePr>",
       [](const DocxSectionProps&, const DocxDocument& d) { return d.endnoteRestart == 1; }},
      {"<w:docGrid w:linePitch=\"312\" w:charSpace=\"4\"/>",
       [](const DocxSectionProps& s, const DocxDocument&) { return s.gridLinePitch == 312 && s.gridCharSpace == 4; }},
  };
  for (const ChildCase& c : kCases) {
    // The endnote case changes the document that the rows share, so the marker is put back before
    // each row.
    document->endnoteRestart = 9;
    DocxSectionProps section;
    std::vector<double> columns;
    ASSERT_EQ(read(c.xml, &section, &columns), 1) << c.xml;
    EXPECT_TRUE(c.read(section, *document)) << c.xml;
    // The endnote restart is the document's.
    EXPECT_TRUE(std::memcmp(&section, &plain, sizeof section) != 0 || document->endnoteRestart != 9) << c.xml;
  }
  // Names one letter off, running on, stopping short, in another case or
  // with another prefix are no section property.
  const std::string kNearNames =
      "<w:pgS w:w=\"2880\"/><w:pgSzz w:w=\"2880\"/><w:pgsz w:w=\"2880\"/><x:pgSz w:w=\"2880\"/><pgSz w:w=\"2880\"/>"
      "<w:pgMa w:top=\"720\"/><w:pgMars w:top=\"720\"/><w:pg w:top=\"720\"/><w:p w:top=\"720\"/>"
      "<w:headerRef w:type=\"first\" r:id=\"rId9\"/><w:footerReferences w:type=\"even\" r:id=\"rId7\"/>"
      "<w:header r:id=\"rId9\"/><w:pgNumTyp w:start=\"5\"/><w:pgNumTypes w:start=\"5\"/>"
      "<w:typ w:val=\"evenPage\"/><w:types w:val=\"evenPage\"/><w:ty w:val=\"evenPage\"/><w:t w:val=\"evenPage\"/>"
      "<w:rtlGutte/><w:rtl/><w:titlePgs/><w:title/><w:ti/><w:col w:num=\"3\"/><w:colss w:num=\"3\"/>"
      "<w:c w:num=\"3\"/><w:pgBorder/><w:pgBordersX/><w:endnote><w:numRestart w:val=\"eachPage\"/></w:endnote>"
      "<w:docGri w:linePitch=\"312\"/><w:docgrid w:linePitch=\"312\"/><w:/><w:pgSz_/>";
  document->endnoteRestart = 9;
  DocxSectionProps near;
  std::vector<double> nearColumns;
  // All near names go into one w:sectPr. The status is still 1, since unknown children are skipped
  // and are no error.
  ASSERT_EQ(read(kNearNames, &near, &nearColumns), 1);
  EXPECT_EQ(std::memcmp(&near, &plain, sizeof near), 0);
  EXPECT_EQ(nearColumns, plainColumns);
  EXPECT_EQ(document->endnoteRestart, 9);
  DocxDocument::Delete(VK_SRC, document);
}

// A host can replace the page of the document through its render settings. The w:sectPr is empty,
// so the page it replaces is the default one.
TEST(DocxSections, PageOverrideOfTheHost) {
  PackageDocument doc({{"word/document.xml", docx_document_parts_test::Body("<w:sectPr/>")}});
  RenderSettings settings{};
  settings.uStructSize = 68;
  // The sizes count as inches here: 8.27 times 150 is 1240.5, cut to 1240, and 11.69 gives 1753.5,
  // cut to 1753.
  settings.PageWidth = 8.27;
  settings.PageHeight = 11.69;
  settings.LeftMargin = settings.RightMargin = settings.TopMargin = settings.BottomMargin = 0.5;
  settings.Unit = 1;
  settings.PageSizeMode = 1;
  // Must be in place before the sections are loaded, since the override is applied during that
  // load.
  doc.document->renderSettings = &settings;
  ASSERT_EQ(DocxSection_LoadSections(doc.document, doc.context), 1);
  const DocxSectionProps* section = doc.sections.first;
  EXPECT_DOUBLE_EQ(section->pageWidth, 1240);
  EXPECT_DOUBLE_EQ(section->pageHeight, 1753);
  EXPECT_DOUBLE_EQ(section->marginLeft, 75);
  // The text width of the new page, 1240 less two margins of 75, divided by the document's own
  // 975: about 1.118. Widths made for the old page can be scaled by it.
  EXPECT_NEAR(section->widthScale, (1240.0 - 150) / 975, 1e-9);
  // settings was declared after doc and is destroyed before it, so the document must not keep the
  // pointer.
  doc.document->renderSettings = nullptr;
}

// ---- Against independent readers of the same fixtures ------------------------------
// scripts/fixtures/make_docx_props_fixtures.py writes the packages and what
// python-docx and python3-lxml read of them; LibreOffice renders the run
// fixtures to PDF and mutool's structured text gives each word's face and size.

namespace docx_document_parts_test {

// Builds the fixtures on first use and shares them between the tests of this process. Tests that
// use no fixture do not pay for the script.
const std::string& PropsFixtureDir() {
  static std::string dir;
  static std::once_flag once;
  std::call_once(once, [] {
    // The process id keeps test processes that run at the same time out of each other's folder.
    dir = ::testing::TempDir() + "/docx_props_" + std::to_string(getpid());
    // Without the variable the scripts are looked for relative to the working directory.
    const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
    const std::string output = DocxTest_Run(DocxTest_Python() + " " + (scripts ? scripts : "scripts/fixtures") +
                                            "/make_docx_props_fixtures.py '" + dir + "' 2>&1");
    // Judges the script by a file it should have written, and shows its output if that file is not
    // there. The path is returned all the same, and the tests then fail on their own checks.
    if (access((dir + "/sections.truth").c_str(), F_OK) != 0) ADD_FAILURE() << "fixture script failed: " << output;
    // dir was constructed before this handler was registered, so the handler runs before dir is
    // destroyed and can still read it. The lambda needs no capture, because dir is static.
    std::atexit([] { DocxTest_Run("rm -rf '" + dir + "'"); });
  });
  return dir;
}

// Truth files mix several kinds of line, each starting with a letter and a space. The returned
// text leaves out those two characters; an unreadable file gives an empty list, which the callers
// catch by checking the size.
std::vector<std::string> TruthLines(const std::string& name, char kind) {
  std::vector<std::string> lines;
  FILE* file = std::fopen((PropsFixtureDir() + "/" + name).c_str(), "r");
  if (!file) return lines;
  char line[4096];
  // fgets keeps the line break, so the returned lines end in one and text compared with them needs
  // it as well.
  while (std::fgets(line, sizeof line, file))
    if (line[0] == kind && line[1] == ' ') lines.emplace_back(line + 2);
  std::fclose(file);
  return lines;
}

// One word as drawn, in a form that both sides can fill: OurWords from the readers and
// LibreOfficeWords from the PDF. The two flags are filled by our side only.
struct VerifyWord {
  std::string text;
  // In points, while DocxRunProps holds half points.
  double size;
  int bold, italic;
  std::string face;
  // The toggle rule turned bold or italic off: an even number of style
  // levels set it and the run did not.
  bool toggledOff;
  // Small capitals: the renderer draws lower-case letters smaller.
  bool smallCaps;
};

// The faces LibreOffice uses for the names a document gives, and its PDF names.
std::string CanonicalFace(std::string face) {
  // PDF names carry weight and slant after a dash: "LiberationSerif-Bold" becomes
  // "LiberationSerif". Those are compared apart from the face.
  const size_t dash = face.find('-');
  if (dash != std::string::npos) face = face.substr(0, dash);
  // "Times New Roman" is squeezed to "TimesNewRoman" and then mapped to "LiberationSerif", so the
  // document's name and the PDF's name meet in one spelling.
  std::string squeezed;
  for (char c : face)
    if (c != ' ') squeezed += c;
  static const char* const kPairs[][2] = {{"Calibri", "Carlito"},
                                          {"Cambria", "Caladea"},
                                          {"Arial", "LiberationSans"},
                                          {"TimesNewRoman", "LiberationSerif"},
                                          {"CourierNew", "LiberationMono"}};
  for (const auto& pair : kPairs)
    if (squeezed == pair[0]) return pair[1];
  return squeezed;
}

void AddWords(const std::string& text, const DocxRunProps& run, bool toggledOff, bool* inWord,
              std::vector<VerifyWord>* words) {
  // inWord belongs to the caller and lasts across runs, so a word split over two runs stays one
  // word, with the properties of the run it began in.
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      *inWord = false;
      continue;
    }
    if (!*inWord)
      words->push_back({"", run.size / 2.0, run.bold, run.italic, CanonicalFace(run.fontAscii), toggledOff,
                        run.smallCaps != 0});
    *inWord = true;
    words->back().text += c;
  }
}

// Walks paragraphs and runs as the body pass applies the readers: the default
// or base sets, the w:pPr with its w:pStyle, each run's w:rStyle and w:rPr.
void WalkParagraph(PackageDocument& doc, const pugi::xml_node& paragraph, const char* tableStyle,
                   std::vector<VerifyWord>* words) {
  DocxDocument* document = doc.document;
  const pugi::xml_node pPr = paragraph.child("w:pPr");
  // pugixml returns an empty node for a child that is not there, and that converts to false. A
  // paragraph without w:pPr therefore counts as unstyled.
  const bool styled = pPr.child("w:pStyle");
  DocxParaProps para;
  DocxParaProps::CopyFrom(&para, styled ? document->basePara : document->defaultPara);
  // A reference on purpose: ParseParaProps writes the run side of the paragraph style into the
  // document's record, and the runs below read it from here.
  DocxRunProps& current = *document->currentRun;
  DocxRunProps::CopyFrom(&current, styled ? document->baseRun : document->defaultRun, 1);
  // currentRun still holds the toggle levels of the paragraph before, and these must not count
  // here.
  DocxRunExtra_Clear(current.toggles);
  const DocxRunProps& defaults = *document->defaultRun;
  // The order has to follow the property index of DocxToggleIndex: bold, italic, then the two for
  // complex scripts.
  const int32_t defaultToggles[4] = {defaults.bold, defaults.italic, defaults.boldCs, defaults.italicCs};
  for (int property = 0; property < 4; ++property)
    current.toggles[DocxToggleIndex(property, kDocxToggleDocDefault)] = defaultToggles[property];
  int32_t tableToggles[4] = {};
  if (tableStyle) {
    // The table style is applied to a record of its own, from which only the four toggle values
    // are kept. Its size and font do not reach the words.
    DocxRunProps table;
    std::memset(&table, 0, sizeof table);
    DocxRunProps::Init(&table);
    DocxStyle_ApplyStyle(document, tableStyle, nullptr, nullptr, &table);
    const int32_t values[4] = {table.bold, table.italic, table.boldCs, table.italicCs};
    std::memcpy(tableToggles, values, sizeof values);
  }
  DocxParser_ParseParaProps(document, pPr.first_child().internal_object(), &para, nullptr, 0, 0);
  // Reset per paragraph, so a paragraph's end always ends a word.
  bool inWord = false;
  for (pugi::xml_node run = paragraph.child("w:r"); run; run = run.next_sibling("w:r")) {
    DocxRunProps props;
    // Every run starts again from the paragraph's result, so what one run sets does not carry over
    // to the next.
    DocxRunProps::CopyFrom(&props, &current, 1);
    // The table level has to be filled in before the run is parsed, because parsing settles the
    // toggles from the levels it finds.
    for (int property = 0; property < 4; ++property) {
      props.toggles[DocxToggleIndex(property, kDocxToggleCharStyle)] = 0;
      props.toggles[DocxToggleIndex(property, kDocxToggleTableStyle)] = tableToggles[property];
    }
    DocxParser_ParseRunProps(document, run.child("w:rPr").first_child().internal_object(), &props, 0, nullptr);
    bool toggledOff = false;
    static const char* const kDirect[2] = {"w:b", "w:i"};
    for (int property = 0; property < 2; ++property) {
      // Counts the style levels that turn the property on. A bold paragraph style and a bold
      // character style make 2, so the word ends up not bold; a bold table style on top makes 3
      // and it is bold again.
      const int levels = props.toggles[DocxToggleIndex(property, kDocxToggleTableStyle)] +
                         current.toggles[DocxToggleIndex(property, kDocxToggleParaStyle)] +
                         props.toggles[DocxToggleIndex(property, kDocxToggleCharStyle)];
      // Zero levels are even as well, hence the lower bound. A direct w:b or w:i in the run
      // decides for itself, and then the rule has not turned anything off.
      if (levels >= 2 && levels % 2 == 0 && !run.child("w:rPr").child(kDirect[property])) toggledOff = true;
    }
    for (pugi::xml_node text = run.child("w:t"); text; text = text.next_sibling("w:t"))
      AddWords(text.text().get(), props, toggledOff, &inWord, words);
  }
}

// Lists the words of a package in document order with the properties our readers give them. Order
// matters, since AgreeingShare pairs them with the PDF's words going forward.
std::vector<VerifyWord> OurWords(const std::string& package) {
  std::vector<VerifyWord> words;
  // Uses the constructor for an existing package, so the shared fixture stays on disk afterwards.
  PackageDocument doc(package.c_str());
  EXPECT_EQ(DocxSettings_Load(doc.document), 1);
  EXPECT_EQ(DocxStyle_LoadStyles(doc.document), 1);
  const pugi::xml_node body = pugi::xml_node(doc.context->mainPart.root).child("w:body");
  for (pugi::xml_node child = body.first_child(); child; child = child.next_sibling()) {
    if (std::strcmp(child.name(), "w:p") == 0) {
      WalkParagraph(doc, child, nullptr, &words);
    } else if (std::strcmp(child.name(), "w:tbl") == 0) {
      // A table without w:tblStyle gives an empty name here and not null; null is what body
      // paragraphs pass.
      const char* style = child.child("w:tblPr").child("w:tblStyle").attribute("w:val").value();
      // Rows, cells and paragraphs are taken as direct children, so a table nested in a cell is
      // not visited.
      for (pugi::xml_node row = child.child("w:tr"); row; row = row.next_sibling("w:tr"))
        for (pugi::xml_node cell = row.child("w:tc"); cell; cell = cell.next_sibling("w:tc"))
          for (pugi::xml_node p = cell.child("w:p"); p; p = p.next_sibling("w:p")) WalkParagraph(doc, p, style, &words);
    }
  }
  return words;
}

// Turns the five named XML entities back into characters. Numeric references stay as they are.
std::string XmlUnescape(const std::string& text) {
  static const char* const kEntities[][2] = {{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}};
  std::string out = text;
  for (const auto& entity : kEntities)
    for (size_t at = out.find(entity[0]); at != std::string::npos; at = out.find(entity[0], at + 1))
      out.replace(at, std::strlen(entity[0]), entity[1]);
  return out;
}

// Words of LibreOffice's PDF of the package, from mutool's structured text.
std::vector<VerifyWord> LibreOfficeWords(const std::string& package) {
  const std::string dir = PropsFixtureDir();
  // Takes the file name without folder and extension, "runs_own" for ".../runs_own.docx", since
  // the PDF gets the same name.
  const std::string stem = package.substr(package.rfind('/') + 1, package.rfind('.') - package.rfind('/') - 1);
  // The profile lies inside the fixture folder, so a LibreOffice already running for the user does
  // not get in the way, and the profile goes when the folder does. The cd makes the PDF land there
  // as well.
  DocxTest_Run("cd '" + dir + "' && soffice -env:UserInstallation=file://" + dir +
               "/lo_profile --headless --convert-to pdf '" + package + "' >/dev/null 2>&1");
  // If the conversion or mutool fails, the text is empty and so is the list of words, which
  // AgreeingShare reports.
  const std::string stext = DocxTest_Run("mutool draw -F stext -o - '" + dir + "/" + stem + ".pdf' 2>/dev/null");
  std::vector<VerifyWord> words;
  std::string face;
  double size = 0;
  bool inWord = false;
  size_t at = 0;
  // A small scan from tag to tag and not an XML parse: it needs just the font, line and char tags,
  // in the order they come.
  while ((at = stext.find('<', at)) != std::string::npos) {
    const size_t end = stext.find('>', at);
    if (end == std::string::npos) break;
    const std::string tag = stext.substr(at, end - at);
    at = end;
    // A font tag holds for the characters after it, so face and size are kept until the next one.
    // The 6 skips over name=" and size=" to the value.
    if (tag.compare(0, 6, "<font ") == 0) {
      const size_t name = tag.find("name=\"") + 6;
      face = tag.substr(name, tag.find('"', name) - name);
      size = std::atof(tag.c_str() + tag.find("size=\"") + 6);
    } else if (tag.compare(0, 6, "<line ") == 0 || tag.compare(0, 7, "</line") == 0) {
      // A line's start and end both break a word, so a word that wraps in the PDF becomes two.
      inWord = false;
    } else if (tag.compare(0, 6, "<char ") == 0) {
      // The blank before c= keeps the search from stopping at an attribute whose name merely ends
      // in c.
      const size_t c = tag.find(" c=\"") + 4;
      const std::string character = XmlUnescape(tag.substr(c, tag.find('"', c) - c));
      if (character == " ") {
        inWord = false;
        continue;
      }
      if (!inWord) {
        // mutool gives no weight or slant here, so both are read from the face's name.
        const bool bold = face.find("Bold") != std::string::npos;
        const bool italic = face.find("Ital") != std::string::npos || face.find("Oblique") != std::string::npos;
        words.push_back({"", size, bold, italic, CanonicalFace(face), false, false});
      }
      inWord = true;
      words.back().text += character;
    }
  }
  return words;
}

// Case is ignored because text in capitals or small capitals is drawn with other letters than the
// document holds.
bool SameWord(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// The share of our words whose size, weight, slant and face LibreOffice's
// rendering agrees with; the disagreements are listed. LibreOffice applies
// character styles without the toggle rule, so words the rule turned off are
// listed apart and not counted.
double AgreeingShare(const std::string& name, std::string* disagreements, std::string* toggleRule) {
  const std::string package = PropsFixtureDir() + "/" + name;
  const std::vector<VerifyWord> ours = OurWords(package);
  const std::vector<VerifyWord> theirs = LibreOfficeWords(package);
  EXPECT_FALSE(theirs.empty()) << name;
  // next is the place after the last match. The search only moves forward, so a word that occurs
  // twice is paired with its own occurrence and not with an earlier one.
  size_t next = 0, agreeing = 0, counted = 0;
  for (const VerifyWord& word : ours) {
    size_t found = next;
    while (found < theirs.size() && found < next + 30 && !SameWord(theirs[found].text, word.text)) ++found;
    // The loop above also stops at the end of the list or after 30 words, so the word is compared
    // once more. A word not found counts as a disagreement and leaves next where it was, so one
    // bad word does not spoil those after it.
    if (found >= theirs.size() || !SameWord(theirs[found].text, word.text)) {
      ++counted;
      *disagreements += "  '" + word.text + "' not in the PDF\n";
      continue;
    }
    const VerifyWord& other = theirs[found];
    next = found + 1;
    // 0.3 pt allows for rounding in the PDF. Small capitals may also come out at 80 percent, 9.6
    // pt for a 12 pt word.
    const bool sameSize = std::abs(other.size - word.size) < 0.3 ||
                          (word.smallCaps && std::abs(other.size - word.size * 0.8) < 0.3);
    const bool onlyToggles = sameSize && other.face == word.face &&
                             (other.bold != word.bold || other.italic != word.italic);
    // Skipped before counted is raised, so these words change neither side of the share. A word
    // that also differs in size or face does not pass here and is counted.
    if (word.toggledOff && onlyToggles) {
      *toggleRule += "  '" + word.text + "'\n";
      continue;
    }
    ++counted;
    if (sameSize && other.bold == word.bold && other.italic == word.italic &&
        other.face == word.face) {
      ++agreeing;
      continue;
    }
    char line[512];
    std::snprintf(line, sizeof line, "  '%s': ours %.1f pt %s%s %s, LibreOffice %.1f pt %s%s %s\n", word.text.c_str(),
                  word.size, word.bold ? "bold " : "", word.italic ? "italic" : "", word.face.c_str(), other.size,
                  other.bold ? "bold " : "", other.italic ? "italic" : "", other.face.c_str());
    *disagreements += line;
  }
  // No counted words gives 0 and not a division by zero, so an empty result fails the caller's
  // threshold.
  return counted ? static_cast<double>(agreeing) / static_cast<double>(counted) : 0;
}

}  // namespace docx_document_parts_test

TEST(DocxPropsAgainstLibreOffice, RunPropertiesOfStylesAndToggles) {
  for (const char* name : {"runs_pydocx.docx", "runs_own.docx"}) {
    std::string disagreements, toggleRule;
    const double share = docx_document_parts_test::AgreeingShare(name, &disagreements, &toggleRule);
    // Two words in a hundred may differ. The list of differences goes into the message, so a
    // failure shows which words they are.
    EXPECT_GE(share, 0.98) << name << ":\n" << disagreements;
    std::printf("%s: %.1f%% of words agree\n%s", name, share * 100, disagreements.c_str());
    if (!toggleRule.empty()) std::printf("  turned off by the toggle rule, bold in LibreOffice:\n%s", toggleRule.c_str());
  }
}

TEST(DocxPropsAgainstPythonDocx, DirectParagraphProperties) {
  using namespace docx_document_parts_test;
  const std::vector<std::string> truth = TruthLines("direct_para.truth", 'p');
  ASSERT_EQ(truth.size(), 5u);
  // The c_str() chooses the constructor for an existing package; a fixture opened this way is not
  // deleted with the object.
  PackageDocument doc((PropsFixtureDir() + "/direct_para.docx").c_str());
  ASSERT_EQ(DocxStyle_LoadStyles(doc.document), 1);
  const pugi::xml_node body = pugi::xml_node(doc.context->mainPart.root).child("w:body");
  size_t index = 0;
  // Paragraphs and truth lines advance together, so line n of the truth describes the nth w:p of
  // the body.
  for (pugi::xml_node p = body.child("w:p"); p && index < truth.size(); p = p.next_sibling("w:p"), ++index) {
    double left, right, first;
    int before, after, rule, line, jc;
    char tabs[2048] = {};
    // The width 2047 leaves room for the terminating zero in tabs. Nine fields must convert, or
    // the values below would be compared uninitialised.
    ASSERT_EQ(std::sscanf(truth[index].c_str(), "%lf %lf %lf %d %d %d %d %d %2047s", &left, &right, &first, &before,
                          &after, &rule, &line, &jc, tabs),
              9);
    DocxParaProps para;
    DocxParaProps::Init(&para, 0);  // direct formatting only: no style sets beneath
    ASSERT_EQ(DocxParser_ParseParaProps(doc.document, p.child("w:pPr").first_child().internal_object(), &para, nullptr,
                                        0, 0),
              1);
    // The record keeps a hanging indent as a positive number with kind 2, while the truth has one
    // signed number, negative for hanging.
    const double ourFirst = para.firstLineKind == 2 ? -para.indentHanging : para.indentFirstLine;
    EXPECT_NEAR(para.indentLeft, left, 1e-3) << index;
    EXPECT_NEAR(para.indentRight, right, 1e-3) << index;
    EXPECT_NEAR(ourFirst, first, 1e-3) << index;
    EXPECT_EQ(para.spaceBefore, before) << index;
    EXPECT_EQ(para.spaceAfter, after) << index;
    EXPECT_EQ(para.lineRule, rule) << index;
    EXPECT_EQ(para.line, line) << index;
    EXPECT_EQ(para.justification, jc) << index;
    // Tab stops are written as position:kind joined by commas, the form used in the truth file,
    // where "-" stands for none.
    std::string ourTabs;
    for (int32_t i = 0; i < para.tabCount; ++i) {
      char stop[64];
      std::snprintf(stop, sizeof stop, "%s%.4f:%d", i ? "," : "", para.tabStops[i].position, para.tabStops[i].kind);
      ourTabs += stop;
    }
    EXPECT_EQ(ourTabs.empty() ? "-" : ourTabs, tabs) << index;
  }
  // The loop ends at whichever list is shorter, so this catches a body with fewer paragraphs than
  // truth lines.
  EXPECT_EQ(index, truth.size());
}

TEST(DocxPropsAgainstPythonDocx, Sections) {
  using namespace docx_document_parts_test;
  const std::vector<std::string> truth = TruthLines("sections.truth", 's');
  ASSERT_EQ(truth.size(), 4u);
  PackageDocument doc((PropsFixtureDir() + "/sections.docx").c_str());
  ASSERT_EQ(DocxSection_LoadSections(doc.document, doc.context), 1);
  ASSERT_EQ(doc.sections.count, static_cast<int32_t>(truth.size()));
  const DocxSectionProps* previous = nullptr;
  int index = 0;
  // previous is moved on before s, so the header check at the end of the body compares a section
  // with the one just before it.
  for (const DocxSectionProps* s = doc.sections.first; s; previous = s, s = s->next, ++index) {
    double width, height, top, bottom, left, right, header, footer;
    int orient, title, cols, space, linked;
    ASSERT_EQ(std::sscanf(truth[index].c_str(), "%lf %lf %d %lf %lf %lf %lf %lf %lf %d %d %d %d", &width, &height,
                          &orient, &top, &bottom, &left, &right, &header, &footer, &title, &cols, &space, &linked),
              13);
    EXPECT_NEAR(s->pageWidth, width, 1e-3) << index;
    EXPECT_NEAR(s->pageHeight, height, 1e-3) << index;
    EXPECT_EQ(s->orientation, orient) << index;
    EXPECT_NEAR(s->marginTop, top, 1e-3) << index;
    EXPECT_NEAR(s->marginBottom, bottom, 1e-3) << index;
    EXPECT_NEAR(s->marginLeft, left, 1e-3) << index;
    EXPECT_NEAR(s->marginRight, right, 1e-3) << index;
    EXPECT_NEAR(s->headerDistance, header, 1e-3) << index;
    EXPECT_NEAR(s->footerDistance, footer, 1e-3) << index;
    EXPECT_EQ(s->titlePage, title) << index;
    ASSERT_EQ(s->columnCount, cols) << index;
    // The gap is in twips and is cut to whole pixels, as the reader does: 720 gives 75 and 360
    // gives 37, not 37.5.
    const double spacePx = std::trunc(space * 150.0 / 1440);
    const double textWidth = width - left - right;
    for (int32_t c = 0; c < cols; ++c) {
      // The gaps are taken off the text width and the rest is shared evenly: 975 pixels with two
      // columns and a gap of 75 gives 450 each.
      EXPECT_NEAR(s->columns[c].width, (textWidth - spacePx * (cols - 1)) / cols, 1e-3) << index;
      EXPECT_DOUBLE_EQ(s->columns[c].space, spacePx) << index;
    }
    const char* own = s->references[kDocxDefaultHeader].id;
    // The reader copies a header id from the section before when a section names none, so equal
    // ids mean linked. The first section has nothing to inherit from and is linked when its id is
    // empty.
    const int ourLinked = previous ? std::strcmp(own, previous->references[kDocxDefaultHeader].id) == 0 : !own[0];
    EXPECT_EQ(ourLinked, linked) << index;
  }
  // A continuous break between portrait and landscape opens a page.
  EXPECT_EQ(doc.sections.first->next->sectionType, 0);
  // A package with no section properties at all: the one section made for it is 8.5 by 11 inches
  // with 1 inch margins.
  PackageDocument bare((PropsFixtureDir() + "/nosect.docx").c_str());
  ASSERT_EQ(DocxSection_LoadSections(bare.document, bare.context), 1);
  ASSERT_EQ(bare.sections.count, 1);
  EXPECT_DOUBLE_EQ(bare.sections.first->pageWidth, 8.5 * 150);
  EXPECT_DOUBLE_EQ(bare.sections.first->pageHeight, 11 * 150);
  EXPECT_DOUBLE_EQ(bare.sections.first->marginTop, 150);
  EXPECT_DOUBLE_EQ(bare.sections.first->marginRight, 150);
}

TEST(DocxPropsAgainstLxml, ThemeAndFontTable) {
  using namespace docx_document_parts_test;
  PackageDocument doc((PropsFixtureDir() + "/theme_fonts.docx").c_str());
  ASSERT_EQ(V_Drw_Create(V_Drw_GetDefaultEngine(), &doc.document->measureEngine), VK_SUCCESS);
  doc.document->ownsMeasureEngine = 1;
  // The theme is not loaded by a call of its own here, so its colours and fonts have to arrive
  // through these two loads.
  ASSERT_EQ(DocxStyle_LoadStyles(doc.document), 1);
  ASSERT_EQ(DocxFont_LoadFontTable(doc.document), 1);
  const std::vector<std::string> colours = TruthLines("theme.truth", 'c');
  ASSERT_EQ(colours.size(), 12u);
  for (const std::string& line : colours) {
    char name[64], value[64];
    ASSERT_EQ(std::sscanf(line.c_str(), "%63s %63s", name, value), 2);
    EXPECT_STREQ(Docx_GetThemeColor(doc.document, name), value) << name;
  }
  const std::vector<std::string> faces = TruthLines("theme.truth", 'f');
  ASSERT_EQ(faces.size(), 1u);
  std::string ours;
  for (int i = 0; i < 4; ++i) ours += std::string(i ? "|" : "") + doc.document->themeFonts[i];
  // The truth line still ends in its line break, so one is added to our side.
  EXPECT_EQ(ours + "\n", faces[0]);
  const std::vector<std::string> fonts = TruthLines("fonts.truth", 'f');
  ASSERT_EQ(fonts.size(), 5u);
  int count = 0;
  // Follows the list in its own order, so the entries must stand as they do in the font table
  // part.
  for (const DocxFontEntry* font = doc.document->fonts; font; font = font->next, ++count) {
    char panose[21] = {};
    // Size 3 is two hex digits and the terminating zero, which the next pair overwrites. Ten bytes
    // fill 20 characters, and the last zero takes the 21st.
    for (int i = 0; i < 10; ++i) std::snprintf(panose + 2 * i, 3, "%02X", font->panose[i]);
    char line[512];
    std::snprintf(line, sizeof line, "%s|%d|%d|%d|%s\n", font->faceName, font->charSet, font->family, font->pitch, panose);
    EXPECT_EQ(line, fonts[count]);
  }
  EXPECT_EQ(count, 5);
  EXPECT_EQ(Docx_FindFont(doc.document, "Arial")->notAvailable, 0);
  EXPECT_EQ(Docx_FindFont(doc.document, "Liberation Sans")->notAvailable, 0);
  EXPECT_EQ(DocxFont_IsFontAvailable(doc.document->measureEngine, "Liberation Sans", 150), 1);
}

namespace docx_document_parts_test {

// Shared between the test and the callback: calls counts how often the host was asked, and
// cancelAt is the call from which it says stop.
struct CancelAfter {
  int calls = 0;
  int cancelAt = 0;
};

int CancelOnCall(int32_t, void* user) {
  auto* cancel = static_cast<CancelAfter*>(user);
  // Once the limit is reached every later call cancels too, so a reader that ignored one refusal
  // would meet the next.
  return ++cancel->calls >= cancel->cancelAt ? -100 : 1;
}

// The document-level readers in the load's order; the first status other than 1.
int ReadDocumentParts(PackageDocument& doc) {
  // A reader runs only if the one before returned 1, so a cancel in one part comes back unchanged
  // and no later part hides it.
  int status = DocxSettings_Load(doc.document);
  if (status == 1) status = DocxWebSettings_Load(doc.document);
  if (status == 1) status = DocxStyle_LoadStyles(doc.document);
  if (status == 1) status = DocxFont_LoadFontTable(doc.document);
  if (status == 1) status = DocxSection_LoadSections(doc.document, doc.context);
  return status;
}

}  // namespace docx_document_parts_test

// A host cancelling at any step of the readers gets -100 back, and nothing
// they made is left once the document is released.
TEST(DocxReadersCancel, EveryStepCancelsCleanly) {
  using namespace docx_document_parts_test;
  const std::string package = PropsFixtureDir() + "/runs_own.docx";
  int total = 0;
  {
    // The first pass counts the callback's calls with a limit out of reach, and that number sets
    // how many cancelling passes follow.
    CancelAfter counting{0, 1 << 30};
    StatusCallbackRecord record{0, CancelOnCall, &counting};
    PackageDocument doc(package.c_str());
    doc.document->status = &record;
    ASSERT_EQ(ReadDocumentParts(doc), 1);
    total = counting.calls;
  }
  // If the readers hardly asked the host, the loop below would prove next to nothing.
  ASSERT_GT(total, 10);
  // The baselines are taken after one complete pass whose document is already gone, so anything
  // that the first use sets up and keeps is part of them.
  const int64_t resources = V_ResourceCount(0);
  const int64_t memory = V_GetMemoryInUse();
  // One new document per call number, so each point where the readers ask the host is the one that
  // cancels once.
  for (int at = 1; at <= total; ++at) {
    CancelAfter cancel{0, at};
    // Declared outside the inner block, so the record outlives the document that points to it.
    StatusCallbackRecord record{0, CancelOnCall, &cancel};
    {
      PackageDocument doc(package.c_str());
      doc.document->status = &record;
      EXPECT_EQ(ReadDocumentParts(doc), -100) << at;
    }
    // Checked after the inner block, when the destructor has released the document. A difference
    // names the call number at which something was left behind.
    EXPECT_EQ(V_ResourceCount(0), resources) << at;
    EXPECT_EQ(V_GetMemoryInUse(), memory) << at;
  }
}
