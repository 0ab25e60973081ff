// DrawingML colour elements with their transforms and theme colours, and
// VML strokes, as tables over small XML snippets.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "DocxDrawingColor.h"
#include "DocxDrawingObject.h"
#include "DocxLayout.h"
#include "DocxStructs.h"
#include "DocxVml.h"
#include "vkkrn.h"

namespace docx_drawing_color_test {

// A document whose theme holds accent1 blue, accent2 4F81BD and dk2 red.
struct ThemedColourDocument {
  // Theme values are RRGGBB text while results are 0xAABBGGRR, so accent1 "0000FF" reads back as
  // 0xFFFF0000. Names not entered here, such as accent3 and lt2, are what the rows expecting the
  // default rely on; adding them would change those rows.
  ThemedColourDocument() {
    document = DocxDocument::New();
    document->resolution = 150;
    std::strcpy(document->themeColours[0].name, "accent1");
    std::strcpy(document->themeColours[0].value, "0000FF");
    std::strcpy(document->themeColours[1].name, "accent2");
    std::strcpy(document->themeColours[1].value, "4F81BD");
    std::strcpy(document->themeColours[2].name, "dk2");
    std::strcpy(document->themeColours[2].value, "FF0000");
  }
  // Runs on early exit too: a failing ASSERT_ returns from the test body, and the document is
  // still released.
  ~ThemedColourDocument() { DocxDocument::Delete(VK_SRC, document); }
  // A copy would hold the same pointer, and both destructors would delete the one document.
  ThemedColourDocument(const ThemedColourDocument&) = delete;
  ThemedColourDocument& operator=(const ThemedColourDocument&) = delete;
  DocxDocument* document;
};

// The wrapper is the parent that DocxDrawing_ReadColor expects: it is handed a:solidFill and looks
// for the colour among its children.
std::string WithPrefix(const char* body) {
  return std::string("<a:solidFill xmlns:a='urn:a'>") + body + "</a:solidFill>";
}

}  // namespace docx_drawing_color_test

using docx_drawing_color_test::ThemedColourDocument;

