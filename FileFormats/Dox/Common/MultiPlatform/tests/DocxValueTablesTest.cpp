/*
 * Pins the integer codes that the DocxParser functions give for attribute text, element text,
 * shading patterns and field instructions. Attribute cases go through Map, which builds a tiny
 * document, passes its attribute to a parser taken as a function pointer and returns the code; a
 * null value stands for an absent attribute. The last test runs a Python script that prints the
 * XML values of python-docx's enumerations and feeds each one to the matching parser, so it needs
 * a Python with that package.
 */
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

#include "DocxTestSupport.h"
#include "DocxValueTables.h"

namespace docx_value_tables_test {

// An attribute holding value (or none for null).
class OneAttribute {
 public:
  // A null value leaves the node without the attribute, so get() then returns pugixml's empty
  // handle, which is what a parser sees for an absent attribute.
  explicit OneAttribute(const char* value) {
    node_ = document_.append_child("w:x");
    if (value) node_.append_attribute("w:val") = value;
  }
  pugi::xml_attribute get() const { return node_.attribute("w:val"); }
  // Each call appends a new child, so one holder can serve several cases without disturbing the
  // elements it returned earlier.
  pugi::xml_node element(const char* text) {
    pugi::xml_node child = node_.append_child("wp:align");
    child.text() = text;
    return child;
  }

 private:
  // Owns the tree; node_ and the handles that get() and element() return point into it and are
  // valid only while this object lives.
  pugi::xml_document document_;
  pugi::xml_node node_;
};

// The attribute lives until the parser has returned, and only an int leaves the function, so no
// handle outlives its document.
int Map(int (*parse)(pugi::xml_attribute), const char* value) {
  OneAttribute attribute(value);
  return parse(attribute.get());
}

}  // namespace docx_value_tables_test

using docx_value_tables_test::Map;

// The default is a property of each table and not 0 throughout: an absent width type reads as 2
// and an absent highlight as 16.
TEST(DocxValueTables, AbsentAttributesGiveTheDefaults) {
  struct Case {
    const char* name;
    int (*parse)(pugi::xml_attribute);
    int expected;
  };
  const Case cases[] = {{"width type", DocxParser_ParseWidthType, 2},
                        {"frame vertical", DocxParser_ParseFrameAlignY, 1},
                        {"frame wrap", DocxParser_ParseFrameWrap, 5},
                        {"multi-level", DocxParser_ParseMultiLevelType, 10},
                        {"highlight", DocxParser_ParseHighlight, 16},
                        {"ptab base", DocxParser_ParsePtabRelativeTo, 1},
                        {"wrap side", DocxParser_ParseWrapText, 1},
                        {"justification", DocxParser_ParseJustification, 0},
                        {"border", DocxParser_ParseBorderStyle, 0},
                        {"number format", DocxParser_ParseNumberFormat, 0},
                        {"shading", DocxParser_ParseShadingPattern, 0},
                        {"relative v", DocxParser_ParseRelativeFromV, 0}};
  for (const Case& c : cases) EXPECT_EQ(Map(c.parse, nullptr), c.expected) << c.name;
  docx_value_tables_test::OneAttribute holder("x");
  // The two alignment parsers take an element and read its text. Codes mean something only within
  // their own table: "right" across and "top" down are both 4.
  EXPECT_EQ(DocxParser_ParseAlignH(holder.element("")), 2);
  EXPECT_EQ(DocxParser_ParseAlignV(holder.element("")), 0);
  EXPECT_EQ(DocxParser_ParseAlignH(holder.element("right")), 4);
  EXPECT_EQ(DocxParser_ParseAlignV(holder.element("top")), 4);
}

// Neither case nor trailing space is forgiven: "Both" and "both " fall to the default 0, while
// "both" gives 5. For highlights an explicit "none" is 0, distinct from the 16 of an unknown name.
TEST(DocxValueTables, MatchingIsExact) {
  EXPECT_EQ(Map(DocxParser_ParseJustification, "both"), 5);
  EXPECT_EQ(Map(DocxParser_ParseJustification, "Both"), 0);
  EXPECT_EQ(Map(DocxParser_ParseJustification, "both "), 0);
  EXPECT_EQ(Map(DocxParser_ParseTextAlignment, "top"), 0);
  EXPECT_EQ(Map(DocxParser_ParseTextAlignment, "auto"), 4);
  EXPECT_EQ(Map(DocxParser_ParseHighlight, "Yellow"), 16);
  EXPECT_EQ(Map(DocxParser_ParseHighlight, "none"), 0);
}

