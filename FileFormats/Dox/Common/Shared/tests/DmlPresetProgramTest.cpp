// Compiled preset programs against the working record that resolves every
// operand from its text: the same pixels, the same text rectangles.
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "DmlGeometry.h"
#include "DmlPresetDefinitions.h"
#include "DmlPresetProgram.h"
#include "DmlShape.h"
#include "DrawObjects.h"
#include "vkbitmap_handle.h"
#include "vkdrw.h"
#include "DrawingCanvas.h"

namespace {

// Draws presets by name through their compiled programs, and again through a geometry record
// prepared from the definitions' text, and demands identical bytes and text rectangles. Both ways
// use the same canvas size, brush, pen and position, so a difference can only come from how
// operands were resolved or drawn. Separate tests cover first use from several threads and the
// operand kinds the compiler assigns to a small hand-written shape.
constexpr int kSize = 72;

// The destructor here runs before that of the base, so brush and pen are released while the canvas
// still exists.
struct Canvas : DrawingCanvas {
  vkdrw::Brush* brush = nullptr;
  vkdrw::Pen* pen = nullptr;
  Canvas() : DrawingCanvas(kSize, kSize, true) {
    if (engine == nullptr) return;
    DrawObjs_MakeBrush(engine, 0xFF3060C0, 0, 0, &brush);
    DrawObjs_MakePen(engine, 0xFF000000, 0, &pen, nullptr, 1);
  }
  ~Canvas() {
    DrawObjs_DisposeIfSet(engine, brush);
    DrawObjs_DisposeIfSet(engine, pen);
  }
};

struct Variant {
  int32_t adjusts[8];
  int32_t flipH, flipV;
  float rotation;
  double width, height;
};

// An adjust of -1 counts as not given. The rows go from all defaults to mixtures of given and
// missing values, with mirroring and rotation. Unrotated, the widest ends at 6 + 64 = 70, inside
// the 72 pixels.
const Variant kVariants[] = {
    {{-1, -1, -1, -1, -1, -1, -1, -1}, 0, 0, 0, 60, 40},
    {{-1, -1, -1, -1, -1, -1, -1, -1}, 1, 0, 30, 40, 60},
    {{10000, 30000, -1, 5400000, 20000, -1, 40000, 7000}, 0, 1, 135, 56, 56},
    {{90000, 2700000, 15000, -1, 60000, 12000, -1, -1}, 1, 1, 270, 64, 30},
};

std::vector<std::string> PresetNames() {
  std::vector<std::string> names;
  const pugi::xml_document* definitions = DmlPresetDefinitions();
  if (definitions == nullptr) return names;
  // The name must match the root element exactly; otherwise pugixml returns a null node and the
  // list is empty, which the counts in the tests catch.
  for (pugi::xml_node shape : definitions->child("presetShapeDefinitons").children())
    names.emplace_back(shape.name());
  return names;
}

std::vector<uint8_t> DrawCompiled(const std::string& name, const Variant& v, double* textRect,
                                  int32_t* status = nullptr) {
  Canvas c;
  const int32_t s = DmlShape_DrawPresetTextRect(name.c_str(), c.engine, c.brush, c.pen,
                                                v.adjusts, v.flipH, v.rotation, 6, 6, v.width,
                                                v.height, v.flipV, textRect);
  // A caller that passes status judges the result itself; without it, success is expected here.
  if (status != nullptr) *status = s;
  else EXPECT_EQ(s, 1) << name;
  return c.bytes;
}

// First use from several threads at once: every thread gets the same
// programs and draws the same pixels as a later single-threaded call.
TEST(DmlPresetProgram, FirstUseFromSeveralThreads) {
  // Fetches the definitions on this thread before the others start.
  const std::vector<std::string> names = PresetNames();
  ASSERT_EQ(names.size(), 187u);
  // Sized beforehand: each thread writes only its own element, so no lock is needed.
  std::vector<std::vector<uint8_t>> results(6);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < results.size(); ++t)
    threads.emplace_back([&, t] {
      double rect[4];
      // Steps of 31 modulo 187 give indices 0, 31, 62, 93, 124 and 155, six different presets.
      results[t] = DrawCompiled(names[(t * 31) % names.size()], kVariants[0], rect);
    });
  for (std::thread& t : threads) t.join();
  for (size_t t = 0; t < results.size(); ++t) {
    double rect[4];
    EXPECT_EQ(results[t], DrawCompiled(names[(t * 31) % names.size()], kVariants[0], rect)) << t;
  }
}