// Percentages are in 1/100000 and angles in 1/60000 degree, so a hueOff of 5400000 turns red by 90
// degrees to (127, 255, 0). Channels are truncated, not rounded: half of 255 is 127.5 and becomes
// 0x7F, which is why 7F rather than 80 recurs in the table.
TEST(DocxDrawingColor, ElementsAndTransformsInDocumentOrder) {
  ThemedColourDocument doc;
  // Returned for 'auto', for a scheme name the theme lacks and for a sysClr without lastClr. No
  // row reaches green by a real colour, so a fallback is easy to tell from a successful read.
  const uint32_t kDefault = 0xFF00FF00u;  // green survives the trip
  // For 808080 with lumOff 25% and lumMod 75%, lightness is 0.502 * 0.75 + 0.25 = 0.626, giving
  // 0x9F; adding the offset first would give 0x8F. With two offsets the later one replaces the
  // earlier: 0.5 - 1.0 clamps to black and 0.5 + 0.9 clamps to white, where a sum would leave a
  // grey.
  struct {
    const char* xml;
    uint32_t colour;  // 0xAABBGGRR
  } cases[] = {
      {"<a:srgbClr val='FF0000'/>", 0xFF0000FFu},  // pure red survives the trip
      {"<a:srgbClr val='FF0000'><a:alpha val='50000'/></a:srgbClr>", 0x7F0000FFu},
      {"<a:srgbClr val='auto'/>", 0xFF00FF00u},     // the default, once through the trip
      {"<a:srgbClr val='0F0F0F'/>", 0xFF0E0E0Eu},   // truncation lowers a grey of 15
      {"<a:schemeClr val='bg1'/>", 0xFFFFFFFFu},
      {"<a:schemeClr val='tx1'/>", 0xFF000000u},
      {"<a:schemeClr val='bg2'/>", 0xFF00FF00u},  // no lt2 in this theme
      {"<a:schemeClr val='tx2'/>", 0xFF0000FFu},  // the theme's dk2
      {"<a:schemeClr val='dk2'/>", 0xFF0000FFu},
      {"<a:schemeClr val='accent1'/>", 0xFFFF0000u},
      {"<a:schemeClr val='accent3'/>", 0xFF00FF00u},
      // accent2 4F81BD darkened by a quarter: (54, 96, 146), 96 lowered by the last trip
      {"<a:schemeClr val='accent2'><a:lumMod val='75000'/></a:schemeClr>", 0xFF925F36u},
      {"<a:srgbClr val='000000'><a:tint val='50000'/></a:srgbClr>", 0xFF7F7F7Fu},
      {"<a:srgbClr val='FFFFFF'><a:shade val='50000'/></a:srgbClr>", 0xFF7F7F7Fu},
      {"<a:srgbClr val='FFFFFF'><a:shade val='100000'/></a:srgbClr>", 0xFFFFFFFFu},
      // a tint of 100% after a darkening keeps the darkened colour
      {"<a:srgbClr val='FF0000'><a:lumMod val='50000'/><a:tint val='100000'/></a:srgbClr>", 0xFF00007Fu},
      // modulation at once, offset at the end, whatever their order
      {"<a:srgbClr val='808080'><a:lumOff val='25000'/><a:lumMod val='75000'/></a:srgbClr>", 0xFF9F9F9Fu},
      {"<a:srgbClr val='808080'><a:lumOff val='100000'/><a:lumOff val='-100000'/></a:srgbClr>", 0xFF000000u},
      {"<a:srgbClr val='808080'><a:lumOff val='-100000'/><a:lumOff val='90000'/></a:srgbClr>", 0xFFFFFFFFu},
      {"<a:srgbClr val='FF0000'><a:hueOff val='5400000'/></a:srgbClr>", 0xFF00FF7Fu},
      {"<a:srgbClr val='FF0000'><a:hueOff val='-16200000'/></a:srgbClr>", 0xFF00FF7Fu},  // -270 is +90
      {"<a:srgbClr val='FF0000'><a:satMod val='0'/></a:srgbClr>", 0xFF7F7F7Fu},
      {"<a:srgbClr val='FF0000'><a:satOff val='-100000'/></a:srgbClr>", 0xFF7F7F7Fu},
      {"<a:srgbClr val='FF0000'><a:alphaMod val='10'/><a:gamma/></a:srgbClr>", 0xFF0000FFu},  // ignored
      {"<a:scrgbClr r='100000' g='0' b='0'/>", 0xFF0000FFu},
      {"<a:sysClr val='windowText' lastClr='000000'/>", 0xFF000000u},
      {"<a:sysClr val='window'/>", 0xFF00FF00u},
      // values far outside their range stay inside a byte
      {"<a:srgbClr val='808080'><a:tint val='-1000000000'/></a:srgbClr>", 0xFFFFFFFFu},
      {"<a:srgbClr val='808080'><a:shade val='1000000000'/><a:alpha val='1000000000'/></a:srgbClr>", 0xFFFFFFFFu},
      {"<a:srgbClr val='808080'><a:alpha val='-5'/><a:lumMod val='99999999999999'/></a:srgbClr>", 0x00FFFFFFu},
      {"<a:scrgbClr r='-100000' g='9000000000' b='50000'/>", 0xFF7FFF00u},
  };
  for (const auto& c : cases) {
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_string(docx_drawing_color_test::WithPrefix(c.xml).c_str())) << c.xml;
    // The raw node pointer belongs to xml and is valid just as long as that document lives. A
    // mismatch prints the snippet and the loop goes on to the next row.
    EXPECT_EQ(DocxDrawing_ReadColor(doc.document, xml.first_child().internal_object(), kDefault), c.colour) << c.xml;
  }
}