TEST(DocxValueTables, BorderStylesKeepTheStandardOrder) {
  struct Case {
    const char* text;
    int code;
  };
  // The codes follow a fixed sequence that is not sorted by name: pushPinNote2 is 140 and
  // pushPinNote1 is 141, so sorting the table would change codes. An unlisted name such as "wavy"
  // gives 0, the same code as "nil".
  const Case cases[] = {{"nil", 0},           {"single", 2},        {"inset", 26},     {"moons", 121},
                        {"mosaic", 122},      {"pushPinNote2", 140}, {"pushPinNote1", 141},
                        {"triangleParty", 169}, {"triangles", 170}, {"zigZag", 195},   {"zigZagStitch", 196},
                        {"wavy", 0}};
  for (const Case& c : cases) EXPECT_EQ(Map(DocxParser_ParseBorderStyle, c.text), c.code) << c.text;
  // The art parser refuses plain line styles: "single" is 2 for the border style parser but 0
  // here.
  EXPECT_EQ(Map(DocxParser_ParseBorderArt, "single"), 0);
  EXPECT_EQ(Map(DocxParser_ParseBorderArt, "vine"), 185);
}

TEST(DocxValueTables, CodesOtherReadersTestByValue) {
  EXPECT_EQ(Map(DocxParser_ParseNumberFormat, "upperRoman"), 1);
  EXPECT_EQ(Map(DocxParser_ParseNumberFormat, "lowerLetter"), 4);
  EXPECT_EQ(Map(DocxParser_ParseNumberFormat, "decimalZero"), 22);
  EXPECT_EQ(Map(DocxParser_ParseNumberFormat, "bullet"), 23);
  // An explicit "none" is 47, which keeps it apart from an absent number format, read as 0.
  EXPECT_EQ(Map(DocxParser_ParseNumberFormat, "none"), 47);
  EXPECT_EQ(Map(DocxParser_ParseNumberFormat, "custom"), 62);
  EXPECT_EQ(Map(DocxParser_ParseShadingPattern, "pct95"), 37);
  EXPECT_EQ(Map(DocxParser_ParseTextDirection, "lrV"), 11);
  EXPECT_EQ(Map(DocxParser_ParseMultiLevelType, "multilevel"), 9);
  EXPECT_EQ(Map(DocxParser_ParseRelativeFromH, "outsideMargin"), 7);
}

// The greys are fractions of 255 cut down to whole numbers: 0.95 gives 242 (F2), 0.5 gives 127
// (7F) and 0.05 gives 12 (0C). The top byte stays FF.
TEST(DocxValueTables, ShadingGreys) {
  EXPECT_EQ(DocxParser_ShadingPatternColor(15), 0xFFF2F2F2u);
  EXPECT_EQ(DocxParser_ShadingPatternColor(26), 0xFF7F7F7Fu);
  EXPECT_EQ(DocxParser_ShadingPatternColor(37), 0xFF0C0C0Cu);
  // Codes 14 and 38 lie just outside the range 15 to 37 and give white.
  EXPECT_EQ(DocxParser_ShadingPatternColor(14), 0xFFFFFFFFu);
  EXPECT_EQ(DocxParser_ShadingPatternColor(38), 0xFFFFFFFFu);
}

// The keyword is the first word after leading spaces and has to match whole, so one extra X makes
// the kind 72, as do blank and null instructions.
TEST(DocxValueTables, FieldKinds) {
  EXPECT_EQ(DocxParser_FieldKindOfInstr(" FORMCHECKBOX  \\default"), 28);
  EXPECT_EQ(DocxParser_FieldKindOfInstr("PAGE"), 64);
  EXPECT_EQ(DocxParser_FieldKindOfInstr("NUMPAGES \\* Arabic"), 20);
  EXPECT_EQ(DocxParser_FieldKindOfInstr("FORMCHECKBOXX"), 72);
  EXPECT_EQ(DocxParser_FieldKindOfInstr("   "), 72);
  EXPECT_EQ(DocxParser_FieldKindOfInstr(nullptr), 72);
  pugi::xml_document document;
  pugi::xml_node text = document.append_child("w:instrText");
  text.text() = " DATE \\@ \"d\"";
  EXPECT_EQ(DocxParser_FieldKindOfElement(text), 1);
}

