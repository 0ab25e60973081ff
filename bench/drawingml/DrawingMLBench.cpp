// Reading and drawing 300 DrawingML preset shapes of the fixture document
// at 96 dpi, timed beside the shared preset drawer drawing the same
// geometries with the same brushes, pens and sizes: reading, colours and
// transforms may cost at most as much again as the drawing.
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "../BenchTiming.h"
#include "DmlShape.h"
#include "DrawObjects.h"
#include "OfficeDrawingML.h"
#include "vkbitmap.h"
#include "vkmatrix.h"

namespace {

// Has a Python script write the fixture, parses its document and theme, and draws into one 288 by
// 288 bitmap through one engine. A first pass reads each paragraph's graphic once and keeps the
// presets with a solid fill or none as plain values; these kinds are then repeated to fill the
// list. Two timed loops walk that list: one reads from the XML and draws, the other builds pen,
// brush and turn from the stored values. The parsed documents must outlive both loops. Exit code 0
// means the goal is met, 1 a miss or failed drawing, 2 failed setup.
constexpr double kGoal = 2.0;
constexpr int kRounds = 5;
constexpr int kShapes = 300;

// One entry of the work list. The node is a handle into the parsed document and owns nothing; the
// other members are copies, because the graphic they come from is freed right after it is read.
struct BenchShape {
  pugi::xml_node data;
  OfficeDmlBounds bounds;
  // What the anchor draws: the same preset, fill colour and pen.
  std::string preset;
  // Kept apart from the colour, since a colour value of 0 cannot by itself tell an unfilled shape
  // from a filled one.
  bool filled;
  uint32_t fill;
  // In pixels; 0 means the anchor draws without a pen.
  double penWidth;
  uint32_t penColor;
  int32_t flipH, flipV;
  float rotation;
};

// Decodes the wait status that system() returns: a script that exits with 2 yields 2, while a
// shell killed by a signal or never started yields -1.
int RunBenchCommand(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs on a freshly zeroed graphic before each read, in both the collecting pass and the timed
// loop, so that both read with the same prefixes and resolution.
void Prefixes(OfficeDmlGraphic* g) {
  std::strcpy(g->shapePrefix, "wps");
  std::strcpy(g->groupPrefix, "wpg");
  std::strcpy(g->canvasPrefix, "wpc");
  std::strcpy(g->contentPrefix, "w");
  g->layoutDpi = g->deviceDpi = 96;
}

}  // namespace

int main() {
  // A writable array, because mkdtemp replaces the X characters in place.
  char pattern[] = "/tmp/bench_drawingml_XXXXXX";
  if (!mkdtemp(pattern)) return 2;
  const std::string dir = pattern;
  if (RunBenchCommand(std::string("/usr/bin/python3 ") + VK_DRAWINGML_FIXTURE_SCRIPT + " " + dir) != 0)
    return 2;
  pugi::xml_document document, theme;
  if (!document.load_file((dir + "/document.xml").c_str()) ||
      !theme.load_file((dir + "/theme1.xml").c_str()))
    return 2;
  // Both files are in memory by now, so the directory can go before any drawing starts.
  RunBenchCommand("rm -rf " + dir);
  const pugi::xml_node elements = theme.child("a:theme").child("a:themeElements");

  BITMAPHANDLE page{};
  vkdrw::Engine* engine = nullptr;
  if (V_CreateBitmap(&page, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, 288, 288, 24, VK_ORDER_BGR,
                     nullptr, VK_VIEW_TOPLEFT, nullptr, 0) != 1 ||
      V_Drw_FromBitmap(1, &engine, &page) != 1)
    return 2;

  // The fixture's preset shapes with a solid fill or none, each read once
  // to learn what the anchor is to draw.
  std::vector<BenchShape> kinds;
  const pugi::xml_node body = document.child("w:document").child("w:body");
  for (pugi::xml_node p = body.child("w:p"); p; p = p.next_sibling("w:p")) {
    // pugixml answers a missing child with an empty node, so a paragraph without this chain does
    // not fault here; it arrives at the reader with empty data.
    const pugi::xml_node anchor = p.child("w:r").child("w:drawing").child("wp:anchor");
    const pugi::xml_node data = anchor.child("a:graphic").child("a:graphicData").first_child();
    OfficeDmlGraphic g{};
    Prefixes(&g);
    if (OfficeDrawingML_ReadGraphic(&g, data, elements) != 1 || g.shape == nullptr ||
        g.shape->geometryKind != kOfficeDmlGeomPreset || g.shape->presetGeometry == nullptr) {
      OfficeDrawingML_FreeGraphic(&g);
      continue;
    }
    const OfficeDmlShape& s = *g.shape;
    // The shape's own fill wins; the one from its style counts only when the shape has none.
    const OfficeDmlFill& fill = s.fill.present ? s.fill : s.styleFill;
    // The anchor gets a single brush colour, so other fill kinds have no counterpart there. An
    // absent fill passes this test and counts as unfilled.
    if (fill.present && fill.kind != kOfficeDmlFillSolid && fill.kind != kOfficeDmlFillNone) {
      OfficeDrawingML_FreeGraphic(&g);
      continue;
    }
    BenchShape b{};
    b.data = data;
    // Pixels per EMU: an inch is 914400 EMU, so at 96 dpi one pixel is 9525 EMU and an extent of
    // 952500 becomes 100 pixels.
    const double unit = 96.0 / 914400;
    b.bounds = {anchor.child("wp:positionH").child("wp:posOffset").text().as_double() * unit,
                anchor.child("wp:positionV").child("wp:posOffset").text().as_double() * unit,
                anchor.child("wp:extent").attribute("cx").as_double() * unit,
                anchor.child("wp:extent").attribute("cy").as_double() * unit};
    b.preset = s.presetGeometry->name;
    b.filled = fill.present && fill.kind == kOfficeDmlFillSolid;
    // The colour pointer is followed only for a solid fill.
    b.fill = b.filled ? *fill.solid : 0;
    // A line of 12700 EMU, one point, becomes about 1.33 pixels.
    b.penWidth = s.line.present && s.line.hasWidth ? s.line.width * unit : 0;
    b.penColor = OfficeDrawingML_FillColor(&s.line.fill);
    b.flipH = s.xfrm.flipH;
    b.flipV = s.xfrm.flipV;
    // DrawingML stores angles in 60000ths of a degree: 5400000 becomes 90.
    b.rotation = float(s.xfrm.rotation / 60000.0);
    kinds.push_back(b);
    OfficeDrawingML_FreeGraphic(&g);
  }
  if (kinds.empty()) return 2;
  std::vector<BenchShape> shapes;
  // Cycles through the kinds. With 7 kinds, entry 7 is kind 0 again, and the first six kinds occur
  // 43 times, the last 42.
  for (int i = 0; i < kShapes; ++i) shapes.push_back(kinds[size_t(i) % kinds.size()]);

  int failures = 0;
  const double ours = vkbench::Best(kRounds, [&] {
    for (const BenchShape& b : shapes) {
      OfficeDmlGraphic g{};
      Prefixes(&g);
      g.engine = engine;
      if (OfficeDrawingML_ReadGraphic(&g, b.data, elements) != 1 ||
          OfficeDrawingML_DrawGraphic(&g, b.bounds) != 1)
        ++failures;
      // Freeing happens inside the timed loop, so its cost counts on our side, as disposing of pen
      // and brush does on the anchor's.
      OfficeDrawingML_FreeGraphic(&g);
    }
  });
  const int32_t adjusts[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  const double anchorTime = vkbench::Best(kRounds, [&] {
    for (const BenchShape& b : shapes) {
      vkdrw::Pen* pen = nullptr;
      vkdrw::Brush* brush = nullptr;
      // Pen and brush stay null for a shape without line or fill, and the drawer is then handed
      // null.
      if (b.penWidth > 0) DrawObjs_MakePen(engine, b.penColor, 0, &pen, nullptr, b.penWidth);
      if (b.filled) DrawObjs_MakeBrush(engine, b.fill, 0, 0, &brush);
      vkdrw::Matrix saved{};
      engine->GetTransform(&saved);
      if (b.rotation != 0) {
        vkdrw::Matrix turned = saved;
        // Turns about the centre of the box: with x 10 and width 40 the pivot is at x 30. The
        // saved matrix is put back after drawing, or the next shape would inherit the turn.
        V_Matrix_RotateAt(&turned, b.rotation, b.bounds.x + b.bounds.width / 2,
                          b.bounds.y + b.bounds.height / 2);
        engine->SetTransform(&turned);
      }
      if (DmlShape_DrawPreset(b.preset.c_str(), engine, brush, pen, adjusts, b.flipH, 0, b.bounds.x,
                              b.bounds.y, b.bounds.width, b.bounds.height, b.flipV) != 1)
        ++failures;
      if (b.rotation != 0) {
        engine->ResetTransform();
        engine->SetTransform(&saved);
      }
      DrawObjs_DisposeIfSet(engine, pen);
      DrawObjs_DisposeIfSet(engine, brush);
    }
  });
  V_Drw_Destroy(engine);
  V_FreeBitmap(&page);
  // Failures add up over both loops and their rounds, so one bad shape can count several times.
  // The time test also keeps the division below from dividing by zero.
  if (failures || anchorTime <= 0) {
    std::fprintf(stderr, "drawing failed (%d) or no anchor time\n", failures);
    return 1;
  }
  const double ratio = ours / anchorTime;
  std::printf("DrawingML: %d preset shapes (%zu kinds) of the fixture at 96 dpi, best of %d\n", kShapes,
              kinds.size(), kRounds);
  std::printf("  ours:   OfficeDrawingML_ReadGraphic + DrawGraphic + FreeGraphic per shape\n");
  std::printf("  anchor: DmlShape_DrawPreset with the same brush, pen, size and turn\n");
  std::printf("  ours %.2f ms, anchor %.2f ms, ratio %.2f (goal <= %.1f)\n", ours * 1e3, anchorTime * 1e3,
              ratio, kGoal);
  return ratio <= kGoal ? 0 : 1;
}