TEST(DocxDrawingColor, ParentChildOrderAndEmptyParents) {
  ThemedColourDocument doc;
  // Shared by both loads below. load_string discards the previous tree, so the checks on p and q
  // have to come before the second load.
  pugi::xml_document xml;
  // a:srgbClr is looked for first wherever it stands.
  ASSERT_TRUE(xml.load_string("<p xmlns:a='urn:a'><a:schemeClr val='accent1'/><a:srgbClr val='0000FF'/></p>"
                              "<q xmlns:a='urn:a'><a:noFill/></q>"));
  EXPECT_EQ(DocxDrawing_ReadColor(doc.document, xml.child("p").internal_object(), 0), 0xFFFF0000u);
  // With no colour child the default comes back bit for bit, its alpha of 0x11 included; a null
  // parent gives the same.
  EXPECT_EQ(DocxDrawing_ReadColor(doc.document, xml.child("q").internal_object(), 0x11223344u), 0x11223344u);
  EXPECT_EQ(DocxDrawing_ReadColor(doc.document, nullptr, 0x11223344u), 0x11223344u);
  // No document: only the fixed names resolve.
  ASSERT_TRUE(xml.load_string("<a:schemeClr xmlns:a='urn:a' val='accent1'/>"));
  // This reader takes the a:schemeClr element itself, not its parent. Without a document accent1
  // cannot be looked up, so the default is returned.
  EXPECT_EQ(DocxDrawing_ReadSchemeColor(nullptr, xml.first_child().internal_object(), 0xFF0000FFu), 0xFF0000FFu);
  uint32_t colour = 0xFF0000FFu;
  DocxDrawing_ApplyColorTransforms(nullptr, &colour);
  EXPECT_EQ(colour, 0xFF0000FFu);
  // No expectation follows: the call passes by returning without touching the null colour.
  DocxDrawing_ApplyColorTransforms(nullptr, nullptr);
}

// Elements that are not colours, like x, are skipped, and a third colour is ignored. An unknown
// preset name still counts as a colour and reads as white. Transforms apply per colour: accent1 at
// half luminance goes from blue 255 to 127, hence 0xFF7F0000.
TEST(DocxDrawingColor, DuotoneTakesTheFirstTwoColours) {
  ThemedColourDocument doc;
  struct {
    const char* xml;
    // 1 once two colours were found; a single colour leaves it 0.
    int32_t set;
    uint32_t first, second;
  } cases[] = {
      {"<a:duotone><a:prstClr val='black'/><a:schemeClr val='accent1'><a:lumMod val='50000'/></a:schemeClr>"
       "</a:duotone>",
       1, 0xFF000000u, 0xFF7F0000u},
      {"<a:duotone><a:srgbClr val='FF0000'/><x/><a:sysClr lastClr='FFFFFF'/><a:srgbClr val='00FF00'/></a:duotone>", 1,
       0xFF0000FFu, 0xFFFFFFFFu},
      {"<a:duotone><a:prstClr val='noSuchName'/><a:scrgbClr r='0' g='0' b='100000'/></a:duotone>", 1, 0xFFFFFFFFu,
       0xFFFF0000u},
      {"<a:duotone><a:srgbClr val='FF0000'/></a:duotone>", 0, 0, 0},
  };
  for (const auto& c : cases) {
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_string((std::string("<r xmlns:a='urn:a'>") + c.xml + "</r>").c_str())) << c.xml;
    DocxDrawingObject object;
    // Zeroed for each row, so the expected duotoneSet of 0 is not left to stack garbage.
    std::memset(&object, 0, sizeof object);
    // The first first_child() is the wrapper r, the second a:duotone, which is what the reader
    // takes.
    DocxDrawing_ReadDuotone(doc.document, xml.first_child().first_child().internal_object(), &object);
    EXPECT_EQ(object.duotoneSet, c.set) << c.xml;
    // The colour fields are left unchecked when the pair is incomplete.
    if (!c.set) continue;
    EXPECT_EQ(object.duotoneColor1, c.first) << c.xml;
    EXPECT_EQ(object.duotoneColor2, c.second) << c.xml;
  }
}

