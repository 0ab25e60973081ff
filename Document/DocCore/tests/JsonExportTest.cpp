// JSON export: the exact text, the content rule, round trips through the
// import, and Python's json module as an independent reader.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DocCoreTestSupport.h"

namespace {

// Values are quoted whatever their type, so the number 11 is expected as "11". Nothing is escaped
// here: callers must pass text that is already in its JSON form.
std::string Triple(const char* type, const std::string& value, const char* key) {
  return std::string("{\"type\":\"") + type + "\",\"value\":\"" + value + "\",\"key\":\"" + key + "\"}";
}

// The attributes appear in one fixed order, which the exact comparison depends on. Keys stored
// with a leading underscore, such as "_fontSize", go into the attributes list without it, while
// listId, stops and content stand beside the list as plain members.
std::string EmptyParagraph() {
  return "{\"type\":1,\"blockType\":0,\"attributes\":[" + Triple("string", "#000000", "color") + "," +
         Triple("uint32", "11", "fontSize") + "," + Triple("boolean", "false", "bold") + "," +
         Triple("string", "", "highlightColor") + "," + Triple("boolean", "false", "italic") + "," +
         Triple("string", "Arial", "fontFamily") + "," + Triple("uint32", "0", "strikethrough") + "," +
         Triple("uint32", "0", "script") + "," + Triple("uint32", "0", "underline") + "," +
         Triple("uint32", "0", "alignment") + "," + Triple("double", "6", "spaceBefore") + "," +
         Triple("double", "1", "lineSpacing") + "," + Triple("double", "0", "firstLineIndent") + "," +
         Triple("double", "0", "rightIndent") + "," + Triple("double", "0", "leftIndent") + "," +
         Triple("double", "6", "spaceAfter") + "," + Triple("uint32", "0", "listLevel") +
         "],\"listId\":\"\",\"stops\":[],\"content\":[]}";
}

std::string SectionAttributes() {
  return "\"attributes\":[" + Triple("string", "#ffffff", "color") + "," + Triple("double", "8.5", "width") + "," +
         Triple("double", "11", "height") + "," + Triple("uint32", "0", "orientation") + "," +
         Triple("double", "1", "marginTop") + "," + Triple("double", "1", "marginBottom") + "," +
         Triple("double", "1", "marginLeft") + "," + Triple("double", "1", "marginRight") + "," +
         Triple("double", "0.5", "headerWhitespace") + "," + Triple("double", "0.5", "footerWhitespace") + "," +
         Triple("uint32", "0", "activeMarginal") + "]";
}

std::string Marginals() {
  std::string s = "\"marginals\":[";
  for (int kind = 0; kind < 2; ++kind)
    for (int position = 0; position < 3; ++position) {
      // A comma goes before every entry but the first, where both kind and position are 0.
      if (kind || position) s += ",";
      s += "{\"type\":" + std::to_string(kind) + ",\"position\":" + std::to_string(position) +
           ",\"lists\":[],\"content\":[]}";
    }
  return s + "]";
}


class JsonExport : public EditDocumentTest {
 protected:
  // Takes any of the creators that need nothing but the document, makes one block with it and
  // appends it to the container.
  void Append(DocCoreHandle container, int (*make)(DocCoreHandle, DocCoreHandle*)) {
    Handle block;
    ASSERT_EQ(make(doc, block.out()), 1);
    ASSERT_EQ(V_DCE_AppendToContent(doc, container, block), 1);
  }
  // The blockType sequence of the section's exported content, e.g. "0,2".
  std::string ContentKinds() {
    std::string text = ExportText(doc);
    // Matches the end of the last marginal followed by the start of the section's content. The
    // marginal of type 0 at position 2 is followed by a comma instead of the closing bracket, so
    // it does not match. The last marginal has to be empty for the anchor to be found.
    const std::string anchor = "\"position\":2,\"lists\":[],\"content\":[]}],\"content\":[";
    size_t at = text.find(anchor);
    if (at == std::string::npos) return "<no section content>";
    // The 13 taken off here is added again where the loop starts, so the scan begins directly
    // behind the opening bracket of the content array.
    at += anchor.size() - 13;
    std::string kinds;
    int depth = 0;
    for (size_t i = at + 13; i < text.size(); ++i) {
      char c = text[i];
      if (c == '"' ) {
        // Strings are skipped as a whole, so brackets inside a text do not change the depth. A
        // backslash takes the next character with it, which keeps an escaped quote from ending the
        // string.
        size_t end = i + 1;
        while (text[end] != '"') end += text[end] == '\\' ? 2 : 1;
        // Depth 1 is the inside of a top-level block, so blocks nested in table cells are not
        // reported. The key with its quotes and colon is 12 characters long, which puts the
        // one-digit value at i + 12.
        if (depth == 1 && text.compare(i, 12, "\"blockType\":") == 0) {
          if (!kinds.empty()) kinds += ",";
          kinds += text[i + 12];
        }
        i = end;
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        // The closing bracket of the content array itself takes the depth below zero and ends the
        // scan.
        if (--depth < 0) break;
      }
    }
    return kinds;
  }
};

// A new section has no content, yet its export shows one empty paragraph: the content rule
// supplies it in the text.
TEST_F(JsonExport, NewDocumentTextIsExact) {
  const std::string expected = "{\"version\":\"1.0\",\"main\":[{\"type\":1,\"blockType\":1," + SectionAttributes() +
                               "," + Marginals() + ",\"content\":[" + EmptyParagraph() +
                               "],\"id\":\"1\"}],\"lists\":[]}";
  EXPECT_EQ(ExportText(doc), expected);
  int32_t count = 0;
  V_DCE_GetSectionCount(doc, &count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(ExportText(doc), expected) << "the flag table restarts at each export";
}

TEST_F(JsonExport, ContentRuleAddsEmptyParagraphs) {
  Append(section, V_DCE_CreatePageBreak);
  // A lone page break gets an empty paragraph in front of it.
  EXPECT_EQ(ContentKinds(), "0,3");
  V_DC_DeleteHandle(*section.out());
  V_DC_DeleteHandle(*doc.out());
  ASSERT_EQ(V_DCE_CreateDocument(doc.out()), 1);
  ASSERT_EQ(V_DCE_GetSection(doc, 0, section.out()), 1);
  // In the second document a real paragraph leads, so nothing is added before the first table. The
  // two tables stand next to each other, and the export puts an empty paragraph between them:
  // 0,2,2 becomes 0,2,0,2.
  Append(section, V_DCE_CreateParagraph);
  Handle t1, t2;
  ASSERT_EQ(V_DCE_CreateTable(doc, 1, 1, t1.out()), 1);
  ASSERT_EQ(V_DCE_AppendToContent(doc, section, t1), 1);
  ASSERT_EQ(V_DCE_CreateTable(doc, 1, 1, t2.out()), 1);
  ASSERT_EQ(V_DCE_AppendToContent(doc, section, t2), 1);
  EXPECT_EQ(ContentKinds(), "0,2,0,2");
}

TEST_F(JsonExport, InlineObjectsListsStopsAndCells) {
  Handle paragraph, run, tab, image, stop, list, table, cell, inner, bogus;
  ASSERT_EQ(V_DCE_CreateParagraph(doc, paragraph.out()), 1);
  ASSERT_EQ(V_DCE_CreateText(doc, "a\"b\\c\n\x01\xE2\x80\xA8z", run.out()), 1);
  ASSERT_EQ(V_DCE_CreateTab(doc, tab.out()), 1);
  ASSERT_EQ(V_DCE_CreateImage(doc, "data:x", 0, 0, image.out(), 0, 0, 1, 1), 1);
  ASSERT_EQ(V_DCE_CreateText(doc, "gone", bogus.out()), 1);
  // Changing the type to 1 turns a valid run into something that is not an inline item, and the
  // export has to pass over it without failing.
  ASSERT_EQ(V_DC_SetUINT32(bogus, "type", 1), 1);
  for (DocCoreHandle item : {run.get(), tab.get(), bogus.get(), image.get()})
    ASSERT_EQ(V_DCE_AppendToContent(doc, paragraph, item), 1);
  ASSERT_EQ(V_DCE_CreateStop(doc, stop.out(), 1000000), 1);
  ASSERT_EQ(V_DCE_AppendToStops(doc, paragraph, stop), 1);
  ASSERT_EQ(V_DCE_AppendToContent(doc, section, paragraph), 1);
  ASSERT_EQ(V_DCE_CreateList(doc, 4, list.out()), 1);
  ASSERT_EQ(V_DCE_AppendToLists(doc, doc, list), 1);
  ASSERT_EQ(V_DCE_CreateTable(doc, 1, 2, table.out()), 1);
  // The region covers both columns of the only row. The first cell then spans two columns, while
  // the second stays in the output with status 1 and a linkPoint back to the first.
  const DocCoreCellRegion both{0, 0, 2, 1};
  ASSERT_EQ(V_DCE_MergeTableCells(doc, table, &both), 1);
  ASSERT_EQ(V_DCE_AppendToContent(doc, section, table), 1);
  // Any nonzero value counts as true, so the 5 is exported as "true" and not as a number.
  ASSERT_EQ(V_DC_SetBOOL(run, "_bold", 5), 1);
  ASSERT_EQ(V_DC_SetDOUBLE(run, "_scale", 1234567.0), 1);

  std::string text = ExportText(doc);
  EXPECT_NE(text.find("\"type\":0,\"text\":\"a\\\"b\\\\c\\n\\u0001\\u2028z\"}"), std::string::npos) << text;
  EXPECT_NE(text.find(Triple("boolean", "true", "bold")), std::string::npos);
  EXPECT_NE(text.find(Triple("double", "1.23457e+06", "scale")), std::string::npos);
  // Stops are written as bare numbers rather than typed triples, but in the same six-digit form,
  // so 1000000 becomes 1e+06.
  EXPECT_NE(text.find("\"stops\":[{\"left\":1e+06}]"), std::string::npos);
  EXPECT_NE(text.find("{\"objectType\":0,\"attributes\":["), std::string::npos);
  EXPECT_EQ(text.find("gone"), std::string::npos) << "an inline item of another type is left out";
  EXPECT_NE(text.find(",\"type\":2}"), std::string::npos);
  EXPECT_NE(text.find("\"levels\":[{\"attributes\":[],\"level\":0},"), std::string::npos);
  // The identifiers follow the order of creation: the section took 1, the image 2, the list 3 and
  // the table 4.
  EXPECT_NE(text.find("{\"id\":\"3\",\"attributes\":[" + Triple("uint32", "4", "listPreset") + "]"),
            std::string::npos);
  EXPECT_NE(text.find("\"colSpan\":2,\"rowSpan\":1,\"status\":0,\"point\":{\"row\":0,\"column\":0},\"linkPoint\":null"),
            std::string::npos);
  EXPECT_NE(text.find("\"status\":1,\"point\":{\"row\":0,\"column\":1},\"linkPoint\":{\"row\":0,\"column\":0}"),
            std::string::npos);
  EXPECT_NE(text.find(",\"id\":\"4\",\"rows\":1,\"columns\":2,\"cells\":["), std::string::npos);

  std::string path = TempPath("python.json");
  WriteFile(path, text);
  EXPECT_TRUE(PythonParses(path));
  // Dropping the final brace makes the text invalid. This proves that the parser check can fail at
  // all, and so that its success above means something.
  WriteFile(path, text.substr(0, text.size() - 1));
  EXPECT_FALSE(PythonParses(path)) << "the independent reader does reject broken text";
  unlink(path.c_str());
}

// Texts of many sizes, escapes among them, cross the points where the export's
// buffer grows; Python's json module reads every text back as it was given.
TEST_F(JsonExport, LongTextsReadBackWhole) {
  // One unit is 13 bytes and mixes plain letters, characters that need escapes and multi-byte
  // UTF-8. Texts grow by whole units, so no character is cut: 4095 is exactly 315 units, while
  // 4096 is passed at 316 units, or 4108 bytes.
  const std::string unit = "ab\"\\\n\x01\xE2\x80\xA9 \xC3\xA9z";
  std::vector<std::string> texts;
  for (size_t length : {1u, 2047u, 4095u, 4096u, 4097u, 9000u, 70001u}) {
    std::string text;
    while (text.size() < length) text += unit;
    texts.push_back(text);
  }
  Handle paragraph;
  ASSERT_EQ(V_DCE_CreateParagraph(doc, paragraph.out()), 1);
  for (const std::string& text : texts) {
    Handle run;
    ASSERT_EQ(V_DCE_CreateText(doc, text.c_str(), run.out()), 1);
    ASSERT_EQ(V_DCE_AppendToContent(doc, paragraph, run), 1);
  }
  ASSERT_EQ(V_DCE_AppendToContent(doc, section, paragraph), 1);
  const std::string path = TempPath("long.json"), back = TempPath("long.txt");
  WriteFile(path, ExportText(doc));
  // The script takes the text of every inline item in order and joins them with NUL, which cannot
  // occur in texts given as C strings. It uses single quotes throughout because the shell command
  // wraps it in double quotes.
  const std::string command = "/usr/bin/python3 -c \"import json,sys\n"
                              "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                              "runs = [i['text'] for b in d['main'][0]['content'] for i in b['content'] if 'text' in i]\n"
                              "open(sys.argv[2], 'wb').write('\\0'.join(runs).encode('utf-8'))\" " +
                              path + " " + back;
  // A text that Python cannot parse ends the script with an error, so a zero status already proves
  // valid JSON.
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string expected;
  for (const std::string& text : texts) expected += (expected.empty() ? "" : std::string(1, '\0')) + text;
  EXPECT_TRUE(ReadFile(back) == expected) << "the texts read back differ";
  unlink(path.c_str());
  unlink(back.c_str());
}

// An export of a megabyte and more leaves the writer in chunks between blocks:
// the file holds every block once, in order, with inline items of another
// kind still left out, and equals the one-piece text of a first segment.
TEST_F(JsonExport, LargeExportsLeaveInChunksWhole) {
  std::string expected;
  for (int i = 0; i < 900; ++i) {
    Handle paragraph, run, other;
    ASSERT_EQ(V_DCE_CreateParagraph(doc, paragraph.out()), 1);
    // Every text starts with its number, so a lost, doubled or moved block shows up. The tail
    // varies in length and alternates between plain letters and quotes, which take two bytes each
    // when escaped: i = 3 gives "p3" and 21 letters x, while i = 286 wraps round to 3 quotes.
    const std::string text = "p" + std::to_string(i) + std::string(i * 7 % 1999, i % 2 ? 'x' : '"');
    ASSERT_EQ(V_DCE_CreateText(doc, text.c_str(), run.out()), 1);
    ASSERT_EQ(V_DCE_AppendToContent(doc, paragraph, run), 1);
    ASSERT_EQ(V_DCE_CreateText(doc, "gone", other.out()), 1);
    ASSERT_EQ(V_DC_SetUINT32(other, "type", 1), 1);
    ASSERT_EQ(V_DCE_AppendToContent(doc, paragraph, other), 1);
    ASSERT_EQ(V_DCE_AppendToContent(doc, section, paragraph), 1);
    // A newline can separate the texts here because none of them contains one.
    expected += (expected.empty() ? "" : "\n") + text;
    // Each table is followed by another paragraph, so no two tables meet and no empty paragraph
    // has to be added between them.
    if (i % 100 == 0) {  // blocks of another kind among them
      Handle table;
      ASSERT_EQ(V_DCE_CreateTable(doc, 2, 2, table.out()), 1);
      ASSERT_EQ(V_DCE_AppendToContent(doc, section, table), 1);
    }
  }
  const std::string path = TempPath("large.json"), back = TempPath("large.txt");
  ASSERT_EQ(V_DCE_ExportJSON(doc, path.c_str()), 1);
  const std::string whole = ReadFile(path);
  ASSERT_GT(whole.size(), 1u << 20);  // several chunks
  EXPECT_EQ(whole.find("gone"), std::string::npos);
  // Tables are filtered out by blockType before their inline items are asked for, so just the
  // paragraphs' runs are compared.
  const std::string command = "/usr/bin/python3 -c \"import json,sys\n"
                              "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                              "runs = [i['text'] for b in d['main'][0]['content'] if b['blockType'] == 0 "
                              "for i in b['content'] if 'text' in i]\n"
                              "open(sys.argv[2], 'wb').write('\\n'.join(runs).encode('utf-8'))\" " +
                              path + " " + back;
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(ReadFile(back) == expected) << "the texts read back differ";

  // The same document is now written as a single segment to the same path. Its body between head
  // and tail should be the text of the plain export without the outer braces.
  ASSERT_EQ(V_DCE_CreateSegmentedJSON(doc, path.c_str()), 1);
  ASSERT_EQ(V_DCE_WriteSegmentedJSON(doc), 1);
  ASSERT_EQ(V_DCE_CloseSegmentedJSON(doc), 1);
  const std::string segment = ReadFile(path);
  const std::string head = "{\"segments\":[{\"segmentBegin\":\"0\",", tail = ",\"segmentEnd\":\"0\"}]}";
  // Has to hold before the comparisons below, since the subtractions on these unsigned sizes would
  // wrap round for a shorter file.
  ASSERT_GT(segment.size(), head.size() + tail.size());
  EXPECT_EQ(segment.compare(0, head.size(), head), 0);
  EXPECT_EQ(segment.compare(segment.size() - tail.size(), tail.size(), tail), 0);
  // The head swallows the segment's opening brace and the tail its closing one, so both are put
  // back before the comparison with the chunked export.
  EXPECT_TRUE("{" + segment.substr(head.size(), segment.size() - head.size() - tail.size()) + "}" == whole)
      << "the export in chunks differs from the one-piece text";
  unlink(path.c_str());
  unlink(back.c_str());
}

// A sink that refuses the text: the export reports it, whether it fails in
// the first chunk or at the end.
TEST_F(JsonExport, RefusedWritesAreReported) {
  // /dev/full can be opened like a file but refuses every write for lack of space, so opening
  // succeeds and the error appears later, when the text is written out.
  EXPECT_LT(V_DCE_ExportJSON(doc, "/dev/full"), 0) << "a small export";
  // The texts alone come to 400 * 2000 = 800,000 bytes and the attributes of every paragraph and
  // run are added to that, which brings the first write forward to a point well before the end.
  for (int i = 0; i < 400; ++i) {
    Handle paragraph, run;
    ASSERT_EQ(V_DCE_CreateParagraph(doc, paragraph.out()), 1);
    ASSERT_EQ(V_DCE_CreateText(doc, std::string(2000, 'a').c_str(), run.out()), 1);
    ASSERT_EQ(V_DCE_AppendToContent(doc, paragraph, run), 1);
    ASSERT_EQ(V_DCE_AppendToContent(doc, section, paragraph), 1);
  }
  EXPECT_LT(V_DCE_ExportJSON(doc, "/dev/full"), 0) << "an export in chunks";
}

// Numbers are written as the C library's shortest general form, whole
// numbers and colours included; keys are escaped as any other text.
TEST_F(JsonExport, NumbersColoursAndKeysAsTheGeneralForm) {
  Handle paragraph;
  ASSERT_EQ(V_DCE_CreateParagraph(doc, paragraph.out()), 1);
  ASSERT_EQ(V_DCE_AppendToContent(doc, section, paragraph), 1);
  // The values sit around the limits of the six-digit form: 999999 stays whole while 1000000
  // becomes 1e+06, 999999.4 rounds to 999999, and -0.0 keeps its sign as "-0".
  const double kValues[] = {0.0,   -0.0,     1.0,       -7.0,   999999.0, -999999.0, 1000000.0,  123456.5,
                            0.07,  1e-7,     9007199254740992.0, -1e300, 0.5,  999999.4,  1234567.0};
  std::vector<std::string> expected;
  for (size_t i = 0; i < sizeof kValues / sizeof kValues[0]; ++i) {
    const std::string key = "_n" + std::to_string(i);
    ASSERT_EQ(V_DC_SetDOUBLE(paragraph, key.c_str(), kValues[i]), 1);
    char text[40];
    std::snprintf(text, sizeof text, "%g", kValues[i]);
    // The key is stored as "_n0" but exported as "n0", hence the step past the first character.
    expected.push_back(Triple("double", text, key.c_str() + 1));
  }
  ASSERT_EQ(V_DC_SetFLOAT(paragraph, "_f", 3.0f), 1);
  expected.push_back(Triple("float", "3", "f"));
  // The first component is the alpha. Full alpha gives the #rrggbb form, and anything less gives
  // rgba with the alpha divided by 255: 127 / 255 prints as 0.498039.
  const DocCoreColor colours[] = {{255, 0x0a, 0xb0, 0xff}, {255, 0, 0, 0}, {127, 1, 2, 3}};
  const char* texts[] = {"#0ab0ff", "#000000", "rgba(1, 2, 3, 0.498039)"};
  for (int i = 0; i < 3; ++i) {
    const std::string key = "_c" + std::to_string(i);
    ASSERT_EQ(V_DC_SetCOLOR(paragraph, key.c_str(), &colours[i]), 1);
    expected.push_back(std::string("{\"type\":\"string\",\"value\":\"") + texts[i] + "\",\"key\":\"c" +
                       std::to_string(i) + "\"}");
  }
  // The quote and the backslash in the key must be escaped, and the value is the largest uint32,
  // which would print as -1 if it were taken as signed.
  ASSERT_EQ(V_DC_SetUINT32(paragraph, "_q\"uote\\", 4294967295u), 1);
  expected.push_back("{\"type\":\"uint32\",\"value\":\"4294967295\",\"key\":\"q\\\"uote\\\\\"}");
  // The smallest int64 has no positive counterpart, so a printer that negates first and then
  // writes the digits would go wrong here.
  ASSERT_EQ(V_DC_SetINT64(paragraph, "_i", INT64_MIN), 1);
  expected.push_back(Triple("int64", "-9223372036854775808", "i"));
  const std::string text = ExportText(doc);
  for (const std::string& want : expected) EXPECT_NE(text.find(want), std::string::npos) << want;
}

// Fractions print as the library's "%g" of them, digit for digit: values at
// the powers of ten, at rounding ties and next to them, and many drawn values
// of every size the fixed form covers and beyond it.
TEST_F(JsonExport, FractionsAsTheLibraryPrintsThem) {
  // Six significant digits remain, so the hard cases are those where the seventh decides. A tie
  // that is exact in binary goes to the even digit: 100000.5 prints as 100000, but 100001.5 as
  // 100002.
  std::vector<double> values = {0.5,        0.1,        0.001,     0.0001,     0.00009999995, 0.000099999949,
                                0.00099999951, 0.0009999995, 9.9999949, 9.9999951, 99999.95,  99999.949,
                                999999.49,  999999.51,  0.1234565, 1.2345650, 2.5e-4,     1.0000005,
                                0.3,        0.35,       12.75,     -0.000123456789, -45.0625, 1e-5,
                                123456.789, 1.25e-3,    0.015625,  7.0000001,  -99999.95,  3.14159265358979,
                                // exact ties: to the even digit
                                100000.5,   100001.5,   -100001.5, 12345.25,   12345.75,   99999.75,
                                1234.625,   4.765625};
  // For each power of ten this adds the closest double below it and values slightly above and
  // below. Rounding may carry such a value into the next decade: the neighbour just under 1 prints
  // as 1, not as 0.999999 or 0.1e1.
  for (double v : {1e-4, 1e-3, 1e-2, 0.1, 1.0, 10.0, 100.0, 1e3, 1e4, 1e5, 1e6})
    values.insert(values.end(), {std::nextafter(v, 0.0), v * 1.0000004999, v * 1.0000005, v * 0.9999995});
  uint64_t seed = 0x9e3779b97f4a7c15ull;
  for (int i = 0; i < 4000; ++i) {
    // A fixed seed and a simple linear step give the same values on every run, so a failure can be
    // repeated. The multiplication is meant to wrap, which unsigned arithmetic defines.
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    // The upper 53 bits divided by 2 to the power 53 give a fraction from 0 up to but not
    // including 1, without any rounding.
    const double mantissa = static_cast<double>(seed >> 11) / 9007199254740992.0;
    const int exponent = static_cast<int>((seed >> 3) % 13) - 6;  // 1e-6 to 1e6
    // The leading factor lies between 1 and 10, so the exponent alone decides the decade.
    double v = (1.0 + 9.0 * mantissa) * std::pow(10.0, exponent);
    // Values below 0.00005 become zero here. These indexes are odd, so the zero is negated below
    // and has to print as "-0".
    if (i % 4 == 1) v = std::round(v * 1e4) / 1e4;  // few decimals, as documents have
    // Passing through float leaves values with few binary digits, some of which lie on or near a
    // decimal tie.
    if (i % 4 == 2) v = static_cast<double>(static_cast<float>(v));
    values.push_back(i % 2 ? -v : v);
  }
  std::vector<std::string> expected;
  // The values are spread over paragraphs of 500. Keys start again at r0 in each, so the same key
  // occurs in several paragraphs with different values.
  for (size_t first = 0; first < values.size(); first += 500) {
    Handle paragraph;
    ASSERT_EQ(V_DCE_CreateParagraph(doc, paragraph.out()), 1);
    ASSERT_EQ(V_DCE_AppendToContent(doc, section, paragraph), 1);
    for (size_t i = first; i < values.size() && i < first + 500; ++i) {
      const std::string key = "_r" + std::to_string(i - first);
      ASSERT_EQ(V_DC_SetDOUBLE(paragraph, key.c_str(), values[i]), 1);
      char text[40];
      std::snprintf(text, sizeof text, "%g", values[i]);
      expected.push_back(Triple("double", text, key.c_str() + 1));
    }
  }
  const std::string text = ExportText(doc);
  size_t at = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    // Each search starts where the previous match ended, so the values have to appear in order and
    // an equal triple from an earlier paragraph cannot stand in for a missing one.
    const size_t found = text.find(expected[i], at);
    ASSERT_NE(found, std::string::npos) << "value " << i << ": " << expected[i];
    at = found + expected[i].size();
  }
}

// Values of equal bits and different types, values that recur across many
// elements and values that push each other out of any memo of printed texts
// all print as their own type and value; a key without a JSON form between
// them adds no comma.
TEST_F(JsonExport, RecurringValuesPrintAsTheirOwnTypeAndValue) {
  uint32_t floatBits = 0;
  const float twelveAndAHalf = 12.5f;
  // Copies the bits without converting them: 12.5f becomes the integer 1095237632. Stored as
  // uint32 under one key and as float under the next, the two differ in type alone.
  std::memcpy(&floatBits, &twelveAndAHalf, sizeof floatBits);
  int64_t doubleBits = 0;
  const double minusThird = -1.0 / 3;
  std::memcpy(&doubleBits, &minusThird, sizeof doubleBits);
  std::vector<std::string> expected;
  for (int p = 0; p < 40; ++p) {
    Handle paragraph;
    ASSERT_EQ(V_DCE_CreateParagraph(doc, paragraph.out()), 1);
    ASSERT_EQ(V_DCE_AppendToContent(doc, section, paragraph), 1);
    // The number 1 is stored as three types in a row and has to come out as "1", "1" and "true". A
    // cache of printed texts that looked at the bits alone would mix them up.
    ASSERT_EQ(V_DC_SetUINT32(paragraph, "_a", 1), 1);
    ASSERT_EQ(V_DC_SetINT32(paragraph, "_b", 1), 1);
    ASSERT_EQ(V_DC_SetBOOL(paragraph, "_c", 1), 1);
    ASSERT_EQ(V_DC_SetUINT32(paragraph, "_d", floatBits), 1);
    ASSERT_EQ(V_DC_SetFLOAT(paragraph, "_e", twelveAndAHalf), 1);
    // A point has no JSON form, so this key has to vanish together with its comma. Its value
    // changes with every paragraph.
    const int32_t xy[2] = {p, -p};
    ASSERT_EQ(V_DC_SetPOINT(paragraph, "_f", xy), 1);
    // These two share all 64 bits, yet one prints as -1 and the other as 18446744073709551615.
    ASSERT_EQ(V_DC_SetINT64(paragraph, "_g", -1), 1);
    ASSERT_EQ(V_DC_SetUINT64(paragraph, "_h", UINT64_MAX), 1);
    ASSERT_EQ(V_DC_SetINT64(paragraph, "_i", doubleBits), 1);
    ASSERT_EQ(V_DC_SetDOUBLE(paragraph, "_j", minusThird), 1);
    // The red part changes from paragraph to paragraph while the rest stays the same. It remains
    // below 40, so two hex digits hold it and the string of seven characters and its terminator
    // fill the buffer exactly.
    const DocCoreColor colour = {255, static_cast<uint8_t>(p), 0x80, 0x01};
    ASSERT_EQ(V_DC_SetCOLOR(paragraph, "_k", &colour), 1);
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02x8001", p);
    std::vector<std::string> own = {Triple("uint32", "1", "a"),
                                    Triple("int32", "1", "b"),
                                    Triple("boolean", "true", "c"),
                                    Triple("uint32", std::to_string(floatBits), "d"),
                                    Triple("float", "12.5", "e"),
                                    Triple("int64", "-1", "g"),
                                    Triple("uint64", "18446744073709551615", "h"),
                                    Triple("int64", std::to_string(doubleBits), "i"),
                                    Triple("double", "-0.333333", "j"),
                                    Triple("string", hex, "k")};
    // 600 values a paragraph, drawn again in later paragraphs: far more
    // distinct values than recur, each of three types.
    for (int i = 0; i < 600; ++i) {
      const std::string key = "_v" + std::to_string(i);
      // Within a paragraph the 600 numbers are all different, because 7919 and 5000 share no
      // factor; repeats come from other paragraphs. For p = 0 and i = 1 the result is 7919 % 5000
      // = 2919, stored as the double 364.875.
      const uint32_t n = static_cast<uint32_t>((i * 7919 + p * 104729) % 5000);
      switch (i % 3) {
        case 0:
          ASSERT_EQ(V_DC_SetUINT32(paragraph, key.c_str(), n), 1);
          own.push_back(Triple("uint32", std::to_string(n), key.c_str() + 1));
          break;
        case 1: {
          ASSERT_EQ(V_DC_SetDOUBLE(paragraph, key.c_str(), n / 8.0), 1);
          char text[40];
          std::snprintf(text, sizeof text, "%g", n / 8.0);
          own.push_back(Triple("double", text, key.c_str() + 1));
          break;
        }
        default:
          ASSERT_EQ(V_DC_SetINT32(paragraph, key.c_str(), -static_cast<int32_t>(n)), 1);
          own.push_back(Triple("int32", std::to_string(-static_cast<int32_t>(n)), key.c_str() + 1));
      }
    }
    // Adjacent in the text: the point between _e and _g leaves nothing.
    std::string joined;
    for (const std::string& t : own) joined += (joined.empty() ? "" : ",") + t;
    // The closing bracket is part of the expected text, so the paragraph's own attributes must be
    // adjacent, in the order they were set, and last in the list.
    expected.push_back(joined + "]");
  }
  const std::string text = ExportText(doc);
  size_t at = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    const size_t found = text.find(expected[i], at);
    ASSERT_NE(found, std::string::npos) << "paragraph " << i;
    at = found + expected[i].size();
  }
  // These two patterns are what a skipped key would leave behind if its comma were written before
  // the key was found to have no form.
  EXPECT_EQ(text.find(",,"), std::string::npos);
  EXPECT_EQ(text.find("[,"), std::string::npos);
}

TEST_F(JsonExport, RoundTripGivesIdenticalText) {
  Handle paragraph, run, list, table, cell, cellParagraph, header, headerParagraph, line;
  ASSERT_EQ(V_DCE_CreateList(doc, 2, list.out()), 1);
  ASSERT_EQ(V_DCE_AppendToLists(doc, doc, list), 1);
  ASSERT_EQ(V_DCE_CreateParagraph(doc, paragraph.out()), 1);
  ASSERT_EQ(V_DCE_SetParagraphList(doc, paragraph, list, 1), 1);
  // Covers two-byte letters, an emoji of four UTF-8 bytes and a tab, so the import has to undo
  // escapes and keep multi-byte characters intact.
  ASSERT_EQ(V_DCE_CreateText(doc, "Grüße \xF0\x9F\x98\x80 \t tab", run.out()), 1);
  // An alpha of 0.2 is 51 of 255, and 51 / 255 prints as 0.2 again, so this colour survives the
  // conversion to a byte and back without a change.
  ASSERT_EQ(V_DC_SetHTMLCOLOR(run, "_color", "rgba(1, 2, 3, 0.2)"), 1);
  ASSERT_EQ(V_DC_SetSTRING(run, "_hyperlink", "https://example.org/?a=\"1\""), 1);
  // The numbers are chosen beyond the range of narrower or signed types: this one needs all 64
  // bits unsigned, the next is below the int32 range, and 3000000000 fits uint32 but not int32.
  ASSERT_EQ(V_DC_SetUINT64(run, "_big", 18446744073709551615ull), 1);
  ASSERT_EQ(V_DC_SetINT64(run, "_neg", -5000000000LL), 1);
  ASSERT_EQ(V_DC_SetINT32(run, "_i", -3), 1);
  ASSERT_EQ(V_DC_SetFLOAT(run, "_f", 0.25f), 1);
  ASSERT_EQ(V_DC_SetUINT32(run, "_huge", 3000000000u), 1);
  ASSERT_EQ(V_DCE_AppendToContent(doc, paragraph, run), 1);
  ASSERT_EQ(V_DCE_AppendToContent(doc, section, paragraph), 1);
  ASSERT_EQ(V_DCE_CreateTable(doc, 2, 2, table.out()), 1);
  ASSERT_EQ(V_DCE_GetTableCell(doc, table, 1, 1, cell.out()), 1);
  ASSERT_EQ(V_DCE_CreateParagraph(doc, cellParagraph.out()), 1);
  ASSERT_EQ(V_DCE_AppendToContent(doc, cell, cellParagraph), 1);
  const DocCoreCellRegion column{1, 0, 2, 2};
  ASSERT_EQ(V_DCE_MergeTableCells(doc, table, &column), 1);
  ASSERT_EQ(V_DCE_AppendToContent(doc, section, table), 1);
  ASSERT_EQ(V_DCE_CreateHorzLine(doc, line.out()), 1);
  ASSERT_EQ(V_DCE_AppendToContent(doc, section, line), 1);
  ASSERT_EQ(V_DCE_GetMarginal(doc, section, 0, 1, header.out()), 1);
  ASSERT_EQ(V_DCE_CreateParagraph(doc, headerParagraph.out()), 1);
  // The paragraph goes into a marginal, so the round trip also covers content outside the
  // section's main flow.
  ASSERT_EQ(V_DCE_AppendToContent(doc, header, headerParagraph), 1);

  const std::string first = ExportText(doc);
  std::string path = TempPath("roundtrip.json");
  WriteFile(path, first);
  EXPECT_TRUE(PythonParses(path));
  Handle imported;
  ASSERT_EQ(V_DCE_ImportJSON(path.c_str(), imported.out()), 1);
  unlink(path.c_str());
  // The comparison is made on the exported texts: if the import lost or altered a type, a value or
  // an order, the second export would differ from the first.
  const std::string second = ExportText(imported);
  // The whole texts are too long to print, so a failure reports the offset of the first byte that
  // differs.
  EXPECT_TRUE(second == first) << "first difference at byte " << std::mismatch(first.begin(), first.end(), second.begin(), second.end()).first - first.begin();
  EXPECT_NE(first.find(Triple("uint32", "3000000000", "huge")), std::string::npos);
  EXPECT_NE(first.find(Triple("uint64", "18446744073709551615", "big")), std::string::npos);
  // These look at the first text, since two equal exports could still share the same wrong value.
  EXPECT_NE(first.find(Triple("string", "rgba(1, 2, 3, 0.2)", "color")), std::string::npos);
}

TEST_F(JsonExport, MissingStructureFailsAndLeavesAnEmptyFile) {
  Handle paragraph;
  ASSERT_EQ(V_DCE_CreateParagraph(doc, paragraph.out()), 1);
  ASSERT_EQ(V_DCE_AppendToContent(doc, section, paragraph), 1);
  // The export needs listId on every paragraph and does not fall back to an empty one, so removing
  // it makes the document impossible to write.
  ASSERT_EQ(V_DC_DeleteAttribute(paragraph, "listId"), 1);
  std::string path = TempPath("fail.json");
  // The old content shows that a failed export does not leave the previous file in place:
  // afterwards the file exists but is empty.
  WriteFile(path, "old bytes");
  EXPECT_EQ(V_DCE_ExportJSON(doc, path.c_str()), -1860);
  EXPECT_EQ(ReadFile(path), "");
  unlink(path.c_str());
  EXPECT_EQ(V_DCE_ExportJSON(doc, nullptr), -13);
  // The three refusals have different statuses: -13 for a missing path or a handle that is not a
  // document, and -14 for a path that cannot be opened.
  EXPECT_EQ(V_DCE_ExportJSON(section, path.c_str()), -13);
  EXPECT_EQ(V_DCE_ExportJSON(doc, "/nonexistent-dir/x.json"), -14);
}

// The same fault after more than a chunk of text has gone to the file.
TEST_F(JsonExport, FaultAfterTheFirstChunksLeavesAnEmptyFile) {
  for (int i = 0; i < 400; ++i) {
    Handle paragraph, run;
    ASSERT_EQ(V_DCE_CreateParagraph(doc, paragraph.out()), 1);
    ASSERT_EQ(V_DCE_CreateText(doc, std::string(1000, 'a').c_str(), run.out()), 1);
    ASSERT_EQ(V_DCE_AppendToContent(doc, paragraph, run), 1);
    ASSERT_EQ(V_DCE_AppendToContent(doc, section, paragraph), 1);
  }
  Handle broken;
  // The faulty paragraph comes last, so the export meets it after the 400 good ones are already
  // written. The status is the same as for an early fault, and the text that had reached the file
  // has to be removed again.
  ASSERT_EQ(V_DCE_CreateParagraph(doc, broken.out()), 1);
  ASSERT_EQ(V_DCE_AppendToContent(doc, section, broken), 1);
  ASSERT_EQ(V_DC_DeleteAttribute(broken, "listId"), 1);
  const std::string path = TempPath("fail-late.json");
  WriteFile(path, "old bytes");
  EXPECT_EQ(V_DCE_ExportJSON(doc, path.c_str()), -1860);
  EXPECT_EQ(ReadFile(path), "");
  unlink(path.c_str());
}

}  // namespace
