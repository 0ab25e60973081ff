// VML shape types and formulas, group frames, the z order of a paragraph's
// items, and the walker's bounds on hostile content.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cmath>
#include <cstring>
#include <string>

#include "DocxDrawingObject.h"
#include "DocxProps.h"
#include "DocxStructs.h"
#include "DocxXml.h"
#include "DocxVmlRead.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_vml_read_test {

// Owns a DocxDocument for the length of a test. Deleting it in the destructor also covers an
// ASSERT that returns from the test early.
struct VmlDocument {
  VmlDocument() {
    document = DocxDocument::New();
    document->resolution = 150;
  }
  ~VmlDocument() { DocxDocument::Delete(VK_SRC, document); }
  // A copy would hold the same pointer and delete the document twice.
  VmlDocument(const VmlDocument&) = delete;
  VmlDocument& operator=(const VmlDocument&) = delete;
  DocxDocument* document;
};

// Begins with a space so that it can follow an element name directly.
const char* kNamespaces = " xmlns:v='v' xmlns:o='o' xmlns:w='w'";

// The root of xml with the VML namespaces declared on it.
pugi::xml_node Load(pugi::xml_document& doc, const std::string& element, const std::string& rest) {
  // The caller's rest supplies the remaining attributes and also closes the element, either with
  // "/>" or with content and an end tag. The returned node points into doc, which has to outlive
  // it.
  const std::string text = "<" + element + kNamespaces + rest;
  EXPECT_TRUE(doc.load_string(text.c_str()));
  return doc.first_child();
}

}  // namespace docx_vml_read_test

using docx_vml_read_test::Load;
using docx_vml_read_test::VmlDocument;

TEST(DocxVmlShapeTypes, RegistryKeepsTheFirstOfAnId) {
  VmlDocument doc;
  pugi::xml_document a, b;
  Load(a, "v:shapetype", " id='_x0000_t5' coordsize='21600,21600' o:spt='5' adj='5400' path='m0,0l21600,0e'/>");
  Load(b, "v:shapetype", " id='_x0000_t5' coordsize='100,100' path='m0,0e'/>");
  EXPECT_EQ(DocxDrawing_AddShapeType(doc.document, a.first_child().internal_object()), 0);
  // A repeated id is no error: the call still returns 0, the count stays at 1 and the width of
  // 21600 shows that the first definition was kept.
  EXPECT_EQ(DocxDrawing_AddShapeType(doc.document, b.first_child().internal_object()), 0);
  ASSERT_EQ(doc.document->vmlShapeTypeCount, 1);
  const DocxVmlShapeType* type = DocxVml_FindShapeType(doc.document, "_x0000_t5");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->coordWidth, 21600);
  EXPECT_EQ(type->hasShapeKind, 1);
  EXPECT_EQ(type->shapeKind, 5);
  EXPECT_STREQ(type->pathText, "m0,0l21600,0e");
  // A single adj number: first values 5400 and 0, then seven zeros.
  EXPECT_EQ(type->firstAdjust[0], 5400);
  EXPECT_EQ(type->firstAdjust[1], 0);
  EXPECT_EQ(type->adjust[0], 5400);
  for (int i = 1; i < 8; ++i) EXPECT_EQ(type->adjust[i], 0);
  // The flag has three states: -1 when the attribute is absent, otherwise 0 or 1.
  EXPECT_EQ(type->stroked, -1);
  EXPECT_EQ(DocxVml_FindShapeType(doc.document, "other"), nullptr);
}

// Type a has no path attribute, so the v of its v:path is ignored and pathText stays null, though
// textboxrect from the same element is taken. Type b has one, and "m2,2e" replaces "m0,0e".
TEST(DocxVmlShapeTypes, PathOfVPathOnlyReplacesAnExistingPath) {
  VmlDocument doc;
  pugi::xml_document a, b;
  Load(a, "v:shapetype", " id='a' stroked='f' filled='on'><v:path v='m1,1e' textboxrect='0,0,10,10'/></v:shapetype>");
  Load(b, "v:shapetype", " id='b' path='m0,0e' filled='of'><v:path v='m2,2e'/></v:shapetype>");
  DocxDrawing_AddShapeType(doc.document, a.first_child().internal_object());
  DocxDrawing_AddShapeType(doc.document, b.first_child().internal_object());
  const DocxVmlShapeType* first = DocxVml_FindShapeType(doc.document, "a");
  const DocxVmlShapeType* second = DocxVml_FindShapeType(doc.document, "b");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->pathText, nullptr);
  EXPECT_STREQ(first->textBoxRect, "0,0,10,10");
  EXPECT_EQ(first->stroked, 0);
  EXPECT_EQ(first->filled, 1);
  EXPECT_STREQ(second->pathText, "m2,2e");
  EXPECT_EQ(second->filled, 0);
}

