// The w:rPr and w:pPr readers on fragments: on/off values, colours, sizes,
// fonts, the toggle rule's components, indents, spacing, tabs, frames,
// borders, conditional formats, keep flags and page breaks before.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <strings.h>

#include "DocxConv.h"
#include "DocxFont.h"
#include "DocxProps.h"
#include "DocxRead.h"
#include "DocxSettings.h"
#include "DocxStructs.h"
#include "DocxTool.h"
#include "DocxValueTables.h"
#include "DocxXml.h"
#include "DocxXmlHandle.h"
#include "DrawText.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_readers_test {

// pugixml matches prefixed names as plain text and resolves no namespaces, so these declarations
// only make the wrapped fragment proper namespaced XML. Both pieces begin with a blank because
// Parse appends them straight after "<w:x"; without it the element name would run into the first
// attribute.
const char kNamespaces[] =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";

// A document with its five run and paragraph records, as the load makes them.
struct ReaderDocument {
  // Declaration order matters at the end of a test: the destructor's body deletes the document
  // first, and the parsed tree goes afterwards with the members, so nodes handed to the readers
  // still exist while the document is taken down.
  DocxDocument* document = DocxDocument::New();
  pugi::xml_document xml;

  // At 150 dots an inch a length of 1440 twips becomes 150 pixels, which is where the expected
  // indents, tab positions and frame heights come from (720 twips give 75). EXPECT is used since
  // gtest's ASSERT macros return from the function and cannot stand in a constructor.
  ReaderDocument() {
    document->resolution = 150;
    EXPECT_EQ(document->MakePropertyRecords(), 1);
  }
  // The document came from New and is handed back through Delete, not the delete operator.
  // Whatever a test has lent the document, such as hooks on its own stack, must be taken out again
  // before this runs.
  ~ReaderDocument() { DocxDocument::Delete(VK_SRC, document); }
  // The first child of <w:x>inner</w:x>.
  DocxNode Parse(const std::string& inner) {
    // The wrapper gives the fragment one root, so inner may hold several sibling elements; the
    // handle returned is the first and the reader walks on from there. Loading replaces the
    // previous tree, so a node from an earlier Parse, Run or Para call must not be used after the
    // next one.
    const std::string text = std::string("<w:x") + kNamespaces + ">" + inner + "</w:x>";
    EXPECT_TRUE(xml.load_string(text.c_str())) << inner;
    return xml.first_child().first_child().internal_object();
  }
  // Returns the reader's status: 1 when it has read to the end, or the code that stopped it, such
  // as the -100 of a cancelling hook. Style mode 0 reads the run's own properties and applies the
  // toggle rule; 1 reads them as a style's and leaves the toggles uncomputed.
  int Run(const std::string& inner, DocxRunProps* run, int32_t styleMode = 0) {
    return DocxParser_ParseRunProps(document, Parse(inner), run, styleMode, nullptr);
  }
  // The closing 0 says that the properties are not inherited from a base style. The page break
  // test calls the parser directly because it needs a 1 there.
  int Para(const std::string& inner, DocxParaProps* para, int32_t styleMode = 0) {
    return DocxParser_ParseParaProps(document, Parse(inner), para, nullptr, styleMode, 0);
  }
};

// The record is cleared before Init so that bytes Init might not write, padding included, start
// from a known value: several tests compare whole records with memcmp and would otherwise trip
// over stray bytes.
DocxRunProps FreshRun() {
  DocxRunProps run;
  std::memset(&run, 0, sizeof run);
  DocxRunProps::Init(&run);
  return run;
}

// The tab and justification tests compare two records from separate calls byte by byte, so Init
// has to leave the same bytes on each call. A fresh record has single line spacing, 240, and -1
// for listLevel and numId, which the expected values below build on.
DocxParaProps FreshPara() {
  DocxParaProps para;
  DocxParaProps::Init(&para, 0);
  return para;
}

// The two lists grow together: bold[i] is the run's state at the moment texts[i] arrived. It is
// copied then because the reader goes on changing the same run record after the call.
struct RecordedText {
  std::vector<std::string> texts;
  std::vector<int32_t> bold;
};

// Layout hook that takes the text and lets reading go on by returning 1. The user pointer is the
// one set in DocxReaderHooks and must point to a RecordedText that outlives the reading.
int RecordText(void* user, DocxDocument*, const char* text, const DocxRunProps* run) {
  auto* recorded = static_cast<RecordedText*>(user);
  recorded->texts.push_back(text);
  recorded->bold.push_back(run->bold);
  return 1;
}

// A negative answer from the hook ends the reading, and the same number comes back as the reader's
// status; -100 is therefore what the test looks for.
int CancelText(void*, DocxDocument*, const char*, const DocxRunProps*) { return -100; }

// A pagination pass on its first page.
bool StartPaginating(DocxDocument* document) {
  // The page state is set before the table is reserved, and true means that the table is there.
  // Callers stop on false, since the page break tests index the table, and they release it
  // themselves with FreePageTable.
  document->paginating = 1;
  document->pageNumber = 1;
  return document->ReservePages(1) == 1;
}

// Builds depth opening tags, the inner text and as many closing tags: Nested("w:rPr", 2, "x")
// gives <w:rPr><w:rPr>x</w:rPr></w:rPr>. Depth 0 gives inner alone.
std::string Nested(const char* element, int depth, const std::string& inner) {
  std::string text;
  // Sixteen characters a level cover both tags of the names used here: "<w:rPr>" has 7 and
  // "</w:rPr>" 8. So even 100000 levels are built without the text being moved as it grows.
  text.reserve(static_cast<size_t>(depth) * 16 + inner.size());
  for (int i = 0; i < depth; ++i) text += std::string("<") + element + ">";
  text += inner;
  for (int i = 0; i < depth; ++i) text += std::string("</") + element + ">";
  return text;
}

}  // namespace docx_readers_test

using docx_readers_test::FreshPara;
using docx_readers_test::FreshRun;
using docx_readers_test::ReaderDocument;

// The inline handle tests and w:val lookup agree with the library's own on
// every form: attributes in any order, repeated, near names, other prefixes,
// empty values, elements without attributes and empty handles.
TEST(DocxXmlHandles, EmptinessAndValLookupAgreeWithTheLibrary) {
  // The prefixes are not declared here, which pugixml accepts as it takes them for part of the
  // name. The sixth element holds seven names close to w:val and no w:val itself, so a lookup that
  // compares too few characters, ignores case or drops the prefix would find something where the
  // library finds nothing.
  static const char* const kElements[] = {
      "<w:e/>",
      "<w:e w:val=\"1\"/>",
      "<w:e w:x=\"a\" w:y=\"b\" w:val=\"2\"/>",
      "<w:e w:val=\"3\" w:val=\"4\"/>",
      "<w:e w:val=\"\"/>",
      "<w:e val=\"5\" x:val=\"6\" w:va=\"7\" w:valx=\"8\" w:vaL=\"9\" w:Val=\"10\" wval=\"11\"/>",
      "<w:e w:valx=\"12\" w:val=\"13\"/>",
      "<w:e w:v=\"14\" w:val=\"15\" w:va=\"16\"/>",
      "<w:e>text</w:e>"};
  for (const char* element : kElements) {
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_string(element)) << element;
    const pugi::xml_node node = xml.first_child();
    EXPECT_TRUE(DocxXml_Has(node)) << element;
    // Compares addresses: the record must be the library's own node structure, not a copy of it,
    // because the readers pass such pointers on as DocxNode.
    EXPECT_EQ(DocxXml_Record(node), node.internal_object()) << element;
    const pugi::xml_attribute expected = node.attribute("w:val");
    // Equality of pugixml handles means the same attribute, not the same text. With w:val="3"
    // followed by w:val="4" both lookups must therefore stop at the first one.
    EXPECT_EQ(DocxXml_Val(node), expected) << element;
    EXPECT_EQ(DocxXml_Has(DocxXml_Val(node)), static_cast<bool>(expected)) << element;
    // These are pointer comparisons too. An attribute with an empty value gives a pointer to its
    // empty text, while a missing one gives null; the library's value() returns an empty string
    // for both, so it cannot tell them apart.
    EXPECT_EQ(DocxXml_ValueOrNull(expected), expected ? expected.value() : nullptr) << element;
    int attributes = 0;
    // Walks until the handle is empty, as a reader's attribute loop does, and must count what the
    // library's iterators count: 0 for the bare element, 7 for the one with the near names.
    for (pugi::xml_attribute a = node.first_attribute(); DocxXml_Has(a); a = a.next_attribute()) ++attributes;
    EXPECT_EQ(attributes, static_cast<int>(std::distance(node.attributes_begin(), node.attributes_end()))) << element;
    // The text child is a handle too; past the last child the handle is empty.
    EXPECT_EQ(DocxXml_Has(node.first_child()), static_cast<bool>(node.first_child())) << element;
    EXPECT_FALSE(DocxXml_Has(node.next_sibling())) << element;
  }
  // Default handles stand for a node or attribute that was not found. Asking them for their
  // record, w:val or value must give null or another empty handle, so lookups can be chained
  // without a test in between.
  const pugi::xml_node none;
  EXPECT_FALSE(DocxXml_Has(none));
  EXPECT_EQ(DocxXml_Record(none), nullptr);
  EXPECT_FALSE(DocxXml_Has(DocxXml_Val(none)));
  EXPECT_FALSE(DocxXml_Has(pugi::xml_attribute()));
  EXPECT_EQ(DocxXml_ValueOrNull(pugi::xml_attribute()), nullptr);
}