TEST(DmlPresetProgram, DrawsExactlyWhatTheTextOperandsDraw) {
  const pugi::xml_document* definitions = DmlPresetDefinitions();
  ASSERT_NE(definitions, nullptr);
  int compared = 0, failed = 0;
  for (const std::string& name : PresetNames()) {
    for (const Variant& v : kVariants) {
      double rect[4];
      int32_t status = 0;
      const std::vector<uint8_t> compiled = DrawCompiled(name, v, rect, &status);

      Canvas c;
      DmlGeometry g;
      // Preparation must succeed even for extreme adjust values; only drawing may be refused.
      ASSERT_EQ(DmlShape_PrepareGeometry(&g, *definitions, name.c_str(), v.adjusts, v.flipH,
                                         v.flipV, v.rotation, 6, 6, v.width, v.height, nullptr),
                1);
      // Adjust values far out of range can leave no finite point (the engine
      // refuses those); both ways must fail alike then.
      EXPECT_EQ(DmlShape_DrawCustomGeometry(&g, c.engine, c.brush, c.pen), status) << name;
      // Checked before the status, so a refused drawing must leave the same pixels both ways too.
      EXPECT_TRUE(compiled == c.bytes) << name << " " << v.width << "x" << v.height;
      if (status != 1) {
        ++failed;
        // The continue skips the Free below, so this path needs its own.
        g.Free();
        continue;
      }
      // No tolerance: both ways must arrive at the very same doubles.
      EXPECT_EQ(rect[0], g.textLeft) << name;
      EXPECT_EQ(rect[1], g.textTop) << name;
      EXPECT_EQ(rect[2], g.textRight) << name;
      EXPECT_EQ(rect[3], g.textBottom) << name;
      g.Free();
      ++compared;
    }
  }
  EXPECT_EQ(compared + failed, 187 * 4);
  // Failing alike satisfies the checks above, so this limit keeps widespread refusals from
  // passing.
  EXPECT_LE(failed, 4);
}

// Operands resolve in the order the text lookup uses: numbers, built-ins,
// adjust values, then the latest earlier guide of a name; unknown names read 0.
TEST(DmlPresetProgram, OperandsResolveAheadOfDrawing) {
  pugi::xml_document doc;
  // Holds the awkward cases on purpose: two guides named "a", an adjust named like the built-in
  // wd2, unknown names, an unknown operation and an unknown path element.
  ASSERT_TRUE(doc.load_string(
      "<probe><avLst><gd name='adj' fmla='val 500'/><gd name='wd2' fmla='val 7'/></avLst>"
      "<gdLst><gd name='a' fmla='+- adj 12x 0'/><gd name='a' fmla='*/ a W 1'/>"
      "<gd name='b' fmla='val nothing'/><gd name='c' fmla='bogus 1 2'/></gdLst>"
      "<rect l='a' t='b' r='wd2' b='-3'/>"
      "<pathLst><path w='100'><moveTo><pt x='a' y='hc'/></moveTo><arcTo wR='adj' hR='1'"
      " stAng='cd4' swAng='zz'/><close/><weird/></path></pathLst></probe>"));
  DmlPresetProgram p;
  DmlPresetProgram_Compile(doc.child("probe"), &p);
  EXPECT_EQ(p.name, "probe");
  ASSERT_EQ(p.adjustCount, 2);
  EXPECT_EQ(p.adjustDefaults[0], 500);
  ASSERT_EQ(p.guides.size(), 4u);
  EXPECT_EQ(p.guides[0].op, DmlOpAddSub);
  EXPECT_EQ(p.guides[0].operands[0].kind, DmlRefAdjust);
  EXPECT_EQ(p.guides[0].operands[1].kind, DmlRefNumber);
  // "12x" is read as its leading digits.
  EXPECT_EQ(p.guides[0].operands[1].number, 12);
  EXPECT_EQ(p.guides[1].operands[0].kind, DmlRefGuide);  // the first "a"
  EXPECT_EQ(p.guides[1].operands[0].index, 0);
  EXPECT_EQ(p.guides[1].operands[1].kind, DmlRefBuiltIn);  // case-insensitive
  EXPECT_EQ(p.guides[2].operands[0].kind, DmlRefZero);
  // An unknown operation still keeps its place in the list, so the indices of other guides hold.
  EXPECT_EQ(p.guides[3].op, DmlOpNone);
  EXPECT_EQ(p.rect[0].kind, DmlRefGuide);  // the latest "a"
  // The rectangle is resolved after all guides, so it gets the second "a", whereas the second "a"
  // itself could only see the first.
  EXPECT_EQ(p.rect[0].index, 1);
  EXPECT_EQ(p.rect[2].kind, DmlRefBuiltIn);  // a built-in wins over an adjust of its name
  EXPECT_EQ(p.rect[3].number, -3);
  ASSERT_EQ(p.paths.size(), 1u);
  EXPECT_EQ(p.paths[0].hasWidth, 1);
  EXPECT_EQ(p.paths[0].hasHeight, 0);
  ASSERT_EQ(p.commands.size(), 4u);
  EXPECT_EQ(p.commands[0].kind, DmlCmdMoveTo);
  EXPECT_EQ(p.commands[1].kind, DmlCmdArcTo);
  // The operands run wR, hR, stAng, swAng; the last is the unknown name "zz".
  EXPECT_EQ(p.commands[1].operands[3].kind, DmlRefZero);
  EXPECT_EQ(p.commands[2].kind, DmlCmdClose);
  EXPECT_EQ(p.commands[3].kind, DmlCmdOther);

  // A null, empty or unknown name gives null, so a caller has to check before using the program.
  EXPECT_EQ(DmlPresetProgram_Find(nullptr), nullptr);
  EXPECT_EQ(DmlPresetProgram_Find(""), nullptr);
  EXPECT_EQ(DmlPresetProgram_Find("noSuchPreset"), nullptr);
  ASSERT_NE(DmlPresetProgram_Find("wedgeRoundRectCallout"), nullptr);
  EXPECT_EQ(DmlPresetProgram_Find("accentBorderCallout1")->name, "accentBorderCallout1");
}

}  // namespace