// Case does not matter for the accepted words. "on" is true but "o" and "of" are not, so the first
// letter alone does not decide.
TEST(DocxVmlShapeTypes, BooleansAsTheRegistryReadsThem) {
  struct Case {
    const char* text;
    int32_t value;
  } const cases[] = {{"t", 1}, {"True", 1}, {"1", 1}, {"yes", 1}, {"Y", 1}, {"on", 1}, {"ON", 1},
                     {"of", 0},  {"f", 0},    {"0", 0}, {"", 0},    {"x", 0}, {"o", 0}};
  for (const Case& c : cases) EXPECT_EQ(DocxVml_ReadBoolean(c.text), c.value) << c.text;
  // Null reads as 0 here; the -1 of an absent stroked attribute on a shape type is therefore not
  // this function's result.
  EXPECT_EQ(DocxVml_ReadBoolean(nullptr), 0);
}

TEST(DocxVmlShapeTypes, FormulasAreBoundedAndCut) {
  VmlDocument doc;
  std::string text = "<v:formulas>";
  // Writes more formulas than a type can hold; those past the capacity are dropped and the type
  // itself is still registered.
  for (int i = 0; i < 200; ++i) text += "<v:f eqn='sum 12345678901234 1 2'/>";
  text += "<v:f eqn=''/></v:formulas></v:shapetype>";
  pugi::xml_document xml;
  Load(xml, "v:shapetype", " id='f'>" + text);
  DocxDrawing_AddShapeType(doc.document, xml.first_child().internal_object());
  const DocxVmlShapeType* type = DocxVml_FindShapeType(doc.document, "f");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->hasFormulas, 1);
  EXPECT_EQ(type->formulaCount, kDocxVmlFormulaCapacity);
  EXPECT_EQ(type->formulas[0].op, 1);
  // The 14-digit operand is cut to its first 10 characters, while the operands after it are still
  // read in their own places.
  EXPECT_STREQ(type->formulas[0].operands[0], "1234567890");
  EXPECT_STREQ(type->formulas[0].operands[2], "2");
}

// The position of a name in this list is its opcode, and the operator results below use the same
// numbers. Names are case-sensitive, and 18 stands for an unknown or null name.
TEST(DocxVmlShapeTypes, OperatorNames) {
  const char* names[] = {"val", "sum",      "prod",     "mid",      "abs",     "min", "max",  "if",   "mod", "atan2",
                         "sin", "cos",      "cosatan2", "sinatan2", "sumangle", "ellipse", "tan", "sqrt"};
  for (int32_t i = 0; i < 18; ++i) EXPECT_EQ(DocxVml_FormulaOpcode(names[i]), i) << names[i];
  EXPECT_EQ(DocxVml_FormulaOpcode("Sum"), 18);
  EXPECT_EQ(DocxVml_FormulaOpcode("nope"), 18);
  EXPECT_EQ(DocxVml_FormulaOpcode(nullptr), 18);
}

// Sum is v + p1 - p2, so 5400 + 0 - 10800 is -5400; prod is v * p1 / p2, so 100 * 1 / 2 is 50.
// Angles count 65536ths of a degree: atan2 of 1 and 1 is 45 * 65536, and sumangle adds 90 * 65536
// = 5898240 to 100. Ellipse with 5, 10 and 8 is 8 * sqrt(1 - (5/10)^2).
TEST(DocxVmlShapeTypes, OperatorResults) {
  struct Case {
    int32_t op;
    double v, p1, p2, result;
  } const cases[] = {
      {0, 7, 0, 0, 7},
      {1, 5400, 0, 10800, -5400},
      {2, 5400, 1, 0, 0},  // zero divisor
      {2, 100, 1, 2, 50},
      {3, 2, 4, 0, 3},
      {4, -3, 0, 0, 3},
      {5, 2, 4, 0, 2},
      {6, 2, 4, 0, 4},
      {7, 1, 10, 20, 10},
      {7, 0, 10, 20, 20},
      {8, 3, 4, 0, 5},
      {9, 1, 1, 0, 45 * 65536.0},
      {10, 2, 90 * 65536.0, 0, 2},
      {11, 2, 0, 0, 2},
      {12, 2, 1, 0, 2},
      {13, 2, 0, 1, 2},
      {14, 100, 90, 0, 100 + 5898240.0},
      {15, 5, 10, 8, 8 * std::sqrt(0.75)},
      {15, 5, 0, 8, 0},   // zero divisor
      {16, 2, 45 * 65536.0, 0, 2},
      {17, 16, 0, 0, 4},
      {18, 5, 5, 5, 0},
      // Square roots of negatives and overflow read as 0, not NaN.
      {17, -4, 0, 0, 0},
      {15, 20, 10, 8, 0},
      {8, 1e200, 1e200, 0, 0},
  };
  // The tolerance grows with the result, because angle results run into millions, and the added 1
  // keeps it above zero where 0 is expected.
  for (const Case& c : cases)
    EXPECT_NEAR(DocxVml_ApplyFormula(c.op, c.v, c.p1, c.p2), c.result, 1e-6 * (1 + std::fabs(c.result)))
        << "op " << c.op << " v " << c.v;
}