// Read in style mode, so bold is the element's own answer and not the toggle rule's. An element
// without w:val means on, whereas a w:val that is empty or an unknown word such as "x" means off;
// "on" counts in any mixture of cases.
TEST(DocxRunReader, OnOffValuesOfTheToggles) {
  struct OnOffCase {
    const char* element;
    int32_t bold;
  };
  static const OnOffCase kCases[] = {
      {"<w:b/>", 1},          {"<w:b w:val=\"0\"/>", 0},  {"<w:b w:val=\"false\"/>", 0}, {"<w:b w:val=\"off\"/>", 0},
      {"<w:b w:val=\"on\"/>", 1}, {"<w:b w:val=\"ON\"/>", 1}, {"<w:b w:val=\"oN\"/>", 1},    {"<w:b w:val=\"true\"/>", 1},
      {"<w:b w:val=\"1\"/>", 1},  {"<w:b w:val=\"yes\"/>", 1}, {"<w:b w:val=\"x\"/>", 0},    {"<w:b w:val=\"\"/>", 0}};
  ReaderDocument reader;
  for (const OnOffCase& c : kCases) {
    DocxRunProps run = FreshRun();
    EXPECT_EQ(reader.Run(c.element, &run, 1), 1);
    EXPECT_EQ(run.bold, c.bold) << c.element;
  }
}

// Each on/off and number element of a run reaches its own field and no
// other; names next to listed ones reach none.
TEST(DocxRunReader, EachFieldElementSetsOnlyItsField) {
  struct FieldCase {
    const char* element;
    // A pointer to member lets one loop check and restore a different field for each element. It
    // fits only the int32_t fields; colours and faces have tests of their own.
    int32_t DocxRunProps::*field;
    int32_t value;
  };
  static const FieldCase kCases[] = {
      {"<w:b/>", &DocxRunProps::bold, 1},
      {"<w:i/>", &DocxRunProps::italic, 1},
      {"<w:bCs/>", &DocxRunProps::boldCs, 1},
      {"<w:iCs/>", &DocxRunProps::italicCs, 1},
      {"<w:caps/>", &DocxRunProps::caps, 1},
      {"<w:smallCaps/>", &DocxRunProps::smallCaps, 1},
      {"<w:strike/>", &DocxRunProps::strike, 1},
      {"<w:dstrike/>", &DocxRunProps::doubleStrike, 1},
      {"<w:vanish/>", &DocxRunProps::vanish, 1},
      {"<w:cs/>", &DocxRunProps::complexScript, 1},
      {"<w:shadow/>", &DocxRunProps::shadow, 1},
      {"<w:outline/>", &DocxRunProps::outline, 1},
      {"<w:emboss/>", &DocxRunProps::emboss, 1},
      {"<w:imprint/>", &DocxRunProps::imprint, 1},
      {"<w:rtl/>", &DocxRunProps::rightToLeft, 1},
      {"<w:sz w:val=\"30\"/>", &DocxRunProps::size, 30},
      {"<w:szCs w:val=\"31\"/>", &DocxRunProps::sizeCs, 31},
      {"<w:kern w:val=\"32\"/>", &DocxRunProps::kerning, 32},
      {"<w:position w:val=\"-3\"/>", &DocxRunProps::position, -3},
      {"<w:spacing w:val=\"20\"/>", &DocxRunProps::spacing, 20}};
  ReaderDocument reader;
  for (const FieldCase& c : kCases) {
    DocxRunProps run = FreshRun();
    const DocxRunProps before = run;
    EXPECT_EQ(reader.Run(c.element, &run, 1), 1) << c.element;
    EXPECT_EQ(run.*c.field, c.value) << c.element;
    // With its one expected change undone, the record must equal the snapshot byte for byte. For
    // w:sz="30" size is checked, put back, and anything still different is a field the element
    // should not have touched.
    run.*c.field = before.*c.field;
    EXPECT_EQ(std::memcmp(&run, &before, sizeof run), 0) << c.element;
  }
  // These share a beginning with a listed name, differ from it in case or extend it, so a match on
  // the first letters would change the record. An unknown element is no error: the status stays 1.
  for (const char* element : {"<w:bb/>", "<w:B/>", "<w:s/>", "<w:szz w:val=\"9\"/>", "<w:kernel/>", "<w:x/>"}) {
    DocxRunProps run = FreshRun();
    const DocxRunProps before = run;
    EXPECT_EQ(reader.Run(element, &run, 1), 1) << element;
    EXPECT_EQ(std::memcmp(&run, &before, sizeof run), 0) << element;
  }
}

// One run goes through all the steps, so a later element has to overwrite what an earlier one
// left. Colours are stored with red in the lowest byte and full alpha on top: FF0000 in the file
// becomes 0xFF0000FF, and 00FF00 becomes 0xFF00FF00.
TEST(DocxRunReader, ColoursShadingSizesAndFaces) {
  ReaderDocument reader;
  DocxRunProps run = FreshRun();
  reader.Run("<w:color w:val=\"FF0000\"/>", &run, 1);
  EXPECT_EQ(run.colour, 0xFF0000FFu);
  EXPECT_EQ(run.colourAuto, 0);
  reader.Run("<w:color w:val=\"AUTO\"/>", &run, 1);
  EXPECT_EQ(run.colour, 0xFF000000u);
  EXPECT_EQ(run.colourAuto, 1);
  // The fill's automatic word depends on its case, unlike that of w:color: "AUTO" marks shading as
  // set but not as automatic, and "Auto" then turns the automatic flag on.
  reader.Run("<w:shd w:fill=\"AUTO\"/>", &run, 1);
  EXPECT_EQ(run.shadingSet, 1);
  EXPECT_EQ(run.shadingAuto, 0);
  reader.Run("<w:shd w:fill=\"Auto\"/>", &run, 1);
  EXPECT_EQ(run.shadingAuto, 1);
  // The second w:sz has no w:val and so leaves the 32 of the first in place, while a value that is
  // present but no number, as in w:szCs, is read as 0. Negative positions keep their sign.
  reader.Run("<w:sz w:val=\"32\"/><w:sz/><w:szCs w:val=\"x\"/><w:position w:val=\"-6\"/>", &run, 1);
  EXPECT_EQ(run.size, 32);
  EXPECT_EQ(run.sizeCs, 0);
  EXPECT_EQ(run.position, -6);
  reader.Run("<w:rFonts w:ascii=\"Liberation Sans\" w:cs=\"Liberation Mono\" w:hint=\"eastAsia\"/>", &run, 1);
  EXPECT_STREQ(run.fontAscii, "Liberation Sans");
  EXPECT_STREQ(run.fontCs, "Liberation Mono");
  EXPECT_STREQ(run.fontAlternate, "Times New Roman");
  EXPECT_EQ(run.fontHint, 1);
  // A name of 300 characters must stop at 127, which leaves the last byte of the field for the
  // terminating zero.
  const std::string longFace(300, 'F');
  reader.Run("<w:rFonts w:ascii=\"" + longFace + "\"/><w:lang w:val=\"de-DE\" w:bidi=\"ar-SA\"/>", &run, 1);
  EXPECT_EQ(std::strlen(run.fontAscii), 127u);
  EXPECT_STREQ(run.language, "de-DE");
  EXPECT_STREQ(run.bidiLanguage, "ar-SA");
  reader.Run("<w:bdr w:val=\"single\" w:sz=\"4\" w:space=\"1\" w:color=\"00FF00\"/>", &run, 1);
  EXPECT_EQ(run.border.present, 1);
  EXPECT_EQ(run.border.size, 4);
  EXPECT_EQ(run.border.colour, 0xFF00FF00u);
}

