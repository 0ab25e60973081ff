// The longest text a cell holds (32,767 characters, a space every 97) laid
// out in lines of a 13-pixel Carlito, wrapped at 200 pixels and unwrapped,
// against the same text a tenth as long, side by side in one run: a layout
// that measures each character once costs about 10x its tenth (13.7-14.2x
// measured: the tenth stays in the processor's cache; half the text costs
// 2.0x), one that measures every prefix again about 100x. Goal: at most
// 25x. The sizes alternate over the rounds, the best of each kept. Exits
// non-zero on a miss.
#include <cstdio>
#include <cstring>
#include <string>

#include "../BenchTiming.h"
#include "XlsxView.h"
#include "vkdrw.h"
#include "vkstatus.h"

namespace {

constexpr int kRounds = 12;
constexpr double kGoal = 25.0;

std::string CellText(size_t length) {
  std::string text(length, 'x');
  for (size_t i = 50; i < text.size(); i += 97) text[i] = ' ';
  return text;
}

// The text's wrapped and unwrapped lines, built and freed; false on a failure.
bool LayOut(vkdrw::Engine* engine, const std::string& text) {
  DrawFontDesc font{};
  font.height = 13;
  font.logHeight = -13;
  font.weight = 400;
  std::strcpy(font.faceName, "Carlito");
  const char* texts[] = {text.c_str()};
  const uint32_t colours[] = {0xFF000000u};
  for (const int32_t wrap : {1, 0}) {
    XlsxTextLayoutInput input{};
    input.engine = engine;
    input.runTexts = texts;
    input.runFonts = &font;
    input.runColors = colours;
    input.runCount = 1;
    input.wrap = wrap;
    input.wrapWidth = 200;
    XlsxTextLines* lines = nullptr;
    if (XlsxTextLines_Build(input, &lines) != VK_SUCCESS || !lines) return false;
    XlsxTextLines_Free(lines);
  }
  return true;
}

}  // namespace

int main() {
  vkdrw::Engine* engine = nullptr;
  if (V_Drw_Create(V_Drw_GetDefaultEngine(), &engine) != VK_SUCCESS) {
    std::fprintf(stderr, "bench_xlsx_text_lines: no drawing engine\n");
    return 1;
  }
  const std::string longest = CellText(32767), tenth = CellText(3277);
  bool ok = LayOut(engine, longest) && LayOut(engine, tenth);  // warms the font for both
  double ours = 1e9, anchor = 1e9;
  vkbench::BestAlternating(
      kRounds, [&] { ok = LayOut(engine, longest) && ok; }, [&] { ok = LayOut(engine, tenth) && ok; }, &ours,
      &anchor);
  V_Drw_Destroy(engine);
  if (!ok) {
    std::fprintf(stderr, "bench_xlsx_text_lines: a layout failed\n");
    return 1;
  }
  const double ratio = ours / anchor;
  std::printf("xlsx text lines: 32,767 characters %.2f ms, 3,277 %.2f ms: %.2fx (goal <= %.0fx) %s\n", ours * 1e3,
              anchor * 1e3, ratio, kGoal, ratio <= kGoal ? "met" : "MISSED");
  return ratio <= kGoal ? 0 : 1;
}
