// Goal: drawing all 187 DrawingML presets (guides, paths, fills and outlines
// handed to an engine without a bitmap) takes at most 1.5x the time pugixml
// needs to parse the 187 preset definitions, each from its own text. The
// same drawing into a 24-bit bitmap (antialiased, 96 x 64 pixels a shape) is
// printed too: there the drawing library's rasterising dominates.
// Prints the numbers and exits non-zero when the goal is missed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "DmlPresetDefinitions.h"
#include "DmlShape.h"
#include "DrawObjects.h"
#include "vkbitmap_handle.h"
#include "vkdrw.h"

namespace {

using Clock = std::chrono::steady_clock;
// Upper limit for the bitmap-less drawing time divided by the parse time; used for both the
// printed goal and the exit code.
constexpr double kGoal = 1.5;
constexpr int kRounds = 30;

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

}  // namespace

// Serializes each preset definition to its own text, prepares one engine without a bitmap and one
// drawing into memory, then times parsing, plain drawing and bitmap drawing in every round.
// Returns 2 when setup or a drawing fails and 1 when the goal is missed.
int main() {
  const pugi::xml_document* definitions = DmlPresetDefinitions();
  if (definitions == nullptr) return 2;
  std::vector<std::string> names, texts;
  // The element name must match the document's spelling exactly. pugixml answers an unknown name
  // with an empty node, and the loop would then collect nothing.
  for (pugi::xml_node shape : definitions->child("presetShapeDefinitons").children()) {
    names.emplace_back(shape.name());
    // pugixml may hand over the text in several pieces, so write appends instead of assigning.
    struct Writer : pugi::xml_writer {
      std::string out;
      void write(const void* data, size_t size) override {
        out.append(static_cast<const char*>(data), size);
      }
    } writer;
    // Raw format adds no indentation or line breaks, so the parser is not timed on extra white
    // space.
    shape.print(writer, "", pugi::format_raw);
    texts.push_back(writer.out);
  }

  BITMAPHANDLE h{};
  // White pixels for a 96 x 64 shape with 8 pixels around it: 96 + 16 = 112 wide, 64 + 16 = 80
  // high. The vector is declared before the targets, so it is destroyed after the engine that
  // draws into it.
  std::vector<uint8_t> bytes(size_t(112) * 3 * 80, 255);
  h.uStructSize = VK_BITMAPHANDLE_SIZE;
  h.Width = 112;
  h.Height = 80;
  h.BitsPerPixel = 24;
  // 336 bytes is already a multiple of four, so the rows need no padding.
  h.BytesPerLine = 112 * 3;
  h.Data = bytes.data();
  h.DataSize = int64_t(bytes.size());
  h.ViewPerspective = VK_VIEW_TOPLEFT;
  h.Order = VK_ORDER_BGR;
  h.Flags = VK_BMF_ALLOCATED;
  h.XResolution = h.YResolution = 96;
  // Owns an engine with its brush and pen. The destructor releases brush and pen first because
  // disposing of them takes the engine, and it does nothing when no engine was created, so the
  // early returns below need no cleanup of their own.
  struct Target {
    vkdrw::Engine* engine = nullptr;
    vkdrw::Brush* brush = nullptr;
    vkdrw::Pen* pen = nullptr;
    ~Target() {
      if (engine == nullptr) return;
      DrawObjs_DisposeIfSet(engine, brush);
      DrawObjs_DisposeIfSet(engine, pen);
      V_Drw_Destroy(engine);
    }
  } plain, bitmap;
  if (V_Drw_Create(1, &plain.engine) != 1 || V_Drw_FromBitmap(1, &bitmap.engine, &h) != 1)
    return 2;
  bitmap.engine->SetSmoothingMode(vkdrw::SmoothingOn);
  for (Target* t : {&plain, &bitmap}) {
    DrawObjs_MakeBrush(t->engine, 0xFF3060C0, 0, 0, &t->brush);
    DrawObjs_MakePen(t->engine, 0xFF000000, 0, &t->pen, nullptr, 1);
  }
  // Draws every preset at the same place and size, and stops at the first one that fails.
  auto drawAll = [&](Target& t) {
    for (const std::string& name : names)
      if (DmlShape_DrawPreset(name.c_str(), t.engine, t.brush, t.pen, nullptr, 0, 0, 8, 8, 96, 64,
                              0) != 1)
        return false;
    return true;
  };

  double parse = 1e9, draw = 1e9, raster = 1e9;
  size_t nodes = 0;
  for (int round = 0; round < kRounds; ++round) {
    Clock::time_point t0 = Clock::now();
    for (const std::string& text : texts) {
      // A new document for each text, so building and freeing its tree both fall inside the parse
      // time.
      pugi::xml_document doc;
      doc.load_buffer(text.data(), text.size());
      // Uses the parse result; a total of zero adds a note to the printed ratio.
      nodes += doc.first_child() ? 1 : 0;
    }
    Clock::time_point t1 = Clock::now();
    if (!drawAll(plain)) return 2;
    Clock::time_point t2 = Clock::now();
    if (!drawAll(bitmap)) return 2;
    Clock::time_point t3 = Clock::now();
    // Each minimum is kept separately, so the three best times may come from different rounds.
    parse = std::min(parse, Seconds(t0, t1));
    draw = std::min(draw, Seconds(t1, t2));
    raster = std::min(raster, Seconds(t2, t3));
  }

  // The bitmap time stays out of this ratio and is only printed.
  const double ratio = draw / parse;
  std::printf("office drawing: %zu presets drawn in %.3f ms (engine without bitmap)\n",
              names.size(), draw * 1e3);
  std::printf("  into a 24-bit bitmap, antialiased, 96 x 64 px each: %.3f ms (%.1fx the anchor)\n",
              raster * 1e3, raster / parse);
  std::printf("anchor: pugixml load_buffer of each preset's definition, %zu texts: %.3f ms\n",
              texts.size(), parse * 1e3);
  std::printf("ratio %.2f (goal at most %.1f), best of %d rounds%s\n", ratio, kGoal, kRounds,
              nodes ? "" : " (nothing parsed)");
  return ratio <= kGoal ? 0 : 1;
}