// Face and language fields written over longer text hold the new text, then
// zeros to the end, whatever they held before; overlong text is cut to fit.
TEST(DocxRunReader, FaceAndLanguageFieldsHoldTheirTextThenZeros) {
  const std::string overlong(300, 'F');
  const std::string cut = overlong.substr(0, kDocxPropNameCapacity - 1);
  struct FieldCase {
    std::string value;
    std::string expected;
  };
  const std::string fits(kDocxPropNameCapacity - 1, 'x');
  const std::string oneOver(kDocxPropNameCapacity, 'y');
  // The order is part of the test, since all cases write into one run. The overlong name fills the
  // fields first, so "Short" after it must clear the 122 characters of the old name that lie
  // behind its own five.
  const FieldCase kCases[] = {{overlong, cut},
                              {"Short", "Short"},
                              {"", ""},
                              {fits, fits},
                              {oneOver, oneOver.substr(0, kDocxPropNameCapacity - 1)},
                              {"A", "A"}};
  ReaderDocument reader;
  DocxRunProps run = FreshRun();
  // Reading the field as a C string shows that it is terminated; the loop then shows that the rest
  // is zero up to the capacity. The zeros count because records are compared as raw bytes. A
  // failed ASSERT leaves only this lambda, so the remaining fields are still checked.
  auto expectField = [](const char* field, const std::string& text, const std::string& value) {
    EXPECT_EQ(std::string(field), text) << value.size();
    for (size_t at = text.size(); at < static_cast<size_t>(kDocxPropNameCapacity); ++at)
      ASSERT_EQ(field[at], 0) << value.size() << " byte " << at;
  };
  for (const FieldCase& c : kCases) {
    // Both modes write the same six fields, and the run is deliberately not renewed between them,
    // so every write after the first lands on older text.
    for (int32_t styleMode : {0, 1}) {
      const std::string& v = c.value;
      const std::string list = "<w:rFonts w:ascii=\"" + v + "\" w:eastAsia=\"" + v + "\" w:hAnsi=\"" + v +
                               "\" w:cs=\"" + v + "\"/><w:lang w:val=\"" + v + "\" w:bidi=\"" + v + "\"/>";
      EXPECT_EQ(reader.Run(list, &run, styleMode), 1);
      for (const char* field : {run.fontAscii, run.fontEastAsia, run.fontHAnsi, run.fontCs, run.language,
                                run.bidiLanguage})
        expectField(field, c.expected, c.value);
      expectField(run.fontAlternate, "Times New Roman", c.value);
    }
  }
}

// Sizes from the file reach the drawing library bounded.
// "auto" is told in any case, as strcasecmp tells it, on the XML road and
// through a record; near spellings are colours.
TEST(DocxRunReader, AutoColourInAnyCaseAndItsNearSpellings) {
  static const char* const kValues[] = {"auto", "AUTO", "Auto", "aUtO", "autO", "aut", "autos", "auto ", " auto",
                                        "@uto", "a\x01to", "", "FF0000", "a", "AUTOMATIC"};
  ReaderDocument reader;
  for (const char* value : kValues) {
    // The C library's comparison serves as the judge, so the list can grow without expected values
    // being written by hand.
    const bool automatic = strcasecmp(value, "auto") == 0;
    const DocxNode colour = reader.Parse(std::string("<w:color w:val=\"") + value + "\"/>");
    // The first pass reads the XML straight into the run; the second compiles it to a record and
    // applies that. Both must give the same answer. On the direct road the record stays null, and
    // DocxRead_FreeRecord is called with that null as well.
    for (int viaRecord = 0; viaRecord < 2; ++viaRecord) {
      DocxRunProps run = FreshRun();
      // 7 is neither answer, so the reader has to write 0 or 1 itself; a reader that skipped the
      // flag for an ordinary colour would leave the 7 standing.
      run.colourAuto = 7;
      DocxPropRecord* record = viaRecord ? DocxRead_CompileRunProps(reader.document, colour) : nullptr;
      if (viaRecord) {
        ASSERT_NE(record, nullptr) << value;
        DocxRead_ApplyRunRecord(reader.document, record, &run);
      } else {
        DocxParser_ParseRunProps(reader.document, colour, &run, 1, nullptr);
      }
      DocxRead_FreeRecord(record);
      EXPECT_EQ(run.colourAuto, automatic ? 1 : 0) << value << " record " << viaRecord;
      EXPECT_EQ(run.colour, automatic ? 0xFF000000u : DocxConv_ParseHexColor(value, 0xFF000000u))
          << value << " record " << viaRecord;
    }
  }
}

TEST(DocxRunReader, HugeAndNegativeSizesAreBoundedInTheFontDescription) {
  ReaderDocument reader;
  // The first value is the largest int32_t and the second does not fit one. The other two are not
  // usable as a font height, and the description must still come out above zero.
  for (const char* value : {"2147483647", "99999999999", "-40", "0"}) {
    DocxRunProps run = FreshRun();
    reader.Run(std::string("<w:sz w:val=\"") + value + "\"/>", &run, 1);
    DrawFontDesc desc;
    DocxDocument::MakeFontDesc(&desc, reader.document, &run, nullptr, 0, 0, 150, 0, 0);
    EXPECT_GT(desc.height, 0) << value;
    // Sizes are half-points, so height is size * 0.5 / 72 * 150 pixels: a size of 20 is 10 points,
    // about 20.8 pixels. The small addend allows for rounding of the floating-point result at the
    // bound itself.
    EXPECT_LE(desc.height, kDocxLargestRunSize * 0.5 / 72 * 150 + 1e-9) << value;
  }
}

// Border widths and spacings from the file within their format's ranges
// (w:sz 0-96 eighths of a point, w:space 0-31 points): paragraph, page and
// run borders read them alike, and the widths that feed the border
// arithmetic (three times the size for a double line) stay small.
TEST(DocxParaReader, BorderSizesAndSpacesStayInTheirRanges) {
  // One text is given to both attributes, so each row shows the two limits side by side: "97"
  // becomes 96 and 31, "32" stays 32 as a size and becomes 31 as a space. Numbers too long for 32
  // bits must land on the limit of their own sign and not wrap round to the other.
  struct Case {
    const char* value;
    int32_t size, space;
  } const kCases[] = {{"2147483648", 96, 31}, {"2147483647", 96, 31}, {"99999999999999999999", 96, 31},
                      {"-2147483649", 0, 0}, {"-4", 0, 0}, {"97", 96, 31}, {"96", 96, 31},
                      {"24", 24, 24}, {"31", 31, 31}, {"32", 32, 31}, {"0", 0, 0}, {"x", 0, 0}};
  for (const Case& c : kCases) {
    const std::string xml =
        std::string("<w:top w:val=\"double\" w:sz=\"") + c.value + "\" w:space=\"" + c.value + "\"/>";
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml.c_str())) << c.value;
    DocxBorderSide side{};
    DocxParser_ParseBorderSide(DocxXml_Record(doc.first_child()), &side);
    EXPECT_EQ(side.size, c.size) << c.value;
    EXPECT_EQ(side.space, c.space) << c.value;
    // The same w:top element goes to the run border reader, which works since it looks at the
    // attributes and not at the element's name.
    DocxRunBorder run{};
    DocxParser_ParseRunBorder(DocxXml_Record(doc.first_child()), &run);
    EXPECT_EQ(run.size, c.size) << c.value;
    EXPECT_EQ(run.space, c.space) << c.value;
  }
}

