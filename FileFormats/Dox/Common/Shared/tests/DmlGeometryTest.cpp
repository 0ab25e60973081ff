// DrawingML preset definitions, guide operands and formulas, and the shapes
// read from the embedded definitions.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "DmlGeometry.h"
#include "DmlPresetDefinitions.h"

namespace {

// An entry of -1 means the caller gives no value there, so passing this array keeps the defaults
// that the preset lists.
const int32_t kNoAdjusts[8] = {-1, -1, -1, -1, -1, -1, -1, -1};

// Runs one preset through DmlShape_PrepareGeometry for the length of a scope and frees the
// geometry at its end. The status stays 0 if the definitions could not be loaded, so tests that
// assert 1 catch that too.
struct Prepared {
  DmlGeometry geometry;
  int32_t status = 0;
  Prepared(const char* name, double w, double h, const int32_t* adjusts = kNoAdjusts) {
    const pugi::xml_document* definitions = DmlPresetDefinitions();
    if (definitions == nullptr) return;
    status = DmlShape_PrepareGeometry(&geometry, *definitions, name, adjusts, 0, 0, 0, 10, 20, w,
                                      h, nullptr);
  }
  ~Prepared() { geometry.Free(); }
  // Returns the first guide of that name, so for a name defined twice it gives the earlier value.
  // ADD_FAILURE does not leave the function; the NAN then fails the caller's EXPECT_NEAR as well.
  double Guide(const char* name) const {
    for (const DmlGuide& g : geometry.guides)
      if (std::strcmp(g.name, name) == 0) return g.value;
    ADD_FAILURE() << "no guide " << name;
    return NAN;
  }
};

TEST(DmlPresetDefinitions, HoldsEveryPresetInAlphabeticalOrder) {
  const pugi::xml_document* definitions = DmlPresetDefinitions();
  ASSERT_NE(definitions, nullptr);
  // The lookup needs the root element's name spelled exactly as in the data, and the hand-written
  // document further down uses the same spelling.
  pugi::xml_node root = definitions->child("presetShapeDefinitons");
  ASSERT_TRUE(root);
  std::vector<std::string> names;
  for (pugi::xml_node shape : root.children()) names.emplace_back(shape.name());
  // Asserted rather than expected, because front() and back() must not be called on an empty
  // vector.
  ASSERT_EQ(names.size(), 187u);
  EXPECT_EQ(names.front(), "accentBorderCallout1");
  EXPECT_EQ(names.back(), "wedgeRoundRectCallout");
  // Parsed once and shared.
  EXPECT_EQ(DmlPresetDefinitions(), definitions);
}

TEST(DmlPresetDefinitions, EveryPresetReadsPathsWithKnownCommandsAndFiniteGuides) {
  const pugi::xml_document* definitions = DmlPresetDefinitions();
  ASSERT_NE(definitions, nullptr);
  static const char* const kCommands[] = {"moveTo", "lnTo", "arcTo", "quadBezTo", "cubicBezTo",
                                          "close"};
  // Counted over all presets and compared with a sum of 2915, so a command lost from a single path
  // fails the test even if what remains is well formed.
  int commandTotal = 0;
  for (pugi::xml_node shape : definitions->child("presetShapeDefinitons").children()) {
    Prepared p(shape.name(), 300, 200);
    ASSERT_EQ(p.status, 1) << shape.name();
    // The status is 1 even for a name that is not found, so it takes the path count to show that
    // the preset was really read.
    EXPECT_GE(p.geometry.pathCount, 1) << shape.name();
    EXPECT_EQ(p.geometry.guideCount, static_cast<int32_t>(p.geometry.guides.size()));
    for (const DmlGuide& g : p.geometry.guides)
      EXPECT_TRUE(std::isfinite(g.value)) << shape.name() << " " << g.name;
    for (const DmlPath& path : p.geometry.paths) {
      EXPECT_EQ(path.commandCount, static_cast<int32_t>(path.commands.size()));
      // The commands are read as pugixml nodes, which are handles into the definitions and own
      // nothing, so the document has to outlive the geometry.
      for (pugi::xml_node c : path.commands) {
        bool known = false;
        for (const char* k : kCommands) known = known || std::strcmp(c.name(), k) == 0;
        EXPECT_TRUE(known) << shape.name() << " " << c.name();
        ++commandTotal;
      }
    }
  }
  // moveTo, lnTo, arcTo, quadBezTo, cubicBezTo and close of all presets.
  EXPECT_EQ(commandTotal, 446 + 1695 + 393 + 33 + 28 + 320);
}

TEST(DmlGeometry, RoundRectGuidesAndTextRectangle) {
  Prepared p("roundRect", 200, 100);
  ASSERT_EQ(p.status, 1);
  EXPECT_STREQ(p.geometry.adjusts[0].name, "adj");
  EXPECT_EQ(p.geometry.adjusts[0].value, 16667);
  // The adjust "adj" is kept in its own list and is not part of this count.
  EXPECT_EQ(p.geometry.guideCount, 7);
  // The short side of the 200 by 100 box is 100, so x1 is 16.667 and x2 is 183.333.
  const double x1 = 100 * 16667 / 100000.0;  // ss * a / 100000
  // About 4.8816, which puts the lower text edge ib at about 95.1184.
  const double il = x1 * 29289 / 100000.0;
  EXPECT_NEAR(p.Guide("x1"), x1, 1e-9);
  EXPECT_NEAR(p.Guide("x2"), 200 - x1, 1e-9);
  EXPECT_NEAR(p.Guide("ib"), 100 - il, 1e-9);
  // The text rectangle is in the guide box, not offset by the shape's place.
  EXPECT_NEAR(p.geometry.textLeft, il, 1e-9);
  EXPECT_NEAR(p.geometry.textTop, il, 1e-9);
  EXPECT_NEAR(p.geometry.textRight, 200 - il, 1e-9);
  EXPECT_NEAR(p.geometry.textBottom, 100 - il, 1e-9);
  EXPECT_EQ(p.geometry.x, 10);
  EXPECT_EQ(p.geometry.y, 20);
  ASSERT_EQ(p.geometry.pathCount, 1);
  EXPECT_EQ(p.geometry.paths[0].width, 200);
  EXPECT_EQ(p.geometry.paths[0].height, 100);
}

// Caller values follow the shape's adjust list, whether its handles are polar
// or move one value each or two.
TEST(DmlGeometry, TextRectangles) {
  // The four values are edge positions, not a size: r and b are measured from the box's origin. In
  // the 120 by 60 box the fractions for rtTriangle come out as 120/12 = 10, 60*7/12 = 35, 120*7/12
  // = 70 and 60*11/12 = 55.
  struct Case {
    const char* preset;
    double l, t, r, b;
  } const kCases[] = {
      {"rect", 0, 0, 120, 60},
      {"rtTriangle", 10, 35, 70, 55},  // w/12, h*7/12, w*7/12, h*11/12
      {"pie", 0, 0, 120, 60},          // its corners are named out of order: the whole box
  };
  for (const Case& c : kCases) {
    Prepared p(c.preset, 120, 60);
    EXPECT_NEAR(p.geometry.textLeft, c.l, 1e-9) << c.preset;
    EXPECT_NEAR(p.geometry.textTop, c.t, 1e-9) << c.preset;
    EXPECT_NEAR(p.geometry.textRight, c.r, 1e-9) << c.preset;
    EXPECT_NEAR(p.geometry.textBottom, c.b, 1e-9) << c.preset;
  }
}

TEST(DmlGeometry, CallerAdjustsReplaceDefaultsInListOrder) {
  const int32_t first30000[8] = {30000, 40000, -1, -1, -1, -1, -1, -1};
  struct Case {
    const char* preset;
    const int32_t* adjusts;
    // A record beyond the shape's own adjusts reads -1. That is why roundRect, with one adjust,
    // expects -1 in second place even when the caller passes 40000 there. A default may itself be
    // negative, as in wedgeRectCallout.
    int32_t adj0, adj1;
  } const kCases[] = {
      {"roundRect", first30000, 30000, -1},
      {"roundRect", kNoAdjusts, 16667, -1},
      {"arc", first30000, 30000, 40000},               // polar handles
      {"wedgeRectCallout", first30000, 30000, 40000},  // one handle for two values
      {"wedgeRectCallout", kNoAdjusts, -20833, 62500},
  };
  for (const Case& c : kCases) {
    Prepared p(c.preset, 100, 100, c.adjusts);
    ASSERT_EQ(p.status, 1) << c.preset;
    EXPECT_EQ(p.geometry.adjusts[0].value, c.adj0) << c.preset;
    EXPECT_EQ(p.geometry.adjusts[1].value, c.adj1) << c.preset;
  }
}

TEST(DmlGeometry, PathAttributes) {
  // "can": its second path is drawn with a lighter fill and no outline; the
  // third only outlined.
  Prepared p("can", 100, 100);
  ASSERT_EQ(p.geometry.pathCount, 3);
  EXPECT_EQ(p.geometry.paths[0].stroke, 0);
  EXPECT_EQ(p.geometry.paths[1].fillMode, DmlFillLighten);
  // The fill flag and the fill mode are separate: a lightened path still counts as filled.
  EXPECT_EQ(p.geometry.paths[1].fill, 1);
  EXPECT_EQ(p.geometry.paths[1].stroke, 0);
  EXPECT_EQ(p.geometry.paths[2].fill, 0);
  EXPECT_EQ(p.geometry.paths[2].fillMode, DmlFillNone);
  EXPECT_EQ(p.geometry.paths[2].stroke, 1);
  // Paths with their own coordinate space keep it.
  Prepared plaque("flowChartProcess", 50, 40);
  ASSERT_EQ(plaque.geometry.pathCount, 1);
  // The size stays 1 by 1 although the shape is 50 by 40, so whoever draws the path has to scale
  // its points to the shape.
  EXPECT_EQ(plaque.geometry.paths[0].width, 1);
  EXPECT_EQ(plaque.geometry.paths[0].height, 1);
}

TEST(DmlGeometry, UnknownPresetReadsNothing) {
  Prepared p("noSuchShape", 100, 100);
  // A missing preset is not reported as an error; callers can tell it from the empty path list.
  EXPECT_EQ(p.status, 1);
  EXPECT_EQ(p.geometry.pathCount, 0);
  EXPECT_EQ(p.geometry.guideCount, 0);
  // The text rectangle stays at zero here and does not fall back to the whole 100 by 100 box, as
  // it does for "pie".
  EXPECT_EQ(p.geometry.textRight, 0);
  pugi::xml_document empty;
  DmlGeometry g;
  EXPECT_EQ(DmlShape_PrepareGeometry(&g, empty, "rect", kNoAdjusts, 0, 0, 0, 0, 0, 10, 10,
                                     nullptr),
            1);
  EXPECT_EQ(g.pathCount, 0);
}

TEST(DmlGuideFormula, Operands) {
  DmlAdjust adjusts[8] = {};
  std::strcpy(adjusts[0].name, "adj");
  adjusts[0].value = 250;
  DmlGuide guides[2] = {};
  std::strcpy(guides[0].name, "g1");
  guides[0].value = 7.5;
  // Built-in names ignore case, while adjust and guide names must match exactly, hence 0 for "ADJ"
  // and "G1". Text that is neither a number nor a known name gives 0. Digits can also start a
  // name: "3cd4" is three quarter turns, 3 * 5400000 = 16200000.
  struct Case {
    const char* text;
    double expected;
  } const kCases[] = {
      {nullptr, 0}, {"", 0}, {"7", 7}, {"-12", -12}, {"12x", 12}, {"5x", 0}, {"-x", 0},
      {"w", 200}, {"H", 80}, {"WD2", 100}, {"wd32", 6.25}, {"hd10", 8}, {"ss", 80}, {"ls", 200},
      {"ssd32", 2.5}, {"wd12", 200 / 12.0}, {"r", 200}, {"b", 80}, {"l", 0}, {"t", 0}, {"hc", 100}, {"vc", 40},
      {"cd4", 5400000}, {"3cd4", 16200000}, {"7CD8", 18900000}, {"adj", 250}, {"ADJ", 0},
      {"g1", 7.5}, {"G1", 0}, {"unknown", 0},
      {"99999999999999999999999", 9223372036854775807.0},  // saturates
  };
  for (const Case& c : kCases) {
    EXPECT_DOUBLE_EQ(DmlShape_GuideOperand(c.text, adjusts, guides, 2, 0, 0, 200, 80, 1),
                     c.expected)
        << (c.text ? c.text : "(null)");
  }
  // The last argument multiplies the result: 12 * 3 = 36.
  EXPECT_DOUBLE_EQ(DmlShape_GuideOperand("12", adjusts, guides, 2, 0, 0, 200, 80, 3), 36);
  // A name that fills the record, and operands past what any record holds:
  // those equal no name and are never compared beyond the record.
  const std::string longest(kDmlNameCapacity - 1, 'n');
  std::vector<DmlGuide> named(1);  // on the heap, as a shape's guides are
  // The extra byte is the terminating zero, so exactly kDmlNameCapacity bytes are copied.
  std::memcpy(named[0].name, longest.data(), longest.size() + 1);
  named[0].value = 4;
  DmlGuideIndex index;
  index.Reset(1);
  index.Add(named.data(), 0);
  // Holds the same inputs as the plain call plus the index, so both ways of resolving an operand
  // must agree. It points at the index and the guides, which have to stay alive while it is used.
  const DmlOperandScope indexed{adjusts, named.data(), 1, &index, 0, 0, 200, 80};
  EXPECT_DOUBLE_EQ(DmlShape_GuideOperand(longest.c_str(), adjusts, named.data(), 1, 0, 0, 200, 80, 1), 4);
  EXPECT_DOUBLE_EQ(DmlShape_ResolveOperand(longest.c_str(), longest.size(), indexed, 1), 4);
  // Two of these begin with a name that exists: a comparison that stopped at the end of the record
  // or of the shorter name would give 4 or 250 instead of 0.
  for (const std::string& text : {longest + "n", std::string(200, 'n'), "adj" + std::string(300, 'j')}) {
    EXPECT_DOUBLE_EQ(DmlShape_GuideOperand(text.c_str(), adjusts, named.data(), 1, 0, 0, 200, 80, 1), 0)
        << text.size();
    EXPECT_DOUBLE_EQ(DmlShape_ResolveOperand(text.c_str(), text.size(), indexed, 1), 0) << text.size();
  }
  EXPECT_EQ(DmlShape_LookupAdjust(adjusts, "adj"), 250);
  // A missing adjust gives -1 here, whereas an unknown operand gives 0.
  EXPECT_EQ(DmlShape_LookupAdjust(adjusts, "adj2"), -1);
}

TEST(DmlGuideFormula, Operators) {
  DmlAdjust adjusts[8] = {};
  std::strcpy(adjusts[0].name, "adj");
  adjusts[0].value = 16667;
  // Keep these eight decimals. The at2 case scales by 10800000, so a fuller pi would move its
  // result by about 0.006, far beyond the 1e-9 tolerance.
  const double pi = 3.14159265;
  // "?:" takes its second operand only if the first is above zero. "pin" holds the middle operand
  // between the outer two. "mod" is the root of the summed squares, sqrt(9 + 16 + 144) = 13. "cat2
  // 10 3 4" is 10 times the cosine of the angle whose sides are 3 and 4, thus 6. Operator names
  // ignore case, and repeated spaces are skipped.
  struct Case {
    const char* formula;
    double expected;
  } const kCases[] = {
      {"*/ w adj 100000", 200 * 16667 / 100000.0},
      {"+- 10 20 5", 25},
      {"+/ 10 20 5", 6},
      {"?: 1 3 4", 3},
      {"?: 0 3 4", 4},
      {"?: -1 3 4", 4},
      {"abs -9", 9},
      {"at2 0 10", 10800000 * (std::atan2(10.0, 0.0) / pi)},
      {"cat2 10 3 4", 10 * 3 / 5.0},
      {"sat2 10 3 4", 10 * 4 / 5.0},
      {"cos 10 5400000", 10 * std::cos(pi / 2)},
      {"sin 10 5400000", 10 * std::sin(pi / 2)},
      {"tan 10 2700000", 10 * std::tan(pi / 4)},
      {"max 3 4", 4},
      {"min 3 4", 3},
      {"mod 3 4 12", 13},
      {"pin 10 5 20", 10},
      {"pin 10 15 20", 15},
      {"pin 10 25 20", 20},
      {"sqrt 49", 7},
      {"val 42", 42},
      {"VAL   42", 42},
      {"+- 1 2 3 100", 0},  // a fourth operand is dropped
      {"bogus 1", 0},
      {"", 0},
  };
  for (const Case& c : kCases) {
    pugi::xml_document doc;
    pugi::xml_node gd = doc.append_child("gd");
    gd.append_attribute("fmla") = c.formula;
    EXPECT_NEAR(DmlShape_EvalGuideFormula(gd, adjusts, nullptr, 0, 0, 0, 200, 100), c.expected,
                1e-9)
        << c.formula;
  }
  EXPECT_NEAR(200 * 16667 / 100000.0, 33.334, 1e-12);
  int32_t operands = -1, length = -1;
  // The operator is matched as a prefix: the trailing x does not prevent it, and the length of 4
  // tells where the operands' text starts.
  EXPECT_EQ(DmlShape_ParseFormulaOperator("sqrtx", &operands, &length), DmlOpSqrt);
  EXPECT_EQ(operands, 1);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(DmlShape_ParseFormulaOperator("xyz", &operands, &length), DmlOpNone);
  // The count is reset to 0 and does not keep the 1 from the call before.
  EXPECT_EQ(operands, 0);
}

TEST(DmlGeometry, GuidesSeeOnlyEarlierGuidesAndTheLatestOfAName) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(
      "<presetShapeDefinitons><probe><avLst><gd name='adj' fmla='val 300'/></avLst>"
      "<gdLst><gd name='a' fmla='+- q 0 0'/><gd name='q' fmla='val 5'/>"
      "<gd name='c' fmla='*/ q adj 10'/><gd name='d' fmla='+- d 1 0'/>"
      "<gd name='q' fmla='+- q q 1'/><gd name='e' fmla='val q'/></gdLst>"
      "<pathLst><path w='10' fill='weird' stroke='false' extrusionOk='1'><moveTo><pt x='0' y='0'/>"
      "</moveTo>  <lnTo><pt x='10' y='0'/></lnTo></path></pathLst></probe>"
      "</presetShapeDefinitons>"));
  DmlGeometry g;
  // The -1 in first place keeps the 300 from the definition, which the guide "c" then uses.
  const int32_t adjusts[8] = {-1, 9, -1, -1, -1, -1, -1, -1};  // beyond the list: ignored
  ASSERT_EQ(DmlShape_PrepareGeometry(&g, doc, "probe", adjusts, 0, 0, 0, 0, 0, 100, 50, nullptr),
            1);
  // Both definitions of "q" keep an entry of their own, so a guide's position equals its place in
  // gdLst.
  ASSERT_EQ(g.guideCount, 6);
  EXPECT_EQ(g.guides[0].value, 0);  // "q" was not yet evaluated
  EXPECT_EQ(g.guides[1].value, 5);
  // q * adj / 10 = 5 * 300 / 10.
  EXPECT_EQ(g.guides[2].value, 150);
  // A guide that names itself with no earlier definition reads 0, so this is 0 + 1 - 0.
  EXPECT_EQ(g.guides[3].value, 1);
  EXPECT_EQ(g.guides[4].value, 9);  // a name defined again reads its earlier value...
  EXPECT_EQ(g.guides[5].value, 9);  // ...and later guides read the new one
  ASSERT_EQ(g.pathCount, 1);
  // An unrecognised fill turns filling off but leaves the mode at normal, unlike the unfilled path
  // of "can", whose mode is DmlFillNone.
  EXPECT_EQ(g.paths[0].fill, 0);
  EXPECT_EQ(g.paths[0].fillMode, DmlFillNormal);
  EXPECT_EQ(g.paths[0].stroke, 0);
  EXPECT_EQ(g.paths[0].extrusionOk, 1);
  EXPECT_EQ(g.paths[0].width, 10);
  // The path gives w but no h, so the width is its own 10 and the height is the shape's 50.
  EXPECT_EQ(g.paths[0].height, 50);
  // The blanks between moveTo and lnTo do not count as a command.
  EXPECT_EQ(g.paths[0].commandCount, 2);
  g.Free();
  EXPECT_TRUE(g.paths.empty());
}

}  // namespace