// The formula texts of the registry's edge-case table through the operands.
TEST(DocxVmlShapeTypes, EvaluatedFormulaTable) {
  VmlDocument doc;
  pugi::xml_document xml;
  Load(xml, "v:shapetype",
       " id='t' adj='5400' coordsize='21600,21600'><v:formulas>"
       "<v:f eqn='sum #0 0 10800'/><v:f eqn='prod #0 1 0'/><v:f eqn='prod @0 1 2'/>"
       "<v:f eqn='if #0 @1 @2'/><v:f eqn='sumangle #0 90 0'/><v:f eqn='nonsense 1 2 3'/>"
       "<v:f eqn='val width'/><v:f eqn='sqrt -1'/><v:f eqn='val @200'/><v:f eqn='val #9'/>"
       "<v:f eqn='mid xcenter 0'/></v:formulas></v:shapetype>");
  DocxDrawing_AddShapeType(doc.document, xml.first_child().internal_object());
  DocxVmlShapeType* type = DocxVml_FindShapeType(doc.document, "t");
  ASSERT_NE(type, nullptr);
  const int32_t strokeFill[2] = {1, 1};
  // Formulas refer to earlier results by @n, so they have to be evaluated in order; the results
  // are stored in the type itself.
  ASSERT_EQ(DocxVml_EvalFormulas(doc.document, strokeFill, type, 21600, 21600, 0, 0), VK_SUCCESS);
  // With #0 at 5400, formula 0 is 5400 - 10800 = -5400 and formula 2 is half of that. Formula 3
  // sees a positive #0 and takes @1, which is 0 from its zero divisor. The unknown operator, the
  // root of -1 and the references @200 and #9 outside the tables all read as 0. The last one
  // averages xcenter, 10800, with 0.
  const double expected[] = {-5400, 0, -2700, 0, 5400 + 5898240.0, 0, 21600, 0, 0, 0, 5400};
  for (int i = 0; i < 11; ++i) EXPECT_DOUBLE_EQ(type->formulas[i].result, expected[i]) << i;
  // Adjust value 0 of 0: "if" takes formula 2.
  type->adjust[0] = 0;
  // A changed adjust value shows only after a new evaluation. Formula 0 becomes -10800 and formula
  // 2 becomes -5400, which formula 3 now takes as well.
  DocxVml_EvalFormulas(doc.document, strokeFill, type, 21600, 21600, 0, 0);
  EXPECT_DOUBLE_EQ(type->formulas[3].result, type->formulas[2].result);
}

TEST(DocxVmlShapeTypes, ManyTypesStayBounded) {
  VmlDocument doc;
  pugi::xml_document xml;
  std::string text = "<w:pict" + std::string(docx_vml_read_test::kNamespaces) + ">";
  // The ids all differ, so only the limit on types, not the rule for repeated ids, can hold the
  // count down.
  for (int i = 0; i < 10000; ++i) text += "<v:shapetype id='t" + std::to_string(i) + "' path='m0,0e'/>";
  text += "</w:pict>";
  ASSERT_TRUE(xml.load_string(text.c_str()));
  // Reaching the limit is not an error: the surplus types are dropped and the walk still succeeds.
  EXPECT_EQ(DocxVml_ParseShapes(nullptr, doc.document, xml.first_child().first_child().internal_object(), nullptr,
                                10000, 0, 0),
            VK_SUCCESS);
  EXPECT_EQ(doc.document->vmlShapeTypeCount, kDocxVmlMaxShapeTypes);
  // Freeing clears both pointer and count, so the document is left as one without types when the
  // fixture deletes it.
  DocxVml_FreeShapeTypes(doc.document);
  EXPECT_EQ(doc.document->vmlShapeTypes, nullptr);
  EXPECT_EQ(doc.document->vmlShapeTypeCount, 0);
}