// Runs mostly repeat one face: the description's font-table answers (the
// first entry of a name, none, an unavailable face's alternative) stay those
// of the table the document holds now, looked up again or not.
TEST(DocxRunReader, FontTableAnswersOfRepeatedFacesFollowTheTable) {
  ReaderDocument reader;
  struct Font {
    const char* face;
    uint8_t charSet;
    uint8_t family;
    int32_t notAvailable;
    const char* alt;
  };
  // Lays the fonts out in the vector and chains them by next, as the document's list is walked.
  // The document only borrows this storage, so the vector must outlive its use, and an assign that
  // moves the storage needs the document's pointer set anew, which happens right after.
  auto link = [&](std::vector<DocxFontEntry>* table, const std::vector<Font>& fonts) {
    table->assign(fonts.size(), DocxFontEntry{});
    for (size_t i = 0; i < fonts.size(); ++i) {
      DocxFontEntry& e = (*table)[i];
      std::strcpy(e.faceName, fonts[i].face);
      std::strcpy(e.altName, fonts[i].alt);
      e.charSet = fonts[i].charSet;
      e.family = fonts[i].family;
      e.notAvailable = fonts[i].notAvailable;
      e.next = i + 1 < fonts.size() ? &(*table)[i + 1] : nullptr;
    }
    reader.document->fonts = table->empty() ? nullptr : table->data();
    reader.document->reader.fontCount = static_cast<int32_t>(table->size());
  };
  struct Look {
    const char* face;
    uint8_t charSet;
    uint8_t pitchAndFamily;
    const char* described;
  };
  // Asks for faces in the order given, often the same one twice running, so an answer remembered
  // from the previous look is tried as well as a first lookup. A face that the table lacks is
  // described under its own name with character set 0 and pitch 2.
  auto check = [&](const std::vector<Look>& looks, const char* label) {
    for (const Look& look : looks) {
      DocxRunProps run = FreshRun();
      std::strcpy(run.fontAscii, look.face);
      DrawFontDesc desc;
      DocxDocument::MakeFontDesc(&desc, reader.document, &run, nullptr, 0, 0, 150, 0, 0);
      EXPECT_EQ(desc.charSet, look.charSet) << label << " " << look.face;
      EXPECT_EQ(desc.pitchAndFamily, look.pitchAndFamily) << label << " " << look.face;
      EXPECT_STREQ(desc.faceName, look.described) << label << " " << look.face;
    }
  };
  std::vector<DocxFontEntry> first, second;
  // Arial stands here twice, and the first entry (0, 0x20) must win over the later one (77, 0x10).
  // "Gone Sans" is marked as not available, so its description carries the alternative name while
  // the entry's family stays.
  link(&first, {{"Arial", 0, 0x20, 0, ""}, {"Symbol", 2, 0x50, 0, ""}, {"Arial", 77, 0x10, 0, ""},
                {"Gone Sans", 0, 0x20, 1, "Liberation Sans"}});
  check({{"Arial", 0, 0x20, "Arial"}, {"Arial", 0, 0x20, "Arial"}, {"Missing", 0, 2, "Missing"},
         {"Missing", 0, 2, "Missing"}, {"Symbol", 2, 0x50, "Symbol"}, {"Arial", 0, 0x20, "Arial"},
         {"Gone Sans", 0, 0x20, "Liberation Sans"}, {"Gone Sans", 0, 0x20, "Liberation Sans"},
         {"Arial", 0, 0x20, "Arial"}},
        "first table");
  // Made again in the same storage with the same size: Arial has moved.
  const DocxFontEntry* const storage = first.data();
  // Four entries again, so the vector keeps its storage and the document sees the same address and
  // count with other contents. An answer remembered by those two alone would still give Arial
  // character set 0 where the table now says 5.
  link(&first, {{"Symbol", 2, 0x50, 0, ""}, {"Arial", 5, 0x30, 0, ""}, {"Missing", 3, 0x40, 0, ""},
                {"Gone Sans", 0, 0x20, 0, ""}});
  ASSERT_EQ(first.data(), storage);
  check({{"Arial", 5, 0x30, "Arial"}, {"Gone Sans", 0, 0x20, "Gone Sans"}, {"Missing", 3, 0x40, "Missing"},
         {"Nowhere", 0, 2, "Nowhere"}},
        "first table made again");
  // A table of another size and order that has the face the last one had not.
  link(&second, {{"Nowhere", 1, 0x30, 0, ""}, {"Symbol", 2, 0x50, 0, ""}, {"Arial", 77, 0x10, 0, ""}});
  check({{"Nowhere", 1, 0x30, "Nowhere"}, {"Arial", 77, 0x10, "Arial"}, {"Arial", 77, 0x10, "Arial"},
         {"Gone Sans", 0, 2, "Gone Sans"}},
        "second table");
  // An empty table sets the document's pointer to null, so the last look finds no entries. It also
  // means that the document, destroyed after both vectors, no longer points into them.
  link(&second, {});
  check({{"Arial", 0, 2, "Arial"}, {"Arial", 0, 2, "Arial"}}, "no table");
}

TEST(DocxRunReader, ThemeFontsOfAsciiThemeAndInStyleMode) {
  ReaderDocument reader;
  // The slots as the cases below use them: 0 is the major Latin face, 1 the major complex-script
  // face, 2 and 3 the same pair for minor. "minorHAnsi" thus picks slot 2 and "minorBidi" slot 3,
  // while "majorEastAsia" picks slot 0 for a run and slot 1 in style mode.
  const char* faces[4] = {"Major Latin", "", "Minor Latin", "Minor Cs"};
  for (int i = 0; i < 4; ++i) std::strcpy(reader.document->themeFonts[i], faces[i]);
  struct ThemeCase {
    const char* attributes;
    int32_t styleMode;
    const char* ascii;
    const char* hAnsi;
  };
  static const ThemeCase kCases[] = {
      {"w:asciiTheme=\"minorHAnsi\"", 0, "Minor Latin", ""},
      {"w:asciiTheme=\"majorBidi\"", 0, "Times New Roman", ""},  // an empty face leaves fontAscii
      {"w:asciiTheme=\"minorBidi\"", 0, "Minor Cs", ""},
      {"w:asciiTheme=\"majorEastAsia\"", 0, "Major Latin", ""},
      {"w:hAnsiTheme=\"minorHAnsi\"", 0, "Times New Roman", ""},  // only styles apply hAnsiTheme
      {"w:hAnsiTheme=\"minorHAnsi\"", 1, "Times New Roman", "Minor Latin"},
      {"w:asciiTheme=\"majorEastAsia\"", 1, "", ""},  // the standard mapping: the major complex-script face
  };
  for (const ThemeCase& c : kCases) {
    DocxRunProps run = FreshRun();
    reader.Run(std::string("<w:rFonts ") + c.attributes + "/>", &run, c.styleMode);
    EXPECT_STREQ(run.fontAscii, c.ascii) << c.attributes << " " << c.styleMode;
    EXPECT_STREQ(run.fontHAnsi, c.hAnsi) << c.attributes << " " << c.styleMode;
  }
}

// The fill's colour goes to the document's current run, not to the run record passed in. The
// scheme name is looked up in the theme table: accent1 gives 4472C4, stored with its bytes turned
// round as 0xFFC47244.
TEST(DocxRunReader, SolidFillSetsTheCurrentRunColour) {
  ReaderDocument reader;
  std::strcpy(reader.document->themeColours[0].name, "accent1");
  std::strcpy(reader.document->themeColours[0].value, "4472C4");
  DocxRunProps run = FreshRun();
  reader.Run("<a:solidFill><a:schemeClr val=\"accent1\"/></a:solidFill>", &run, 1);
  EXPECT_EQ(reader.document->currentRun->colour, 0xFFC47244u);
  // Two colours in one fill: the later element wins, so the result is the 0000FF of lastClr,
  // stored as 0xFFFF0000.
  reader.Run("<a:solidFill><a:srgbClr val=\"102030\"/><a:sysClr lastClr=\"0000FF\"/></a:solidFill>", &run, 1);
  EXPECT_EQ(reader.document->currentRun->colour, 0xFFFF0000u);
  // These two names have their answers although the test put only accent1 into the table. A name
  // that is not found gives a text of one blank, not null, so callers can read the result without
  // a null test.
  EXPECT_STREQ(Docx_GetThemeColor(reader.document, "bg1"), "FFFFFF");
  EXPECT_STREQ(Docx_GetThemeColor(reader.document, "tx1"), "000000");
  EXPECT_STREQ(Docx_GetThemeColor(reader.document, "accent2"), " ");
}

// In these cases paragraph style and character style cancel each other when both are on, and a
// table style or document default that is on makes the result on regardless: 1,1,0,0 gives 0, but
// 1,1,0,1 and 1,1,1,0 give 1.
TEST(DocxRunReader, ToggleRuleOfTheComponents) {
  struct ToggleCase {
    int32_t paragraphStyle, characterStyle, tableStyle, documentDefault, bold;
  };
  static const ToggleCase kCases[] = {
      {1, 1, 0, 0, 0}, {1, 0, 0, 0, 1}, {0, 1, 0, 0, 1}, {1, 1, 0, 1, 1}, {1, 1, 1, 0, 1}, {0, 0, 1, 0, 1}, {0, 0, 0, 0, 0}};
  ReaderDocument reader;
  for (const ToggleCase& c : kCases) {
    DocxRunProps run = FreshRun();
    // The components come from two records: those of the paragraph style and document default from
    // the document's current run, those of the character and table style from the run being read.
    // The current run lasts over all the cases, so both of its entries are written anew each time.
    DocxRunProps& current = *reader.document->currentRun;
    current.toggles[DocxToggleIndex(kDocxToggleBold, kDocxToggleParaStyle)] = c.paragraphStyle;
    current.toggles[DocxToggleIndex(kDocxToggleBold, kDocxToggleDocDefault)] = c.documentDefault;
    run.toggles[DocxToggleIndex(kDocxToggleBold, kDocxToggleCharStyle)] = c.characterStyle;
    run.toggles[DocxToggleIndex(kDocxToggleBold, kDocxToggleTableStyle)] = c.tableStyle;
    // Starting from 1 makes the cancelling case meaningful, since the reader has to turn bold off.
    // The w:sz that follows is there only to have something to read without a w:b.
    run.bold = 1;
    EXPECT_EQ(reader.Run("<w:sz w:val=\"24\"/>", &run, 0), 1);
    EXPECT_EQ(run.bold, c.bold) << c.paragraphStyle << c.characterStyle << c.tableStyle << c.documentDefault;
    // A w:b of the run itself wins; style mode and keepToggles compute nothing.
    EXPECT_EQ(reader.Run("<w:b w:val=\"0\"/>", &run, 0), 1);
    EXPECT_EQ(run.bold, 0);
    // Bold is put back to 1 because the w:b before cleared it. In the case 1,1,0,0 the toggle rule
    // would give 0, so a 1 that survives shows that nothing was computed.
    run.bold = 1;
    reader.Run("<w:sz w:val=\"24\"/>", &run, 1);
    EXPECT_EQ(run.bold, 1);
    run.keepToggles = 1;
    reader.Run("<w:sz w:val=\"24\"/>", &run, 0);
    EXPECT_EQ(run.bold, 1);
  }
}