// Every XML value python-docx's enumerations know maps to a code of our
// tables, or is one the tables leave to their default.
TEST(DocxValueTables, PythonDocxEnumerationsAreCovered) {
  // Each printed line is an enumeration name and an XML value parted by a space, the form the
  // reading loop below takes apart.
  const std::string script =
      "from docx.enum.text import WD_UNDERLINE, WD_PARAGRAPH_ALIGNMENT, WD_COLOR_INDEX, WD_LINE_SPACING, "
      "WD_TAB_ALIGNMENT, WD_TAB_LEADER\n"
      "from docx.enum.section import WD_SECTION_START, WD_ORIENTATION\n"
      "from docx.enum.style import WD_STYLE_TYPE\n"
      "for e in (WD_UNDERLINE, WD_PARAGRAPH_ALIGNMENT, WD_COLOR_INDEX, WD_LINE_SPACING, WD_TAB_ALIGNMENT, "
      "WD_TAB_LEADER, WD_SECTION_START, WD_ORIENTATION, WD_STYLE_TYPE):\n"
      "  for m in e.__members__:\n"
      "    if getattr(m, 'xml_value', None): print(e.__name__, m.xml_value)\n";
  // The process id keeps test processes running at the same time from overwriting each other's
  // script.
  const std::string path = ::testing::TempDir() + "/docx_enums_" + std::to_string(getpid()) + ".py";
  DocxTest_WriteFile(path, script);
  std::istringstream lines(DocxTest_Run(DocxTest_Python() + " " + path));
  std::remove(path.c_str());
  // Each entry pairs the parser with its table's default code, the sign that a value was not
  // found.
  const std::map<std::string, std::pair<int (*)(pugi::xml_attribute), int>> tables = {
      {"WD_UNDERLINE", {DocxParser_ParseUnderline, 0}},
      {"WD_PARAGRAPH_ALIGNMENT", {DocxParser_ParseJustification, 0}},
      {"WD_COLOR_INDEX", {DocxParser_ParseHighlight, 16}},
      {"WD_LINE_SPACING", {DocxParser_ParseLineRule, 0}},
      {"WD_TAB_ALIGNMENT", {DocxParser_ParseTabType, 0}},
      {"WD_TAB_LEADER", {DocxParser_ParseTabFill, 0}},
      {"WD_SECTION_START", {DocxParser_ParseSectionType, 0}},
      {"WD_ORIENTATION", {DocxParser_ParseOrientation, 0}},
      {"WD_STYLE_TYPE", {DocxParser_ParseStyleType, 0}}};
  // Values the tables give the default to, or whose code is the default's.
  const std::set<std::string> toDefault = {"WD_COLOR_INDEX default", "WD_TAB_ALIGNMENT list",
                                           "WD_TAB_ALIGNMENT num"};
  // These values are known to the tables, but their code equals the default, so the inequality
  // check below cannot tell them from unknown ones and skips them.
  const std::set<std::string> defaultCodes = {"WD_UNDERLINE none",       "WD_PARAGRAPH_ALIGNMENT left",
                                              "WD_COLOR_INDEX black",    "WD_LINE_SPACING auto",
                                              "WD_TAB_ALIGNMENT left",   "WD_TAB_LEADER none",
                                              "WD_SECTION_START nextPage", "WD_ORIENTATION portrait",
                                              "WD_STYLE_TYPE paragraph"};
  int seen = 0;
  std::string name, value;
  while (lines >> name >> value) {
    ++seen;
    const auto table = tables.find(name);
    // Stops at an enumeration without a table, since the lines below dereference the iterator.
    ASSERT_NE(table, tables.end()) << name;
    const std::string key = name + " " + value;
    const int code = Map(table->second.first, value.c_str());
    if (toDefault.count(key)) {
      EXPECT_EQ(code, table->second.second) << key;
    } else if (!defaultCodes.count(key)) {
      EXPECT_NE(code, table->second.second) << key << " is not in the table";
    }
  }
  // If the script failed and printed nothing, the loop would check nothing and pass; the minimum
  // count turns that into a failure.
  EXPECT_GE(seen, 60);
}