TEST(DocxVmlNumbers, ListsOfNumbers) {
  double v[4] = {9, 9, 9, 9};
  EXPECT_EQ(DocxVml_ReadNumbers("21600,21600", v, 2), 2);
  EXPECT_EQ(v[0], 21600);
  EXPECT_EQ(v[1], 21600);
  double w[3] = {7, 7, 7};
  // The result counts list positions, including the empty one, so it is 3 although only two values
  // were written. The 7s put in beforehand reveal the slot left alone.
  EXPECT_EQ(DocxVml_ReadNumbers("1, ,3", w, 3), 3);
  EXPECT_EQ(w[0], 1);
  EXPECT_EQ(w[1], 7);  // an empty item keeps its slot
  EXPECT_EQ(w[2], 3);
  double u[2] = {0, 0};
  // A space separates items as a comma does, and a unit after the number is ignored.
  EXPECT_EQ(DocxVml_ReadNumbers("-5.5 10pt", u, 2), 2);
  EXPECT_EQ(u[0], -5.5);
  EXPECT_EQ(u[1], 10);
  EXPECT_EQ(DocxVml_ReadNumbers(nullptr, u, 2), 0);
}

// A point maps to corner + (point - origin) * box size / coordsize. In the first case 10800 of
// 21600 across a 200 wide box at 100 gives 200; in the fourth, (200 - 100) * 200 / 200 + 100 gives
// 200 as well. Each axis is handled on its own, so a zero width does not stop y from mapping.
TEST(DocxVmlGroups, FrameMapping) {
  struct Case {
    const char* attributes;
    double x, y, outX, outY;
  } const cases[] = {
      {"coordsize='21600,21600'", 10800, 0, 200, 50},        // no origin
      {"coordsize='21600,21600'", 0, 0, 100, 50},
      {"", 10800, 10800, 100, 50},                           // no coordsize: the corner
      {"coordsize='200,100' coordorigin='100.7,0'", 200, 50, 200, 100},  // origin truncated to 100
      {"coordsize='0,100' coordorigin='0,0'", 500, 100, 100, 150},      // zero width: no x offset
  };
  for (const Case& c : cases) {
    pugi::xml_document xml;
    Load(xml, "v:group", std::string(" ") + c.attributes + "/>");
    DocxVmlGroupFrame frame;
    DocxVml_ReadGroupFrame(xml.first_child().internal_object(), 100, 50, 200, 100, &frame);
    // The -1 values would remain if the mapping wrote nothing, which is what the case without a
    // coordsize below relies on.
    double x = -1, y = -1;
    DocxVml_MapFramePoint(&frame, c.x, c.y, &x, &y);
    EXPECT_DOUBLE_EQ(x, c.outX) << c.attributes;
    EXPECT_DOUBLE_EQ(y, c.outY) << c.attributes;
  }
  // An origin without a size leaves the point unmapped.
  pugi::xml_document xml;
  Load(xml, "v:group", " coordorigin='10,10'/>");
  DocxVmlGroupFrame frame;
  DocxVml_ReadGroupFrame(xml.first_child().internal_object(), 100, 50, 200, 100, &frame);
  double x = -1, y = -1;
  DocxVml_MapFramePoint(&frame, 5, 5, &x, &y);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(y, -1);
  // Without a coordsize there is no scale, so lengths pass through unchanged.
  EXPECT_DOUBLE_EQ(DocxVml_ScaleFrameLength(&frame, 30, 1), 30);
}

TEST(DocxVmlGroups, HugeOriginsStayFinite) {
  pugi::xml_document xml;
  // Origins are cut to whole numbers, and 1e300 fits no integer type, so it has to be bounded
  // before the conversion. Only a finite result is required, not a particular one.
  Load(xml, "v:group", " coordsize='1,1' coordorigin='1e300,-1e300'/>");
  DocxVmlGroupFrame frame;
  DocxVml_ReadGroupFrame(xml.first_child().internal_object(), 0, 0, 10, 10, &frame);
  double x = 0, y = 0;
  DocxVml_MapFramePoint(&frame, 0, 0, &x, &y);
  EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
}