TEST(DocxRunReader, TextGoesToTheLayoutHookAndCancelEnds) {
  ReaderDocument reader;
  docx_readers_test::RecordedText recorded;
  DocxReaderHooks hooks{};
  hooks.user = &recorded;
  hooks.addRunText = docx_readers_test::RecordText;
  // The document keeps a pointer to this local structure. It is set to null at the end of the test
  // because reader was declared first and is therefore destroyed after the hooks.
  reader.document->reader.hooks = &hooks;
  DocxRunProps run = FreshRun();
  // The empty w:t in the middle makes no call, hence two texts and not three. w:b comes first in
  // the list, so the hook already sees bold as 1 when "one" arrives.
  EXPECT_EQ(reader.Run("<w:b/><w:t>one</w:t><w:t/><w:t>two</w:t>", &run, 1), 1);
  ASSERT_EQ(recorded.texts.size(), 2u);
  EXPECT_EQ(recorded.texts[1], "two");
  EXPECT_EQ(recorded.bold[0], 1);
  EXPECT_EQ(reader.document->reader.paraHasText, 1);
  // While the document is collecting, run text is not given to the layout hook; the count stays at
  // two.
  reader.document->collecting = 1;
  reader.Run("<w:t>three</w:t>", &run, 1);
  EXPECT_EQ(recorded.texts.size(), 2u);
  reader.document->collecting = 0;
  hooks.addRunText = docx_readers_test::CancelText;
  // The cancel must also stop the walk: w:sz stands after the text, so a size of 40 would mean
  // that reading went on past the hook's answer.
  EXPECT_EQ(reader.Run("<w:t>x</w:t><w:sz w:val=\"40\"/>", &run, 1), -100);
  EXPECT_NE(run.size, 40);
  reader.document->reader.hooks = nullptr;
}

TEST(DocxRunReader, DeepNestingIsBounded) {
  ReaderDocument reader;
  DocxRunProps run = FreshRun();
  // With one call per level, 100000 levels could exhaust the stack, so the reader stops going
  // deeper at its bound. That is not reported as an error: the status is 1, and the size remains
  // the 20 of a fresh run. Five levels are well inside the bound and the size is read.
  EXPECT_EQ(reader.Run(docx_readers_test::Nested("w:rPr", 100000, "<w:sz w:val=\"44\"/>"), &run, 1), 1);
  EXPECT_EQ(run.size, 20);  // past the bound nothing is read
  EXPECT_EQ(reader.Run(docx_readers_test::Nested("w:rPr", 5, "<w:sz w:val=\"44\"/>"), &run, 1), 1);
  EXPECT_EQ(run.size, 44);
  DocxParaProps para = FreshPara();
  // Paragraph and run readers take turns here, so the depth has to be counted across both. The
  // counter must be back at 0 afterwards; a level not given back on the way out would shorten the
  // depth left for later paragraphs.
  const std::string mixed = docx_readers_test::Nested("w:pPr", 50000, docx_readers_test::Nested("w:rPr", 50000, ""));
  EXPECT_EQ(reader.Para(mixed, &para, 1), 1);
  EXPECT_EQ(reader.document->reader.nesting, 0);
}

TEST(DocxParaReader, JustificationIndentsAndSpacing) {
  ReaderDocument reader;
  DocxParaProps para = FreshPara();
  reader.Para("<w:jc/>", &para);
  EXPECT_EQ(para.justification, 0);
  // Twips become pixels by 150/1440: 720 gives 75, 360 gives 37.5 and 1440 gives 150. Both the
  // first-line and the hanging value are stored, and firstLineKind tells that the first line
  // applies. The w:start read next writes the same field as w:left.
  reader.Para("<w:jc w:val=\"center\"/><w:ind w:firstLine=\"720\" w:hanging=\"360\" w:left=\"1440\" w:right=\"240\"/>",
              &para);
  EXPECT_EQ(para.justification, 2);
  EXPECT_DOUBLE_EQ(para.indentFirstLine, 75);
  EXPECT_DOUBLE_EQ(para.indentHanging, 37.5);
  EXPECT_EQ(para.firstLineKind, 1);
  EXPECT_DOUBLE_EQ(para.indentLeft, 150);
  EXPECT_DOUBLE_EQ(para.indentRight, 25);
  reader.Para("<w:ind w:start=\"2880\"/>", &para);
  EXPECT_DOUBLE_EQ(para.indentLeft, 300);

  struct SpacingCase {
    const char* attributes;
    int32_t compat;
    int32_t before, beforeLines, beforeAuto, after, line;
  };
  // Spaces are stored in half-points, so 200 twips give 20. Automatic spacing puts 28 in place of
  // a zero, or 10 before and 20 after with the compatibility switch, but leaves the 600 twips
  // alone and then clears its own flag. Lines stay in twips: 18pt gives 360, and 0pt falls back to
  // the single 240.
  static const SpacingCase kCases[] = {
      {"w:before=\"200\"", 0, 20, 0, 0, 0, 240},
      {"w:beforeLines=\"150\"", 0, 0, 1, 0, 0, 240},
      {"w:before=\"0\" w:beforeAutospacing=\"1\"", 0, 28, 0, 1, 0, 240},
      {"w:before=\"0\" w:beforeAutospacing=\"1\"", 1, 10, 0, 1, 0, 240},
      {"w:before=\"600\" w:beforeAutospacing=\"1\"", 0, 60, 0, 0, 0, 240},
      {"w:beforeAutospacing=\"0\"", 0, 0, 0, 0, 0, 240},
      {"w:after=\"0\" w:afterAutospacing=\"1\"", 1, 0, 0, 0, 20, 240},
      {"w:after=\"12pt\"", 0, 0, 0, 0, 24, 240},
      {"w:line=\"12pt\"", 0, 0, 0, 0, 0, 240},
      {"w:line=\"18pt\"", 0, 0, 0, 0, 0, 360},
      {"w:line=\"0pt\"", 0, 0, 0, 0, 0, 240},
      {"w:line=\"360\" w:lineRule=\"exact\"", 0, 0, 0, 0, 0, 360},
  };
  for (const SpacingCase& c : kCases) {
    DocxParaProps fresh = FreshPara();
    // The switch belongs to the document and not to the paragraph, so it is set for each case and
    // cleared after the loop; the rows that follow expect the 28 of the plain mode.
    reader.document->autoSpacingCompat = c.compat;
    reader.Para(std::string("<w:spacing ") + c.attributes + "/>", &fresh);
    EXPECT_EQ(fresh.spaceBefore, c.before) << c.attributes;
    EXPECT_EQ(fresh.spaceBeforeLines, c.beforeLines) << c.attributes;
    EXPECT_EQ(fresh.beforeAutospacing, c.beforeAuto) << c.attributes;
    EXPECT_EQ(fresh.spaceAfter, c.after) << c.attributes;
    EXPECT_EQ(fresh.line, c.line) << c.attributes;
  }
  reader.document->autoSpacingCompat = 0;
  // Twips below the half-point are kept beside it; automatic spacing that
  // replaces a value drops them with it.
  struct RestCase {
    const char* attributes;
    int32_t before, beforeRest, after, afterRest;
  };
  // 36 twips are 3 half-points with 6 twips left, 113 are 11 with 3 left. Division rounds towards
  // zero, so -36 gives -3 and -6, and value * 10 + rest is the file's number again for either
  // sign.
  static const RestCase kRests[] = {
      {"w:before=\"36\" w:after=\"113\"", 3, 6, 11, 3},
      {"w:before=\"7\" w:beforeAutospacing=\"1\" w:after=\"9\" w:afterAutospacing=\"1\"", 28, 0, 28, 0},
      {"w:before=\"-36\"", -3, -6, 0, 0},
  };
  for (const RestCase& c : kRests) {
    DocxParaProps fresh = FreshPara();
    reader.Para(std::string("<w:spacing ") + c.attributes + "/>", &fresh);
    EXPECT_EQ(fresh.spaceBefore, c.before) << c.attributes;
    EXPECT_EQ(fresh.spaceBeforeRest, c.beforeRest) << c.attributes;
    EXPECT_EQ(fresh.spaceAfter, c.after) << c.attributes;
    EXPECT_EQ(fresh.spaceAfterRest, c.afterRest) << c.attributes;
  }
}