// Opacity is a fraction or, with an 'f' suffix, a count of 1/65536: 32768f is 0.5 and becomes
// alpha 0x7F. Values outside 0 to 1 are clamped, so 5 gives 0xFF and -1 gives 0. Opacity alone
// changes the alpha of the pen colour already set.
TEST(DocxVmlStroke, DashStylesColoursAndOpacity) {
  ThemedColourDocument doc;
  struct {
    const char* xml;
    int32_t style;
    // Its size is also the expected dashCount. Named styles give no lengths, just a style number,
    // and a token that is no number, like x, is dropped. The row of ones must hold at least
    // kDocxVmlDashCapacity entries, so raising that constant may mean lengthening it.
    std::vector<double> lengths;
    uint32_t colour;
  } cases[] = {
      {"<v:stroke dashstyle='4 2'/>", 1, {4, 2}, 0xFF000000u},
      {"<v:stroke dashstyle='4,2'/>", 1, {4}, 0xFF000000u},  // the comma joins the 2 to the 4
      {"<v:stroke dashstyle='3 1.5 1 x 1'/>", 1, {3, 1.5, 1, 1}, 0xFF000000u},
      {"<v:stroke dashstyle='shortdash'/>", 1, {}, 0xFF000000u},
      {"<v:stroke dashstyle='dash'/>", 1, {}, 0xFF000000u},
      {"<v:stroke dashstyle='solid'/>", 0, {}, 0xFF000000u},
      {"<v:stroke dashstyle='dashdot'/>", 3, {}, 0xFF000000u},
      {"<v:stroke dashstyle='longdashdotdot'/>", 4, {}, 0xFF000000u},
      {"<v:stroke dashstyle='1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1'/>", 1,
       std::vector<double>(kDocxVmlDashCapacity, 1.0), 0xFF000000u},  // cut at the room there is
      {"<v:stroke color='#f00'/>", 7, {}, 0xFF0000FFu},
      {"<v:stroke color='#00FF00' opacity='0.5'/>", 7, {}, 0x7F00FF00u},
      {"<v:stroke opacity='32768f'/>", 7, {}, 0x7F000000u},
      {"<v:stroke opacity='5'/>", 7, {}, 0xFF000000u},
      {"<v:stroke opacity='-1'/>", 7, {}, 0x00000000u},
      {"<v:stroke color='#zz'/>", 7, {}, 0xFFEEEEEEu},  // unreadable: the fill colour
  };
  for (const auto& c : cases) {
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_string((std::string("<r xmlns:v='urn:v'>") + c.xml + "</r>").c_str())) << c.xml;
    DocxVmlLineFill lineFill;
    std::memset(&lineFill, 0, sizeof lineFill);
    // 7 differs from each style the dashstyle rows expect, so a stray write shows.
    lineFill.lineStyle = 7;  // untouched without a dashstyle
    lineFill.penColor = 0xFF000000u;
    // Unlike the pen colour, so that the fallback for '#zz' can be told from a pen left alone.
    lineFill.fillColor = 0xFFEEEEEEu;
    DocxVml_ReadStroke(doc.document, xml.first_child().first_child().internal_object(), &lineFill);
    EXPECT_EQ(lineFill.lineStyle, c.style) << c.xml;
    // Fatal on purpose: the loop below indexes dashLengths by the expected size, which is
    // meaningful once the counts agree.
    ASSERT_EQ(lineFill.dashCount, static_cast<int32_t>(c.lengths.size())) << c.xml;
    for (size_t i = 0; i < c.lengths.size(); ++i) EXPECT_DOUBLE_EQ(lineFill.dashLengths[i], c.lengths[i]) << c.xml;
    EXPECT_EQ(lineFill.penColor, c.colour) << c.xml;
    const DrawDashPattern dash = DocxVml_DashOf(&lineFill);
    // Holds for rows without lengths as well, where both counts are 0.
    EXPECT_EQ(dash.count, lineFill.dashCount);
  }
  // Passes by returning: neither the null node nor the null line fill may be dereferenced.
  DocxVml_ReadStroke(doc.document, nullptr, nullptr);
}