TEST(DocxVmlWalker, GroupsNestedTooDeepAreMalformed) {
  VmlDocument doc;
  std::string text = "<w:pict" + std::string(docx_vml_read_test::kNamespaces) + ">";
  // The tags are balanced, so pugixml accepts the text and the refusal comes from the walker. Its
  // depth limit ends the descent with a format error before 10000 levels can use up the stack.
  for (int i = 0; i < 10000; ++i) text += "<v:group style='width:10pt;height:10pt' coordsize='10,10'>";
  text += "<v:rect style='width:1pt;height:1pt'/>";
  for (int i = 0; i < 10000; ++i) text += "</v:group>";
  text += "</w:pict>";
  pugi::xml_document xml;
  ASSERT_TRUE(xml.load_string(text.c_str()));
  EXPECT_EQ(DocxVml_ParseShapes(nullptr, doc.document, xml.first_child().first_child().internal_object(), nullptr, 1,
                                0, 0),
            VK_ERR_FORMAT);
  // A null document is a caller's error, whereas a null shape node below is simply nothing to draw
  // and succeeds.
  EXPECT_EQ(DocxVml_ParseShapes(nullptr, nullptr, nullptr, nullptr, 1, 0, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(DocxVml_ParseShape(nullptr, doc.document, nullptr, nullptr, 0), VK_SUCCESS);
}

TEST(DocxVmlZOrder, AscendingByLowWordOfZIndex) {
  DocxZOrderEntry entries[4];
  std::memset(entries, 0, sizeof entries);
  const int64_t z[] = {7, -3, 0x100000002LL, 7};
  // element records the input position, the only thing that tells the two entries with z-index 7
  // apart after sorting.
  for (int i = 0; i < 4; ++i) {
    entries[i].zIndex = z[i];
    entries[i].element = i;
  }
  DocxVml_SortZOrder(entries, 4);
  // -3 first; the 64-bit value compares by its low word (2); equal ones keep their order.
  EXPECT_EQ(entries[0].zIndex, -3);
  EXPECT_EQ(entries[1].zIndex, 0x100000002LL);
  EXPECT_EQ(entries[2].element, 0);
  EXPECT_EQ(entries[3].element, 3);
}

TEST(DocxVmlZOrder, EntriesOutsideThePageAndBehindGroupsDrawNothing) {
  VmlDocument doc;
  pugi::xml_document xml;
  Load(xml, "w:pict", "><v:group style='position:absolute;width:10pt;height:10pt;z-index:-2'/></w:pict>");
  DocxZOrderEntry entries[2];
  std::memset(entries, 0, sizeof entries);
  // Element 1 lies within the page's range of 0 to 5, so the range check is not what drops this
  // entry; it is a group with a negative z-index.
  entries[0].zIndex = -2;
  entries[0].node = xml.first_child().first_child().internal_object();
  entries[0].element = 1;
  entries[1].zIndex = 3;
  entries[1].node = xml.first_child().internal_object();
  entries[1].element = 9;  // past the page's last element
  doc.document->resumeState.firstElement = 0;
  doc.document->resumeState.lastElement = 5;
  // An arbitrary position that has to come back unchanged, showing that neither entry moved the
  // layout.
  doc.document->y = 42;
  EXPECT_EQ(DocxVml_ParsePict(doc.document, nullptr, entries, 2), VK_SUCCESS);
  EXPECT_EQ(doc.document->y, 42);
  EXPECT_EQ(doc.document->anchoredObjectCount, 0);
}

// An object taller than the line is reduced to the line's height and loses its top: 100 pixels on
// a 25 pixel line give cropTop (100 - 25) / 100 = 0.75, so the bottom quarter stays. A height
// equal to the line is left whole, and a height of 0 has to pass without a crop.
TEST(DocxVmlWalker, ExactLinesCutOnlyTallerObjects) {
  DocxParaProps para;
  std::memset(&para, 0, sizeof para);
  para.lineRule = 1;
  para.line = 240;  // 12 points: 25 pixels at 150 dpi
  struct Case {
    double height, expectedHeight, cropTop;
  } const cases[] = {{10, 10, 0}, {25, 25, 0}, {100, 25, 0.75}, {0, 0, 0}};
  for (const Case& c : cases) {
    DocxDrawingObject object;
    std::memset(&object, 0, sizeof object);
    object.width = 40;
    object.height = c.height;
    DocxVml_FitExactLine(&para, &object, 150);
    EXPECT_DOUBLE_EQ(object.height, c.expectedHeight) << c.height;
    EXPECT_FLOAT_EQ(object.cropTop, static_cast<float>(c.cropTop)) << c.height;
    EXPECT_EQ(object.cropSet, c.cropTop > 0 ? 1 : 0) << c.height;
  }
  // Another line rule leaves even a tall object alone.
  para.lineRule = 2;
  DocxDrawingObject tall;
  std::memset(&tall, 0, sizeof tall);
  tall.height = 100;
  DocxVml_FitExactLine(&para, &tall, 150);
  EXPECT_EQ(tall.height, 100);
}

TEST(DocxVmlShapeTypes, TypesOfTheWholePartAreCollectedOnce) {
  VmlDocument doc;
  DocxPartCache cache;
  DocxPartCache_Init(&cache);
  std::string xml = "<w:document" + std::string(docx_vml_read_test::kNamespaces) + "><w:body>";
  // The nesting is far deeper than the drawing walker's tests allow for groups, yet the type at
  // the bottom has to be found, and so does the one in the paragraph after it.
  for (int i = 0; i < 3000; ++i) xml += "<w:p>";
  xml += "<v:shapetype id='deep' path='m0,0e'/>";
  for (int i = 0; i < 3000; ++i) xml += "</w:p>";
  xml += "<w:p><w:r><w:pict><v:shapetype id='late' coordsize='10,10'/></w:pict></w:r></w:p></w:body></w:document>";
  DocxXmlPart* part = DocxPartCache_AddBytes(&cache, "word/document.xml", reinterpret_cast<const uint8_t*>(xml.data()),
                                             xml.size());
  ASSERT_NE(part, nullptr);
  DocxVml_CollectPartShapeTypes(doc.document, part);
  EXPECT_NE(DocxVml_FindShapeType(doc.document, "deep"), nullptr);
  EXPECT_NE(DocxVml_FindShapeType(doc.document, "late"), nullptr);
  EXPECT_EQ(doc.document->vmlShapeTypeCount, 2);
  // Emptying the registry first makes a second walk visible: it would bring the count back to 2,
  // so 0 proves that the part is remembered as collected.
  DocxVml_FreeShapeTypes(doc.document);
  // The part is not walked again.
  DocxVml_CollectPartShapeTypes(doc.document, part);
  EXPECT_EQ(doc.document->vmlShapeTypeCount, 0);
  DocxVml_CollectPartShapeTypes(doc.document, nullptr);
  // The part belongs to the cache, so the cache is freed only after the last call that uses it.
  DocxPartCache_Free(&cache);
}

// The box is left, top, width and height, and 216 pixels over 21600 units make 0.01 pixel a unit.
// "1000,2000,11000,12000" thus gives 100 + 10, 50 + 20 and 100 by 100. With @0 at 2160 and @1 at
// 19440 the left edge is 121.6 and the width 172.8; only the first rectangle of a list parted by
// semicolons is used.
TEST(DocxVmlShapeTypes, TextRectangleOverTheBox) {
  VmlDocument doc;
  DocxVmlFormula formulas[2];
  std::memset(formulas, 0, sizeof formulas);
  formulas[0].result = 2160;
  formulas[1].result = 19440;
  struct Case {
    const char* rect;
    int32_t applied;
    double box[4];
  } const cases[] = {
      {"1000,2000,11000,12000", 1, {110, 70, 100, 100}},
      {"@0,@0,@1,@1;0,0,21600,21600", 1, {121.6, 71.6, 172.8, 172.8}},
      {"11000,12000,1000,2000", 1, {110, 70, 100, 100}},  // corners in either order
      {"0,0,0,0", 0, {100, 50, 216, 216}},
      {"", 0, {100, 50, 216, 216}},
  };
  for (const Case& c : cases) {
    double box[4] = {100, 50, 216, 216};
    EXPECT_EQ(DocxVml_TextBoxRect(doc.document, c.rect, formulas, 2, 21600, 21600, box), c.applied) << c.rect;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(box[i], c.box[i], 1e-9) << c.rect << " " << i;
  }
  double box[4] = {100, 50, 216, 216};
  // A coordinate width of 0 allows no scale, so the rectangle is refused before anything is
  // divided by it.
  EXPECT_EQ(DocxVml_TextBoxRect(doc.document, "1,1,2,2", formulas, 2, 0, 21600, box), 0);
}