TEST(DocxParaReader, EachSpacingAttributeSetsOnlyItsField) {
  // Each name on its own, against a fresh record: its fields change, no other.
  struct NameCase {
    const char* attribute;
    std::vector<int32_t DocxParaProps::*> fields;
  };
  // The values are chosen to differ from a fresh record, such as 480 against the single line of
  // 240, or the check that the field changed would fail. Automatic spacing lists two fields
  // because it writes a distance as well as its flag; w:after also marks that it was given.
  const NameCase kCases[] = {
      {"w:after=\"400\"", {&DocxParaProps::spaceAfter, &DocxParaProps::spaceAfterSet}},
      {"w:afterLines=\"300\"", {&DocxParaProps::spaceAfterLines}},
      {"w:afterAutospacing=\"1\"", {&DocxParaProps::spaceAfter, &DocxParaProps::afterAutospacing}},
      {"w:before=\"400\"", {&DocxParaProps::spaceBefore}},
      {"w:beforeLines=\"300\"", {&DocxParaProps::spaceBeforeLines}},
      {"w:beforeAutospacing=\"1\"", {&DocxParaProps::spaceBefore, &DocxParaProps::beforeAutospacing}},
      {"w:line=\"480\"", {&DocxParaProps::line}},
      {"w:lineRule=\"exact\"", {&DocxParaProps::lineRule}},
      // Near names and stems alone are no spacing attribute.
      {"w:a=\"1\" w:aft=\"1\" w:afterX=\"1\" w:afterLinesX=\"1\" w:afterAuto=\"1\"", {}},
      {"w:b=\"1\" w:befor=\"1\" w:beforeL=\"1\" w:beforeAutospacingX=\"1\"", {}},
      {"w:l=\"1\" w:lin=\"1\" w:lines=\"1\" w:lineRul=\"exact\" w:lineRuleX=\"exact\"", {}},
      {"after=\"400\" x:line=\"480\" w:=\"1\"", {}},
  };
  ReaderDocument reader;
  for (const NameCase& c : kCases) {
    DocxParaProps para = FreshPara();
    const DocxParaProps before = para;
    reader.Para(std::string("<w:spacing ") + c.attribute + "/>", &para);
    for (int32_t DocxParaProps::*field : c.fields) {
      EXPECT_NE(para.*field, before.*field) << c.attribute;
      // Each expected change is undone here, so that the comparison of whole records below shows
      // any field that changed without being listed.
      para.*field = before.*field;
    }
    EXPECT_EQ(std::memcmp(&para, &before, sizeof para), 0) << c.attribute;
  }
  // A repeated attribute: the last counts.
  DocxParaProps para = FreshPara();
  reader.Para("<w:spacing w:before=\"200\" w:line=\"300\" w:before=\"400\"/>", &para);
  EXPECT_EQ(para.spaceBefore, 40);
  EXPECT_EQ(para.line, 300);
}

// The numbers of a w:spacing in every form: plain ones of any length, signed,
// with blanks or junk, read as the library reads them (twentieths of a point
// to half-points, hundredths of a line to lines); points by their own rule.
TEST(DocxParaReader, SpacingNumbersOfEveryFormAgreeWithTheLibrary) {
  static const char* const kNumbers[] = {"0",          "200",         "-200",       "+200",       "0070",
                                         "999999999",  "-999999999",  "1234567890", "-1234567890", "99999999999",
                                         "-99999999999", " 200",      "\t200",      "200 ",       "200x",
                                         "x",          "",            "-",          "+",          "--200",
                                         "0000000000200"};
  // The judge: strtoll skips leading blanks, takes a sign, stops at the first character that is no
  // digit and gives 0 when there is none, so "200x" is 200 and "--200" is 0. The result is then
  // held to the range of int32_t: "99999999999" becomes 2147483647, which gives a space of
  // 214748364 and a rest of 7.
  auto clamped = [](const char* text) {
    const long long value = std::strtoll(text, nullptr, 10);
    return static_cast<int32_t>(value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : value);
  };
  ReaderDocument reader;
  for (const char* number : kNumbers) {
    const std::string n = std::string("\"") + number + "\"";
    DocxParaProps para = FreshPara();
    reader.Para("<w:spacing w:after=" + n + " w:before=" + n + " w:afterLines=" + n + " w:beforeLines=" + n +
                    " w:line=" + n + "/>",
                &para);
    EXPECT_EQ(para.spaceAfter, clamped(number) / 10) << number;
    // The flag records that w:after was there, whatever its text: it is 1 even for "x" and for an
    // empty value, whose number is 0.
    EXPECT_EQ(para.spaceAfterSet, 1) << number;
    EXPECT_EQ(para.spaceBefore, clamped(number) / 10) << number;
    // The twips below the half-point are kept: the layout spaces by the twip.
    EXPECT_EQ(para.spaceAfterRest, clamped(number) % 10) << number;
    EXPECT_EQ(para.spaceBeforeRest, clamped(number) % 10) << number;
    EXPECT_EQ(para.spaceAfterLines, clamped(number) / 100) << number;
    EXPECT_EQ(para.spaceBeforeLines, clamped(number) / 100) << number;
    EXPECT_EQ(para.line, clamped(number)) << number;
  }
  // Points: half-points of the length; a line of 12 points is single.
  struct PointCase {
    const char* text;
    int32_t halfPoints, line;
  };
  // A length in points has no twips left over, so both rests are 0. The line is counted in
  // twentieths, 6pt giving 120, and here zero differs between the fields: "0pt" is a real 0 for
  // the spaces but a single line of 240 for w:line.
  static const PointCase kPoints[] = {{"12pt", 24, 240}, {"6pt", 12, 120}, {"0pt", 0, 240}, {"18pt", 36, 360}};
  for (const PointCase& c : kPoints) {
    DocxParaProps para = FreshPara();
    const std::string t = std::string("\"") + c.text + "\"";
    reader.Para("<w:spacing w:after=" + t + " w:before=" + t + " w:line=" + t + "/>", &para);
    EXPECT_EQ(para.spaceAfter, c.halfPoints) << c.text;
    EXPECT_EQ(para.spaceBefore, c.halfPoints) << c.text;
    EXPECT_EQ(para.spaceAfterRest, 0) << c.text;
    EXPECT_EQ(para.spaceBeforeRest, 0) << c.text;
    EXPECT_EQ(para.line, c.line) << c.text;
  }
}

// Names against literals, as the readers match element and attribute names.
TEST(DocxParaReader, NameMatchIsExact) {
  // The names are shorter, longer, in other case or with another prefix, so neither a comparison
  // up to the literal's length nor one up to the name's would pass. The empty literal matches the
  // empty name alone and is not taken as the start of every name.
  struct NameCase {
    const char* name;
    bool isPPr, isEmpty;
  };
  static const NameCase kCases[] = {{"w:pPr", true, false}, {"w:pP", false, false},  {"w:pPrr", false, false},
                                    {"w:ppr", false, false}, {"W:pPr", false, false}, {"x:pPr", false, false},
                                    {"pPr", false, false},   {"w:", false, false},    {"w", false, false},
                                    {"", false, true},       {"w:pPr ", false, false}};
  for (const NameCase& c : kCases) {
    EXPECT_EQ(DocxRead_NameIs(c.name, "w:pPr"), c.isPPr) << c.name;
    EXPECT_EQ(DocxRead_NameIs(c.name, ""), c.isEmpty) << c.name;
  }
}

TEST(DocxParaReader, TabStopsSortedClearedReplacedAndBounded) {
  ReaderDocument reader;
  DocxParaProps para = FreshPara();
  reader.Para("<w:tabs><w:tab w:val=\"left\" w:pos=\"1440\"/><w:tab w:val=\"center\" w:pos=\"720\"/>"
              "<w:tab w:val=\"right\" w:pos=\"2160\" w:leader=\"dot\"/></w:tabs>",
              &para);
  ASSERT_EQ(para.tabCount, 3);
  EXPECT_DOUBLE_EQ(para.tabStops[0].position, 75);
  EXPECT_EQ(para.tabStops[0].kind, 2);
  EXPECT_DOUBLE_EQ(para.tabStops[1].position, 150);
  EXPECT_DOUBLE_EQ(para.tabStops[2].position, 225);
  EXPECT_EQ(para.tabStops[2].fill, 1);
  // A second w:tabs works on the stops already there: "clear" removes the one at 1440, "decimal"
  // takes over the one at 720, and the stop at 2160 stays, moving up to index 1.
  reader.Para("<w:tabs><w:tab w:val=\"clear\" w:pos=\"1440\"/><w:tab w:val=\"decimal\" w:pos=\"720\"/></w:tabs>", &para);
  ASSERT_EQ(para.tabCount, 2);
  EXPECT_EQ(para.tabStops[0].kind, 5);  // replaced in place
  EXPECT_DOUBLE_EQ(para.tabStops[1].position, 225);

  DocxParaProps many = FreshPara();
  std::string tabs = "<w:tabs>";
  // Far more stops than the record holds, 10 twips apart. The ones past the capacity are dropped
  // and the first are kept: index 63 holds the 64th stop, at 640 twips. The positions must still
  // rise strictly, with no duplicates.
  for (int i = 1; i <= 1000; ++i) tabs += "<w:tab w:val=\"left\" w:pos=\"" + std::to_string(i * 10) + "\"/>";
  reader.Para(tabs + "</w:tabs>", &many);
  ASSERT_EQ(many.tabCount, kDocxMaxTabStops);
  EXPECT_DOUBLE_EQ(many.tabStops[63].position, 640 * 150.0 / 1440);
  for (int i = 1; i < many.tabCount; ++i) EXPECT_LT(many.tabStops[i - 1].position, many.tabStops[i].position);

  // Near names of the stop's attributes and of w:tab itself are not read.
  DocxParaProps near = FreshPara();
  reader.Para("<w:tabs><w:tab w:v=\"center\" w:va=\"center\" w:vals=\"center\" w:p=\"1\" w:po=\"2\" w:poss=\"3\" "
              "pos=\"4\" x:val=\"right\" w:val=\"bar\" w:pos=\"288\"/><w:ta w:pos=\"1\"/><w:tabs w:pos=\"2\"/>"
              "<w:tab/><w:Tab w:pos=\"3\"/></w:tabs>",
              &near);
  ASSERT_EQ(near.tabCount, 2);
  EXPECT_DOUBLE_EQ(near.tabStops[0].position, 0);  // the bare w:tab: a left stop at 0
  EXPECT_EQ(near.tabStops[0].kind, 0);
  EXPECT_DOUBLE_EQ(near.tabStops[1].position, 30);
  EXPECT_EQ(near.tabStops[1].kind, 6);
}

// Stop kinds and leaders of every spelling, near ones included, as the value
// tables read them, on the XML road and the record road alike.
TEST(DocxParaReader, TabKindsAndLeadersOfEverySpellingFollowTheTables) {
  static const char* const kValues[] = {"left",  "right", "center", "lef",     "lefts",  "Left",   "LEFT",  "righ",
                                        "rightt", "Right", "cente",  "centerr", "centre", "Center", "",      "l",
                                        "r",     "c",     "d",      "n",       "dot",    "do",     "dots",  "Dot",
                                        "none",  "non",   "nonee",  "NONE",    "decimal", "bar",   "clear", "num",
                                        "start", "end",   "hyphen", "underscore", "heavy", "middleDot", "left ", " left"};
  ReaderDocument reader;
  for (const char* value : kValues) {
    // One text serves as both kind and leader, so words of either table are also tried where they
    // do not belong. The two table functions, asked about a separately parsed copy, say what to
    // expect.
    const std::string tab = std::string("<w:tab w:val=\"") + value + "\" w:leader=\"" + value + "\" w:pos=\"720\"/>";
    pugi::xml_document judge;
    ASSERT_TRUE(judge.load_string(tab.c_str()));
    const pugi::xml_node node = judge.first_child();
    const int32_t kind = DocxParser_ParseTabType(node.attribute("w:val"));
    const int32_t fill = DocxParser_ParseTabFill(node.attribute("w:leader"));
    DocxParaProps para = FreshPara();
    reader.Para("<w:tabs>" + tab + "</w:tabs>", &para);
    ASSERT_EQ(para.tabCount, kind == 7 ? 0 : 1) << value;  // a clear stop adds none
    if (para.tabCount) {
      EXPECT_EQ(para.tabStops[0].kind, kind) << value;
      EXPECT_EQ(para.tabStops[0].fill, fill) << value;
    }
    DocxPropRecord* record = DocxRead_CompileParaProps(reader.document, reader.Parse("<w:tabs>" + tab + "</w:tabs>"));
    ASSERT_NE(record, nullptr);
    DocxParaProps recorded = FreshPara();
    EXPECT_EQ(DocxRead_ApplyParaRecord(reader.document, record, &recorded, 0), VK_SUCCESS);
    DocxRead_FreeRecord(record);
    // Comparing whole records covers more than kind and leader: position, count and the unused
    // stops have to agree between the two roads as well.
    EXPECT_EQ(std::memcmp(&recorded, &para, sizeof para), 0) << value;
  }
}

TEST(DocxParaReader, JustificationOfEverySpellingFollowsTheTable) {
  static const char* const kValues[] = {"both",   "left",  "center", "right", "start",  "end",   "distribute",
                                        "bot",    "boths", "Both",   "BOTH",  "lef",    "lefts", "Left",
                                        "cente",  "centerr", "Center", "righ", "rightt", "Right", "",
                                        "b",      "l",     "c",      "r",     "both ",  " left", "numTab",
                                        "thaiDistribute", "mediumKashida", "lowKashida", "highKashida", "justify"};
  ReaderDocument reader;
  for (const char* value : kValues) {
    const std::string jc = std::string("<w:jc w:val=\"") + value + "\"/>";
    pugi::xml_document judge;
    ASSERT_TRUE(judge.load_string(jc.c_str()));
    // The expected number comes from the table function itself, so the test shows that the readers
    // follow the table, not what number a spelling has.
    const int32_t expected = DocxParser_ParseJustification(judge.first_child().attribute("w:val"));
    DocxParaProps para = FreshPara();
    reader.Para(jc, &para);
    EXPECT_EQ(para.justification, expected) << value;
    DocxPropRecord* record = DocxRead_CompileParaProps(reader.document, reader.Parse(jc));
    ASSERT_NE(record, nullptr);
    DocxParaProps recorded = FreshPara();
    EXPECT_EQ(DocxRead_ApplyParaRecord(reader.document, record, &recorded, 0), VK_SUCCESS);
    DocxRead_FreeRecord(record);
    EXPECT_EQ(std::memcmp(&recorded, &para, sizeof para), 0) << value;
  }
  // No w:val: the table's fallback, on both roads.
  DocxParaProps para = FreshPara();
  // 9 marks the field as unwritten. An element without w:val must still set the fallback; a reader
  // that ignored it would leave the 9. The record's target below gets the same 9, so the two stay
  // comparable.
  para.justification = 9;
  reader.Para("<w:jc/>", &para);
  EXPECT_EQ(para.justification, DocxParser_ParseJustification(pugi::xml_attribute()));
  DocxPropRecord* record = DocxRead_CompileParaProps(reader.document, reader.Parse("<w:jc/>"));
  ASSERT_NE(record, nullptr);
  DocxParaProps recorded = FreshPara();
  recorded.justification = 9;
  EXPECT_EQ(DocxRead_ApplyParaRecord(reader.document, record, &recorded, 0), VK_SUCCESS);
  DocxRead_FreeRecord(record);
  EXPECT_EQ(std::memcmp(&recorded, &para, sizeof para), 0);
}

TEST(DocxParaReader, FramesAndTheirComparison) {
  struct FrameCase {
    const char* attributes;
    int32_t partKind;
    int32_t active;
  };
  // Whether a frame is active depends on its attributes and on the part it stands in: a width of 0
  // turns it off, as does an inline vertical alignment anchored to the page, but not one anchored
  // to the text. In part kind 1 even a plain width gives no active frame.
  static const FrameCase kCases[] = {
      {"w:w=\"0\" w:x=\"100\"", 0, 0},
      {"w:x=\"100\"", 0, 1},
      {"w:yAlign=\"inline\" w:vAnchor=\"page\"", 0, 0},
      {"w:yAlign=\"inline\" w:vAnchor=\"text\"", 0, 1},
      {"w:w=\"2000\"", 1, 0},
      {"w:w=\"2000\" w:dropCap=\"drop\" w:hSpace=\"144\"", 2, 1},
  };
  ReaderDocument reader;
  for (const FrameCase& c : kCases) {
    DocxFrameProps frame{};
    reader.document->partKind = c.partKind;
    const DocxNode node = reader.Parse(std::string("<w:framePr ") + c.attributes + "/>");
    DocxParser_ParseFramePr(node, &frame, 150, reader.document);
    EXPECT_EQ(frame.active, c.active) << c.attributes;
  }
  // Left by the last case, the drop cap: its w:hSpace of 144 twips is 15 pixels, kept in the
  // reader's state. The part kind it set is put back to 0 before the comparisons.
  EXPECT_DOUBLE_EQ(reader.document->reader.dropCapSpacing, 15);
  reader.document->partKind = 0;
  DocxFrameProps a{}, b{};
  DocxParser_ParseFramePr(reader.Parse("<w:framePr w:w=\"2000\" w:h=\"500\" w:hRule=\"exact\" w:wrap=\"around\"/>"), &a,
                          150, reader.document);
  EXPECT_NEAR(a.height, 52.083, 1e-3);
  // Frames count as the same although their y differs, so the vertical position takes no part in
  // the comparison; a different wrap makes them two frames.
  b = a;
  b.y = 400;
  EXPECT_EQ(DocxFrameProps::SameFrame(&a, &b), 1);
  b.wrap = 0;
  EXPECT_EQ(DocxFrameProps::SameFrame(&a, &b), 0);
  DocxFrameProps noRule{};
  // A height without w:hRule is not taken over: the field stays 0, where the same 500 twips with
  // "exact" gave 500 * 150 / 1440, about 52.08 pixels.
  DocxParser_ParseFramePr(reader.Parse("<w:framePr w:w=\"2000\" w:h=\"500\"/>"), &noRule, 150, reader.document);
  EXPECT_EQ(noRule.height, 0);
}

TEST(DocxParaReader, BordersShadingAndConditionalFlags) {
  ReaderDocument reader;
  DocxParaProps para = FreshPara();
  reader.Para("<w:pBdr><w:top w:val=\"single\" w:sz=\"8\" w:color=\"auto\" w:shadow=\"1\"/>"
              "<w:bottom w:val=\"double\" w:space=\"4\"/></w:pBdr><w:shd w:val=\"clear\" w:fill=\"FFFF00\"/>",
              &para);
  EXPECT_EQ(para.hasBorders, 1);
  EXPECT_EQ(para.borderTop.present, 1);
  EXPECT_EQ(para.borderTop.size, 8);
  EXPECT_EQ(para.borderTop.shadow, 1);
  EXPECT_EQ(para.borderBottom.space, 4);
  EXPECT_EQ(para.borderLeft.present, 0);
  EXPECT_EQ(para.shadingSet, 1);
  EXPECT_EQ(para.shadingFill, 0xFF00FFFFu);

  struct CnfCase {
    const char* element;
    int32_t firstRowLastColumn, firstRow;
  };
  // In the text form each character is one flag by its place: the first is firstRow and the ninth
  // firstRowLastColumn, so 000000001000 sets the latter alone. The second case names the same flag
  // by an attribute of its own.
  static const CnfCase kCases[] = {{"<w:cnfStyle w:val=\"000000001000\"/>", 1, 0},
                                   {"<w:cnfStyle w:firstRowLastColumn=\"1\"/>", 1, 0},
                                   {"<w:cnfStyle w:val=\"1\"/>", 0, 1},  // a short text reads only its own characters
                                   {"<w:cnfStyle w:val=\"\"/>", 0, 0}};
  for (const CnfCase& c : kCases) {
    DocxParaProps fresh = FreshPara();
    reader.Para(c.element, &fresh);
    EXPECT_EQ(fresh.cnfStyle.firstRowLastColumn, c.firstRowLastColumn) << c.element;
    EXPECT_EQ(fresh.cnfStyle.firstRow, c.firstRow) << c.element;
  }
}

TEST(DocxParaReader, KeepLinesLastsOneParagraphAndKeepNextOpensTheChain) {
  ReaderDocument reader;
  // Keep flags live in the reader's state and not in the paragraph record, so they carry over
  // between calls. Reading the next paragraph has to clear keepLines even if that paragraph does
  // not mention it, as the w:jc call shows.
  DocxReaderState& state = reader.document->reader;
  DocxParaProps para = FreshPara();
  reader.Para("<w:keepLines/>", &para);
  EXPECT_EQ(state.keepLines, 1);
  reader.Para("<w:jc w:val=\"left\"/>", &para);
  EXPECT_EQ(state.keepLines, 0);
  reader.Para("<w:keepLines w:val=\"0\"/>", &para);
  EXPECT_EQ(state.keepLines, 0);

  // The chain notes the current element as its start, so the index is set before the reading. An
  // explicit w:keepNext of 0 closes the open chain again.
  reader.document->currentElementIndex = 7;
  reader.Para("<w:keepNext/>", &para);
  EXPECT_EQ(state.keepNext.open, 1);
  EXPECT_EQ(state.keepNext.startElement, 7);
  EXPECT_EQ(state.keepNext.startRowEntry, 1);
  reader.Para("<w:keepNext w:val=\"0\"/>", &para);
  EXPECT_EQ(state.keepNext.open, 0);
  EXPECT_EQ(state.keepNext.setHere, 0);
}

TEST(DocxParaReader, NumberingIsRecordedUntilListsLand) {
  ReaderDocument reader;
  DocxParaProps para = FreshPara();
  // A paragraph's own numbering goes to the label fields and leaves listLevel and numId at -1,
  // their fresh value. Read in style mode, the same element fills listLevel and numId instead.
  reader.Para("<w:numPr><w:ilvl w:val=\"2\"/><w:numId w:val=\"5\"/></w:numPr>", &para);
  EXPECT_EQ(para.labelLevel, 2);
  EXPECT_EQ(para.labelNumId, 5);
  EXPECT_EQ(para.listLevel, -1);
  EXPECT_EQ(para.numId, -1);
  DocxParaProps style = FreshPara();
  reader.Para("<w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"3\"/></w:numPr>", &style, 1);
  EXPECT_EQ(style.listLevel, 1);
  EXPECT_EQ(style.numId, 3);
}

TEST(DocxParaReader, PageBreakBefore) {
  ReaderDocument reader;
  DocxDocument* document = reader.document;
  DocxParaProps para = FreshPara();
  // The test cannot go on without the page table, since it later reads two of its entries; hence
  // ASSERT.
  ASSERT_TRUE(docx_readers_test::StartPaginating(document));
  // Off, and the first paragraph of the body, open no page.
  document->currentElementIndex = 3;
  reader.Para("<w:pageBreakBefore w:val=\"0\"/>", &para);
  EXPECT_EQ(document->pageNumber, 1);
  document->currentElementIndex = 0;
  reader.Para("<w:pageBreakBefore/>", &para);
  EXPECT_EQ(document->pageNumber, 1);
  EXPECT_EQ(document->reader.pageBreakBefore, 0);
  // Inherited from a base style it is ignored.
  document->currentElementIndex = 3;
  // Called directly because the last argument, 1 for a base style, is not offered by Para. The
  // element index is already 3 here, so it is the inheritance that stops the break and not the
  // place in the body.
  EXPECT_EQ(DocxParser_ParseParaProps(document, reader.Parse("<w:pageBreakBefore/>"), &para, nullptr, 1, 1), 1);
  EXPECT_EQ(document->pageNumber, 1);
  reader.Para("<w:pageBreakBefore/>", &para);
  EXPECT_EQ(document->pageNumber, 2);
  EXPECT_EQ(document->reader.pageBreakBefore, 1);
  // Page numbers start at 1 and table entries at 0. A break before element 3 closes the first page
  // with element 2 and starts the second with element 3, so no element falls between the pages or
  // onto both.
  EXPECT_EQ(document->pageTable[0].lastElement, 2);
  EXPECT_EQ(document->pageTable[1].firstElement, 3);
  document->FreePageTable();
}

// A page that cannot be opened used to pass as success.
TEST(DocxParaReader, FailedPageOpeningIsPassedUp) {
  ReaderDocument reader;
  DocxDocument* document = reader.document;
  DocxParaProps para = FreshPara();
  ASSERT_TRUE(docx_readers_test::StartPaginating(document));
  // With the current page at the table's capacity, opening the next one has to enlarge the table,
  // which is the allocation meant to fail.
  document->pageNumber = document->pageTableCapacity;
  document->currentElementIndex = 3;
  // The fragment is parsed before the limit is lowered, so building the XML tree is not affected
  // by it.
  const DocxNode node = reader.Parse("<w:pageBreakBefore/>");
  const int64_t limit = V_GetMemoryLimit();
  // Leaves 64 bytes above what is in use, too little for a larger page table. The limit is not
  // tied to this document, so the old value is put back straight after the call, before the check,
  // to keep it from reaching other code.
  V_SetMemoryLimit(V_GetMemoryInUse() + 64);
  const int status = DocxParser_ParseParaProps(document, node, &para, nullptr, 0, 0);
  V_SetMemoryLimit(limit);
  EXPECT_EQ(status, VK_ERR_NO_MEMORY);
  document->FreePageTable();
}
